// MeshPrimitives: the points or lines that the extras block's PRIM chunk adds to a mesh
// (docs/mes-extras.md): indices into its vertices, drawn after its face groups, unlit, in its
// vertex colours when it has them, else in their material's diffuse colour. It reads no file
// (scene/SceneExtras.cpp fills it, checked) and owns no material.
#pragma once

#include <cstdint>

class CMaterial;

struct MeshPrimitives {
    MeshPrimitives() = default;
    ~MeshPrimitives();
    MeshPrimitives(const MeshPrimitives&) = delete;
    MeshPrimitives& operator=(const MeshPrimitives&) = delete;

    // Draws the indices as GL_POINTS (at pointSize pixels) or GL_LINES from the vertex array the
    // mesh has handed over, with lighting and texturing off, in the colour array when coloured is
    // set (the mesh has enabled it), else in the material's diffuse colour; the state it changes
    // is saved around it.
    void Render(bool coloured) const;

    uint8_t    kind = 0;           // mesPrimitivePoints or mesPrimitiveLines
    CMaterial* material = nullptr; // not owned (it lives in the registry)
    int32_t    indexCount = 0;     // for lines even, two per segment
    uint32_t*  indices = nullptr;  // owned: indexCount vertex indices, each below the mesh's count
    float      pointSize = 1.0f;   // pixels; set by the frame before each draw (PointSizeFor)
};

// The size in pixels at which pointCount points are drawn in a view of width x height pixels:
// about a quarter of the side of each point's share of the view, sqrt(width x height / points) / 4,
// rounded, at least 2 (a one-pixel point is lost on most screens) and at most a fiftieth of the
// view's shorter side (or 2, when that is smaller). A dense cloud is drawn in 2-pixel dots; a
// few dozen points on a large window in dots a fiftieth of the window across.
float PointSizeFor(int64_t pointCount, int32_t width, int32_t height);
