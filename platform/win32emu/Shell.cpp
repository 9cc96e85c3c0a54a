// SHELL32's drag and drop for the non-Windows backends: which windows accept files, the drops
// that the backend posts as WM_DROPFILES, and the queries on them. The backend reads the native
// drop events and says which window they came to.
#include "platform/win32emu/Win32Emu.h"

#include <cstring>
#include <map>

namespace vorn_platform {
namespace {

// Every drop not yet finished, by handle; a handle is never reused, so a finished one is unknown.
std::map<uintptr_t, std::vector<std::string>> drops;

const std::vector<std::string>* FindDrop(HDROP drop) {
    auto it = drops.find(reinterpret_cast<uintptr_t>(drop));
    return it == drops.end() ? nullptr : &it->second;
}

} // namespace

bool QueueDroppedFiles(HWND window, const std::vector<std::string>& paths) {
    WindowRecord* record = FindWindowRecord(window);
    if (!record || !record->acceptsFiles || paths.empty())
        return false;
    uintptr_t handle = NewHandle();
    drops[handle] = paths;
    QueueMessage(window, WM_DROPFILES, static_cast<WPARAM>(handle), 0);
    return true;
}

void ResetDrops() {
    drops.clear();
}

} // namespace vorn_platform

using namespace vorn_platform;

void WINAPI DragAcceptFiles(HWND window, BOOL accept) {
    BackendTrace(std::string("DragAcceptFiles(") + (accept ? "TRUE" : "FALSE") + ")");
    if (WindowRecord* record = FindWindowRecord(window)) {
        record->acceptsFiles = accept != FALSE;
        BackendAcceptFiles(*record, record->acceptsFiles);
    }
}

UINT WINAPI DragQueryFileA(HDROP drop, UINT index, LPSTR file, UINT size) {
    const std::vector<std::string>* paths = FindDrop(drop);
    if (!paths)
        return 0;
    if (index == 0xFFFFFFFFu)
        return static_cast<UINT>(paths->size());
    if (index >= paths->size())
        return 0;
    const std::string& path = (*paths)[index];
    if (!file)
        return static_cast<UINT>(path.size());
    if (size == 0)
        return 0;
    size_t copied = path.size() < size - 1 ? path.size() : size - 1;
    std::memcpy(file, path.data(), copied);
    file[copied] = '\0';
    return static_cast<UINT>(copied);
}

void WINAPI DragFinish(HDROP drop) {
    drops.erase(reinterpret_cast<uintptr_t>(drop));
}
