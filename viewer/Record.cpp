// Recording: the frame count, the frame files and the loop that poses, draws, reads back and
// writes each frame.
#include "viewer/Record.h"

#include "anim/KeyFrame.h"
#include "app/FrameWnd.h"
#include "app/Screenshot.h"
#include "render/Camera.h"
#include "render/Rasterizer.h"
#include "viewer/ViewerApplication.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Handles what waits in the queue (Escape closes the window as ever); false once the quit
// message has come.
bool HandlePendingMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            return false;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return true;
}

// The name of a frame file, frame-NNNNN.png with at least five digits, that the folder holds
// already (the first in name order), or empty.
std::string EarlierFrame(const std::string& folder) {
    std::error_code error;
    std::string     first;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::string name = entry->path().filename().string();
        bool        frame = name.size() >= 15 && name.compare(0, 6, "frame-") == 0 &&
                     name.compare(name.size() - 4, 4, ".png") == 0 &&
                     name.find_first_not_of("0123456789", 6) == name.size() - 4;
        if (frame && (first.empty() || name < first))
            first = name;
    }
    return first;
}

} // namespace

int32_t RecordFrameCount(const ViewerOptions& options, const CKeyFrame* animation) {
    if (options.frames > 0)
        return options.frames;
    double count = 1.0;
    if (options.turntable > 0.0f) {
        count = std::round(double(options.turntable) * options.fps);
    } else if (animation && animation->frameCount > 1 && animation->framesPerSecond > 0.0f) {
        double loop = double(animation->frameCount - 1) / animation->framesPerSecond;
        count = std::ceil(loop * options.fps - 1e-6);
    }
    if (!(count >= 1.0))
        return 1;
    return count > 2147483647.0 ? 2147483647 : static_cast<int32_t>(count);
}

std::string RecordFramePath(const std::string& folder, int32_t index) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05d.png", static_cast<int>(index) + 1);
    return (fs::path(folder) / name).string();
}

bool PrepareRecordFolder(const std::string& folder, std::string* problem) {
    std::error_code error;
    if (fs::is_directory(folder, error)) {
        // Frames of an earlier recording would stay after the new ones and look like a part of
        // them; they are the user's, so they are not removed either.
        std::string earlier = EarlierFrame(folder);
        if (!earlier.empty()) {
            *problem = folder + " holds frames of an earlier recording (" + earlier +
                       "); record into an empty folder, or move them away first";
            return false;
        }
    } else {
        fs::create_directories(folder, error);
        if (error) {
            *problem = folder + " could not be made: " + error.message();
            return false;
        }
    }
    // A file that can be made there shows that the frames can be written.
    std::string probe = (fs::path(folder) / ".vorn-record-probe").string();
    std::FILE*  file = std::fopen(probe.c_str(), "wb");
    if (!file) {
        *problem = folder + " cannot be written into: " + std::strerror(errno);
        return false;
    }
    std::fclose(file);
    std::remove(probe.c_str());
    return true;
}

int RunRecording(CViewerApplication& application, const ViewerOptions& options) {
    int32_t count = RecordFrameCount(options, application.animation);
    float   startTurn = application.camera->rotationY;
    double  start = options.holdAnimation ? options.atSeconds : 0.0;
    application.holdAnimation = true; // the steps, not the clock, move the animation
    application.overlayShown = false; // the frames carry no overlay lines
    application.CapturePictures(true);
    int32_t written = 0;
    for (int32_t i = 0; i < count; ++i, ++written) {
        if (!HandlePendingMessages())
            break;
        application.PoseAnimationAt(static_cast<float>(start + double(i) / options.fps));
        if (options.turntable > 0.0f)
            application.camera->rotationY =
                static_cast<float>(startTurn + 360.0 * double(i) / double(count));
        application.Update();
        application.Render();
        application.Present();
        std::string path = RecordFramePath(options.record, i);
        std::string reason;
        if (!application.WritePicture(path, ScreenshotPng, &reason)) {
            std::fprintf(stderr, "vorn-demo: %s could not be written: %s\n", path.c_str(),
                         reason.c_str());
            return 1;
        }
    }
    if (written > 0)
        std::printf("vorn-demo: %d frame%s written, %s to %s\n", static_cast<int>(written),
                    written == 1 ? "" : "s", RecordFramePath(options.record, 0).c_str(),
                    RecordFramePath(options.record, written - 1).c_str());
    return 0;
}
