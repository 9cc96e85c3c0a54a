// MeshPrimitives: drawing points and lines, and the size of the points.
#include "scene/MeshPrimitives.h"

#include "gl/EntryPoints.h"
#include "io/MesFormat.h"
#include "resource/Material.h"

#include <algorithm>
#include <cmath>

MeshPrimitives::~MeshPrimitives() {
    delete[] indices;
}

void MeshPrimitives::Render(bool coloured) const {
    bool points = kind == mesPrimitivePoints;
    glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | (points ? GL_POINT_BIT : 0u));
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    if (!coloured && material)
        glColor4f(material->diffuse[0], material->diffuse[1], material->diffuse[2],
                  material->diffuse[3]);
    if (points)
        glPointSize(pointSize);
    glDrawElements(points ? GL_POINTS : GL_LINES, indexCount, GL_UNSIGNED_INT, indices);
    glPopAttrib();
}

float PointSizeFor(int64_t pointCount, int32_t width, int32_t height) {
    const float least = 2.0f;
    if (pointCount <= 0 || width <= 0 || height <= 0)
        return least;
    double share = std::sqrt(double(width) * double(height) / double(pointCount));
    float  most = std::max(least, std::floor(std::min(width, height) / 50.0f));
    return std::clamp(std::round(static_cast<float>(share / 4.0)), least, most);
}
