// Writes mesh scenes (.MES): the header ("RIFF", version 100), the material list, the nodes and
// the meshes, little-endian and without padding. It writes what it is given: rules that the format
// can express but a loader would refuse (parent order, index ranges, name limits) are the
// checker's business (tools/content/MesCheck.h), so tests can write broken scenes on purpose.
#pragma once

#include "tools/content/MesData.h"

#include <cstdint>
#include <string>
#include <vector>

class StagedFiles;

// The file's bytes. False, with the problem, when the scene cannot be represented at all: a name
// longer than 255 characters, a mesh whose vertexNodes do not match its vertices one for one, or
// a list longer than a signed 32-bit count.
bool EncodeMes(const MesScene& scene, std::vector<uint8_t>* bytes, std::string* problem);

// EncodeMes, then the whole file through a temporary file beside it; false with the problem
// (the old file untouched, nothing left behind).
bool WriteMes(const char* path, const MesScene& scene, std::string* problem);
// EncodeMes, then the file written into files, which moves it into place on Commit.
bool WriteMes(StagedFiles* files, const std::string& path, const MesScene& scene,
              std::string* problem);
