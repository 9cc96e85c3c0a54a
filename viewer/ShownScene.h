// ShownScene: what the viewer shows, as one value: the file as listed, the files loaded for it
// (for a model file, the ones its import child converted), the scene, its animation, and their
// materials and textures. A scene is loaded whole into a new value (LoadShownScene) and swapped
// in whole, so a load that fails leaves the one shown untouched. Nothing here draws or prints.
#pragma once

#include "resource/ResourceSet.h"
#include "viewer/ViewerOptions.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CKeyFrame;
class CMeshFrame;

class ShownScene {
public:
    ShownScene() = default;
    ~ShownScene(); // the scene and the animation, then their resources
    ShownScene(ShownScene&& other) noexcept;
    ShownScene& operator=(ShownScene&& other) noexcept;
    ShownScene(const ShownScene&) = delete;
    ShownScene& operator=(const ShownScene&) = delete;

    size_t      index = 0;                // the file's place in the viewer's list
    ViewerFile  file;                     // as listed: the path the user named
    std::string sceneFile, animationFile; // the files loaded (a model's converted ones)
    CMeshFrame* scene = nullptr;          // owned; null for an empty value
    CKeyFrame*  animation = nullptr;      // owned; attached to scene when it fits
    ResourceSet resources;                // the scene's materials and textures
    std::string warning;         // why the animation does not drive the scene; empty when it does
    std::string extrasWarning;   // why the scene's extras block was refused; empty when it was not
    std::string morphWarning;    // why the animation's morph weights are not followed, or empty
    bool        hasArea = false; // some triangle covers an area, or there are points or lines
};

// Loads file into out from the files to load for it (for a model file, the ones its import child
// converted): the scene and its animation with the engine's loaders into the registry, which
// must be empty, and their resources taken out of it again; a model file's textures are
// mipmapped (CTexture::mipmapping), a .MES scene's are not. With poseAt the animation is held at
// that many seconds; the scene is posed once, at its animation's time. Textures that are only
// the material's own colour are detached (lit, a colour is not applied twice). The textures that
// could not be used go to textureProblems, whether or not the load succeeds. False with one line
// naming the file and what failed; the registry is then empty and out untouched.
// The scene's extras block (scene/SceneExtras.h) is read after it: one that is refused leaves the
// scene as its mesh records say, and a line in out->extrasWarning. Then the animation's
// (anim/KeyFrameExtras.h): morph weights that are refused or do not fit the scene are dropped,
// with a line in out->morphWarning.
bool LoadShownScene(const ViewerFile& file, size_t index, const std::string& sceneFile,
                    const std::string& animationFile, const float* poseAt, ShownScene* out,
                    std::string* problem, std::vector<TextureProblem>* textureProblems);
