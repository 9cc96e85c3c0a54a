// The first model's import, started before the window: the import child converts the model while
// the window and the rendering context are made, and ImportModel then takes its outcome instead
// of converting again. Nothing here draws or prints.
#pragma once

#include <cstdint>
#include <string>

// Starts ImportModel(model, animationIndex) on a thread of its own; at most one at a time (a
// second call does nothing while one is outstanding).
void StartEarlyImport(const std::string& model, int32_t animationIndex);
// When an early import of this model and animation is outstanding: waits for it, hands over what
// ImportModel gave (imported, and the strings as ImportModel fills them) and returns true; false
// when there is none, so that the caller imports itself. Called by ImportModel.
bool TakeEarlyImport(const std::string& model, int32_t animationIndex, std::string* folder,
                     std::string* scene, std::string* animation, std::string* problem,
                     bool* imported);
