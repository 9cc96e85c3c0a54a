// The viewer's option parser: one table of options, each with its value reader.
#include "viewer/ViewerOptions.h"

#include "io/FileName.h"
#include "viewer/ViewerKeys.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// What an option's reader says of a value that it refuses: "VALUE is not EXPECTED".
bool Wrong(const char* value, const char* expected, std::string* why) {
    *why = (*value ? std::string(value) : std::string("an empty value")) + " is not " + expected;
    return false;
}

bool ReadFrames(const char* value, ViewerOptions* o, std::string* why) {
    long whole = 0;
    if (!ParseWhole(value, 1, 2147483647L, &whole))
        return Wrong(value, "a whole number from 1 up", why);
    o->frames = static_cast<int32_t>(whole);
    return true;
}

bool ReadScreenshot(const char* value, ViewerOptions* o, std::string* why) {
    if (!*value)
        return Wrong(value, "a file name", why);
    if (!ScreenshotFormatOf(value, &o->screenshotFormat))
        return (*why = std::string(value) + " does not end in .png, .jpg, .bmp or .tga"), false;
    o->screenshot = value;
    return true;
}

bool ReadAt(const char* value, ViewerOptions* o, std::string* why) {
    double seconds = 0.0;
    if (!ParseDecimal(value, 0.0, false, &seconds))
        return Wrong(value, "a number of seconds from 0 up", why);
    o->holdAnimation = true, o->atSeconds = static_cast<float>(seconds);
    return true;
}

bool ReadSize(const char* value, ViewerOptions* o, std::string* why) {
    return ParseSize(value, &o->width, &o->height) ||
           Wrong(value, "WIDTHxHEIGHT with each from 16 to 16384", why);
}

bool ReadAnim(const char* value, ViewerOptions* o, std::string* why) {
    long whole = 0;
    if (!ParseWhole(value, 0, 2147483647L, &whole))
        return Wrong(value, "an animation number from 0 up", why);
    o->animationIndex = static_cast<int32_t>(whole);
    return true;
}

bool ReadUp(const char* value, ViewerOptions* o, std::string* why) {
    return ParseUp(value, &o->upZ) || Wrong(value, "+Y or +Z", why);
}

bool ReadView(const char* value, ViewerOptions* o, std::string* why) {
    return ParseView(value, &o->view) || Wrong(value, "front, top, side or iso", why);
}

bool ReadBackground(const char* value, ViewerOptions* o, std::string* why) {
    if (!ParseColor(value, o->background))
        return Wrong(value, "a colour as #rrggbb or r,g,b from 0 to 255", why);
    o->backgroundSet = true;
    return true;
}

bool ReadRecord(const char* value, ViewerOptions* o, std::string* why) {
    if (!*value)
        return Wrong(value, "a folder name", why);
    o->record = value;
    return true;
}

bool ReadFps(const char* value, ViewerOptions* o, std::string* why) {
    double rate = 0.0;
    if (!ParseDecimal(value, 0.0, true, &rate) || rate > 1000.0)
        return Wrong(value, "a rate above 0 and up to 1000 frames per second", why);
    o->fps = static_cast<float>(rate);
    return true;
}

bool ReadTurntable(const char* value, ViewerOptions* o, std::string* why) {
    double seconds = 0.0;
    if (!ParseDecimal(value, 0.0, true, &seconds))
        return Wrong(value, "a number of seconds above 0", why);
    o->turntable = static_cast<float>(seconds);
    return true;
}

bool SetFit(const char*, ViewerOptions* o, std::string*) {
    return (o->fit = true);
}

bool SetLit(const char*, ViewerOptions* o, std::string*) {
    return (o->lit = true);
}

bool SetWatch(const char*, ViewerOptions* o, std::string*) {
    return (o->watch = true);
}

bool SetNoOverlay(const char*, ViewerOptions* o, std::string*) {
    return (o->hideOverlay = true);
}

bool SetOverlay(const char*, ViewerOptions* o, std::string*) {
    return (o->overlayInPictures = true);
}

