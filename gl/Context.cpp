// Rendering-context set-up and deletion through the entry-point table.
#include "gl/Context.h"

#include "gl/Driver.h"
#include "gl/Extensions.h"

#include <cstring>

int32_t hardwareAccelerated = 0;
int32_t genericAccelerated = 0;

namespace {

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

} // namespace

HGLRC CreateGLContext(HDC deviceContext) {
    if (!driverLoaded || !ContextSlotsBound())
        return nullptr;
    PIXELFORMATDESCRIPTOR format;
    FillRequest(&format);
    int chosen = wglChoosePixelFormat(deviceContext, &format);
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
