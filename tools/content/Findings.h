// What the checkers find in a content file, in two kinds: errors, for which the engine refuses the
// file, and warnings, for a file that loads but may draw unexpectedly. It holds text only.
#pragma once

#include <string>
#include <vector>

struct Findings {
    std::vector<std::string> errors;   // each names its place and the rule broken
    std::vector<std::string> warnings; // winding, a texture not found, a non-finite number, ...
};
