// USER32's cursor and input functions for the non-Windows backends: the predefined cursors and
// icons (the program's own module carries no resources), the cursor shape, the cursor position
// and the asynchronous key state. The backend reads the devices and shows the cursor.
#include "platform/win32emu/Win32Emu.h"

namespace vorn_platform {
namespace {

enum class ResourceKind { Cursor, Icon };

// The predefined cursors and icons that LoadCursorA and LoadIconA hand out with no module. A
// handle is the address of its entry, so no two resources share one.
struct PredefinedResource {
    ResourceKind kind;
    int          id;
};

const PredefinedResource predefined[] = {
    {ResourceKind::Cursor, 32512}, // IDC_ARROW
    {ResourceKind::Cursor, 32513}, // IDC_IBEAM
    {ResourceKind::Cursor, 32514}, // IDC_WAIT
    {ResourceKind::Cursor, 32515}, // IDC_CROSS
    {ResourceKind::Cursor, 32516}, // IDC_UPARROW
    {ResourceKind::Cursor, 32642}, // IDC_SIZENWSE
    {ResourceKind::Cursor, 32643}, // IDC_SIZENESW
    {ResourceKind::Cursor, 32644}, // IDC_SIZEWE
    {ResourceKind::Cursor, 32645}, // IDC_SIZENS
    {ResourceKind::Cursor, 32646}, // IDC_SIZEALL
    {ResourceKind::Cursor, 32648}, // IDC_NO
    {ResourceKind::Cursor, 32649}, // IDC_HAND
    {ResourceKind::Cursor, 32650}, // IDC_APPSTARTING
    {ResourceKind::Icon, 32512},   // IDI_APPLICATION
    {ResourceKind::Icon, 32513},   // IDI_ERROR
    {ResourceKind::Icon, 32514},   // IDI_QUESTION
    {ResourceKind::Icon, 32515},   // IDI_WARNING
    {ResourceKind::Icon, 32516},   // IDI_INFORMATION
    {ResourceKind::Icon, 32517},   // IDI_WINLOGO
};

HCURSOR currentCursor = nullptr;

bool IsOrdinal(LPCSTR name) {
    return reinterpret_cast<uintptr_t>(name) < 0x10000;
}

std::string ResourceText(HINSTANCE instance, LPCSTR name) {
    std::string text = instance ? "instance, " : "null, ";
    if (!name)
        return text + "null";
    return text + (IsOrdinal(name) ? std::to_string(reinterpret_cast<uintptr_t>(name)) : name);
}

// Only the predefined resources exist: a module (the program's own included) has none, and a
// resource named by a string is never found.
HICON LoadPredefined(ResourceKind kind, HINSTANCE instance, LPCSTR name) {
    if (instance || !name || !IsOrdinal(name))
        return nullptr;
    int id = static_cast<int>(reinterpret_cast<uintptr_t>(name));
    for (const PredefinedResource& entry : predefined)
        if (entry.kind == kind && entry.id == id)
            return reinterpret_cast<HICON>(const_cast<PredefinedResource*>(&entry));
    return nullptr;
}

const PredefinedResource* FindCursor(HCURSOR cursor) {
    for (const PredefinedResource& entry : predefined)
        if (reinterpret_cast<HCURSOR>(const_cast<PredefinedResource*>(&entry)) == cursor)
            return entry.kind == ResourceKind::Cursor ? &entry : nullptr;
    return nullptr;
}

} // namespace
} // namespace vorn_platform

using namespace vorn_platform;

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR iconName) {
    BackendTrace("LoadIconA(" + ResourceText(instance, iconName) + ")");
    return LoadPredefined(ResourceKind::Icon, instance, iconName);
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR cursorName) {
    BackendTrace("LoadCursorA(" + ResourceText(instance, cursorName) + ")");
    return LoadPredefined(ResourceKind::Cursor, instance, cursorName);
}

// A null cursor hides the pointer; a predefined one shows it in that shape. Returns the previous
// cursor; an unknown handle changes nothing and returns null.
HCURSOR WINAPI SetCursor(HCURSOR cursor) {
    const PredefinedResource* entry = FindCursor(cursor);
    BackendTrace(std::string("SetCursor(") +
                 (cursor ? (entry ? std::to_string(entry->id) : "unknown") : "null") + ")");
    if (cursor && !entry)
        return nullptr;
    HCURSOR previous = currentCursor;
    currentCursor = cursor;
    BackendShowCursor(entry != nullptr, entry ? entry->id : 0);
    return previous;
}

BOOL WINAPI GetCursorPos(LPPOINT point) {
    if (!point || BackendRefuses("GetCursorPos"))
        return FALSE;
    return BackendCursorPos(point) ? TRUE : FALSE;
}

// The high bit (0x8000) is set while the key or button is down; the "pressed since the last
// call" bit is never set, as programs are told not to rely on it.
SHORT WINAPI GetAsyncKeyState(int key) {
    if (key <= 0 || key > 0xFF)
        return 0;
    return BackendKeyState(key);
}
