// CViewerApplication: the demo application as a viewer: a list of files shown one at a time
// (model files converted by the import child first), framing and view presets, the background,
// two-sided drawing for model files, and the key, wheel and drop handlers that the viewer's
// message loop calls (the keys are the table of viewer/ViewerKeys.h). What it shows is one
// ShownScene, loaded whole and swapped in whole. It prints one stderr line for each file that
// cannot be shown at run time; the message loop, the screenshot and the recording are
// viewer/ViewerEntry's.
#pragma once

#include "app/DemoApplication.h"
#include "app/Screenshot.h"
#include "viewer/Import.h"
#include "viewer/ShownScene.h"
#include "viewer/ViewerOptions.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class FrameWnd;

class CViewerApplication : public CDemoApplication {
public:
    CViewerApplication(); // className stays "CKernel"; options as ViewerOptions' defaults
    ~CViewerApplication() override;

    // The scene shown and its resources, the converted files, then the base's Release.
    void Release() override;

    // After the device (CDemoApplication::Create): the first file of options.files that opens;
    // each one before it that fails is named on stderr. False with failure naming the last file
    // tried when none opens.
    bool LoadScene() override;
    void Update() override; // the base's Update; a frame that was asked for is now under way
    // In a framed view, pans (right or middle button) and zooms (right button with the left Shift
    // key) follow the scene's size: the point under the cursor follows it as it pans, and a zoom
    // scales the distance. Turns, and the .MES views that are not framed, are the base's.
    void MoveCamera(const POINT& cursor) override;
    // The base's Render, a model file's scene drawn with samplesForModels samples per pixel in a
    // window that is shown; offscreen and in a pictures-only run every frame is drawn plain.
    void Render() override;
    // The file's background and view (the orbit centre, the up axis, both sides of each face for
    // model files, the headlight), then the scene unless its triangles have no area. The default
    // .MES view is exactly the demo's.
    void DrawScene() override;
    void AddOverlayLines() override; // the info line, the keys (H)
    // The base's Present; a screenshot that S asked for is written from the finished frame. A
    // picture of a model file whose scene was not multisampled is smoothed on the CPU
    // (CApplication::smoothPicture); one that was is smooth already.
    void Present() override;

    // Model files are drawn with this many samples per pixel in a shown window where the driver can
    // (the rasterizer's multisampled framebuffer: the window's edges smoothed); .MES scenes are
    // drawn with one, as the demo draws them, and their pictures are never smoothed.
    static const int32_t samplesForModels = 4;

    // A key pressed (a VK_ code; 'A'..'Z' for letters): the action of its row of the key table,
    // nothing for a key that is not in it.
    void OnKey(int virtualKey);
    void OnWheel(int delta); // a mouse-wheel turn, in WHEEL_DELTA units of 120: zooms
    // A mouse button went down at a point of the screen: a drag starts there, however the cursor
    // moved while no frame was drawn (an idle viewer draws none) or since the button went down.
    void OnButtonDown(const POINT& at);
    void OnDrop(const char* path); // a file dropped on the window: added after the one shown
    // False while nothing moves (no animation, or paused) and nothing changed: no drag, no key,
    // no new second on the loading line.
    bool NeedsFrame() const;
    // Shows files[index]: true once it is shown; false when it failed (one stderr line) or, while
    // imports are not waited for, is still converting (the loading line shows). Either way the
    // scene shown so far stays until the new one replaces it.
    bool OpenFile(size_t index);
    // Loads the file shown again (a model file is converted again), keeping the camera, the
    // lighting and the animation time. True once it is shown; false when it failed (one stderr
    // line; what is shown stays) or, while imports are not waited for, is still converting.
    bool ReloadShown();
    // Whether a model is being converted for showing; what has been shown so far stays on screen.
    bool Loading() const { return opening.active; }
    // Takes the conversion under way when it has ended: its scene is shown, or it is passed over
    // with one line (the next file is tried when nothing has been shown yet; when none is left,
    // the quit message is posted with 1). Returns at once.
    void PollLoading();
    // With wait (the default), opening a model waits for its conversion; without, the viewer goes
    // on drawing what it shows while the import child converts, and PollLoading takes its outcome.
    void SetWaitForImports(bool wait) { waitForImports = wait; }
    // Whether the frames go to no shown window (the platform draws offscreen): then nobody sees
    // them but in pictures, which are smoothed after the read-back instead of multisampled, as
    // that costs a software rasterizer far less. False (the default): a window is shown.
    void SetDrawnOffscreen(bool offscreen) { drawnOffscreen = offscreen; }
    // Whether some file named on the command line could not be shown.
    bool NamedFileFailed() const { return namedFileFailed; }
    // Camera distance, pan and clipping planes to the bounds; posed: the scene is posed as now
    // already (Animate ran since the pose last changed), so it is not posed again.
    void FrameScene(bool posed = false);
    void ResetView(bool posed = false); // the view the file opened with, framed when it was

