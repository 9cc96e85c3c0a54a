// The viewer's option parser: one table of options, each with its value reader.
#include "viewer/ViewerOptions.h"

#include "io/FileName.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* const viewerUsage =
    "usage: vorn-demo [options] [FILE...]\n"
    "Shows each FILE in turn: a SCENE.MES (a .KNX right after it is its animation) or a model\n"
    "that the converter reads (glTF/GLB, Collada, FBX, OBJ, 3DS, PLY, STL, ...). Without files\n"
    "it shows 2.MES and 2.KNX of the working folder.\n"
    "  --frames N           close after N frames (N from 1 up)\n"
    "  --screenshot PATH    save the last frame drawn; .png, .jpg, .bmp or .tga\n"
    "  --at SECONDS         pose the animation at this time and hold it there\n"
    "  --fit                frame .MES scenes too (model files always are)\n"
    "  --size WxH           window and screenshot size (default 800x600)\n"
    "  --anim N             which animation of a model file (from 0, default 0)\n"
    "  --up +Y|+Z           the models' up axis (default +Y)\n"
    "  --view front|top|side|iso   the direction the camera starts from\n"
    "  --bg COLOR           background, #rrggbb or r,g,b (0 to 255)\n"
    "  --lit                light .MES scenes too with a headlight (model files always are)\n"
    "  --record DIR         write the frames as DIR/frame-00001.png, ... and close\n"
    "  --fps F              recording rate in frames per second (default 30)\n"
    "  --turntable SECONDS  turn the camera once around the scene while recording\n"
    "  --watch              reload the shown file when it changes on disk\n"
    "  --help               show this text\n"
    "Keys:\n"
    "  Page Down / N, Page Up / P   next and previous file\n"
    "  Space                 pause and resume the animation\n"
    "  Left, Right           pause and step one frame back or on\n"
    "  Home, End             first frame; last frame (pauses there)\n"
    "  F                     frame the scene from the current direction\n"
    "  R                     camera back to where the file opened it\n"
    "  L                     lighting on and off (model files open lit, .MES scenes unlit)\n"
    "  I                     a third overlay line: file name, frame and frame count\n"
    "  S                     save the picture as vorn-0001.png, vorn-0002.png, ... in the\n"
    "                        working folder and print its path\n"
    "  Escape                close\n"
    "Mouse: the wheel zooms; drags with the left or right button, with or without the left\n"
    "Shift key, turn, pan and zoom the camera.\n";

