// KERNEL32's module functions over a table of modules: libraries registered by name (built-in
// ones such as GDI32, and test doubles) and real libraries opened by the backend. A module
// handle is the address of its table entry and is checked against the table before any use.
#include "platform/win32emu/Win32Emu.h"

#include <cctype>
#include <cstdint>
#include <list>

namespace vorn_platform {
namespace {

struct Module {
    std::string                 name;    // normal form: upper case, with extension
    std::vector<PlatformExport> exports; // answered before the native library's symbols
    void*                       native = nullptr;
    bool                        registered = false; // a registration, kept while unloaded
    bool                        resident = false;   // found by GetModuleHandleA without a load
    int                         loads = 0;
};

std::list<Module> modules; // a list, so that handles (entry addresses) stay put
bool              residentsRegistered = false;

void EnsureResidents() {
    if (!residentsRegistered) {
        residentsRegistered = true;
        PlatformRegisterModule("VORN.EXE", {}, true); // the program's own module
        BackendRegisterResidentModules();
    }
}

Module* FindByName(const std::string& normalName) {
    for (Module& module : modules)
        if (module.name == normalName)
            return &module;
    return nullptr;
}

Module* FindByHandle(HMODULE handle) {
    for (Module& module : modules)
        if (reinterpret_cast<HMODULE>(&module) == handle)
            return &module;
    return nullptr;
}

HMODULE HandleOf(Module& module) {
    return reinterpret_cast<HMODULE>(&module);
}

// Windows takes a pointer value below 0x10000 as an ordinal; there are no ordinals here.
bool IsOrdinal(LPCSTR name) {
    return reinterpret_cast<uintptr_t>(name) < 0x10000;
}

void Drop(std::list<Module>::iterator it) {
    if (it->native)
        BackendCloseLibrary(it->native);
    modules.erase(it);
}

} // namespace

std::string NormalModuleName(const char* fileName) {
    std::string name;
    for (const char* c = fileName; *c; ++c)
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    size_t slash = name.find_last_of("/\\");
    if (name.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos)
        name += ".DLL";
    return name;
}

void ResetModules() {
    while (!modules.empty())
        Drop(modules.begin());
    residentsRegistered = false;
}

} // namespace vorn_platform

using namespace vorn_platform;

HMODULE WINAPI LoadLibraryA(LPCSTR fileName) {
    BackendTrace(std::string("LoadLibraryA(") + (fileName ? fileName : "null") + ")");
    if (!fileName || !*fileName || BackendRefuses("LoadLibraryA"))
        return nullptr;
    EnsureResidents();
    std::string normal = NormalModuleName(fileName);
    if (Module* module = FindByName(normal)) {
        ++module->loads;
        return HandleOf(*module);
    }
    Module module;
    module.name = normal;
    if (!BackendOpenLibrary(normal, fileName, &module.native, &module.exports))
        return nullptr;
    module.loads = 1;
    modules.push_back(module);
    return HandleOf(modules.back());
}

FARPROC WINAPI GetProcAddress(HMODULE handle, LPCSTR name) {
    Module* module = FindByHandle(handle);
    if (!module || !name || IsOrdinal(name))
        return nullptr;
    for (const PlatformExport& entry : module->exports)
        if (std::string(entry.name) == name)
            return entry.address;
    return module->native ? BackendLibrarySymbol(module->native, name) : nullptr;
}

BOOL WINAPI FreeLibrary(HMODULE handle) {
    BackendTrace("FreeLibrary");
    for (auto it = modules.begin(); it != modules.end(); ++it) {
        if (HandleOf(*it) != handle)
            continue;
        if (it->loads == 0)
            return it->resident ? TRUE : FALSE;
        if (--it->loads == 0 && !it->registered)
            Drop(it);
        return TRUE;
    }
    return FALSE;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
    BackendTrace(std::string("GetModuleHandleA(") + (moduleName ? moduleName : "null") + ")");
    EnsureResidents();
    if (!moduleName)
        moduleName = "VORN.EXE"; // the program's own module, resident
    Module* module = FindByName(NormalModuleName(moduleName));
    if (!module || (!module->resident && module->loads == 0))
        return nullptr;
    return HandleOf(*module);
}

void PlatformRegisterModule(const char* fileName, const std::vector<PlatformExport>& exports,
                            bool resident) {
    EnsureResidents();
    std::string normal = NormalModuleName(fileName);
    Module*     module = FindByName(normal);
    if (!module) {
        modules.emplace_back();
        module = &modules.back();
        module->name = normal;
    }
    module->exports = exports;
    module->registered = true;
    module->resident = resident;
}

void PlatformUnregisterModule(const char* fileName) {
    EnsureResidents();
    std::string normal = NormalModuleName(fileName);
    for (auto it = modules.begin(); it != modules.end(); ++it)
        if (it->name == normal) {
            Drop(it);
            return;
        }
}

int PlatformModuleLoadCount(const char* fileName) {
    Module* module = FindByName(NormalModuleName(fileName));
    return module ? module->loads : 0;
}

void PlatformResetModules() {
    ResetModules();
}
