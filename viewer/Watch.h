// Live reload (--watch): the file shown, its animation and its textures are watched through the
// system's change notification (platform/FileWatch.h), never by reading them every frame. A
// changed scene, animation or model file is reloaded with the camera, the lighting and the
// animation time kept; a changed texture is read and uploaded again alone. A reload that fails
// keeps what is shown and prints one line; the next change tries again.
#pragma once

#include <map>
#include <string>
#include <vector>

class CMeshFrame;
class CViewerApplication;
struct FileWatch;

class ViewerWatch {
public:
    ViewerWatch() = default;
    ~ViewerWatch(); // Close

    // Starts the system's notification; false where there is none (nothing is then watched).
    bool Open();
    // Stops watching.
    void Close();
    // Follows the file shown (the watched set is renewed whenever another scene is shown) and
    // handles every change reported since the last call. Returns at once; true when something
    // was reloaded, so the picture should be drawn again.
    bool Poll(CViewerApplication& application);

    bool Active() const { return watch != nullptr; }

    ViewerWatch(const ViewerWatch&) = delete;
    ViewerWatch& operator=(const ViewerWatch&) = delete;

private:
    void Arm(const CViewerApplication& application);
    bool Reload(CViewerApplication& application);
    bool Reupload(const CViewerApplication& application, const std::string& path,
                  const std::string& name);

    FileWatch*                         watch = nullptr;
    const CMeshFrame*                  armedScene = nullptr; // the scene the set is for
    std::vector<std::string>           sceneFiles;           // the scene, animation or model file
    std::map<std::string, std::string> textures;             // a texture's file, the texture's name
};

// Waits for a message as WaitMessage does; while a watch is active it also wakes every quarter of
// a second, so that changed files are seen with no input, and while a model loads every tenth, so
// that its end is seen. False when the message queue fails.
bool WaitForInput(const ViewerWatch* watch, bool loading = false);
