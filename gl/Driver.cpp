// Driver loading and the binding of the core entry points, with the driver-index table.
#include "gl/Driver.h"

#include <cstdio>
#include <cstring>

// Set as soon as the library loads, before any slot is bound, and cleared only by FreeGLDriver.
HMODULE driverModule = nullptr;
int32_t driverLoaded = 0;
int32_t driverIndex = 0;

namespace {

// The file that LoadLibraryA opens and the name that GetGLDriverName hands out.
struct DriverEntry {
    const char* libraryFile;
    const char* displayName;
};

// An entry's position is its driver index. Index 0 is the system library, whose pixel-format and
// swap slots come from GDI32 rather than from the library itself.
const DriverEntry drivers[] = {
    {"OPENGL32.DLL", "Default OpenGL Driver"},
    {"3DFXVGL.DLL", "3dfx Standalone OpenGL Driver"},
    {"PVRGL.DLL", "PowerVR OpenGL Driver"},
    {"OPENGL.DLL", "SGI Software OpenGL Driver"},
};
// Four with the entries shown; both LoadGLDriver and GetGLDriverName check an index against it.
constexpr int32_t driverCount = sizeof drivers / sizeof drivers[0];

// GDI32's names of the four pixel-format and swap functions, in slot order.
const char* const gdiPixelFormatNames[4] = {"SwapBuffers", "ChoosePixelFormat",
                                            "DescribePixelFormat", "SetPixelFormat"};

// Used only by the probe below; these are the same three flags that the context set-up requests.
constexpr DWORD pixelFormatRequestFlags =
    PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;

// Binds slots first to end-1 by looking up each slot's standard name in module. A name that is not
// found leaves its slot null after BindEntryPoint's box.
void BindRange(HMODULE module, int first, int end) {
    for (int slot = first; slot < end; ++slot)
        vorn::SetGLSlot(
            slot, vorn::ProcAs<vorn::GLProc>(BindEntryPoint(module, vorn::glSlotNames[slot])));
}

// The pixel-format and swap slots: GDI32's functions for driver 0, the driver's own otherwise.
bool BindPixelFormatSlots(int32_t index) {
    // Drivers 1 to 3 export these four under their wgl names, so glSlotNames serves.
    if (index != 0) {
        BindRange(driverModule, vorn::GLSlotPixelFormatFirst, vorn::GLSlotExtensionFirst);
        return true;
    }
    // GetModuleHandleA only finds GDI32 if it is already in the process; it does not load it.
    HMODULE gdi = GetModuleHandleA("GDI32.DLL");
    if (!gdi)
        return false;
    // GDI32's names lack the wgl prefix, so entry i of gdiPixelFormatNames fills slot
    // GLSlotPixelFormatFirst+i.
    for (int i = 0; i < 4; ++i)
        vorn::SetGLSlot(vorn::GLSlotPixelFormatFirst + i,
                        vorn::ProcAs<vorn::GLProc>(BindEntryPoint(gdi, gdiPixelFormatNames[i])));
    return true;
}

// Whether the format that the library's own functions choose for the screen is accelerated.
bool ScreenFormatAccelerated(vorn::PFN_wglChoosePixelFormat   choose,
                             vorn::PFN_wglDescribePixelFormat describe, HDC screen) {
    PIXELFORMATDESCRIPTOR format;
    std::memset(&format, 0, sizeof format);
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = pixelFormatRequestFlags;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cDepthBits = 32;
    format.cStencilBits = 8; // this probe asks for a stencil buffer; the context set-up does not
    // A result of zero or less means no format matched.
    int chosen = choose(screen, &format);
    if (chosen <= 0)
        return false;
    // Cleared again so that no field of the request survives into the description; nSize must be
    // set anew.
    std::memset(&format, 0, sizeof format);
    format.nSize = sizeof format;
    if (describe(screen, chosen, sizeof format, &format) == 0)
        return false;
    // Example: generic without accelerated is software and gives false; neither flag is the
    // driver's own format and gives true; both flags give true.
    bool generic = (format.dwFlags & PFD_GENERIC_FORMAT) != 0;
    bool accelerated = (format.dwFlags & PFD_GENERIC_ACCELERATED) != 0;
    return generic == accelerated;
}

} // namespace

