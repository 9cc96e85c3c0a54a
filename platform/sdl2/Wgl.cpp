// The WGL functions of "OPENGL32.DLL" on SDL's GL contexts. A context handle is a serial number
// mapped to its SDL context and the window it was made for. wglCopyContext is not available and
// says so; WGL_EXT_swap_control's two functions map to SDL's swap interval.
#include "platform/sdl2/Sdl2Internal.h"

#include <cstdint>
#include <cstring>
#include <map>

namespace vorn_platform {
namespace {

struct ContextRecord {
    SDL_GLContext context;
    HWND          window;
};

std::map<uintptr_t, ContextRecord> contexts;
uintptr_t                          nextContext = 0x1000;

uintptr_t Key(HGLRC context) {
    return reinterpret_cast<uintptr_t>(context);
}

BOOL WINAPI Sdl2wglSwapIntervalEXT(int interval) {
    return SDL_GL_SetSwapInterval(interval) == 0 ? TRUE : FALSE;
}
int WINAPI Sdl2wglGetSwapIntervalEXT(void) {
    return SDL_GL_GetSwapInterval();
}

BOOL WINAPI Sdl2wglCopyContext(HGLRC, HGLRC, UINT) {
    return FALSE;
}

// Makes a context for the window of the DC, which must have its pixel format; the context that
// was current stays current, as WGL leaves it.
HGLRC WINAPI Sdl2wglCreateContext(HDC deviceContext) {
    WindowRecord* window = WindowOfDeviceContext(deviceContext);
    if (!window || !window->pixelFormat || !NativeWindow(*window))
        return nullptr;
    SDL_Window*   previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    ApplyPixelFormat(window->pixelFormat);
    SDL_GLContext context = SDL_GL_CreateContext(NativeWindow(*window));
    if (!context)
        return nullptr;
    SDL_GL_MakeCurrent(previousContext ? previousWindow : NativeWindow(*window), previousContext);
    HGLRC handle = reinterpret_cast<HGLRC>(nextContext++);
    contexts[Key(handle)] = ContextRecord{context, window->handle};
    return handle;
}

BOOL WINAPI Sdl2wglDeleteContext(HGLRC handle) {
    auto it = contexts.find(Key(handle));
    if (it == contexts.end())
        return FALSE;
    if (SDL_GL_GetCurrentContext() == it->second.context)
        SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
    SDL_GL_DeleteContext(it->second.context);
    contexts.erase(it);
    return TRUE;
}

// A null context releases the current one; otherwise the context becomes current on the DC's
// window, which must be the window it was made for.
BOOL WINAPI Sdl2wglMakeCurrent(HDC deviceContext, HGLRC handle) {
    if (!handle) {
        if (SDL_GL_GetCurrentContext())
            SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
        return TRUE;
    }
    auto          it = contexts.find(Key(handle));
    WindowRecord* window = WindowOfDeviceContext(deviceContext);
    if (it == contexts.end() || !window || window->handle != it->second.window)
        return FALSE;
    return SDL_GL_MakeCurrent(NativeWindow(*window), it->second.context) == 0 ? TRUE : FALSE;
}

// Like WGL, answers only while a context is current.
PROC WINAPI Sdl2wglGetProcAddress(LPCSTR name) {
    if (!name || !SDL_GL_GetCurrentContext())
        return nullptr;
    if (std::strcmp(name, "wglSwapIntervalEXT") == 0)
        return reinterpret_cast<PROC>(reinterpret_cast<void (*)()>(&Sdl2wglSwapIntervalEXT));
    if (std::strcmp(name, "wglGetSwapIntervalEXT") == 0)
        return reinterpret_cast<PROC>(reinterpret_cast<void (*)()>(&Sdl2wglGetSwapIntervalEXT));
    return reinterpret_cast<PROC>(SDL_GL_GetProcAddress(name));
}

template <typename F> PlatformExport Export(const char* name, F function) {
    return PlatformExport{name, PlatformProc(function)};
}

} // namespace

std::vector<PlatformExport> WglExports() {
    return {Export("wglCopyContext", &Sdl2wglCopyContext),
            Export("wglCreateContext", &Sdl2wglCreateContext),
            Export("wglDeleteContext", &Sdl2wglDeleteContext),
            Export("wglGetProcAddress", &Sdl2wglGetProcAddress),
            Export("wglMakeCurrent", &Sdl2wglMakeCurrent),
            Export("wglSwapBuffers", &Sdl2SwapBuffers),
            Export("wglChoosePixelFormat", &Sdl2ChoosePixelFormat),
            Export("wglDescribePixelFormat", &Sdl2DescribePixelFormat),
            Export("wglSetPixelFormat", &Sdl2SetPixelFormat)};
}

} // namespace vorn_platform
