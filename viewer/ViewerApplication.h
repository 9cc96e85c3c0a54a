// CViewerApplication: the demo application as a viewer: a list of files shown one at a time
// (model files converted by the import child first), framing and view presets, the background,
// two-sided drawing for model files, and the key, wheel and drop handlers that the viewer's
// message loop calls. It prints one stderr line for each file that cannot be shown at run time;
// the message loop, the screenshot and the recording are viewer/ViewerEntry's.
#pragma once

#include "app/DemoApplication.h"
#include "viewer/ViewerOptions.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CViewerApplication : public CDemoApplication {
public:
    CViewerApplication(); // className stays "CKernel"; options as ViewerOptions' defaults
    ~CViewerApplication() override;

    // The scene and animation, then the base's Release; the converted files are removed.
    void Release() override;

    // The device (CApplication::Create), then the first file of options.files that opens; each
    // one before it that fails is named on stderr. False with failure naming the last file tried
    // when none opens.
    bool Create(HDC deviceContext, int32_t width, int32_t height, uint16_t bitsPerPixel) override;
    void Update() override; // the base's Update; a frame that was asked for is now under way
    // Begins the frame with the view of the file (background, projection, camera, the up axis
    // and the orbit centre), then draws the scene: both sides of each face for model files.
    void Render() override;
    // The info line when it is shown, then the base's overlay and end of frame; a screenshot
    // that S asked for is written from the finished frame (viewer/ViewerKeys.cpp).
    void Present() override;

    // A key pressed (a VK_ code; 'A'..'Z' for letters): Page Down / N and Page Up / P switch
    // files, F frames the scene from the current direction, R puts the camera back where the
    // file opened it; Space pauses and resumes, Left and Right pause and step one frame, Home
    // goes to the first frame, End pauses at the last, L toggles lighting, I the info line, S
    // writes a numbered screenshot.
    void OnKey(int virtualKey);
    void OnWheel(int delta);       // a mouse-wheel turn, in WHEEL_DELTA units of 120: zooms
    void OnDrop(const char* path); // a file dropped on the window: added after the current
    bool NeedsFrame() const;       // false while paused with no change and no drag
    bool OpenFile(size_t index);   // shows files[index]; false (one stderr line) keeps the scene
    // Camera distance, pan and clipping planes to the bounds; posed: the scene is posed as now
    // already (Animate ran since the pose last changed), so it is not posed again.
    void FrameScene(bool posed = false);
    void ResetView(bool posed = false); // the view the file opened with, framed when it was

    ViewerOptions           options;     // set before Create
    std::vector<ViewerFile> files;       // the files to show, from options.files and drops
    size_t                  current;     // position in the list: the file shown or one passed over
    size_t                  shown;       // index of the file shown
    bool                    paused;      // the animation clock is stopped
    bool                    frameWanted; // a change waits to be drawn
    bool                    lit;         // drawn lit by the headlight (L toggles it)
    bool                    showInfo;    // the overlay's third line: file, frame, frame count
    bool                    snapshotWanted; // S was pressed: the next frame goes to vorn-NNNN.png
    std::string             snapshotFolder; // where the numbered screenshots go; "" working folder

private:
    // The playback, lighting, info and screenshot keys (viewer/ViewerKeys.cpp); false for others.
    bool OnPlaybackKey(int virtualKey);
    void StepFrame(int step); // one frame on (1) or back (-1), wrapping round; pauses
    void ShowFrame(float frame);
    void Zoom(int delta);  // the camera nearer by a tenth per wheel notch forward
    bool Dragging() const; // a mouse button is held and the cursor has moved
    void DrawInfoLine();
    void WriteNumberedScreenshot(const uint8_t* pixels);

    bool LoadEntry(const ViewerFile& file, std::string* problem);
    void ReleaseScene();
    void StepFile(size_t step);
    void DrawBackground();
    void Rotations(double up[3][3], double turn[3][3]) const;
    bool SceneBounds(bool withCamera, double lo[3], double hi[3], bool posed = false);
    bool HasArea();

    std::string sceneName, animationName; // the files loaded (for a model: the converted ones)
    std::string failureLine;
    bool        shownModel; // the file shown is a model file
    bool        framed;     // it was framed when it opened
    double      pivot[3]; // the orbit centre: the centre of the upright scene's bounds when framed
    std::vector<uint8_t> snapshotPixels; // the frame read back for S

    // A model converted by the import child: kept until Release, so that it opens again at once.
    struct Imported {
        std::string model, folder, scene, animation;
    };
    std::vector<Imported> imports;
    bool                  ImportedFiles(const std::string& model, std::string* sceneFile,
                                        std::string* animationFile) const;
};

// One "vorn-demo: warning:" line on stderr per texture that the loaded scene names but that
// could not be used (CKernel::textureProblems).
void PrintTextureProblems();
