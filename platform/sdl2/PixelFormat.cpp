// GDI32's pixel-format and swap functions on SDL, and WGL_ARB_pixel_format's choice function for
// multisampled formats. SDL offers no list of the display's formats, so each request is tried on a
// hidden probe window: the closest set of GL attributes that the display accepts (depth 32 may
// become 24, then 16; stencil may be dropped; samples may become more) becomes a format, and its
// description is what the probe context really obtained. The formats found so far are the
// display's list; DescribePixelFormat's count is their number. A descriptor has no field for
// samples: a multisampled format is described as its plain twin is.
#include "platform/sdl2/Sdl2Internal.h"

#include <algorithm>
#include <cstring>

namespace vorn_platform {
namespace {

// The few GL constants the probe uses; no system GL header is included.
constexpr unsigned kGlRenderer = 0x1F01;
constexpr unsigned kGlColorBufferBit = 0x4000;
constexpr unsigned kGlTriangles = 0x0004;
constexpr unsigned kGlRed = 0x1903;
constexpr unsigned kGlUnsignedByte = 0x1401;
constexpr int      kEdgeSide = 16; // the probe window's side, and the test picture's

// WGL_ARB_pixel_format's and WGL_ARB_multisample's attributes that the choice function reads.
enum : int {
    kWglDrawToWindow = 0x2001,
    kWglAcceleration = 0x2003,
    kWglSupportOpenGl = 0x2010,
    kWglDoubleBuffer = 0x2011,
    kWglPixelType = 0x2013,
    kWglColorBits = 0x2014,
    kWglAlphaBits = 0x201B,
    kWglDepthBits = 0x2022,
    kWglStencilBits = 0x2023,
    kWglSampleBuffers = 0x2041,
    kWglSamples = 0x2042,
    kWglTypeRgba = 0x202B,
};
constexpr int kMostSamples = 16;

struct Attributes {
    int  red, green, blue, alpha, depth, stencil, doubleBuffer, samples; // samples 0: one a pixel
    bool operator==(const Attributes& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};

struct OfferedFormat {
    Attributes            asked;     // the attributes that produce it
    PIXELFORMATDESCRIPTOR described; // what a context on it really has
    int                   samples;   // per pixel, as the context has them; 0 without sample buffers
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
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, a.samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, a.samples);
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

// Whether multisampling on the current context smooths an edge: a white triangle on black over
// the probe window, its long edge slanted, must leave some pixel along that edge between the two,
// and the corners inside and outside it white and black. Mesa's software rasterizers here offer
// multisampled formats that keep one sample a pixel, drawn at that sample's place rather than
// the pixel's centre: edges as jagged as without, and moved.
bool SmoothsEdges() {
    typedef void (*Clear)(unsigned);
    typedef void (*Begin)(unsigned);
    typedef void (*Vertex2f)(float, float);
    typedef void (*End)();
    typedef void (*ReadPixels)(int, int, int, int, unsigned, unsigned, void*);
    auto clear = reinterpret_cast<Clear>(SDL_GL_GetProcAddress("glClear"));
    auto begin = reinterpret_cast<Begin>(SDL_GL_GetProcAddress("glBegin"));
    auto vertex = reinterpret_cast<Vertex2f>(SDL_GL_GetProcAddress("glVertex2f"));
    auto end = reinterpret_cast<End>(SDL_GL_GetProcAddress("glEnd"));
    auto readPixels = reinterpret_cast<ReadPixels>(SDL_GL_GetProcAddress("glReadPixels"));
    if (!clear || !begin || !vertex || !end || !readPixels)
        return false;
    clear(kGlColorBufferBit); // to black, a new context's clear colour; white is its colour
    begin(kGlTriangles);
    vertex(-1.0f, -1.0f);
    vertex(1.0f, -0.6f);
    vertex(-1.0f, 1.0f);
    end();
    unsigned char red[kEdgeSide * kEdgeSide];
    readPixels(0, 0, kEdgeSide, kEdgeSide, kGlRed, kGlUnsignedByte, red);
    int between = 0;
    for (unsigned char value : red)
        between += value > 0 && value < 255;
    return red[0] == 255 && red[kEdgeSide * kEdgeSide - 1] == 0 && between > 0;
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

int ObtainedSamples() {
    return Obtained(SDL_GL_MULTISAMPLEBUFFERS) > 0 ? Obtained(SDL_GL_MULTISAMPLESAMPLES) : 0;
}

// What a probe found: no window or context with the attributes, one, or one whose multisampling
// does not smooth edges (which no other depth or sample count changes).
enum ProbeResult { ProbeRefused, ProbeAccepted, ProbeRough };

// Makes a hidden window and context with the attributes and describes what they obtained; the
// context that was current before is current again afterwards.
ProbeResult Probe(const Attributes& attributes, PIXELFORMATDESCRIPTOR* described, int* samples) {
    SDL_Window*   previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    HoldLibraryForProbes();
    SetAttributes(attributes);
    SDL_Window* window =
        SDL_CreateWindow("", 0, 0, kEdgeSide, kEdgeSide, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window)
        return ProbeRefused;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    ProbeResult   result = context ? ProbeAccepted : ProbeRefused;
    if (context) {
        *described = Describe(IsSoftwareRenderer());
        *samples = ObtainedSamples();
        if (attributes.samples > 0 && (*samples == 0 || !SmoothsEdges()))
            result = ProbeRough;
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(window);
    SDL_GL_MakeCurrent(previousWindow, previousContext);
    return result;
}

// The attribute sets to try for a request, closest first, each with samples.
std::vector<Attributes> Candidates(const PIXELFORMATDESCRIPTOR& request, int samples = 0) {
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
                {colour, colour + (colour == 5), colour, alpha, depth, 8, doubleBuffer, samples});
        candidates.push_back(
            {colour, colour + (colour == 5), colour, alpha, depth, 0, doubleBuffer, samples});
    }
    return candidates;
}

int FindOrAdd(const Attributes& asked, const PIXELFORMATDESCRIPTOR& described, int samples) {
    for (size_t i = 0; i < offered.size(); ++i)
        if (std::memcmp(&offered[i].described, &described, sizeof described) == 0 &&
            offered[i].samples == samples)
            return static_cast<int>(i) + 1;
    offered.push_back({asked, described, samples});
    return static_cast<int>(offered.size());
}

// The first candidate that the display accepts, as a format of the list; 0 when none is, or
// (rough set) when one of them multisamples without smoothing.
int FirstAccepted(const std::vector<Attributes>& candidates, bool* rough = nullptr) {
    for (const Attributes& candidate : candidates) {
        PIXELFORMATDESCRIPTOR described;
        int                   samples = 0;
        switch (Probe(candidate, &described, &samples)) {
        case ProbeAccepted:
            return FindOrAdd(candidate, described, samples);
        case ProbeRough:
            if (rough)
                *rough = true;
            return 0;
        case ProbeRefused:
            break;
        }
    }
    return 0;
}

// An attribute list as a descriptor request and the samples per pixel asked for (0 for none);
// false for an attribute that is not read here or a value that no format has (no window, no
// OpenGL, colour-index pixels). The list ends with a 0 where an attribute would be.
bool ReadAttributeList(const int* list, PIXELFORMATDESCRIPTOR* request, int* samples) {
    *request = PIXELFORMATDESCRIPTOR{};
    request->iPixelType = PFD_TYPE_RGBA;
    request->cColorBits = 24;
    int buffers = 0;
    *samples = 0;
    for (; list && list[0] != 0; list += 2) {
        int value = list[1];
        switch (list[0]) {
        case kWglDrawToWindow:
        case kWglSupportOpenGl:
            if (!value)
                return false;
            break;
        case kWglAcceleration:
            break; // a software format is all there is to choose from
        case kWglDoubleBuffer:
            request->dwFlags |= value ? PFD_DOUBLEBUFFER : 0;
            break;
        case kWglPixelType:
            if (value != kWglTypeRgba)
                return false;
            break;
        case kWglColorBits:
            request->cColorBits = static_cast<BYTE>(value <= 16 ? 16 : 24);
            break;
        case kWglAlphaBits:
            request->cAlphaBits = static_cast<BYTE>(value > 0 ? 8 : 0);
            break;
        case kWglDepthBits:
            request->cDepthBits = static_cast<BYTE>(value > 32 ? 32 : value);
            break;
        case kWglStencilBits:
            request->cStencilBits = static_cast<BYTE>(value > 0 ? 8 : 0);
            break;
        case kWglSampleBuffers:
            buffers = value;
            break;
        case kWglSamples:
            *samples = value;
            break;
        default:
            return false;
        }
    }
    if (buffers <= 0)
        *samples = 0;
    else if (*samples < 2)
        *samples = 2;
    return true;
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
    return FirstAccepted(Candidates(*request));
}

// The samples asked for are a least: the display's first format with that many, or twice, four
// times as many, ..., up to 16, is the one chosen. A multisampled format that does not smooth
// edges is none (Mesa's software rasterizers offer such formats): then no format is chosen.
BOOL WINAPI Sdl2wglChoosePixelFormatARB(HDC deviceContext, const int* attributes, const FLOAT*,
                                        UINT maxFormats, int* formats, UINT* count) {
    PIXELFORMATDESCRIPTOR request;
    int                   samples = 0;
    if (!count || !FindDeviceContext(deviceContext) || !EnsureVideo() ||
        !ReadAttributeList(attributes, &request, &samples))
        return FALSE;
    *count = 0;
    int  found = 0;
    bool rough = false;
    for (int tried = samples; !found && !rough && tried <= std::max(samples, kMostSamples);
         tried *= 2) {
        found = FirstAccepted(Candidates(request, tried), &rough);
        if (tried == 0)
            break;
    }
    if (found && maxFormats > 0 && formats) {
        formats[0] = found;
        *count = 1;
    }
    return TRUE;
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
