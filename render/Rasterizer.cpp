// CRasterizer: render state, projections and the frame bracket through the entry-point table,
// and the display mode through USER32.
#include "render/Rasterizer.h"

#include "gl/Context.h"
#include "gl/EntryPoints.h"

#include <cmath>
#include <cstring>

namespace {

const double defaultNearPlane = 1.0;
const double defaultFarPlane = 5000.0;
const float  fieldOfView = 45.0f; // degrees, across the shorter side of the window
const float  singlePi = 3.14159265358979f;

} // namespace

CRasterizer::CRasterizer()
    : deviceContext(nullptr), renderContext(nullptr), nearPlane(defaultNearPlane),
      farPlane(defaultFarPlane), samplesAsked(0), samples(0), shiftX(0.0), shiftY(0.0) {
    className = "CRasterizer";
}

CRasterizer::~CRasterizer() {
    CRasterizer::Release();
}

void CRasterizer::Release() {
    if (renderContext) {
        DeleteGLContext(renderContext);
        renderContext = nullptr;
    }
}

bool CRasterizer::Create(HDC context) {
    deviceContext = context;
    renderContext = CreateGLContext(context, samplesAsked, &samples);
    return renderContext != nullptr;
}

// The value 0x1801 that a disable call between GL_BLEND and GL_DITHER could pass is a buffer
// name, not a capability: OpenGL would only raise GL_INVALID_ENUM for it, so it is not sent.
void CRasterizer::SetDefaultState() {
    glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
    glClearDepth(1.0);
    glDisable(GL_BLEND);
    glDisable(GL_DITHER);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_TEXTURE_2D);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

void CRasterizer::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    glViewport(x, y, width, height);
}

void CRasterizer::SetOrthographic(int32_t width, int32_t height) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// The half angle is formed in single precision and its tangent taken in double precision, so
// the shorter side's half extent is 0.41421357 exactly as single precision has it; the longer
// side is wider by the longer side over the shorter one, along x for a wide window and along y
// for a tall one, so the picture keeps its proportions in a window of any shape.
void CRasterizer::SetPerspective(int32_t width, int32_t height) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    float halfAngle = fieldOfView * singlePi / 360.0f;
    float shorter = static_cast<float>(std::tan(static_cast<double>(halfAngle)) * nearPlane);
    float aspect = width > height ? static_cast<float>(width) / static_cast<float>(height)
                                  : static_cast<float>(height) / static_cast<float>(width);
    float top = width >= height ? shorter : shorter * aspect;
    float right = width >= height ? shorter * aspect : shorter;
    if (shiftX != 0.0 || shiftY != 0.0) {
        // The window on the near plane moves the other way, by the shift's share of its size.
        double across = -2.0 * right * shiftX / width, up = -2.0 * top * shiftY / height;
        glFrustum(across - right, across + right, up - top, up + top, nearPlane, farPlane);
    } else {
        glFrustum(-right, right, -top, top, nearPlane, farPlane);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void CRasterizer::SetMultisample(bool on) {
    if (samples == 0)
        return;
    if (on)
        glEnable(GL_MULTISAMPLE_ARB);
    else
        glDisable(GL_MULTISAMPLE_ARB);
}

void CRasterizer::BeginScene() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
}

// The swap goes through the table's wglSwapBuffers slot: GDI32's SwapBuffers for driver 0, the
// driver's own function otherwise. Its result is not examined.
void CRasterizer::EndScene() {
    glPopMatrix();
    glFinish();
    wglSwapBuffers(deviceContext);
}

bool CRasterizer::SetDisplayMode(int32_t width, int32_t height, uint16_t depth) {
    HDC screen = GetDC(nullptr);
    depth = static_cast<uint16_t>(GetDeviceCaps(screen, BITSPIXEL));
    ReleaseDC(nullptr, screen);

    DEVMODEA mode;
    std::memset(&mode, 0, sizeof mode);
    mode.dmSize = sizeof mode;
    mode.dmDriverExtra = 0;
    mode.dmBitsPerPel = depth;
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    mode.dmDisplayFrequency = 0; // the display's default rate
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    return ChangeDisplaySettingsA(&mode, 0) == DISP_CHANGE_SUCCESSFUL;
}

void CRasterizer::RestoreDisplayMode() {
    ChangeDisplaySettingsA(nullptr, 0);
}
