// The first model's import, started before the window: the import child converts the model while
// the window and the rendering context are made, and ImportModel then takes its outcome instead
// of converting again. Nothing here draws or prints.
#pragma once

#include <cstdint>
#include <string>

// Starts the import of model (animation animationIndex) in a child process; called while the
// program has a single thread, at most once (later calls do nothing while one is outstanding).
// When it cannot start, ImportModel converts as usual and names the reason.
void StartEarlyImport(const std::string& model, int32_t animationIndex);