namespace {

// A whole number from low to high, digits only.
bool ParseWhole(const char* text, long low, long high, long* value) {
    if (*text < '0' || *text > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    long  parsed = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high)
        return false;
    *value = parsed;
    return true;
}

// A finite decimal number of at least low (above it when strict), nothing before or after it.
bool ParseDecimal(const char* text, double low, bool strict, double* value) {
    if (!((*text >= '0' && *text <= '9') || *text == '.'))
        return false;
    char*  end = nullptr;
    double parsed = std::strtod(text, &end);
    if (*end != '\0' || !std::isfinite(parsed) || parsed > 3.0e38 || parsed < low ||
        (strict && parsed == low))
        return false;
    *value = parsed;
    return true;
}

// "#rrggbb" or "r,g,b" with each part from 0 to 255.
bool ParseColor(const char* text, float rgb[3]) {
    unsigned    parts[3];
    size_t      length = std::strlen(text);
    const char* hex = "0123456789abcdefABCDEF";
    if (text[0] == '#' && length == 7 && std::strspn(text + 1, hex) == 6) {
        unsigned long value = std::strtoul(text + 1, nullptr, 16);
        parts[0] = (value >> 16) & 255, parts[1] = (value >> 8) & 255, parts[2] = value & 255;
    } else {
        const char* p = text;
        for (int i = 0; i < 3; ++i) {
            char* end = nullptr;
            if (*p < '0' || *p > '9')
                return false;
            unsigned long value = std::strtoul(p, &end, 10);
            if (value > 255 || (i < 2 ? *end != ',' : *end != '\0'))
                return false;
            parts[i] = static_cast<unsigned>(value);
            p = end + 1;
        }
    }
    for (int i = 0; i < 3; ++i)
        rgb[i] = static_cast<float>(parts[i]) / 255.0f;
    return true;
}

bool ParseSize(const char* text, int32_t* width, int32_t* height) {
    const char* x = std::strchr(text, 'x');
    if (!x)
        return false;
    std::string w(text, x);
    long        wide = 0, high = 0;
    if (!ParseWhole(w.c_str(), 16, 16384, &wide) || !ParseWhole(x + 1, 16, 16384, &high))
        return false;
    *width = static_cast<int32_t>(wide), *height = static_cast<int32_t>(high);
    return true;
}

bool ParseImageFormat(const std::string& path, ScreenshotFormat* format) {
    return ScreenshotFormatOf(path.c_str(), format);
}

bool ParseView(const char* text, ViewerView* view) {
    struct {
        const char* name;
        ViewerView  view;
    } const views[] = {{"front", ViewerViewFront},
                       {"top", ViewerViewTop},
                       {"side", ViewerViewSide},
                       {"iso", ViewerViewIso}};
    for (const auto& entry : views)
        if (std::strcmp(text, entry.name) == 0) {
            *view = entry.view;
            return true;
        }
    return false;
}

bool ParseUp(const char* text, bool* upZ) {
    std::string up(text);
    for (char& c : up)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (up == "+Y" || up == "Y")
        return (*upZ = false), true;
    if (up == "+Z" || up == "Z")
        return (*upZ = true), true;
    return false;
}

// Reads the value of one option into options; false with why it is wrong.
bool ReadValue(const std::string& name, const char* value, ViewerOptions* o, std::string* why) {
    long   whole = 0;
    double decimal = 0.0;
    auto   wrong = [&](const char* expected) {
        *why =
            (*value ? std::string(value) : std::string("an empty value")) + " is not " + expected;
        return false;
    };
    if (name == "--frames") {
        if (!ParseWhole(value, 1, 2147483647L, &whole))
            return wrong("a whole number from 1 up");
        o->frames = static_cast<int32_t>(whole);
    } else if (name == "--screenshot") {
        if (!*value)
            return wrong("a file name");
        if (!ParseImageFormat(value, &o->screenshotFormat))
            return (*why = std::string(value) + " does not end in .png, .jpg, .bmp or .tga"), false;
        o->screenshot = value;
    } else if (name == "--at") {
        if (!ParseDecimal(value, 0.0, false, &decimal))
            return wrong("a number of seconds from 0 up");
        o->holdAnimation = true, o->atSeconds = static_cast<float>(decimal);
    } else if (name == "--size") {
        if (!ParseSize(value, &o->width, &o->height))
            return wrong("WIDTHxHEIGHT with each from 16 to 16384");
    } else if (name == "--anim") {
        if (!ParseWhole(value, 0, 2147483647L, &whole))
            return wrong("an animation number from 0 up");
        o->animationIndex = static_cast<int32_t>(whole);
    } else if (name == "--up") {
        if (!ParseUp(value, &o->upZ))
            return wrong("+Y or +Z");
    } else if (name == "--view") {
        if (!ParseView(value, &o->view))
            return wrong("front, top, side or iso");
    } else if (name == "--bg") {
        if (!ParseColor(value, o->background))
            return wrong("a colour as #rrggbb or r,g,b from 0 to 255");
        o->backgroundSet = true;
    } else if (name == "--record") {
        if (!*value)
            return wrong("a folder name");
        o->record = value;
    } else if (name == "--fps") {
        if (!ParseDecimal(value, 0.0, true, &decimal) || decimal > 1000.0)
            return wrong("a rate above 0 and up to 1000 frames per second");
        o->fps = static_cast<float>(decimal);
    } else if (name == "--turntable") {
        if (!ParseDecimal(value, 0.0, true, &decimal))
            return wrong("a number of seconds above 0");
        o->turntable = static_cast<float>(decimal);
    }
    return true;
}

bool TakesValue(const std::string& name) {
    static const char* const names[] = {"--frames", "--screenshot", "--at",       "--size",
                                        "--anim",   "--up",         "--view",     "--bg",
                                        "--record", "--fps",        "--turntable"};
    for (const char* known : names)
        if (name == known)
            return true;
    return false;
}

ViewerArguments Bad(std::string* error, const std::string& text) {
    *error = text;
    return ViewerArgumentsBad;
}

} // namespace

bool IsModelFileName(const std::string& path) {
    return !HasExtension(path, ".mes") && !HasExtension(path, ".knx");
}

ViewerFile MakeViewerFile(const std::string& path) {
    ViewerFile file;
    file.path = path;
    file.model = IsModelFileName(path);
    if (!file.model) {
        std::string beside =
            path.substr(0, path.size() - 4) + (path.back() == 's' ? ".knx" : ".KNX");
        FILE* probe = std::fopen(beside.c_str(), "rb");
        file.animation = probe ? beside : "2.KNX";
        if (probe)
            std::fclose(probe);
    }
    return file;
}

ViewerArguments ParseViewerArguments(int argc, char** argv, ViewerOptions* options,
                                     std::string* error) {
    *options = ViewerOptions();
    error->clear();
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--help" || argument == "-h")
            return ViewerArgumentsHelp;
        if (TakesValue(argument)) {
            if (i + 1 == argc)
                return Bad(error, argument + ": needs a value");
            std::string why;
            if (!ReadValue(argument, argv[++i], options, &why))
                return Bad(error, argument + ": " + why);
        } else if (argument == "--fit") {
            options->fit = true;
        } else if (argument == "--lit") {
            options->lit = true;
        } else if (argument == "--watch") {
            options->watch = true;
        } else if (argument.empty()) {
            return Bad(error, "an empty file name");
        } else if (argument[0] == '-') {
            return Bad(error, argument + ": not an option");
        } else if (!IsModelFileName(argument) && HasExtension(argument, ".knx")) {
            if (options->files.empty() || options->files.back().model ||
                options->files.back().animation != "")
                return Bad(error, argument + ": an animation must come right after its .MES scene");
            options->files.back().animation = argument;
        } else {
            ViewerFile file;
            file.path = argument;
            file.model = IsModelFileName(argument);
            options->files.push_back(file);
        }
    }
    // A .MES without its .KNX on the line takes the one beside it, else 2.KNX, as before.
    for (ViewerFile& file : options->files)
        if (!file.model && file.animation.empty())
            file.animation = MakeViewerFile(file.path).animation;
    if (options->files.empty()) {
        ViewerFile sample;
        sample.path = "2.MES", sample.animation = "2.KNX";
        options->files.push_back(sample);
    }
    return ViewerArgumentsRun;
}
