// MeshMorph: what the extras block's MORF chunk adds to a mesh with morph targets
// (docs/mes-extras.md): each target's offsets to the positions (and normals), the weights when
// nothing animates them, the weights of the frame being drawn and room for the morphed vertices.
// It reads no file (scene/SceneExtras.cpp fills it, checked) and draws nothing.
#pragma once

#include "math/Types.h"

#include <cstdint>

struct MeshMorph {
    MeshMorph() = default;
    ~MeshMorph();
    MeshMorph(const MeshMorph&) = delete;
    MeshMorph& operator=(const MeshMorph&) = delete;

    // Whether some target's weight is not 0: only then does Apply change anything.
    bool Active() const;
    // Writes into morphedPositions each of count positions plus the sum of weight x offset over
    // the targets whose weight is not 0; with normals (and normal offsets) the same into
    // morphedNormals, made unit length again when unit is set (a normal that sums to nothing
    // is left so). Returns the arrays to deform from: the morphed ones, or the given normals
    // when the targets carry no normal offsets.
    void Apply(const Vector3* positions, const Vector3* normals, int32_t count, bool unit,
               const Vector3** outPositions, const Vector3** outNormals);

    int32_t  targetCount = 0;
    float*   defaultWeights = nullptr;   // owned: targetCount, as the file gives them
    float*   weights = nullptr;          // owned: targetCount, this frame's (the frame sets them)
    Vector3* positionOffsets = nullptr;  // owned: targetCount x vertices, target by target
    Vector3* normalOffsets = nullptr;    // owned like positionOffsets, or null
    Vector3* morphedPositions = nullptr; // owned: one per vertex, written by Apply
    Vector3* morphedNormals = nullptr;   // owned: one per vertex when normalOffsets, else null
};
