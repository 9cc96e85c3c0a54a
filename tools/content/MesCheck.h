// Checks a mesh scene file (.MES) against every rule of the format and reads it into a MesScene.
// Each problem is one line naming its place (record, index and byte offset). It loads nothing
// into the engine; only CheckMesFile opens the texture files.
#pragma once

#include "tools/content/Findings.h"
#include "tools/content/MesData.h"

#include <cstdint>
#include <string>
#include <vector>

// Walks the bytes front to back. Problems that leave the rest of the file unreadable (a wrong
// header, a file that ends early, a negative count or one that cannot fit in the bytes left) end
// the walk; the others (parent order, node and vertex index ranges, index counts that are not a
// multiple of 3, long names, unknown face-group materials, rotations that are not unit
// quaternions, numbers that are not finite, triangles wound counter-clockwise about all three of
// their vertex normals in the rest pose's world frame, bytes after the last mesh) are listed and
// the walk goes on. Within one record a repeated problem is
// named once, at its first place, with the number of times it occurs. scene receives everything
// read; complete, when given, tells whether the walk reached the last mesh. True when there is no
// problem.
bool CheckMesBytes(const std::vector<uint8_t>& bytes, MesScene* scene,
                   std::vector<std::string>* problems, bool* complete = nullptr);

// The same walk with each problem sorted: errors (the engine refuses the file) and warnings (it
// loads, but may draw unexpectedly). A file that holds a keyframe animation instead is one error
// that says so. True when there is no error.
bool CheckMesFindings(const std::vector<uint8_t>& bytes, MesScene* scene, Findings* findings,
                      bool* complete = nullptr);

// Reads the file ("is a directory", "cannot open (...)" as errors) and checks its bytes; when the
// engine would load it, also looks up each texture as the engine does, beside the file, then in
// the working folder, and adds a warning for each one not found or refused by the TGA reader.
// True when the engine would load the file.
bool CheckMesFile(const char* path, MesScene* scene, Findings* findings, bool* complete = nullptr);
