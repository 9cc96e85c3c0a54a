// ViewerWatch: the watched set of the file shown, and the reloads. A reload is a transaction over
// the resource registry: the scene, the animation and the registry's chains are set aside, the
// files are loaded into an empty registry, and whichever of the two sets is not kept is freed.
#include "viewer/Watch.h"

#include "anim/KeyFrame.h"
#include "io/TGAImage.h"
#include "platform/FileWatch.h"
#include "platform/win32_subset.h"
#include "resource/Kernel.h"
#include "resource/Texture.h"
#include "scene/MeshFrame.h"
#include "viewer/Import.h"
#include "viewer/PlainTextures.h"
#include "viewer/ViewerApplication.h"

#include <cstdio>

namespace {

// What a reload sets aside, and puts back when it fails or frees when it succeeds.
struct Shown {
    CMeshFrame*                 scene = nullptr;
    CKeyFrame*                  animation = nullptr;
    CMaterial*                  materials = nullptr;
    CTexture*                   textures = nullptr;
    std::vector<TextureProblem> problems;
    const char*                 sceneFile = nullptr;
    const char*                 animationFile = nullptr;
};

Shown TakeShown(CViewerApplication& application) {
    Shown shown{application.scene,        application.animation,    CKernel::materialList,
                CKernel::textureList,     CKernel::textureProblems, application.sceneFile,
                application.animationFile};
    application.scene = nullptr, application.animation = nullptr;
    CKernel::materialList = nullptr, CKernel::textureList = nullptr;
    CKernel::textureProblems.clear();
    return shown;
}

// Frees the scene and animation first, then the registry that their materials point into.
void FreeShown(Shown& shown) {
    delete shown.scene;
    delete shown.animation;
    CMaterial*                  keptMaterials = CKernel::materialList;
    CTexture*                   keptTextures = CKernel::textureList;
    std::vector<TextureProblem> keptProblems = CKernel::textureProblems;
    CKernel::materialList = shown.materials, CKernel::textureList = shown.textures;
    CKernel::ReleaseResources();
    CKernel::materialList = keptMaterials, CKernel::textureList = keptTextures;
    CKernel::textureProblems = keptProblems;
    shown = Shown{};
}

// The new set goes (what LoadFiles left of a failed load); the one set aside comes back.
void RestoreShown(CViewerApplication& application, Shown& shown) {
    Shown failed = TakeShown(application);
    FreeShown(failed);
    application.scene = shown.scene, application.animation = shown.animation;
    CKernel::materialList = shown.materials, CKernel::textureList = shown.textures;
    CKernel::textureProblems = shown.problems;
    application.sceneFile = shown.sceneFile, application.animationFile = shown.animationFile;
}

} // namespace

ViewerWatch::~ViewerWatch() {
    Close();
}

bool ViewerWatch::Open() {
    Close();
    watch = FileWatchOpen();
    return watch != nullptr;
}

void ViewerWatch::Close() {
    FileWatchClose(watch);
    watch = nullptr;
    armedScene = nullptr;
    for (const std::string& folder : folders)
        RemoveImportFolder(folder);
    folders.clear();
}

// A model file is watched itself (its converted files never change); a .MES scene with its
// animation and each texture file that the registry read for it.
void ViewerWatch::Arm(CViewerApplication& application) {
    FileWatchClear(watch);
    sceneFiles.clear();
    textures.clear();
    armedScene = application.scene;
    armedFile = application.sceneFile ? application.sceneFile : "";
    const ViewerFile& file = application.files[application.current];
    if (file.model) {
        sceneFiles.push_back(file.path);
    } else {
        sceneFiles.push_back(application.sceneFile);
        sceneFiles.push_back(application.animationFile);
        for (CUnknown* t = CKernel::textureList; t; t = t->GetNext()) {
            std::string path, places;
            if (t->GetName() && CKernel::FindTextureFile(t->GetName(), application.sceneFile, &path,
                                                         &places) == TextureLookupFound)
                textures[path] = t->GetName();
        }
    }
    for (const std::string& path : sceneFiles)
        FileWatchAdd(watch, path);
    for (const auto& texture : textures)
        FileWatchAdd(watch, texture.first);
}

bool ViewerWatch::Poll(CViewerApplication& application) {
    if (!watch || !application.scene || application.current >= application.files.size())
        return false;
    if (armedScene != application.scene || armedFile != application.sceneFile)
        Arm(application);
    std::vector<std::string> changed = FileWatchPoll(watch);
    bool                     sceneChanged = false, redraw = false;
    for (const std::string& path : changed) {
        for (const std::string& file : sceneFiles)
            sceneChanged = sceneChanged || path == file;
        auto texture = textures.find(path);
        if (texture != textures.end())
            redraw = Reupload(path, texture->second) || redraw;
    }
    if (sceneChanged)
        redraw = Reload(application) || redraw;
    if (redraw)
        application.frameWanted = true;
    return redraw;
}

bool ViewerWatch::Reupload(const std::string& path, const std::string& name) {
    CUnknown* texture =
        CKernel::textureList ? CKernel::textureList->FindByName(name.c_str()) : nullptr;
    if (!texture)
        return false;
    CTGAImage image;
    if (!image.Load(path.c_str())) {
        std::fprintf(stderr,
                     "vorn-demo: %s changed but is not an image the TGA reader takes; the texture "
                     "stays as it was\n",
                     path.c_str());
        return false;
    }
    static_cast<CTexture*>(texture)->Upload(&image);
    return true;
}

// The camera and the lighting are the application's and stay untouched; the animation time is
// carried over to the new animation.
bool ViewerWatch::Reload(CViewerApplication& application) {
    const ViewerFile& file = application.files[application.current];
    float             time = application.animation ? application.animation->currentFrame : 0.0f;
    Shown             shown = TakeShown(application);
    std::string       problem;
    bool              loaded = true;
    if (file.model) {
        std::string folder, scene, animation;
        loaded = ImportModel(file.path, application.options.animationIndex, &folder, &scene,
                             &animation, &problem);
        if (!folder.empty())
            folders.push_back(folder);
        if (loaded) {
            modelScene = scene, modelAnimation = animation;
            application.sceneFile = modelScene.c_str();
            application.animationFile = modelAnimation.c_str();
        }
    }
    if (loaded && !application.LoadFiles()) {
        loaded = false;
        problem = application.failure ? application.failure : "it could not be loaded";
    }
    if (!loaded) {
        RestoreShown(application, shown);
        std::fprintf(stderr,
                     "vorn-demo: %s changed but could not be reloaded: %s; the last good "
                     "one stays shown\n",
                     file.path.c_str(), problem.c_str());
        return false;
    }
    DetachPlainTextures(); // as when the file was opened
    PrintTextureProblems();
    if (application.warning)
        std::fprintf(stderr, "vorn-demo: warning: %s\n", application.warning);
    application.animation->currentFrame = time;
    application.animation->Advance(0.0f); // wrapped onto the new animation's loop
    FreeShown(shown);
    Arm(application);
    return true;
}

bool WaitForInput(const ViewerWatch* watch) {
    if (!watch || !watch->Active())
        return WaitMessage() != FALSE;
    return MsgWaitForMultipleObjects(0, nullptr, FALSE, 250, QS_ALLINPUT) != WAIT_FAILED;
}
