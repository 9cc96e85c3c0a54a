// CApplication: device set-up and teardown, mouse to camera, frame rate, overlay.
#include "app/Application.h"

#include "app/EdgeSmoothing.h"
#include "core/AppTimer.h"
#include "gl/Driver.h"
#include "gl/EntryPoints.h"
#include "render/Camera.h"
#include "render/Font.h"
#include "render/Rasterizer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

uint32_t CApplication::framesCounted = 0;
double   CApplication::lastRateTime = 0.0;

namespace {

const char* const overlayFace = "Comic Sans MS";
const int32_t     overlayHeight = 16;
const float       startDistance = 10.0f;

bool Held(int key) {
    return GetAsyncKeyState(key) != 0;
}

// field - (previous - current) / divisor, as the camera stores it.
float Moved(float field, int32_t previous, int32_t current, double divisor) {
    return static_cast<float>(field - static_cast<double>(previous - current) / divisor);
}

} // namespace

CApplication::CApplication()
    : camera(nullptr), font(nullptr), rasterizer(nullptr), selectedDriver(0), frameRate(0.0f),
      lastCursorX(0), lastCursorY(0), viewWidth(0), viewHeight(0), capturePixels(nullptr),
      captureOverlay(true), smoothPicture(false), overlayShown(true), overlayDepthTest(true),
      failure(nullptr) {}

CApplication::~CApplication() {
    CApplication::Release();
}

void CApplication::Release() {
    ReleaseResources();
    AppTimer(TimerStop);
    if (camera) {
        delete camera;
        camera = nullptr;
    }
    if (font) {
        delete font;
        font = nullptr;
    }
    if (rasterizer) {
        rasterizer->RestoreDisplayMode();
        delete rasterizer;
        rasterizer = nullptr;
    }
    FreeGLDriver();
}

bool CApplication::Create(HDC deviceContext, int32_t width, int32_t height, uint16_t bitsPerPixel) {
    failure = nullptr;
    if (!LoadGLDriver(selectedDriver)) {
        failure = "the OpenGL driver library could not be loaded";
        return false;
    }
    rasterizer = new (std::nothrow) CRasterizer();
    if (!rasterizer || !rasterizer->Create(deviceContext)) {
        failure = "no OpenGL rendering context could be made on the window";
        return false;
    }
    rasterizer->SetDefaultState();
    rasterizer->SetViewport(0, 0, width, height);

    // The overlay's lines start at the left edge: a bitmap as wide as the view shows all of them.
    font = new (std::nothrow) CFont();
    if (!font || !font->Create(overlayFace, overlayHeight, std::max(width, 0))) {
        failure = "the overlay font \"Comic Sans MS\" could not be made";
        return false;
    }
    viewWidth = width;
    viewHeight = height;
    camera = new (std::nothrow) CCamera();
    if (!camera) {
        failure = "out of memory for the camera";
        return false;
    }
    camera->distance = startDistance;
    AppTimer(TimerStart);
    return true;
}

void CApplication::Resize(int32_t width, int32_t height) {
    if (width < 1 || height < 1 || !rasterizer)
        return;
    viewWidth = width, viewHeight = height;
    rasterizer->SetViewport(0, 0, width, height);
}

// Without a button only the remembered position moves, so a drag starts where the button went
// down.
void CApplication::Update() {
    POINT cursor;
    cursor.x = lastCursorX;
    cursor.y = lastCursorY;
    GetCursorPos(&cursor);
    MoveCamera(cursor);
    lastCursorX = cursor.x;
    lastCursorY = cursor.y;
    UpdateFrameRate();
}

// The left button turns (about z with the left Shift key, otherwise about x by vertical and y by
// horizontal movement); the right button, checked after it, zooms with the left Shift key
// (vertical slowly, horizontal ten times faster) or pans otherwise.
void CApplication::MoveCamera(const POINT& cursor) {
    bool shift = Held(VK_LSHIFT);
    if (Held(VK_LBUTTON)) {
        if (shift) {
            camera->rotationZ = Moved(camera->rotationZ, lastCursorX, cursor.x, 1.0);
        } else {
            camera->rotationX = Moved(camera->rotationX, lastCursorY, cursor.y, 1.0);
            camera->rotationY = Moved(camera->rotationY, lastCursorX, cursor.x, 1.0);
        }
    }
    if (Held(VK_RBUTTON)) {
        if (shift) {
            camera->distance = Moved(camera->distance, lastCursorY, cursor.y, 50.0);
            camera->distance = Moved(camera->distance, lastCursorX, cursor.x, 5.0);
        } else {
            camera->panX = Moved(camera->panX, lastCursorX, cursor.x, 50.0);
            camera->panY = Moved(camera->panY, lastCursorY, cursor.y, 50.0);
        }
    }
}

