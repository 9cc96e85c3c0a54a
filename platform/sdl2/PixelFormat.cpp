// GDI32's pixel-format and swap functions on SDL. SDL offers no list of the display's formats,
// so each request is tried on a hidden probe window: the closest set of GL attributes that the
// display accepts (depth 32 may become 24, then 16; stencil may be dropped) becomes a format, and
// its description is what the probe context really obtained. The formats found so far are the
// display's list; DescribePixelFormat's count is their number.
#include "platform/sdl2/Sdl2Internal.h"

#include <cstring>

namespace vorn_platform {
namespace {

// The few GL constants the probe reads; no system GL header is included.
constexpr unsigned kGlRenderer = 0x1F01;

struct Attributes {
    int  red, green, blue, alpha, depth, stencil, doubleBuffer;
    bool operator==(const Attributes& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};

struct OfferedFormat {
    Attributes            asked;     // the attributes that produce it
    PIXELFORMATDESCRIPTOR described; // what a context on it really has
};

std::vector<OfferedFormat> offered;

// SDL loads the GL library (and starts the driver) with the first GL window and unloads it with
// the last: without a hold of their own, the probe windows would start and stop the driver once
// more before the real window starts it again. The hold ends once a real window draws with GL.
bool probeHoldsLibrary = false;

void HoldLibraryForProbes() {
    if (!probeHoldsLibrary && SDL_GL_LoadLibrary(nullptr) == 0)
        probeHoldsLibrary = true;
}

void EndProbeHold() {
    if (probeHoldsLibrary) {
        SDL_GL_UnloadLibrary();
        probeHoldsLibrary = false;
    }
}

void SetAttributes(const Attributes& a) {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, a.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, a.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, a.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, a.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, a.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, a.stencil);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, a.doubleBuffer);
}

int Obtained(SDL_GLattr attribute) {
    int value = 0;
    return SDL_GL_GetAttribute(attribute, &value) == 0 ? value : 0;
}

// Mesa's software rasterizers are the generic implementation; anything else is the driver's own.
bool IsSoftwareRenderer() {
    typedef const unsigned char* (*GetStringFunction)(unsigned);
    auto getString = reinterpret_cast<GetStringFunction>(SDL_GL_GetProcAddress("glGetString"));
    const char* renderer =
        getString ? reinterpret_cast<const char*>(getString(kGlRenderer)) : nullptr;
    if (!renderer)
        return false;
    return std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe") ||
           std::strstr(renderer, "swrast");
}

PIXELFORMATDESCRIPTOR Describe(bool software) {
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    if (Obtained(SDL_GL_DOUBLEBUFFER))
        format.dwFlags |= PFD_DOUBLEBUFFER;
    if (software)
        format.dwFlags |= PFD_GENERIC_FORMAT;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cRedBits = static_cast<BYTE>(Obtained(SDL_GL_RED_SIZE));
    format.cGreenBits = static_cast<BYTE>(Obtained(SDL_GL_GREEN_SIZE));
    format.cBlueBits = static_cast<BYTE>(Obtained(SDL_GL_BLUE_SIZE));
    format.cAlphaBits = static_cast<BYTE>(Obtained(SDL_GL_ALPHA_SIZE));
    format.cColorBits = static_cast<BYTE>(format.cRedBits + format.cGreenBits + format.cBlueBits);
    format.cBlueShift = 0;
    format.cGreenShift = format.cBlueBits;
    format.cRedShift = static_cast<BYTE>(format.cBlueBits + format.cGreenBits);
    format.cAlphaShift = static_cast<BYTE>(format.cAlphaBits ? format.cColorBits : 0);
    format.cDepthBits = static_cast<BYTE>(Obtained(SDL_GL_DEPTH_SIZE));
    format.cStencilBits = static_cast<BYTE>(Obtained(SDL_GL_STENCIL_SIZE));
    format.iLayerType = PFD_MAIN_PLANE;
    return format;
}

// Makes a hidden window and context with the attributes and describes what they obtained; the
// context that was current before is current again afterwards.
bool Probe(const Attributes& attributes, PIXELFORMATDESCRIPTOR* described) {
    SDL_Window*   previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    HoldLibraryForProbes();
    SetAttributes(attributes);
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window)
        return false;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    bool          made = context != nullptr;
    if (made) {
        *described = Describe(IsSoftwareRenderer());
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(window);
    SDL_GL_MakeCurrent(previousWindow, previousContext);
    return made;
}

// The attribute sets to try for a request, closest first.
std::vector<Attributes> Candidates(const PIXELFORMATDESCRIPTOR& request) {
    int              colour = request.cColorBits == 16 ? 5 : 8;
    int              alpha = request.cAlphaBits ? 8 : 0;
    int              doubleBuffer = (request.dwFlags & PFD_DOUBLEBUFFER) ? 1 : 0;
    std::vector<int> depths;
    for (int depth : {32, 24, 16})
        if (depth <= request.cDepthBits)
            depths.push_back(depth);
    if (depths.empty())
        depths.push_back(request.cDepthBits ? 16 : 0);
    std::vector<Attributes> candidates;
    for (int depth : depths) {
        if (request.cStencilBits)
            candidates.push_back(
                {colour, colour + (colour == 5), colour, alpha, depth, 8, doubleBuffer});
        candidates.push_back(
            {colour, colour + (colour == 5), colour, alpha, depth, 0, doubleBuffer});
    }
    return candidates;
}

int FindOrAdd(const Attributes& asked, const PIXELFORMATDESCRIPTOR& described) {
    for (size_t i = 0; i < offered.size(); ++i)
        if (std::memcmp(&offered[i].described, &described, sizeof described) == 0)
            return static_cast<int>(i) + 1;
    offered.push_back({asked, described});
    return static_cast<int>(offered.size());
}

} // namespace

