// SHELL32's dropped files for the non-Windows backends: a backend hands the names of files
// dropped on a window to QueueDroppedFiles; the window receives WM_DROPFILES with a drop handle
// that DragQueryFileA reads and DragFinish frees. Only windows that accept files receive it.
#include "platform/win32emu/Win32Emu.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vorn_platform {
namespace {

struct DropRecord {
    std::vector<std::string> names;
};

std::vector<HWND>        accepting;
std::vector<DropRecord*> drops; // handed out and not yet finished

DropRecord* FindDrop(HDROP drop) {
    auto found = std::find(drops.begin(), drops.end(), reinterpret_cast<DropRecord*>(drop));
    return found == drops.end() ? nullptr : *found;
}

} // namespace

bool QueueDroppedFiles(HWND window, const std::vector<std::string>& names) {
    if (names.empty() || std::find(accepting.begin(), accepting.end(), window) == accepting.end())
        return false;
    DropRecord* record = new DropRecord{names};
    drops.push_back(record);
    QueueMessage(window, WM_DROPFILES, reinterpret_cast<WPARAM>(record), 0);
    return true;
}

} // namespace vorn_platform

using namespace vorn_platform;

void WINAPI DragAcceptFiles(HWND window, BOOL accept) {
    accepting.erase(std::remove(accepting.begin(), accepting.end(), window), accepting.end());
    if (accept)
        accepting.push_back(window);
}

// With index 0xFFFFFFFF the number of files; otherwise the length of name index (without its
// terminator), copied into buffer cut to size - 1 characters when buffer is given.
UINT WINAPI DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT size) {
    DropRecord* record = FindDrop(drop);
    if (!record)
        return 0;
    if (index == 0xFFFFFFFFu)
        return static_cast<UINT>(record->names.size());
    if (index >= record->names.size())
        return 0;
    const std::string& name = record->names[index];
    if (buffer && size > 0) {
        size_t length = std::min<size_t>(name.size(), size - 1);
        std::memcpy(buffer, name.data(), length);
        buffer[length] = '\0';
        return static_cast<UINT>(length);
    }
    return static_cast<UINT>(name.size());
}

void WINAPI DragFinish(HDROP drop) {
    DropRecord* record = FindDrop(drop);
    if (!record)
        return;
    drops.erase(std::find(drops.begin(), drops.end(), record));
    delete record;
}
