// The viewer's command line: the files to show and every option, parsed into ViewerOptions. A
// usage error is one line naming the argument and why; nothing here opens a file.
#pragma once

#include "app/Screenshot.h"

#include <cstdint>
#include <string>
#include <vector>

// One file to show: a .MES scene with its .KNX animation, or a model file that the import child
// converts first.
struct ViewerFile {
    std::string path;
    std::string animation; // the .KNX that came right after a .MES; empty for a model file
    bool        model = false;
    bool        dropped = false; // dropped on the window rather than named on the command line
};

// True when the name does not end in .MES or .KNX (any letter case): a model to convert.
bool IsModelFileName(const std::string& path);
// The file entry for one path as the command line and a drop name it: a .MES takes the .KNX of
// the same name beside it when there is one, else 2.KNX of the working folder.
ViewerFile MakeViewerFile(const std::string& path);

enum ViewerView {
    ViewerViewDefault,
    ViewerViewFront,
    ViewerViewTop,
    ViewerViewSide,
    ViewerViewIso
};

struct ViewerOptions {
    std::vector<ViewerFile> files; // at least one after parsing: 2.MES and 2.KNX by default

    int32_t          frames = 0; // close after this many frames; 0: never
    std::string      screenshot; // the last frame drawn goes there; empty: none
    ScreenshotFormat screenshotFormat = ScreenshotPng; // from the screenshot's extension
    bool             holdAnimation = false;            // --at: pose at atSeconds and stay
    float            atSeconds = 0.0f;
    bool             fit = false; // frame .MES scenes too (model files always are)
    int32_t          width = 800; // --size: window and screenshot
    int32_t          height = 600;
    int32_t          animationIndex = 0; // --anim: which animation of a model file
    bool             upZ = false;        // --up +Z: the models' up axis is z
    ViewerView       view = ViewerViewDefault;
    bool             backgroundSet = false; // --bg: background colour for every file
    float            background[3] = {0.0f, 0.0f, 0.0f};
    bool             lit = false;         // --lit: light .MES scenes too
    std::string      record;              // --record DIR: write DIR/frame-00001.png, ...
    float            fps = 30.0f;         // --fps: recording step
    float            turntable = 0.0f;    // --turntable SECONDS: one turn while recording; 0: none
    bool             watch = false;       // --watch: reload files that change on disk
    bool             hideOverlay = false; // --no-overlay: start with the overlay hidden
    bool             overlayInPictures = false; // --overlay: model files' pictures carry it too
};

enum ViewerArguments {
    ViewerArgumentsRun,
    ViewerArgumentsHelp,     // --help: show ViewerUsage
    ViewerArgumentsListKeys, // --list-keys: show ViewerKeyNames (viewer/ViewerKeys.h)
    ViewerArgumentsBad,
};

// Reads the arguments after argv[0] through the table of options. Bad, with error holding one
// line that names the argument and why (without the program's name), when an option is unknown,
// lacks its value or has a wrong one, or a .KNX does not follow a .MES.
ViewerArguments ParseViewerArguments(int argc, char** argv, ViewerOptions* options,
                                     std::string* error);
// The usage text: the options from their table, the keys from theirs; ends in a newline.
std::string ViewerUsage();
