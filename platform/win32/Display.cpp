// The display check on Windows, which always has its desktop: there is never a problem to report,
// and drawing offscreen is not offered, so the preference changes nothing.
#include "platform/PlatformDisplay.h"

const char* PlatformDisplayProblem() {
    return nullptr;
}

void PlatformPreferOffscreen() {}

bool PlatformDrawsOffscreen() {
    return false;
}
