// The entry routine: window, application, message loop, teardown, and the demo's options.
#include "app/Entry.h"

#include "app/DemoApplication.h"
#include "app/FrameWnd.h"
#include "app/Screenshot.h"
#include "resource/Kernel.h"

#ifndef _WIN32
#include "platform/PlatformDisplay.h"
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

const char* const demoUsage =
    "usage: vorn-demo [options] [SCENE.MES [ANIM.KNX]]\n"
    "Opens the demo window on the scene and its animation (2.MES and 2.KNX in the working folder\n"
    "by default; textures are read beside the scene, then from the working folder); Escape\n"
    "closes it. Mouse drags with the left or right button, with or without the left Shift key,\n"
    "turn, pan and zoom the camera.\n"
    "  --frames N             close after N frames (N from 1 up)\n"
    "  --screenshot FILE.png  save the last frame drawn as a PNG image\n"
    "  --at SECONDS           pose the animation at this time and hold it there\n"
    "  --fit                  place the camera so that the scene at rest fills about two\n"
    "                         thirds of the view\n"
    "  --help                 show this text\n";

namespace {

const int32_t  windowWidth = 800;
const int32_t  windowHeight = 600;
const uint16_t windowDepth = 16;

// A whole number from 1 to 2147483647, digits only.
bool ParseFrames(const char* text, int32_t* frames) {
    if (!text || *text < '0' || *text > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    long  value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 1 || value > 2147483647L)
        return false;
    *frames = static_cast<int32_t>(value);
    return true;
}

// A finite decimal number of 0 or more, with nothing before or after it.
bool ParseSeconds(const char* text, float* seconds) {
    if (!text || !((*text >= '0' && *text <= '9') || *text == '.'))
        return false;
    char*  end = nullptr;
    double value = std::strtod(text, &end);
    if (*end != '\0' || !std::isfinite(value) || value > 3.0e38)
        return false;
    *seconds = static_cast<float>(value);
    return true;
}

int Fail(const char* what) {
    std::fprintf(stderr, "vorn-demo: %s\n", what);
    return 1;
}

// One waiting message per turn, so pending messages go before the next frame; frames only while
// the program is the active application; otherwise sleep until a message arrives. Returns the
// quit message's code, or -1 when the queue fails (instead of spinning on it).
int RunMessageLoop(CDemoApplication& application, const DemoOptions& options,
                   uint8_t* screenshotPixels, int32_t* framesDrawn) {
    MSG msg;
    for (;;) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            BOOL result = GetMessageA(&msg, nullptr, 0, 0);
            if (result == 0)
                return static_cast<int>(msg.wParam);
            if (result == -1)
                return -1;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else if (appActive) {
            // Without a frame limit every frame may be the last, so each one is read back.
            bool last = options.frames != 0 && *framesDrawn + 1 == options.frames;
            application.capturePixels =
                screenshotPixels && (options.frames == 0 || last) ? screenshotPixels : nullptr;
            application.Update();
            application.Render();
            application.Present();
            ++*framesDrawn;
            if (last)
                PostMessageA(mainWindow, WM_CLOSE, 0, 0);
        } else if (!WaitMessage()) {
            return -1;
        }
    }
}

} // namespace

DemoArguments ParseDemoArguments(int argc, char** argv, DemoOptions* options) {
    options->frames = 0;
    options->screenshot = nullptr;
    options->sceneFile = "2.MES";
    options->animationFile = "2.KNX";
    options->holdAnimation = false;
    options->atSeconds = 0.0f;
    options->fit = false;
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0)
            return DemoArgumentsHelp;
        bool hasValue = i + 1 < argc;
        if (std::strcmp(argument, "--frames") == 0) {
            if (!hasValue || !ParseFrames(argv[++i], &options->frames))
                return DemoArgumentsBad;
        } else if (std::strcmp(argument, "--screenshot") == 0) {
            if (!hasValue || argv[i + 1][0] == '\0')
                return DemoArgumentsBad;
            options->screenshot = argv[++i];
        } else if (std::strcmp(argument, "--at") == 0) {
            if (!hasValue || !ParseSeconds(argv[++i], &options->atSeconds))
                return DemoArgumentsBad;
            options->holdAnimation = true;
        } else if (std::strcmp(argument, "--fit") == 0) {
            options->fit = true;
        } else if (argument[0] == '-' || argument[0] == '\0' || files == 2) {
            return DemoArgumentsBad;
        } else if (files++ == 0) {
            options->sceneFile = argument;
        } else {
            options->animationFile = argument;
        }
    }
    return DemoArgumentsRun;
}

int RunDemo(HINSTANCE instance, const DemoOptions& options) {
    FrameWnd frame;
    if (!frame.Create("Vorn Test", instance, windowWidth, windowHeight)) {
#ifndef _WIN32
        if (const char* problem = PlatformDisplayProblem())
            return Fail(problem);
#endif
        return Fail("the window could not be created");
    }

    // The picture fills the client area, which the screenshot reads; it is the window size asked
    // for unless the system made the window smaller.
    int32_t width = windowWidth, height = windowHeight;
    RECT    client;
    if (GetClientRect(mainWindow, &client) && client.right > client.left &&
        client.bottom > client.top) {
        width = std::min<int32_t>(client.right - client.left, windowWidth);
        height = std::min<int32_t>(client.bottom - client.top, windowHeight);
    }
    std::vector<uint8_t> pixels;
    if (options.screenshot)
        pixels.resize(static_cast<size_t>(width) * height * 4);

    CDemoApplication application;
    application.sceneFile = options.sceneFile;
    application.animationFile = options.animationFile;
    application.holdAnimation = options.holdAnimation;
    application.holdSeconds = options.atSeconds;
    application.fitView = options.fit;
    bool created = application.Create(frame.GetDeviceContext(), width, height, windowDepth);
    PrintTextureProblems();
    if (!created)
        return Fail(application.failure ? application.failure : "the application could not start");
    if (application.warning)
        std::fprintf(stderr, "vorn-demo: warning: %s\n", application.warning);

    int32_t framesDrawn = 0;
    int exitCode = RunMessageLoop(application, options, pixels.empty() ? nullptr : pixels.data(),
                                  &framesDrawn);
    application.capturePixels = nullptr;
    application.Release();
    frame.Release();

    if (exitCode < 0)
        return Fail("the window's message queue failed");
    if (options.screenshot) {
        if (framesDrawn == 0)
            return Fail("no frame was drawn, so there is no screenshot");
        if (!WriteScreenshot(options.screenshot, width, height, pixels.data())) {
            std::fprintf(stderr, "vorn-demo: the screenshot could not be written to %s\n",
                         options.screenshot);
            return 1;
        }
    }
    return exitCode;
}

int DemoMain(HINSTANCE instance, int argc, char** argv) {
    DemoOptions options;
    switch (ParseDemoArguments(argc, argv, &options)) {
    case DemoArgumentsHelp:
        std::fputs(demoUsage, stdout);
        return 0;
    case DemoArgumentsBad:
        std::fputs(demoUsage, stderr);
        return 2;
    case DemoArgumentsRun:
        break;
    }
    return RunDemo(instance, options);
}

void PrintTextureProblems() {
    for (const TextureProblem& problem : CKernel::textureProblems) {
        if (problem.places.empty())
            std::fprintf(stderr, "vorn-demo: warning: texture \"%s\": %s\n", problem.name.c_str(),
                         problem.reason.c_str());
        else
            std::fprintf(stderr, "vorn-demo: warning: texture \"%s\" (looked in %s): %s\n",
                         problem.name.c_str(), problem.places.c_str(), problem.reason.c_str());
    }
}
