// USER32's MessageBoxA for the non-Windows backends: records the box while capture is on,
// otherwise hands it to the backend to show.
#include "platform/win32emu/Win32Emu.h"

namespace {

bool                            capture = false;
std::vector<PlatformMessageBox> shown;

} // namespace

void vorn_platform::RecordMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    shown.push_back(PlatformMessageBox{owner, text, caption, type});
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    using namespace vorn_platform;
    BackendTrace(std::string("MessageBoxA(") + (text ? text : "") + ", " +
                 (caption ? caption : "") + ")");
    if (capture) {
        RecordMessageBox(owner, text ? text : "", caption ? caption : "", type);
        return IDOK;
    }
    return BackendShowMessageBox(owner, text ? text : "", caption ? caption : "Error", type);
}

void PlatformCaptureMessageBoxes(bool on) {
    capture = on;
}

const std::vector<PlatformMessageBox>& PlatformMessageBoxes() {
    return shown;
}

void PlatformClearMessageBoxes() {
    shown.clear();
}
