// The viewer's key table and the actions of its rows, the wheel zoom, the overlay lines that the
// keys add, the idle test, and the pictures (the S key's numbered screenshots and the buffer that
// --screenshot and recordings read). File switching and framing are in
// viewer/ViewerApplication.cpp.
#include "viewer/ViewerKeys.h"

#include "anim/KeyFrame.h"
#include "render/Camera.h"
#include "render/Rasterizer.h"
#include "viewer/Snapshot.h"
#include "viewer/ViewerApplication.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

const ViewerKey viewerKeys[] = {
    {{VK_NEXT, 'N'}, "Page Down / N", "next file", &CViewerApplication::NextFile},
    {{VK_PRIOR, 'P'}, "Page Up / P", "previous file", &CViewerApplication::PreviousFile},
    {{VK_SPACE, 0}, "Space", "pause and resume the animation", &CViewerApplication::TogglePause},
    {{VK_LEFT, 0}, "Left", "pause and step one frame back", &CViewerApplication::StepBack},
    {{VK_RIGHT, 0}, "Right", "pause and step one frame on", &CViewerApplication::StepOn},
    {{VK_HOME, 0}, "Home", "first frame", &CViewerApplication::FirstFrame},
    {{VK_END, 0}, "End", "last frame (pauses there)", &CViewerApplication::LastFrame},
    {{'F', 0}, "F", "frame the scene from the current direction", &CViewerApplication::FrameView},
    {{'R', 0}, "R", "camera back to where the file opened it", &CViewerApplication::ResetCamera},
    {{'L', 0},
     "L",
     "lighting on and off (model files open lit, .MES scenes unlit)",
     &CViewerApplication::ToggleLighting},
    {{'I', 0},
     "I",
     "an overlay line: file name, frame and frame count",
     &CViewerApplication::ToggleInfo},
    {{'T', 0}, "T", "the overlay text on and off", &CViewerApplication::ToggleOverlay},
    {{'H', 0}, "H", "this list of keys on the screen", &CViewerApplication::ToggleKeys},
    {{'S', 0},
     "S",
     "save the picture as vorn-0001.png, vorn-0002.png, ... and print its path",
     &CViewerApplication::Snapshot},
    {{VK_ESCAPE, 0}, "Escape", "close", nullptr},
};
const size_t viewerKeyCount = sizeof viewerKeys / sizeof viewerKeys[0];

namespace {

const double   wheelNotch = 120.0; // WHEEL_DELTA
const double   zoomPerNotch = 0.9; // each notch forward brings the camera a tenth nearer
const uint32_t infoColour = 0x00FFFFFFu;
const uint32_t keysColour = 0x00E0E0E0u;
const size_t   labelWidth = 16; // the key list's first column, in characters

// The X keysym name of a key of the table.
std::string KeysymName(int code) {
    switch (code) {
    case VK_NEXT:
        return "Next";
    case VK_PRIOR:
        return "Prior";
    case VK_SPACE:
        return "space";
    case VK_LEFT:
        return "Left";
    case VK_RIGHT:
        return "Right";
    case VK_HOME:
        return "Home";
    case VK_END:
        return "End";
    case VK_ESCAPE:
        return "Escape";
    default:
        break;
    }
    if (code >= 'A' && code <= 'Z')
        return std::string(1, static_cast<char>(code - 'A' + 'a'));
    return std::string();
}

// The name part of a path, as the info line shows it.
std::string NamePart(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

const ViewerKey* FindViewerKey(int virtualKey) {
    for (size_t i = 0; i < viewerKeyCount; ++i)
        for (int code : viewerKeys[i].codes)
            if (code != 0 && code == virtualKey)
                return &viewerKeys[i];
    return nullptr;
}

std::vector<std::string> ViewerKeyLines(const char* indent, bool tabbed) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < viewerKeyCount; ++i) {
        std::string label = viewerKeys[i].label;
        if (tabbed)
            label += '\t';
        else
            label.resize(std::max(labelWidth, label.size() + 2), ' ');
        lines.push_back(indent + label + viewerKeys[i].help);
    }
    return lines;
}