bool ApplyPixelFormat(int index) {
    if (index < 1 || index > static_cast<int>(offered.size()))
        return false;
    SetAttributes(offered[index - 1].asked);
    return true;
}

BOOL WINAPI Sdl2SwapBuffers(HDC deviceContext) {
    WindowRecord* window = WindowOfDeviceContext(deviceContext);
    if (!window || !window->pixelFormat || !NativeWindow(*window))
        return FALSE;
    SDL_GL_SwapWindow(NativeWindow(*window));
    return TRUE;
}

int WINAPI Sdl2ChoosePixelFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR* request) {
    if (!FindDeviceContext(deviceContext) || !request || !EnsureVideo())
        return 0;
    if (request->iPixelType != PFD_TYPE_RGBA)
        return 0; // colour-index formats are not offered
    for (const Attributes& candidate : Candidates(*request)) {
        PIXELFORMATDESCRIPTOR described;
        if (Probe(candidate, &described))
            return FindOrAdd(candidate, described);
    }
    return 0;
}

int WINAPI Sdl2DescribePixelFormat(HDC deviceContext, int index, UINT size,
                                   PIXELFORMATDESCRIPTOR* format) {
    int count = static_cast<int>(offered.size());
    if (!FindDeviceContext(deviceContext))
        return 0;
    if (!format)
        return count;
    if (index < 1 || index > count || size < sizeof *format)
        return 0;
    *format = offered[index - 1].described;
    return count;
}

// The window's SDL window is made again with the format's attributes, since SDL fixes a window's
// GL configuration when it creates it. A window keeps its first format.
BOOL WINAPI Sdl2SetPixelFormat(HDC deviceContext, int index, const PIXELFORMATDESCRIPTOR* format) {
    WindowRecord* window = WindowOfDeviceContext(deviceContext);
    if (!window)
        return FALSE;
    if (window->pixelFormat)
        return window->pixelFormat == index ? TRUE : FALSE;
    if (!ApplyPixelFormat(index) || !RecreateNativeWindow(*window, true))
        return FALSE;
    EndProbeHold(); // the window holds the library now
    window->pixelFormat = index;
    return TRUE;
}

} // namespace vorn_platform