// Steps run in order: load, core and WGL binding, then pixel-format binding. driverIndex and
// driverLoaded change only after all of them succeed.
int32_t LoadGLDriver(int32_t index) {
    // While loaded, any index is ignored; FreeGLDriver must come first to switch drivers.
    if (driverLoaded)
        return 1;
    if (index < 0 || index >= driverCount)
        return 0;
    HMODULE module = LoadLibraryA(drivers[index].libraryFile);
    if (!module)
        return 0;
    driverModule = module;
    BindRange(driverModule, vorn::GLSlotCoreFirst, vorn::GLSlotPixelFormatFirst);
    if (!BindPixelFormatSlots(index))
        return 0;
    driverIndex = index;
    driverLoaded = 1;
    return 1;
}

void FreeGLDriver() {
    if (!driverLoaded)
        return;
    if (driverModule) {
        FreeLibrary(driverModule);
        driverModule = nullptr;
    }
    driverLoaded = 0;
}

FARPROC BindEntryPoint(HMODULE module, const char* name) {
    FARPROC address = GetProcAddress(module, name);
    if (address)
        return address;
    // snprintf cuts a long name so that the text fits 255 characters plus the terminator.
    char text[256];
    std::snprintf(text, sizeof text, "GetProcAddress(\"%s\") failed!", name);
    MessageBoxA(nullptr, text, "ERROR", MB_OK);
    return nullptr;
}

const char* GetGLDriverName(int32_t index) {
    return index >= 0 && index < driverCount ? drivers[index].displayName : "";
}

const char* GetCurrentGLDriverName() {
    return GetGLDriverName(driverIndex);
}

int32_t GetGLDriverIndex() {
    return driverIndex;
}

// Takes its own reference to the library and looks up the wgl names directly, so driverModule and
// the table stay as they were.
int32_t IsAcceleratedDriver(const char* libraryFile) {
    HMODULE library = LoadLibraryA(libraryFile);
    if (!library)
        return 0;
    auto choose = vorn::ProcAs<vorn::PFN_wglChoosePixelFormat>(
        GetProcAddress(library, "wglChoosePixelFormat"));
    auto describe = vorn::ProcAs<vorn::PFN_wglDescribePixelFormat>(
        GetProcAddress(library, "wglDescribePixelFormat"));
    bool accelerated = false;
    if (choose && describe) {
        if (HDC screen = GetDC(nullptr)) {
            accelerated = ScreenFormatAccelerated(choose, describe, screen);
            // The screen DC is released before the library is freed.
            ReleaseDC(nullptr, screen);
        }
    }
    FreeLibrary(library);
    return accelerated ? 1 : 0;
}

int32_t HasGlideBoard() {
    HMODULE glide = LoadLibraryA("glide2x.dll");
    if (!glide)
        return 0;
    typedef int(WINAPI * QueryBoards)(void* configuration);
    // The @4 is the stdcall decoration for one four-byte argument.
    auto    queryBoards = vorn::ProcAs<QueryBoards>(GetProcAddress(glide, "_grSstQueryBoards@4"));
    int32_t result = 0;
    if (queryBoards) {
        // Zeroed so that a call that writes nothing leaves a board count of zero.
        alignas(8) unsigned char configuration[4100] = {}; // the Glide hardware configuration
        queryBoards(configuration);
        int32_t boards = 0;
        // The first four bytes are read as the board count; memcpy avoids reading the byte buffer
        // through an int pointer.
        std::memcpy(&boards, configuration, sizeof boards);
        result = boards > 0 ? 1 : 0;
    }
    FreeLibrary(glide);
    return result;
}
