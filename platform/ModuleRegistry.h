// The module registry of the non-Windows backends: libraries registered under DLL names, which
// LoadLibraryA and GetProcAddress serve, and a record of the message boxes shown. Tests and tools
// include it; engine code never does.
#pragma once

#include "platform/win32_subset.h"

#include <string>
#include <vector>

struct PlatformExport {
    const char* name; // exported name, compared byte for byte
    FARPROC     address;
};

// Any function's address as a FARPROC (through void (*)(), which converts without complaint).
template <typename Function> FARPROC PlatformProc(Function function) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

// Registers a library under a DLL file name (compared without regard to case, ".DLL" added when
// the name has no extension). LoadLibraryA finds it ahead of any real library and GetProcAddress
// answers from exports only. A resident module is also found by GetModuleHandleA without a load,
// as GDI32 is. Registering a name again replaces the exports and keeps the load count.
void PlatformRegisterModule(const char* fileName, const std::vector<PlatformExport>& exports,
                            bool resident = false);
// Forgets a module, built-in ones such as "GDI32.DLL" included, until PlatformResetModules.
void PlatformUnregisterModule(const char* fileName);
// LoadLibraryA references to the module not yet given back with FreeLibrary; 0 when not loaded.
int PlatformModuleLoadCount(const char* fileName);
// Closes every loaded library, forgets every registration and restores the built-in modules.
void PlatformResetModules();

struct PlatformMessageBox {
    HWND        owner;
    std::string text;
    std::string caption;
    UINT        type;
};

// While capture is on, MessageBoxA records each box and returns IDOK without showing anything.
// The fake backend always captures.
void                                   PlatformCaptureMessageBoxes(bool capture);
const std::vector<PlatformMessageBox>& PlatformMessageBoxes(); // in the order shown
void                                   PlatformClearMessageBoxes();
