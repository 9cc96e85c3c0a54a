// CViewerApplication's playback, lighting, info-line and screenshot keys, the wheel zoom, and the
// part of the overlay and of the idle test that they add. File switching and framing are in
// viewer/ViewerApplication.cpp.
#include "viewer/ViewerApplication.h"

#include "anim/KeyFrame.h"
#include "app/Screenshot.h"
#include "gl/EntryPoints.h"
#include "render/Camera.h"
#include "render/Font.h"
#include "render/Rasterizer.h"
#include "viewer/Snapshot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

const double   wheelNotch = 120.0; // WHEEL_DELTA
const double   zoomPerNotch = 0.9; // each notch forward brings the camera a tenth nearer
const int32_t  infoLineTop = 32;   // below the driver name and the frame rate
const uint32_t infoColour = 0x00FFFFFFu;

// The name part of a path, as the info line shows it.
std::string NamePart(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool CViewerApplication::OnPlaybackKey(int virtualKey) {
    switch (virtualKey) {
    case VK_SPACE:
        paused = !paused;
        holdAnimation = paused;
        break;
    case VK_LEFT:
        StepFrame(-1);
        break;
    case VK_RIGHT:
        StepFrame(1);
        break;
    case VK_HOME:
        ShowFrame(0.0f);
        break;
    case VK_END: // pauses there: a playing clock would wrap it round to the first at once
        paused = true;
        holdAnimation = true;
        if (animation && animation->frameCount > 0)
            ShowFrame(static_cast<float>(animation->frameCount - 1));
        break;
    case 'L':
        lit = !lit;
        break;
    case 'I':
        showInfo = !showInfo;
        break;
    case 'S':
        snapshotWanted = true;
        break;
    default:
        return false;
    }
    frameWanted = true;
    return true;
}

// From between two frames, a step lands on the next whole frame in its direction.
void CViewerApplication::StepFrame(int step) {
    paused = true;
    holdAnimation = true;
    if (!animation || animation->frameCount < 2)
        return;
    float last = static_cast<float>(animation->frameCount - 1);
    float now = animation->currentFrame;
    float next = step > 0 ? std::floor(now) + 1.0f : std::ceil(now) - 1.0f;
    if (next > last)
        next = 0.0f;
    if (next < 0.0f)
        next = last;
    animation->currentFrame = next;
}

void CViewerApplication::ShowFrame(float frame) {
    if (animation)
        animation->currentFrame = frame;
}

// The camera looks at the orbit centre from distance along its view, so scaling the distance
// zooms at the same pace whatever the scene's size. The clipping planes move with it so that
// nothing in front of the centre is cut by the near plane and nothing behind it by the far one.
void CViewerApplication::Zoom(int delta) {
    if (!camera || !rasterizer || delta == 0)
        return;
    double before = camera->distance;
    double after = before > 0.0 ? before * std::pow(zoomPerNotch, delta / wheelNotch)
                                : before - delta / wheelNotch;
    camera->distance = static_cast<float>(after);
    if (after > before)
        rasterizer->farPlane += after - before;
    if (after > 0.0 && rasterizer->nearPlane > 0.5 * after)
        rasterizer->nearPlane = std::max(0.5 * after, rasterizer->farPlane * 1e-6);
}

bool CViewerApplication::Dragging() const {
    if (GetAsyncKeyState(VK_LBUTTON) == 0 && GetAsyncKeyState(VK_RBUTTON) == 0)
        return false;
    POINT cursor;
    cursor.x = lastCursorX;
    cursor.y = lastCursorY;
    GetCursorPos(&cursor);
    return cursor.x != lastCursorX || cursor.y != lastCursorY;
}

// Drawn before the base's overlay with the same projection and blending: the text adds onto the
// picture, so the order of the lines does not matter.
void CViewerApplication::DrawInfoLine() {
    if (!font || !rasterizer || files.empty())
        return;
    int32_t frame = 0, count = 0;
    if (animation) {
        count = static_cast<int32_t>(animation->frameCount);
        frame = static_cast<int32_t>(animation->currentFrame) + 1;
    }
    char line[1024];
    std::snprintf(line, sizeof line, "%s  frame %d / %d", NamePart(files[shown].path).c_str(),
                  frame, count);
    rasterizer->SetOrthographic(viewWidth, viewHeight);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    font->SetColor(infoColour);
    font->DrawString(0, infoLineTop, line);
    glDisable(GL_BLEND);
}

// A frame that the loop reads back already (for --screenshot) is used as it is.
void CViewerApplication::Present() {
    if (showInfo)
        DrawInfoLine();
    uint8_t* given = capturePixels;
    bool     shot = snapshotWanted && viewWidth > 0 && viewHeight > 0;
    if (shot && !given) {
        snapshotPixels.resize(static_cast<size_t>(viewWidth) * viewHeight * 4);
        capturePixels = snapshotPixels.data();
    }
    CDemoApplication::Present();
    if (shot)
        WriteNumberedScreenshot(capturePixels);
    snapshotWanted = false;
    capturePixels = given;
}

// The path goes to stdout, so that scripts can pick it up; a failure is one stderr line.
void CViewerApplication::WriteNumberedScreenshot(const uint8_t* pixels) {
    std::string path = NextSnapshotPath(snapshotFolder);
    if (path.empty()) {
        std::fprintf(stderr, "vorn-demo: no free screenshot name vorn-NNNN.png is left in %s\n",
                     snapshotFolder.empty() ? "the working folder" : snapshotFolder.c_str());
        return;
    }
    std::error_code error;
    std::string     shown = std::filesystem::absolute(path, error).string();
    if (error)
        shown = path;
    std::string reason;
    if (!WriteImage(path.c_str(), ScreenshotPng, viewWidth, viewHeight, pixels, &reason)) {
        std::fprintf(stderr, "vorn-demo: %s: %s\n", shown.c_str(), reason.c_str());
        return;
    }
    std::printf("%s\n", shown.c_str());
    std::fflush(stdout);
}
