// Wavy grids of triangles that the model benchmarks write themselves, in the formats people keep
// large meshes in: n by n squares of two triangles each over [-1, 1]^2, 2 n^2 triangles. Each
// writer returns false when the file cannot be written.
#pragma once

#include <string>

// OBJ: positions and faces, no normals.
bool WriteGridObj(const std::string& path, int n);
// Binary glTF: positions, normals and 32-bit indices.
bool WriteGridGlb(const std::string& path, int n);
// Binary STL: each triangle with its facet normal and its three corners.
bool WriteGridStl(const std::string& path, int n);
// Binary little-endian PLY: float positions and faces of three 32-bit indices.
bool WriteGridPly(const std::string& path, int n);
