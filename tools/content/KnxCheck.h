// Explains why a keyframe file is malformed: walks its bytes with the rules the engine's loader
// applies and names the first problem and where it lies. It loads nothing into the engine.
#pragma once

#include "tools/content/Findings.h"
#include "tools/content/KnxWriter.h"

#include <string>
#include <vector>

// True when the bytes form a well-formed keyframe file; otherwise false with a one-line problem
// ("bad tag ...", "truncated at byte N ...", "bad parent 4 at track 2 ...").
bool CheckKnxBytes(const std::vector<unsigned char>& bytes, std::string* problem);

// A keyframe file's extras block (docs/mes-extras.md) as the checker took it.
struct KnxExtras {
    bool                         present = false;
    std::vector<std::string>     chunks; // their ids in file order, unknown ones included
    std::vector<KnxMorphWeights> morphWeights;
};

// Reads the file and checks it: an error when the engine refuses it (saying so when the bytes hold
// a mesh scene instead); warnings for keys that are not finite, rotations that are not unit
// quaternions, bytes after the last track that are not an extras block, and each refusal of the
// block's rules (its first one; the block is then ignored). extras, when given, receives the
// block. True when the engine would load it.
bool CheckKnxFile(const char* path, Findings* findings, KnxExtras* extras = nullptr);
