// Explains why a keyframe file is malformed: walks its bytes with the rules the engine's loader
// applies and names the first problem and where it lies. It loads nothing into the engine.
#pragma once

#include <string>
#include <vector>

// True when the bytes form a well-formed keyframe file; otherwise false with a one-line problem
// ("bad tag ...", "truncated at byte N ...", "bad parent 4 at track 2 ...").
bool CheckKnxBytes(const std::vector<unsigned char>& bytes, std::string* problem);
