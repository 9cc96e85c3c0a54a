// The viewer's entry routine and message loop.
#include "viewer/ViewerEntry.h"

#include "app/FrameWnd.h"
#include "app/Screenshot.h"
#include "platform/Heap.h"
#include "platform/PlatformDisplay.h"
#include "viewer/EarlyImport.h"
#include "viewer/Import.h"
#include "viewer/Record.h"
#include "viewer/ViewerApplication.h"
#include "viewer/ViewerKeys.h"
#include "viewer/Watch.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

const uint16_t windowDepth = 16;

int Fail(const char* what) {
    std::fprintf(stderr, "vorn-demo: %s\n", what);
    return 1;
}

// Keys, wheel turns and dropped files go to the application before the window procedure sees
// them (which closes the window on Escape).
void HandleInput(CViewerApplication& application, const MSG& msg) {
    switch (msg.message) {
    case WM_KEYDOWN:
        application.OnKey(static_cast<int>(msg.wParam));
        break;
    case WM_MOUSEWHEEL:
        application.OnWheel(static_cast<short>((msg.wParam >> 16) & 0xFFFF));
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        POINT at = {static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
        ClientToScreen(msg.hwnd, &at);
        application.OnButtonDown(at);
        break;
    }
    case WM_SIZE:
        application.Resize(LOWORD(msg.lParam), HIWORD(msg.lParam));
        application.RequestFrame();
        break;
    case WM_DROPFILES: {
        HDROP drop = reinterpret_cast<HDROP>(msg.wParam);
        UINT  count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            std::vector<char> name(DragQueryFileA(drop, i, nullptr, 0) + 1);
            DragQueryFileA(drop, i, name.data(), static_cast<UINT>(name.size()));
            application.OnDrop(name.data());
        }
        DragFinish(drop);
        break;
    }
    default:
        break;
    }
}

// About what the first file takes in memory once loaded and drawn: several times its size on disk,
// and what the driver takes for its first frames (Mesa's software rasterizer, a few tens of MB).
uint64_t ExpectedHeap(const ViewerFile& file) {
    const uint64_t  driverHeap = 32u << 20;
    std::error_code error;
    uintmax_t       size = std::filesystem::file_size(file.path, error);
    return (error ? 0 : uint64_t(size) * (file.model ? 8 : 4)) + driverHeap;
}

} // namespace

int RunViewerLoop(CViewerApplication& application, const ViewerOptions& options, bool capture,
                  int32_t* framesDrawn, ViewerWatch* watch) {
    MSG msg;
    for (;;) {
        application.PollLoading();
        if (watch)
            watch->Poll(application);
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            BOOL result = GetMessageA(&msg, nullptr, 0, 0);
            if (result == 0)
                return static_cast<int>(msg.wParam);
            if (result == -1)
                return -1;
            HandleInput(application, msg);
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else if (appActive && (options.frames != 0 || application.NeedsFrame())) {
            // Without a frame limit every frame may be the last, so each one is read back.
            bool last = options.frames != 0 && *framesDrawn + 1 == options.frames;
            application.CapturePictures(capture && (options.frames == 0 || last));
            application.Update();
            application.Render();
            application.Present();
            ++*framesDrawn;
            if (last)
                PostMessageA(mainWindow, WM_CLOSE, 0, 0);
        } else if (!WaitForInput(watch, application.Loading())) {
            return -1;
        }
    }
}