std::string ViewerKeyNames() {
    std::string names;
    for (size_t i = 0; i < viewerKeyCount; ++i)
        for (int code : viewerKeys[i].codes)
            if (code != 0 && viewerKeys[i].action)
                names += KeysymName(code) + "\n";
    return names;
}

void CViewerApplication::OnKey(int virtualKey) {
    const ViewerKey* key = FindViewerKey(virtualKey);
    if (!key || !key->action)
        return;
    (this->*key->action)();
    frameWanted = true;
}

void CViewerApplication::TogglePause() {
    paused = !paused;
    holdAnimation = paused;
}

void CViewerApplication::StepBack() {
    StepFrame(-1);
}

void CViewerApplication::StepOn() {
    StepFrame(1);
}

void CViewerApplication::FirstFrame() {
    ShowFrame(0.0f);
}

// Pauses there: a playing clock would wrap it round to the first at once.
void CViewerApplication::LastFrame() {
    paused = true;
    holdAnimation = true;
    if (animation && animation->frameCount > 0)
        ShowFrame(static_cast<float>(animation->frameCount - 1));
}

void CViewerApplication::FrameView() {
    FrameScene();
}

void CViewerApplication::ResetCamera() {
    ResetView();
}

void CViewerApplication::ToggleLighting() {
    lit = !lit;
}

void CViewerApplication::ToggleInfo() {
    showInfo = !showInfo;
}

void CViewerApplication::ToggleKeys() {
    showKeys = !showKeys;
}

void CViewerApplication::ToggleOverlay() {
    overlayShown = !overlayShown;
}

