// Rendering-context set-up and deletion through the entry-point table, and the search for a
// multisampled pixel format on a hidden probe window.
#include "gl/Context.h"

#include "gl/Driver.h"
#include "gl/Extensions.h"

#include <cstring>

int32_t hardwareAccelerated = 0;
int32_t genericAccelerated = 0;

namespace {

const char* const probeClassName = "VornPixelFormatProbe";

void FillRequest(PIXELFORMATDESCRIPTOR* request) {
    std::memset(request, 0, sizeof *request);
    request->nSize = sizeof *request;
    request->nVersion = 1;
    request->dwFlags = PFD_DOUBLEBUFFER | PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    request->iPixelType = PFD_TYPE_RGBA;
    request->cDepthBits = 32;
    request->iLayerType = PFD_MAIN_PLANE;
}

void Classify(DWORD flags) {
    bool generic = (flags & PFD_GENERIC_FORMAT) != 0;
    bool accelerated = (flags & PFD_GENERIC_ACCELERATED) != 0;
    if (generic == accelerated)
        hardwareAccelerated = 1;
    if (generic && accelerated)
        genericAccelerated = 1;
}

// A driver that lacked one of the functions used here was reported at load time; its empty slot
// makes the set-up fail instead of being called.
bool ContextSlotsBound() {
    return wglChoosePixelFormat && wglDescribePixelFormat && wglSetPixelFormat &&
           wglCreateContext && wglMakeCurrent;
}

// FillRequest's format with at least samples samples per pixel, as WGL_ARB_pixel_format's choice
// function (fetched on the current context) finds it for the DC's device; 0 when the driver
// offers no multisampled format or not the two extensions.
int ChooseMultisampled(HDC deviceContext, int32_t samples) {
    auto extensions = vorn::ProcAs<vorn::PFN_wglGetExtensionsStringARB>(
        wglGetProcAddress("wglGetExtensionsStringARB"));
    auto choose = vorn::ProcAs<vorn::PFN_wglChoosePixelFormatARB>(
        wglGetProcAddress("wglChoosePixelFormatARB"));
    const char* names = extensions ? extensions(deviceContext) : nullptr;
    if (!choose || !names || !std::strstr(names, "WGL_ARB_multisample"))
        return 0;
    const int attributes[][2] = {{WGL_DRAW_TO_WINDOW_ARB, 1},
                                 {WGL_SUPPORT_OPENGL_ARB, 1},
                                 {WGL_DOUBLE_BUFFER_ARB, 1},
                                 {WGL_PIXEL_TYPE_ARB, WGL_TYPE_RGBA_ARB},
                                 {WGL_COLOR_BITS_ARB, 24},
                                 {WGL_DEPTH_BITS_ARB, 24},
                                 {WGL_SAMPLE_BUFFERS_ARB, 1},
                                 {WGL_SAMPLES_ARB, samples},
                                 {0, 0}};
    int       format = 0;
    UINT      count = 0;
    if (!choose(deviceContext, &attributes[0][0], nullptr, 1, &format, &count) || count == 0)
        return 0;
    return format;
}

// WGL hands out extension functions only while a context is current, and a window keeps its first
// pixel format: the functions are fetched on a plain context of the probe window's.
int ChooseOnProbe(HDC probe, int32_t samples) {
    PIXELFORMATDESCRIPTOR format;
    FillRequest(&format);
    int plain = wglChoosePixelFormat(probe, &format);
    if (plain <= 0 || !wglSetPixelFormat(probe, plain, &format))
        return 0;
    HGLRC context = wglCreateContext(probe);
    if (!context)
        return 0;
    int found = 0;
    if (wglMakeCurrent(probe, context)) {
        found = ChooseMultisampled(probe, samples);
        wglMakeCurrent(nullptr, nullptr);
    }
    wglDeleteContext(context);
    return found;
}

// The multisampled format of the display (pixel formats are the same for every window of one
// device), found on a hidden window of its own that is gone again on return; 0 when there is none.
int MultisampledFormat(int32_t samples) {
    if (!driverLoaded || !ContextSlotsBound() || !wglGetProcAddress || !wglDeleteContext)
        return 0;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = &DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = probeClassName;
    RegisterClassA(&windowClass); // fails, harmlessly, when an earlier search registered it
    HWND window = CreateWindowExA(0, probeClassName, "", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    if (!window)
        return 0;
    HDC probe = GetDC(window);
    int found = probe ? ChooseOnProbe(probe, samples) : 0;
    if (probe)
        ReleaseDC(window, probe);
    DestroyWindow(window);
    return found;
}

// A search made ahead of the context set-up (FindMultisampledFormat), for the next one to take:
// the samples asked for (0: none waits) and the format found (0: none).
struct FoundFormat {
    int32_t samples = 0;
    int     format = 0;
};
FoundFormat foundAhead;

// The samples per pixel of the current context; 0 without sample buffers (or without
// GL_ARB_multisample, whose queries then leave the values alone).
int32_t CurrentSamples() {
    GLint buffers = 0, samples = 0;
    if (!glGetIntegerv)
        return 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS_ARB, &buffers);
    if (buffers > 0)
        glGetIntegerv(GL_SAMPLES_ARB, &samples);
    return buffers > 0 ? samples : 0;
}

} // namespace

int FindMultisampledFormat(int32_t samples) {
    foundAhead = FoundFormat{samples, samples > 0 ? MultisampledFormat(samples) : 0};
    return foundAhead.format;
}

HGLRC CreateGLContext(HDC deviceContext, int32_t samples, int32_t* samplesObtained) {
    FoundFormat ahead = foundAhead;
    foundAhead = FoundFormat();
    if (samplesObtained)
        *samplesObtained = 0;
    if (!driverLoaded || !ContextSlotsBound())
        return nullptr;
    PIXELFORMATDESCRIPTOR format;
    FillRequest(&format);
    int chosen = 0;
    if (samples > 0)
        chosen = ahead.samples == samples ? ahead.format : MultisampledFormat(samples);
    if (chosen <= 0)
        chosen = wglChoosePixelFormat(deviceContext, &format);
    if (chosen <= 0)
        return nullptr;
    std::memset(&format, 0, sizeof format);
    format.nSize = sizeof format;
    if (wglDescribePixelFormat(deviceContext, chosen, sizeof format, &format) == 0)
        return nullptr;
    Classify(format.dwFlags); // before the format is set, so that the flags stay when it fails
    if (!wglSetPixelFormat(deviceContext, chosen, &format))
        return nullptr;
    HGLRC context = wglCreateContext(deviceContext);
    if (!context)
        return nullptr;
    wglMakeCurrent(deviceContext, context);
    InitGLExtensions();
    if (samples > 0 && samplesObtained)
        *samplesObtained = CurrentSamples();
    return context;
}

void DeleteGLContext(HGLRC renderContext) {
    if (!driverLoaded)
        return;
    if (wglMakeCurrent)
        wglMakeCurrent(nullptr, nullptr);
    if (wglDeleteContext)
        wglDeleteContext(renderContext);
}
