// MeshSkin: what the extras block's SKIN chunk adds to a mesh whose vertices follow several joints
// (docs/mes-extras.md): the joints' nodes and bind matrices, each vertex's position and normal in
// the skin's coordinates with its four joints and weights, and the palette it poses them with.
// It reads no file (scene/SceneExtras.cpp fills it, checked) and draws nothing; it does not
// check its joint nodes against a frame's (the reader did).
#pragma once

#include "math/Types.h"

#include <cstdint>

// One vertex's four joints (indices into the skin's joints) and their weights, as in the file:
// the weights sum to 1 and an unused joint weighs 0.
struct SkinInfluence {
    uint16_t joints[4];
    float    weights[4];
};

// A joint's palette matrix by columns, each padded to four floats: column c is (m[c], m[4 + c],
// m[8 + c], 0) of the Matrix34 world x bind, so that four lanes take a column at once.
struct alignas(16) SkinColumns {
    float c[4][4];
};

struct MeshSkin {
    MeshSkin() = default;
    ~MeshSkin();
    MeshSkin(const MeshSkin&) = delete;
    MeshSkin& operator=(const MeshSkin&) = delete;

    // Remakes the palette from the frame's world matrices: joint j's world matrix times its bind
    // matrix. Once per frame, before Deform.
    void Pose(const Matrix34* nodeMatrices);
    // Writes the positions of count vertices (each the weighted sum of its joints' palette
    // matrices applied to positions[i]), and with normals also their normals (the palette's
    // rotations applied, made unit length again; a normal that sums to nothing is written as zero).
    void Deform(const Vector3* positions, const Vector3* normals, MeshVertex* vertices,
                int32_t count) const;

    int32_t        jointCount = 0;
    int32_t*       jointNodes = nullptr;   // owned: jointCount node indices
    Matrix34*      bindMatrices = nullptr; // owned: jointCount, skin to joint coordinates at bind
    SkinColumns*   palette = nullptr;      // owned: jointCount, remade by Pose
    Vector3*       positions = nullptr;    // owned: one per vertex, in the skin's coordinates
    Vector3*       normals = nullptr;      // owned: one per vertex, in the skin's coordinates
    SkinInfluence* influences = nullptr;   // owned: one per vertex
};