// One option: its name, the value it takes as the usage shows it (null for a flag), what it does,
// and the reader that stores it (false with why a value is wrong).
struct Option {
    const char* name;
    const char* value;
    const char* help;
    bool (*read)(const char* value, ViewerOptions* options, std::string* why);
};

const Option optionTable[] = {
    {"--frames", "N", "close after N frames (N from 1 up)", ReadFrames},
    {"--screenshot", "PATH", "save the last frame drawn; .png, .jpg, .bmp or .tga", ReadScreenshot},
    {"--at", "SECONDS", "pose the animation at this time and hold it there", ReadAt},
    {"--fit", nullptr, "frame .MES scenes too (model files always are)", SetFit},
    {"--size", "WxH", "window and screenshot size (default 800x600)", ReadSize},
    {"--anim", "N", "which animation of a model file (from 0, default 0)", ReadAnim},
    {"--up", "+Y|+Z", "the models' up axis (default +Y)", ReadUp},
    {"--view", "front|top|side|iso", "the direction the camera starts from", ReadView},
    {"--bg", "COLOR", "background, #rrggbb or r,g,b (0 to 255)", ReadBackground},
    {"--lit", nullptr, "light .MES scenes too with a headlight (model files always are)", SetLit},
    {"--record", "DIR", "write the frames as DIR/frame-00001.png, ... and close", ReadRecord},
    {"--fps", "F", "recording rate in frames per second (default 30)", ReadFps},
    {"--turntable", "SECONDS", "turn the camera once around the scene while recording",
     ReadTurntable},
    {"--watch", nullptr, "reload the shown file when it changes on disk", SetWatch},
    {"--no-overlay", nullptr, "start with the overlay text hidden (T shows it)", SetNoOverlay},
    {"--overlay", nullptr, "pictures of model files carry the overlay text too", SetOverlay},
};

const Option* FindOption(const std::string& name) {
    for (const Option& option : optionTable)
        if (name == option.name)
            return &option;
    return nullptr;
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
        if (argument == "--list-keys")
            return ViewerArgumentsListKeys;
        if (const Option* option = FindOption(argument)) {
            if (option->value && i + 1 == argc)
                return Bad(error, argument + ": needs a value");
            std::string why;
            if (!option->read(option->value ? argv[++i] : "", options, &why))
                return Bad(error, argument + ": " + why);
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
    // A run that writes the picture of its last frame, or a recording, shows one file.
    bool pictures =
        !options->record.empty() || (options->frames > 0 && !options->screenshot.empty());
    if (pictures && options->files.size() > 1)
        return Bad(error, std::string(options->record.empty() ? "--screenshot" : "--record") +
                              " makes the pictures of one file and " +
                              std::to_string(options->files.size()) +
                              " were given: run once per file (a batch mode for many files is "
                              "to come)");
    if (options->files.empty()) {
        ViewerFile sample;
        sample.path = "2.MES", sample.animation = "2.KNX";
        options->files.push_back(sample);
    }
    return ViewerArgumentsRun;
}

std::string ViewerUsage() {
    std::string text =
        "usage: vorn-demo [options] [FILE...]\n"
        "Shows each FILE in turn: a SCENE.MES (a .KNX right after it is its animation) or a model\n"
        "that the converter reads (glTF/GLB, Collada, FBX, OBJ, 3DS, PLY, STL, ...). Without "
        "files\n"
        "it shows 2.MES and 2.KNX of the working folder.\n";
    const size_t column = 23; // where the options' help starts
    for (const Option& option : optionTable) {
        std::string line = std::string("  ") + option.name;
        if (option.value)
            line += std::string(" ") + option.value;
        line.resize(std::max(column, line.size() + 2), ' ');
        text += line + option.help + "\n";
    }
    text += "  --list-keys          print the keys that the viewer answers to, one a line\n"
            "  --help               show this text\n"
            "Keys:\n";
    for (const std::string& line : ViewerKeyLines("  "))
        text += line + "\n";
    text +=
        "Mouse: the wheel zooms; drags with the left or right button, with or without the left\n"
        "Shift key, turn, pan and zoom the camera.\n";
    return text;
}
