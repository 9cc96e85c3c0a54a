// USER32's ChangeDisplaySettingsA for the non-Windows backends: checks the request and fills the
// fields it leaves out from the current mode; the backend finds and sets the mode. Settings are
// never stored: a change lasts until it is undone or the program ends.
#include "platform/win32emu/Win32Emu.h"

#include <cstddef>
#include <cstdio>

namespace vorn_platform {
namespace {

// The record up to dmDisplayFrequency: the oldest DEVMODEA that carries every field used here.
constexpr size_t kMinimumModeSize = offsetof(DEVMODEA, dmICMMethod);

std::string ModeText(const DEVMODEA* mode, DWORD flags) {
    if (!mode)
        return "ChangeDisplaySettingsA(null, " + std::to_string(flags) + ")";
    char fields[16];
    std::snprintf(fields, sizeof fields, "0x%X", static_cast<unsigned>(mode->dmFields));
    return std::string("ChangeDisplaySettingsA(") + fields + ", " +
           std::to_string(mode->dmBitsPerPel) + ", " + std::to_string(mode->dmPelsWidth) + ", " +
           std::to_string(mode->dmPelsHeight) + ", " + std::to_string(mode->dmDisplayFrequency) +
           ", " + std::to_string(flags) + ")";
}

// The requested mode: each field that dmFields names replaces the current mode's value.
DisplayMode Requested(const DEVMODEA& mode) {
    DisplayMode wanted = BackendDisplayMode();
    wanted.frequency = 0;
    if (mode.dmFields & DM_PELSWIDTH)
        wanted.width = static_cast<int>(mode.dmPelsWidth);
    if (mode.dmFields & DM_PELSHEIGHT)
        wanted.height = static_cast<int>(mode.dmPelsHeight);
    if (mode.dmFields & DM_BITSPERPEL)
        wanted.bitsPerPixel = static_cast<int>(mode.dmBitsPerPel);
    if (mode.dmFields & DM_DISPLAYFREQUENCY)
        wanted.frequency = static_cast<int>(mode.dmDisplayFrequency);
    return wanted;
}

} // namespace
} // namespace vorn_platform

using namespace vorn_platform;

// A null mode returns to the mode the program started in, which is harmless when nothing was
// changed. Flags other than CDS_FULLSCREEN (a temporary change, as 0 is here) and CDS_TEST are
// refused with DISP_CHANGE_BADFLAGS.
LONG WINAPI ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) {
    BackendTrace(ModeText(mode, flags));
    if (BackendRefuses("ChangeDisplaySettingsA"))
        return DISP_CHANGE_FAILED;
    if (flags & ~(CDS_FULLSCREEN | CDS_TEST))
        return DISP_CHANGE_BADFLAGS;
    if (!mode)
        return BackendChangeDisplayMode(nullptr, (flags & CDS_TEST) != 0);
    if (mode->dmSize < kMinimumModeSize)
        return DISP_CHANGE_BADPARAM;
    DisplayMode wanted = Requested(*mode);
    if (wanted.width <= 0 || wanted.height <= 0 || wanted.bitsPerPixel <= 0 || wanted.frequency < 0)
        return DISP_CHANGE_BADMODE;
    return BackendChangeDisplayMode(&wanted, (flags & CDS_TEST) != 0);
}