void CViewerApplication::Snapshot() {
    snapshotWanted = true;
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

void CViewerApplication::OnWheel(int delta) {
    Zoom(delta);
    frameWanted = true;
}

// The camera looks at the orbit centre from distance along its view, so scaling the distance
// zooms at the same pace whatever the scene's size.
void CViewerApplication::Zoom(int delta) {
    if (!camera || !rasterizer || delta == 0)
        return;
    if (camera->distance > 0.0f)
        Dolly(std::pow(zoomPerNotch, delta / wheelNotch));
    else
        Dolly(0.0, camera->distance - delta / wheelNotch);
}

// The clipping planes move with the camera so that nothing in front of the centre is cut by the
// near plane and nothing behind it by the far one.
void CViewerApplication::Dolly(double factor, double distance) {
    double before = camera->distance;
    double after = factor > 0.0 ? before * factor : distance;
    camera->distance = static_cast<float>(after);
    if (after > before)
        rasterizer->farPlane += after - before;
    if (after > 0.0 && rasterizer->nearPlane > 0.5 * after)
        rasterizer->nearPlane = std::max(0.5 * after, rasterizer->farPlane * 1e-6);
}

// At the orbit centre one pixel spans 2 d tan(22.5 degrees) / (the view's shorter side) units,
// d the camera's distance: a pan by that much per pixel keeps the point under the cursor with it
// (the scene moves as the cursor does). A zoom doubles or halves the distance over half the
// shorter side, down or right going away.
void CViewerApplication::MoveCamera(const POINT& cursor) {
    bool middle = GetAsyncKeyState(VK_MBUTTON) != 0;
    bool right = GetAsyncKeyState(VK_RBUTTON) != 0, left = GetAsyncKeyState(VK_LBUTTON) != 0;
    if (!framed || !camera || (!middle && !right) || left) {
        CDemoApplication::MoveCamera(cursor);
        return;
    }
    const double shorter = std::max(1, std::min(viewWidth, viewHeight));
    const double dx = double(cursor.x) - lastCursorX, dy = double(cursor.y) - lastCursorY;
    if (right && GetAsyncKeyState(VK_LSHIFT) != 0) {
        if (camera->distance > 0.0f && (dx != 0.0 || dy != 0.0))
            Dolly(std::pow(2.0, (dx + dy) / (0.5 * shorter)));
        return;
    }
    double unit = 2.0 * std::fabs(double(camera->distance)) *
                  std::tan(22.5 * 3.14159265358979 / 180.0) / shorter;
    camera->panX = static_cast<float>(camera->panX - dx * unit);
    camera->panY = static_cast<float>(camera->panY + dy * unit);
}

void CViewerApplication::OnButtonDown(const POINT& at) {
    lastCursorX = at.x, lastCursorY = at.y;
}

bool CViewerApplication::Dragging() const {
    if (GetAsyncKeyState(VK_LBUTTON) == 0 && GetAsyncKeyState(VK_RBUTTON) == 0 &&
        GetAsyncKeyState(VK_MBUTTON) == 0)
        return false;
    POINT cursor;
    cursor.x = lastCursorX;
    cursor.y = lastCursorY;
    GetCursorPos(&cursor);
    return cursor.x != lastCursorX || cursor.y != lastCursorY;
}

// Under the driver name and the frame rate: the info line, then the key list; the loading line
// shows even when the rest of the overlay is hidden.
void CViewerApplication::AddOverlayLines() {
    if (opening.active && opening.file.model) {
        double seconds = imports.Seconds();
        loadingTenths = static_cast<int32_t>(seconds * 10.0);
        std::string progress = imports.Progress();
        char        line[1024];
        std::snprintf(line, sizeof line, "Loading %s ... %s%s%.1f s",
                      NamePart(opening.file.path).c_str(), progress.c_str(),
                      progress.empty() ? "" : ", ", seconds);
        overlay.AddLine(line, infoColour);
    }
    if (!overlayShown)
        return;
    if (showInfo && !files.empty()) {
        int32_t frame = 0, count = 0;
        if (animation) {
            count = static_cast<int32_t>(animation->frameCount);
            frame = static_cast<int32_t>(animation->currentFrame) + 1;
        }
        char line[1024];
        std::snprintf(line, sizeof line, "%s  frame %d / %d", NamePart(shown.file.path).c_str(),
                      frame, count);
        overlay.AddLine(line, infoColour);
    }
    if (showKeys)
        for (const std::string& line : ViewerKeyLines("", true))
            overlay.AddLine(line, keysColour);
}

// Model files' pictures carry no overlay unless asked for (--overlay); .MES pictures carry what
// the window shows, as the demo's do.
bool CViewerApplication::PicturesCarryOverlay() const {
    return !shown.file.model || options.overlayInPictures;
}

void CViewerApplication::CapturePictures(bool capture) {
    capturing = capture;
}

// A frame that S asked for is captured like every other picture and written after the swap.
void CViewerApplication::Present() {
    bool shot = snapshotWanted && viewWidth > 0 && viewHeight > 0;
    if (capturing || shot) {
        picturePixels.resize(static_cast<size_t>(viewWidth) * viewHeight * 4);
        capturePixels = picturePixels.data();
        captureOverlay = PicturesCarryOverlay();
        smoothPicture = shown.file.model && !rasterizer->sceneMultisampled;
    }
    CDemoApplication::Present();
    capturePixels = nullptr;
    if (shot)
        WriteNumberedScreenshot();
    snapshotWanted = false;
}

bool CViewerApplication::WritePicture(const std::string& path, ScreenshotFormat format,
                                      std::string* problem) {
    if (picturePixels.size() != static_cast<size_t>(viewWidth) * viewHeight * 4) {
        *problem = "no frame was drawn, so there is no picture";
        return false;
    }
    return WriteImage(path.c_str(), format, viewWidth, viewHeight, picturePixels.data(), problem);
}

// The path goes to stdout, so that scripts can pick it up; a failure is one stderr line.
void CViewerApplication::WriteNumberedScreenshot() {
    std::string path = NextSnapshotPath(snapshotFolder);
    if (path.empty()) {
        std::fprintf(stderr, "vorn-demo: no free screenshot name vorn-NNNN.png is left in %s\n",
                     snapshotFolder.empty() ? "the working folder" : snapshotFolder.c_str());
        return;
    }
    std::error_code error;
    std::string     where = std::filesystem::absolute(path, error).string();
    if (error)
        where = path;
    std::string reason;
    if (!WritePicture(path, ScreenshotPng, &reason)) {
        std::fprintf(stderr, "vorn-demo: %s: %s\n", where.c_str(), reason.c_str());
        return;
    }
    std::printf("%s\n", where.c_str());
    std::fflush(stdout);
}
