// The shared value types: vectors, quaternions, affine matrices, pose keys and mesh vertices.
// Plain data with no operations (the routines live in math/Math.h); the layouts are those of the
// mesh and keyframe files and of OpenGL's interleaved arrays, so they are fixed to the byte.
#pragma once

#include <cstdint>

struct Vector3 {
    float x, y, z;
};

// A rotation is a unit quaternion; w is stored last.
struct Quaternion {
    float x, y, z, w;
};

// Three rows of four floats, row-major: element (r, c) is float 4r + c. The first three columns
// hold the rotation R, the fourth the translation t; the implicit fourth row is 0, 0, 0, 1.
// A point p maps to R p + t.
struct Matrix34 {
    float m[12];
};

// A pose relative to the parent node: position, then rotation (28 bytes, as in the files).
struct PoseKey {
    Vector3    position;
    Quaternion rotation;
};

// One vertex in OpenGL's GL_T2F_N3F_V3F order: texture s, t; normal; position (32 bytes).
struct MeshVertex {
    float s, t;
    float nx, ny, nz;
    float x, y, z;
};

static_assert(sizeof(Vector3) == 12, "Vector3 is three floats");
static_assert(sizeof(Quaternion) == 16, "Quaternion is four floats");
static_assert(sizeof(Matrix34) == 48, "Matrix34 is twelve floats");
static_assert(sizeof(PoseKey) == 28, "PoseKey is 28 bytes in memory and in the files");
static_assert(sizeof(MeshVertex) == 32, "MeshVertex is 32 bytes in memory and in the files");
