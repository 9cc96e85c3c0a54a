// ViewerWatch: the watched set of the file shown, and the reloads, which go through the viewer's
// one load and swap (CViewerApplication::ReloadShown).
#include "viewer/Watch.h"

#include "io/TGAImage.h"
#include "platform/FileWatch.h"
#include "platform/win32_subset.h"
#include "resource/Kernel.h"
#include "resource/Texture.h"
#include "viewer/ViewerApplication.h"

#include <cstdio>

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
}

// A model file is watched itself (its converted files never change); a .MES scene with its
// animation and each texture file that was read for it.
void ViewerWatch::Arm(const CViewerApplication& application) {
    const ShownScene& shown = application.Shown();
    FileWatchClear(watch);
    sceneFiles.clear();
    textures.clear();
    armedScene = shown.scene;
    if (shown.file.model) {
        sceneFiles.push_back(shown.file.path);
    } else {
        sceneFiles.push_back(shown.sceneFile);
        sceneFiles.push_back(shown.animationFile);
        for (const CUnknown* t = shown.resources.Textures(); t; t = t->GetNext()) {
            std::string path, places;
            if (t->GetName() && CKernel::FindTextureFile(t->GetName(), shown.sceneFile.c_str(),
                                                         &path, &places) == TextureLookupFound)
                textures[path] = t->GetName();
        }
    }
    for (const std::string& path : sceneFiles)
        FileWatchAdd(watch, path);
    for (const auto& texture : textures)
        FileWatchAdd(watch, texture.first);
}

bool ViewerWatch::Poll(CViewerApplication& application) {
    if (!watch || !application.Shown().scene)
        return false;
    if (armedScene != application.Shown().scene)
        Arm(application);
    std::vector<std::string> changed = FileWatchPoll(watch);
    bool                     sceneChanged = false, redraw = false;
    for (const std::string& path : changed) {
        for (const std::string& file : sceneFiles)
            sceneChanged = sceneChanged || path == file;
        auto texture = textures.find(path);
        if (texture != textures.end())
            redraw = Reupload(application, path, texture->second) || redraw;
    }
    if (sceneChanged)
        redraw = Reload(application) || redraw;
    if (redraw)
        application.RequestFrame();
    return redraw;
}

bool ViewerWatch::Reupload(const CViewerApplication& application, const std::string& path,
                           const std::string& name) {
    CTexture* texture = application.Shown().resources.FindTexture(name.c_str());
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
    texture->Upload(&image);
    return true;
}

// The camera, the lighting and the animation time stay as they are; a failure is the viewer's
// one line. A model converting again is watched anew once it is shown.
bool ViewerWatch::Reload(CViewerApplication& application) {
    if (!application.ReloadShown())
        return false;
    Arm(application);
    return true;
}

bool WaitForInput(const ViewerWatch* watch, bool loading) {
    bool watching = watch && watch->Active();
    if (!watching && !loading)
        return WaitMessage() != FALSE;
    return MsgWaitForMultipleObjects(0, nullptr, FALSE, loading ? 100 : 250, QS_ALLINPUT) !=
           WAIT_FAILED;
}
