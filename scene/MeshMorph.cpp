// MeshMorph: the targets' offsets added to the vertices, one pass per target whose weight is not 0.
#include "scene/MeshMorph.h"

#include <cmath>

namespace {

// to = from + weight x offsets over count vectors, as one run of floats.
void AddScaled(const Vector3* from, const Vector3* offsets, float weight, int32_t count,
               Vector3* to) {
    const float* a = &from->x;
    const float* d = &offsets->x;
    float*       out = &to->x;
    int64_t      n = int64_t{count} * 3;
    for (int64_t i = 0; i < n; ++i)
        out[i] = a[i] + weight * d[i];
}

void MakeUnit(Vector3* normals, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        Vector3& n = normals[i];
        float    length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (length > 0.0f)
            n.x /= length, n.y /= length, n.z /= length;
    }
}

// Into to: from plus each target's offsets (of count vectors each) times its weight, for the
// targets whose weight is not 0; at least one is.
void AddTargets(const Vector3* from, const Vector3* offsets, const float* weights, int32_t targets,
                int32_t count, Vector3* to) {
    const Vector3* base = from;
    for (int32_t t = 0; t < targets; ++t) {
        if (weights[t] == 0.0f)
            continue;
        AddScaled(base, offsets + int64_t{t} * count, weights[t], count, to);
        base = to;
    }
}

} // namespace

MeshMorph::~MeshMorph() {
    delete[] defaultWeights;
    delete[] weights;
    delete[] positionOffsets;
    delete[] normalOffsets;
    delete[] morphedPositions;
    delete[] morphedNormals;
}

bool MeshMorph::Active() const {
    for (int32_t t = 0; t < targetCount; ++t) {
        if (weights[t] != 0.0f)
            return true;
    }
    return false;
}

void MeshMorph::Apply(const Vector3* positions, const Vector3* normals, int32_t count, bool unit,
                      const Vector3** outPositions, const Vector3** outNormals) {
    AddTargets(positions, positionOffsets, weights, targetCount, count, morphedPositions);
    *outPositions = morphedPositions;
    *outNormals = normals;
    if (!normals || !normalOffsets)
        return;
    AddTargets(normals, normalOffsets, weights, targetCount, count, morphedNormals);
    if (unit)
        MakeUnit(morphedNormals, count);
    *outNormals = morphedNormals;
}
