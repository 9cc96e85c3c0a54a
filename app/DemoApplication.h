// CDemoApplication: the program's one application: the application base plus a mesh scene and
// its keyframe animation, loaded from two files of the working folder ("2.MES" and "2.KNX" unless
// told otherwise). Each frame it advances the animation by the time that passed (or holds it at a
// fixed time), poses and draws the scene; the overlay and the end of the frame are the base's.
// It prints nothing: failures and warnings are left as text for the entry routine.
#pragma once

#include "app/Application.h"

#include <cstdint>
#include <string>

class CKeyFrame;
class CMeshFrame;

class CDemoApplication : public CApplication {
public:
    CDemoApplication(); // className stays "CKernel"; reads "2.MES" and "2.KNX"; follows the clock
    ~CDemoApplication() override;

    // Deletes the scene, then the animation, then runs the base's Release. Any number of calls.
    void Release() override;

    // The base's Create, then LoadScene. False at the first step that fails, with failure naming
    // it; what was made stays for Release.
    bool Create(HDC deviceContext, int32_t width, int32_t height, uint16_t bitsPerPixel) override;
    // Create's second half, on a ready device: the demo's is LoadFiles.
    virtual bool LoadScene();
    // Loads the scene from sceneFile and the animation from animationFile (LoadSceneFiles), then
    // holds and frames. False with failure naming the file (its name and whether it could not be
    // opened or is not valid); what was made stays for Release. On success the animation drives
    // the scene when it has one track with keys per node; otherwise the scene stays at its rest
    // pose and warning says why. With holdAnimation the clock is set to holdSeconds, wrapped over
    // the loop.
    bool LoadFiles();
    // The base's Update; then the animation advances by the clock time since the previous
    // Update (at most 0.1 s), unless it is held; then the scene is posed. Without a scene (or
    // animation) that part is left out.
    void         Update() override;
    void         Render() override; // the base's Render, then DrawScene
    virtual void DrawScene();       // the scene, when there is one

    // Puts the animation clock at seconds x framesPerSecond frames, wrapped the way Advance wraps.
    void PoseAnimationAt(float seconds);
    // Sets the camera's pan and distance so that the bounding box of the scene at its rest pose
    // is centred and fills about two thirds of the view, and the rasterizer's clipping planes to
    // the box's size and distance, so that scenes of any size show (Create does it when fitView
    // is set). Changes nothing for a scene without vertices.
    void FitView();

    CMeshFrame* scene;     // owned
    CKeyFrame*  animation; // owned; attached to scene when it fits

    // Set before Create.
    std::string sceneFile;     // "2.MES"
    std::string animationFile; // "2.KNX"
    bool        holdAnimation; // pose at holdSeconds and stay there, instead of following the clock
    float       holdSeconds;
    bool        fitView; // FitView once the files are loaded

    // After a successful Create: one line on why the animation does not drive the scene, or null.
    const char* warning;

    // The absolute time of the previous Update, process-wide, zero at program start; in double,
    // so that each step is exact however long the program runs.
    static double lastAnimationTime;

private:
    std::string failureText;
    std::string warningText;
};

// Loads a mesh scene and its keyframe animation into new objects, as the demo loads its two files:
// the scene's materials and textures enter the registry (the rendering context must be current),
// and the animation is attached to the scene when it has one track with keys per node; otherwise
// warning says why the scene stays at its rest pose (it is left empty when the animation fits).
// False with failure naming the file and whether it could not be opened or is not valid; what was
// made is in *scene and *animation for the caller to delete.
// Puts the animation clock at seconds x framesPerSecond frames, wrapped the way Advance wraps
// (CDemoApplication::PoseAnimationAt for an animation of one's own).
void PoseKeyFrameAt(CKeyFrame* animation, float seconds);

bool LoadSceneFiles(const std::string& sceneFile, const std::string& animationFile,
                    CMeshFrame** scene, CKeyFrame** animation, std::string* failure,
                    std::string* warning);
