// CApplication: the base of every application: it loads the OpenGL driver, owns the rasterizer,
// the orbit camera and the overlay font, turns mouse drags into camera movement, measures the
// frame rate and draws the overlay (driver name, "FPS: %03d") on top of every frame. It has no
// scene of its own and runs no message loop (viewer/ViewerEntry.h does).
#pragma once

#include "app/Overlay.h"
#include "platform/win32_subset.h"
#include "resource/Kernel.h"

#include <cstdint>

class CCamera;
class CFont;
class CRasterizer;

class CApplication : public CKernel {
public:
    CApplication(); // className stays "CKernel"
    ~CApplication() override;

    // Empties the resource registry (while the rendering context exists), stops the timer,
    // deletes camera and font, restores the display mode, deletes the rasterizer and its
    // context, and unloads the driver last. Any number of calls; no OpenGL call follows the unload.
    void Release() override;

    // Driver, rasterizer with default state and viewport, font, camera at distance 10, timer
    // start. False at the first step that fails, with failure naming it; what was made stays for
    // Release. bitsPerPixel is not used: the context set-up chooses the pixel format.
    virtual bool Create(HDC deviceContext, int32_t width, int32_t height, uint16_t bitsPerPixel);
    // Mouse drags to camera movement (MoveCamera), then the frame rate.
    virtual void Update();
    // The camera moved by the drag from (lastCursorX, lastCursorY) to cursor, in screen pixels:
    // one degree per pixel; pans and zooms by 1/50 and 1/5 of a unit per pixel.
    virtual void MoveCamera(const POINT& cursor);
    virtual void Render(); // begins the frame, perspective projection, camera
    // The scene resolved into the back buffer (when the rasterizer drew it multisampled), the
    // overlay (the driver name and "FPS: %03d" unless overlayShown is off, then the lines of
    // AddOverlayLines), then the end of the frame and the swap; the frame is read into
    // capturePixels first when asked, its scene smoothed for smoothPicture.
    virtual void Present();
    // Lines a derived application adds under the frame rate (overlay.AddLine), minding
    // overlayShown itself; none here.
    virtual void AddOverlayLines() {}

    // The view follows a new size of the window's client area: the viewport, and the projections
    // of the frames to come. Sizes below one pixel are ignored (a minimised window).
    void Resize(int32_t width, int32_t height);

    // Counts the frame; once more than a second has passed since the last refresh, frameRate
    // becomes the frames counted over that time.
    void UpdateFrameRate();

    CCamera*     camera;         // owned
    CFont*       font;           // owned
    CRasterizer* rasterizer;     // owned
    int32_t      selectedDriver; // driver index for LoadGLDriver; always 0
    float        frameRate;      // frames per second at the last refresh
    int32_t      lastCursorX;    // screen pixels, at the previous Update
    int32_t      lastCursorY;
    int32_t      viewWidth; // pixels, as given to Create or Resize
    int32_t      viewHeight;

    // Not owned: when set, Present reads the finished frame back into it before the swap,
    // viewWidth x viewHeight RGBA pixels with the bottom row first, as OpenGL reads them; with
    // the overlay on it when captureOverlay is set, else as it was before the overlay.
    uint8_t* capturePixels;
    bool     captureOverlay; // true unless changed
    // The picture read into capturePixels has its edges smoothed on the CPU (app/EdgeSmoothing.h):
    // the scene is read before the overlay and filtered; when the picture carries the overlay, the
    // frame is read again after it and the pixels that the overlay changed are taken from it, so
    // the text stays crisp. Off by default: the frame is read as drawn.
    bool smoothPicture;

    OverlayLines overlay;          // this frame's lines, filled by Present
    bool         overlayShown;     // true unless changed
    bool         overlayDepthTest; // true: geometry in front of the text hides it (the default)
    // What the last failed Create could not set up, as one line of text; null after success.
    const char* failure;

    // The frame-rate measurement, process-wide: frames since the last refresh and the absolute
    // time of that refresh (in double, so that the window's length stays exact), both zero at
    // program start.
    static uint32_t framesCounted;
    static double   lastRateTime;

private:
    void ReadSmoothPicture();
};