    // The key actions, one per row of the key table (viewer/ViewerKeys.cpp).
    void NextFile();
    void PreviousFile();
    void TogglePause();
    void StepBack();
    void StepOn();
    void FirstFrame();
    void LastFrame();
    void FrameView();
    void ResetCamera();
    void ToggleLighting();
    void ToggleInfo();
    void ToggleKeys();
    void ToggleOverlay();
    void Snapshot();

    // The draw of the next frames goes into the picture buffer (Present reads it back), with the
    // overlay on it when the file's pictures carry one; WritePicture then writes the last of them.
    void CapturePictures(bool capture);
    // Writes the last frame captured as an image file; false with the system's reason.
    bool WritePicture(const std::string& path, ScreenshotFormat format, std::string* problem);

    const ShownScene&              Shown() const { return shown; }
    const std::vector<ViewerFile>& Files() const { return files; }
    size_t                         Current() const { return current; } // may be a file passed over
    bool                           Paused() const { return paused; }
    bool                           Lit() const { return lit; }
    bool                           ShowsInfo() const { return showInfo; }
    void RequestFrame() { frameWanted = true; } // a change waits to be drawn
    // A normal window whose caption follows the file shown (ViewerWindowTitle); null (the default)
    // leaves the caption alone, as the demo's window keeps its own.
    void SetTitleWindow(FrameWnd* window) { titleWindow = window; }
    // Where the numbered screenshots of S go; "" (the default) is the working folder.
    void SetSnapshotFolder(const std::string& folder) { snapshotFolder = folder; }

    ViewerOptions options; // set before Create

private:
    // Why a file is being opened: what a failure then does.
    enum OpenPurpose {
        OpenFirst,  // nothing shown yet: the next file is tried
        OpenStep,   // from the file keys: passed over, the scene shown stays
        OpenDrop,   // dropped: taken off the list again
        OpenReload, // changed on disk: the last good scene stays
    };
    // Starts opening files[index]; a model to convert starts its import child. An opening under
    // way is given up first (its child stopped).
    void BeginOpen(size_t index, OpenPurpose purpose);
    // Finishes the opening under way once its conversion has ended (with wait, waiting for it):
    // shows the scene, or does what its purpose asks with the failure. False while it converts.
    bool Settle(bool wait);
    void Failed(const std::string& problem);
    void Show(ShownScene&& next, bool keepView);
    void StepFile(size_t step);
    void StepFrame(int step); // one frame on (1) or back (-1), wrapping round; pauses
    void ShowFrame(float frame);
    void Zoom(int delta); // the camera nearer by a tenth per wheel notch forward
    // The camera's distance times factor (above 0), else set to distance; the clipping planes
    // along.
    void Dolly(double factor, double distance = 0.0);
    bool Dragging() const; // a mouse button is held and the cursor has moved
    void WriteNumberedScreenshot();
    void Rotations(double up[3][3], double turn[3][3]) const;
    bool ViewBounds(bool withCamera, double lo[3], double hi[3], bool posed = false);
    bool PicturesCarryOverlay() const;
    // Whether the frame shows a model file: the one shown, or before it the one being opened.
    bool ModelDrawn() const {
        return scene ? shown.file.model : opening.active && opening.file.model;
    }

    std::vector<ViewerFile> files;       // the files to show, from options.files and drops
    ShownScene              shown;       // owns what the base's scene and animation point at
    ModelImports            imports;     // the models converted so far
    size_t                  current = 0; // position in the list: the file shown or one passed over
    bool                    paused = false;     // the animation clock is stopped
    bool                    frameWanted = true; // a change waits to be drawn
    bool                    lit = false;        // drawn lit by the headlight (L toggles it)
    bool                    showInfo = false;   // the overlay's info line: file, frame, frame count
    bool                    showKeys = false;   // the overlay lists the keys (H)
    bool        snapshotWanted = false;     // S was pressed: the next frame goes to vorn-NNNN.png
    std::string snapshotFolder;             // where the numbered screenshots go; "" working folder
    bool        framed = false;             // the file shown was framed when it opened
    double      pivot[3] = {0.0, 0.0, 0.0}; // the orbit centre: the upright scene's bounds' centre
    std::vector<uint8_t> picturePixels;     // the last frame captured, bottom row first
    bool                 capturing = false;
    std::string          failureLine; // the last file's line when none could be shown
    bool                 waitForImports = true;
    bool                 drawnOffscreen = false;
    bool                 namedFileFailed = false;
    struct Opening {
        bool        active = false;
        size_t      index = 0;
        OpenPurpose purpose = OpenFirst;
        ViewerFile  file;
    } opening;
    int32_t   loadingTenths = -1; // the loading line's time when last drawn, in tenths of a second
    FrameWnd* titleWindow = nullptr;
};

// The caption of a normal window showing file: its name without folders, then the program's name.
std::string ViewerWindowTitle(const ViewerFile& file);

// One "vorn-demo: warning:" line on stderr per texture that a scene names but that could not be
// used.
void PrintTextureProblems(const std::vector<TextureProblem>& problems);
