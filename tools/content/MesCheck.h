// Checks a mesh scene file (.MES) against every rule of the format and reads it into a MesScene.
// Each problem is one line naming its place (record, index and byte offset). It loads nothing
// into the engine; only CheckMesFile opens the texture files.
#pragma once

#include "tools/content/Findings.h"
#include "tools/content/MesData.h"

#include <cstdint>
#include <string>
#include <vector>

// Walks the bytes front to back into scene, listing every broken rule; a problem that leaves the
// rest unreadable (a wrong header, an early end, a count that cannot fit) ends the walk, and a
// problem repeated within one record is named once with its count. complete, when given, tells
// whether the walk reached the last mesh. True when there is no problem.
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