// The frame that closes a window of just over a second is counted in it. The first call finds
// lastRateTime 0: the clock counts from its first use, at the latest the timer start in Create, so
// the first refresh comes after just over a second and the overlay reads 000 until then.
void CApplication::UpdateFrameRate() {
    double now = AppTimerSeconds(TimerAbsoluteTime);
    ++framesCounted;
    if (now - lastRateTime > 1.0) {
        frameRate = static_cast<float>(framesCounted / (now - lastRateTime));
        lastRateTime = now;
        framesCounted = 0;
    }
}

void CApplication::Render() {
    rasterizer->BeginScene();
    rasterizer->SetPerspective(viewWidth, viewHeight);
    camera->Apply();
}

// The overlay lies at z = 0 of the orthographic range under the depth test of the default state;
// the font's texels have alpha 0, so (one, one minus source alpha) adds the text onto the image.
void CApplication::Present() {
    overlay.Clear();
    if (overlayShown) {
        char buffer[1024]; // wsprintfA writes at most 1024 bytes
        wsprintfA(buffer, "%s", GetCurrentGLDriverName());
        overlay.AddLine(buffer, 0x0000FFFF); // shown cyan: red and blue trade places in the upload
        wsprintfA(buffer, "FPS: %03d", static_cast<int>(frameRate));
        overlay.AddLine(buffer, 0x00FFFF00); // shown yellow
    }
    AddOverlayLines();
    rasterizer->ResolveScene();
    if (capturePixels && smoothPicture) {
        ReadSmoothPicture();
    } else {
        if (capturePixels && !captureOverlay)
            glReadPixels(0, 0, viewWidth, viewHeight, GL_RGBA, GL_UNSIGNED_BYTE, capturePixels);
        overlay.Draw(font, rasterizer, viewWidth, viewHeight, overlayDepthTest);
        if (capturePixels && captureOverlay)
            glReadPixels(0, 0, viewWidth, viewHeight, GL_RGBA, GL_UNSIGNED_BYTE, capturePixels);
    }
    rasterizer->EndScene();
}

// A pixel that the overlay left as it was is taken from the smoothed scene, so text that geometry
// hides (overlayDepthTest) hides nothing. Without memory for the second read the picture is the
// frame as drawn; without memory for the filter it is not smoothed.
void CApplication::ReadSmoothPicture() {
    const size_t pixels = static_cast<size_t>(viewWidth) * viewHeight;
    glReadPixels(0, 0, viewWidth, viewHeight, GL_RGBA, GL_UNSIGNED_BYTE, capturePixels);
    overlay.Draw(font, rasterizer, viewWidth, viewHeight, overlayDepthTest);
    if (!captureOverlay) {
        SmoothEdges(capturePixels, viewWidth, viewHeight);
        return;
    }
    std::unique_ptr<uint8_t[]> framed(new (std::nothrow) uint8_t[pixels * 4]);
    std::unique_ptr<bool[]>    text(new (std::nothrow) bool[pixels]);
    if (!framed || !text) {
        glReadPixels(0, 0, viewWidth, viewHeight, GL_RGBA, GL_UNSIGNED_BYTE, capturePixels);
        return;
    }
    glReadPixels(0, 0, viewWidth, viewHeight, GL_RGBA, GL_UNSIGNED_BYTE, framed.get());
    for (size_t i = 0; i < pixels; ++i)
        text[i] = std::memcmp(&framed[i * 4], &capturePixels[i * 4], 4) != 0;
    SmoothEdges(capturePixels, viewWidth, viewHeight);
    for (size_t i = 0; i < pixels; ++i)
        if (text[i])
            std::memcpy(&capturePixels[i * 4], &framed[i * 4], 4);
}