int RunViewer(HINSTANCE instance, const ViewerOptions& options) {
    // An unwritable screenshot is found before anything is drawn.
    std::string problem;
    if (!options.screenshot.empty() && !CanWriteImage(options.screenshot.c_str(), &problem)) {
        std::fprintf(stderr, "vorn-demo: the screenshot %s cannot be written: %s\n",
                     options.screenshot.c_str(), problem.c_str());
        return 1;
    }
    if (!options.record.empty() && !PrepareRecordFolder(options.record, &problem))
        return Fail(problem.c_str());
    // A run of a set number of frames that writes pictures shows no window: it draws offscreen.
    if (options.frames > 0 && (!options.screenshot.empty() || !options.record.empty()))
        PlatformPreferOffscreen();
    // The first model converts in its child while the window and the context are made.
    if (options.files.front().model)
        StartEarlyImport(options.files.front().path, options.animationIndex);
    // Model files open in a normal window that can be resized, named after the file shown; the
    // demo's scenes keep its borderless one.
    bool     models = std::any_of(options.files.begin(), options.files.end(),
                                  [](const ViewerFile& file) { return file.model; });
    FrameWnd frame;
    bool     made = models ? frame.CreateNormal(ViewerWindowTitle(options.files.front()).c_str(),
                                                instance, options.width, options.height)
                           : frame.Create("Vorn Test", instance, options.width, options.height);
    if (!made) {
        if (const char* problem = PlatformDisplayProblem())
            return Fail(problem);
        return Fail("the window could not be created");
    }
    DragAcceptFiles(mainWindow, TRUE);

    // The picture fills the client area, which the screenshot reads; it is the window size asked
    // for unless the system made the window smaller.
    int32_t width = options.width, height = options.height;
    RECT    client;
    if (GetClientRect(mainWindow, &client) && client.right > client.left &&
        client.bottom > client.top) {
        width = std::min<int32_t>(client.right - client.left, options.width);
        height = std::min<int32_t>(client.bottom - client.top, options.height);
    }

    CViewerApplication application;
    application.options = options;
    application.SetDrawnOffscreen(PlatformDrawsOffscreen());
    if (models)
        application.SetTitleWindow(&frame);
    // A run of a set number of frames waits for its model; otherwise the window answers while
    // the model converts.
    application.SetWaitForImports(options.frames > 0 || !options.record.empty());
    if (!application.Create(frame.GetDeviceContext(), width, height, windowDepth))
        return Fail(application.failure ? application.failure : "the application could not start");

    ViewerWatch watch;
    if (options.watch && !watch.Open())
        std::fprintf(stderr, "vorn-demo: warning: --watch: this system gives no notice of changed "
                             "files, so none are watched\n");
    int32_t framesDrawn = 0;
    int     exitCode = 0;
    if (!options.record.empty()) {
        exitCode = RunRecording(application, options);
        framesDrawn = 1;
    } else {
        exitCode = RunViewerLoop(application, options, !options.screenshot.empty(), &framesDrawn,
                                 options.watch ? &watch : nullptr);
    }
    bool shot = exitCode >= 0 && !options.screenshot.empty() && framesDrawn > 0;
    if (shot && !application.WritePicture(options.screenshot, options.screenshotFormat, &problem)) {
        std::fprintf(stderr, "vorn-demo: the screenshot %s cannot be written: %s\n",
                     options.screenshot.c_str(), problem.c_str());
        exitCode = 1;
    }
    application.Release();
    frame.Release();

    if (exitCode < 0)
        return Fail("the window's message queue failed");
    if (!options.screenshot.empty() && framesDrawn == 0)
        return Fail("no frame was drawn, so there is no screenshot");
    return exitCode == 0 && application.NamedFileFailed() ? 1 : exitCode;
}

int ViewerMain(HINSTANCE instance, int argc, char** argv) {
    if (IsImportChild(argc, argv))
        return ImportChildMain(argc, argv);
    ViewerOptions options;
    std::string   error;
    switch (ParseViewerArguments(argc, argv, &options, &error)) {
    case ViewerArgumentsHelp:
        std::fputs(ViewerUsage().c_str(), stdout);
        return 0;
    case ViewerArgumentsListKeys:
        std::fputs(ViewerKeyNames().c_str(), stdout);
        return 0;
    case ViewerArgumentsBad:
        std::fprintf(stderr, "vorn-demo: %s (vorn-demo --help lists the options)\n", error.c_str());
        return 2;
    case ViewerArgumentsRun:
        break;
    }
    PrepareLargeHeap(ExpectedHeap(options.files.front()));
    return RunViewer(instance, options);
}
