// CRasterizer: render state, projections, the frame bracket and its multisampled framebuffer
// through the entry-point table and the framebuffer functions, and the display mode through
// USER32.
#include "render/Rasterizer.h"

#include "gl/Context.h"
#include "gl/EntryPoints.h"
#include "gl/Framebuffers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const double defaultNearPlane = 1.0;
const double defaultFarPlane = 5000.0;
const float  fieldOfView = 45.0f; // degrees, across the shorter side of the window
const float  singlePi = 3.14159265358979f;

static_assert(sizeof(GLuint) == sizeof(uint32_t), "framebuffer names are kept as uint32_t");

} // namespace

CRasterizer::CRasterizer()
    : deviceContext(nullptr), renderContext(nullptr), nearPlane(defaultNearPlane),
      farPlane(defaultFarPlane), sceneSamples(0), sceneMultisampled(false), viewportWidth(0),
      viewportHeight(0), mostSamples(-1), framebuffer(0), colourBuffer(0), depthBuffer(0),
      targetWidth(0), targetHeight(0), targetSamples(0), resolvePending(false) {
    className = "CRasterizer";
}

CRasterizer::~CRasterizer() {
    CRasterizer::Release();
}

void CRasterizer::Release() {
    ReleaseTarget();
    targetWidth = targetHeight = targetSamples = 0;
    mostSamples = -1;
    sceneMultisampled = resolvePending = false;
    if (renderContext) {
        DeleteGLContext(renderContext);
        renderContext = nullptr;
    }
}

bool CRasterizer::Create(HDC context) {
    deviceContext = context;
    renderContext = CreateGLContext(context);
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
    viewportWidth = x + width, viewportHeight = y + height;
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
    glFrustum(-right, right, -top, top, nearPlane, farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// A frame that asks for no samples makes no call here beyond the demo's.
void CRasterizer::BeginScene() {
    bool wasBound = resolvePending;
    sceneMultisampled = sceneSamples > 1 && TargetReady();
    resolvePending = sceneMultisampled;
    if (sceneMultisampled)
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    else if (wasBound)
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
}

// Each sample's colour counts alike: the blit of a multisampled framebuffer into one with one
// sample a pixel averages them, whatever its filter.
void CRasterizer::ResolveScene() {
    if (!resolvePending)
        return;
    resolvePending = false;
    glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, framebuffer);
    glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, 0);
    glBlitFramebufferEXT(0, 0, targetWidth, targetHeight, 0, 0, targetWidth, targetHeight,
                         GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glClear(GL_DEPTH_BUFFER_BIT);
}

// The swap goes through the table's wglSwapBuffers slot: GDI32's SwapBuffers for driver 0, the
// driver's own function otherwise. Its result is not examined.
void CRasterizer::EndScene() {
    ResolveScene();
    glPopMatrix();
    glFinish();
    wglSwapBuffers(deviceContext);
}

// The driver is asked once per context; a size that failed is not tried again until the viewport
// or the samples change.
bool CRasterizer::TargetReady() {
    if (mostSamples < 0)
        mostSamples = InitGLFramebuffers();
    if (mostSamples < 2 || viewportWidth < 1 || viewportHeight < 1)
        return false;
    int32_t samples = std::min(sceneSamples, mostSamples);
    if (targetWidth == viewportWidth && targetHeight == viewportHeight && targetSamples == samples)
        return framebuffer != 0;
    ReleaseTarget();
    targetWidth = viewportWidth, targetHeight = viewportHeight, targetSamples = samples;
    return MakeTarget();
}

// Leaves the framebuffer bound when it is complete; deletes what it made and binds the back buffer
// again when not.
bool CRasterizer::MakeTarget() {
    glGenFramebuffersEXT(1, &framebuffer);
    glGenRenderbuffersEXT(1, &colourBuffer);
    glGenRenderbuffersEXT(1, &depthBuffer);
    if (!framebuffer || !colourBuffer || !depthBuffer) {
        ReleaseTarget();
        return false;
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    const struct {
        uint32_t name;
        GLenum   format, attachment;
    } buffers[] = {{colourBuffer, GL_RGBA8, GL_COLOR_ATTACHMENT0_EXT},
                   {depthBuffer, GL_DEPTH_COMPONENT24, GL_DEPTH_ATTACHMENT_EXT}};
    for (const auto& buffer : buffers) {
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, buffer.name);
        glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, targetSamples, buffer.format,
                                            targetWidth, targetHeight);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, buffer.attachment, GL_RENDERBUFFER_EXT,
                                     buffer.name);
    }
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    if (glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT)
        return true;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    ReleaseTarget();
    return false;
}

// Only names that were made are deleted, so it makes no call without a framebuffer.
void CRasterizer::ReleaseTarget() {
    if (framebuffer && glDeleteFramebuffersEXT)
        glDeleteFramebuffersEXT(1, &framebuffer);
    if (colourBuffer && glDeleteRenderbuffersEXT)
        glDeleteRenderbuffersEXT(1, &colourBuffer);
    if (depthBuffer && glDeleteRenderbuffersEXT)
        glDeleteRenderbuffersEXT(1, &depthBuffer);
    framebuffer = colourBuffer = depthBuffer = 0;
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
