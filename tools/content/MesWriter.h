// Writes mesh scenes (.MES): the header ("RIFF", version 100), the material list, the nodes and
// the meshes, little-endian and without padding, then the extras block (docs/mes-extras.md) when
// a material's extras differ from the default or a mesh has colours, a skin, morph targets, or
// points or lines. It writes what it is given: rules that the format can express but a loader
// would refuse (parent order, index ranges, name limits, weights that do not sum to 1) are the
// checker's business (tools/content/MesCheck.h), so tests can write broken scenes on purpose.
#pragma once

#include "tools/content/MesData.h"

#include <cstdint>
#include <string>
#include <vector>

class StagedFiles;

// The file's bytes. False, with the problem, when the scene cannot be represented at all: a name
// longer than 255 characters, a mesh whose vertexNodes (or colours, skin vertices or morph
// offsets, when it has any) do not match its vertices one for one, a list longer than a signed
// 32-bit count, or an extras chunk larger than its size field counts.
bool EncodeMes(const MesScene& scene, std::vector<uint8_t>* bytes, std::string* problem);

// EncodeMes, then the whole file through a temporary file beside it; false with the problem
// (the old file untouched, nothing left behind).
bool WriteMes(const char* path, const MesScene& scene, std::string* problem);
// EncodeMes, then the file written into files, which moves it into place on Commit.
bool WriteMes(StagedFiles* files, const std::string& path, const MesScene& scene,
              std::string* problem);
