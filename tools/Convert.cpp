// vorn-tool convert: reads a model with the Open Asset Import Library and writes the scene, its
// animation and its textures in the engine's formats, then prints what it wrote. It does not load
// the results back; `vorn-tool validate` and the demo do that.
#include "tools/Commands.h"

#include "tools/convert/ConvertModel.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

const char* const usage =
    "usage: vorn-tool convert INPUT OUTDIR [--name BASE] [--anim N] [--fps F]\n\n"
    "Reads a model in any format the Open Asset Import Library reads (glTF 2.0, Collada,\n"
    "FBX, OBJ, 3DS, X, ...) and writes into OUTDIR, created when missing:\n"
    "  BASE.MES  the scene: nodes, materials and meshes of triangles, lines or points,\n"
    "            with their skins and morph targets (BASE defaults to INPUT's file\n"
    "            name without its extension)\n"
    "  BASE.KNX  the animation: animation N of INPUT (counted from 0, default 0)\n"
    "            sampled at F frames per second (default 30, the rate the demo plays);\n"
    "            one frame of the rest pose when INPUT has no animation\n"
    "  NAME.TGA  one image per texture that a material uses\n"
    "The demo finds textures in its working directory, so run it from OUTDIR:\n"
    "  cd OUTDIR && vorn-demo --fit BASE.MES BASE.KNX\n"
    "Prints a summary with the bounding box on stdout; notes on what the files cannot say\n"
    "exactly, and progress while a conversion takes more than a second, go to stderr.\n"
    "A vertex, rest pose or key that is not a finite number is refused (a vertex that no\n"
    "triangle uses is dropped instead). Exit code 0 when everything was written, 1 when\n"
    "INPUT cannot be read or converted or a file cannot be written, 2 for a usage error.\n";

struct Options {
    const char* input = nullptr;
    const char* outFolder = nullptr;
    std::string name;
    long        animation = 0;
    bool        animationGiven = false;
    double      fps = 30.0;
};

int Usage(const char* problem, const char* detail = "") {
    ToolError(problem, detail);
    std::fputs(usage, stderr);
    return 2;
}

bool WholeNumber(const char* text, long* value) {
    if (*text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    *value = std::strtol(text, &end, 10);
    return *end == '\0' && errno == 0;
}

// A name that stays in OUTDIR: not empty, not "." or "..", without a folder separator.
bool PlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos;
}

// 0 when the options are complete, otherwise the exit code (2 for a usage error, 0 for --help).
int ParseOptions(int argc, char** argv, Options* o, bool* help) {
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i];
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            *help = true;
            return 0;
        }
        bool takesValue = !std::strcmp(arg, "--name") || !std::strcmp(arg, "--anim") ||
                          !std::strcmp(arg, "--fps");
        if (takesValue && i + 1 == argc)
            return Usage("convert: %s needs a value", arg);
        if (!std::strcmp(arg, "--name")) {
            o->name = argv[++i];
            if (!PlainFileName(o->name))
                return Usage("convert: --name needs a plain file name (no folders, not '.' or "
                             "'..'), not '%s'",
                             o->name.c_str());
        } else if (!std::strcmp(arg, "--anim")) {
            o->animationGiven = true;
            if (!WholeNumber(argv[++i], &o->animation))
                return Usage("convert: --anim needs an animation number from 0, not '%s'", argv[i]);
        } else if (!std::strcmp(arg, "--fps")) {
            char* end = nullptr;
            o->fps = std::strtod(argv[++i], &end);
            if (end == argv[i] || *end != '\0' || !(o->fps >= 1.0 && o->fps <= 1000.0))
                return Usage("convert: --fps needs a rate from 1 to 1000, not '%s'", argv[i]);
        } else if (arg[0] == '-' && arg[1] != '\0') {
            return Usage("convert: unknown option '%s'", arg);
        } else if (!o->input) {
            o->input = arg;
        } else if (!o->outFolder) {
            o->outFolder = arg;
        } else {
            return Usage("convert: too many arguments");
        }
    }
    if (!o->input || !o->outFolder)
        return Usage(o->input ? "convert: missing OUTDIR" : "convert: missing INPUT and OUTDIR");
    if (o->name.empty())
        o->name = std::filesystem::path(o->input).stem().string();
    if (!PlainFileName(o->name))
        o->name = "model";
    return 0;
}

// Progress lines on stderr, only once the conversion has taken a second, and then at most one a
// second (a change of stage always shows).
class Progress {
public:
    static void Report(const char* what, float fraction, void* self) {
        static_cast<Progress*>(self)->Stage(what, fraction);
    }
    void Stage(const std::string& what, float fraction) {
        double elapsed = Seconds();
        if (elapsed < 1.0 || (what == stage && elapsed - printed < 1.0))
            return;
        stage = what, printed = elapsed;
        if (fraction >= 0.0f)
            std::fprintf(stderr, "vorn-tool: convert: %s (%.0f%%)\n", what.c_str(),
                         100.0f * std::fmin(fraction, 1.0f));
        else
            std::fprintf(stderr, "vorn-tool: convert: %s\n", what.c_str());
        std::fflush(stderr);
    }

private:
    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::string                           stage;
    double                                printed = 0.0;
};

void PrintSummary(const Options& o, const ConvertResult& result) {
    const ConvertedScene& scene = result.scene;
    const Vector3&        lo = scene.boundsMin;
    const Vector3&        hi = scene.boundsMax;
    std::printf("converted %s\n", o.input);
    std::printf("  nodes      %zu\n", scene.scene.nodes.size());
    std::printf("  meshes     %zu\n", scene.scene.meshes.size());
    std::printf("  vertices   %zu", scene.vertexCount);
    if (scene.droppedVertices > 0)
        std::printf(" (%zu dropped: not finite and used by no triangle)", scene.droppedVertices);
    std::printf("\n");
    std::printf("  triangles  %zu\n", scene.triangleCount);
    if (scene.lineCount > 0)
        std::printf("  lines      %zu\n", scene.lineCount);
    if (scene.pointCount > 0)
        std::printf("  points     %zu\n", scene.pointCount);
    size_t skins = 0, joints = 0, morphed = 0, targets = 0;
    for (const MesMesh& mesh : scene.scene.meshes) {
        skins += !mesh.skin.joints.empty(), joints += mesh.skin.joints.size();
        morphed += !mesh.morphs.weights.empty(), targets += mesh.morphs.weights.size();
    }
    if (skins > 0)
        std::printf("  skins      %zu meshes, %zu joints\n", skins, joints);
    if (morphed > 0)
        std::printf("  morphs     %zu meshes, %zu targets%s\n", morphed, targets,
                    result.animation.morphWeights.empty() ? "" : ", weights animated");
    std::printf("  materials  %zu\n", scene.scene.materials.size());
    std::printf("  textures   %zu (%zu of them plain colours)\n",
                result.textures[0] + result.textures[1], result.textures[1]);
    if (result.animated)
        std::printf("  frames     %u (%.3f s at %g fps; animation %ld \"%s\" of %u)\n",
                    result.animation.frameCount, (result.animation.frameCount - 1) / o.fps, o.fps,
                    o.animation, result.animationName.c_str(), result.animationCount);
    else
        std::printf("  frames     1 (no animation: the rest pose)\n");
    std::printf("  bounds     min (%g, %g, %g) max (%g, %g, %g) size (%g, %g, %g)\n", lo.x, lo.y,
                lo.z, hi.x, hi.y, hi.z, hi.x - lo.x, hi.y - lo.y, hi.z - lo.z);
    for (const std::string& note : scene.notes)
        std::fprintf(stderr, "note: %s\n", note.c_str());
}

int Convert(const Options& o) {
    Progress       progress;
    ConvertRequest request;
    request.input = o.input;
    request.outFolder = o.outFolder;
    request.name = o.name;
    request.animation = o.animation;
    request.animationGiven = o.animationGiven;
    request.fps = o.fps;
    request.progress = &Progress::Report;
    request.progressContext = &progress;
    ConvertResult result;
    std::string   problem;
    bool          converted = ConvertModel(request, &result, &problem);
    for (const std::string& line : result.written)
        std::printf("%s\n", line.c_str());
    if (!converted) {
        ToolError("%s", problem.c_str());
        return 1;
    }
    PrintSummary(o, result);
    return 0;
}

} // namespace

int RunConvert(int argc, char** argv) {
    return RunWithOptions<Options>(argc, argv, usage, ParseOptions, Convert);
}
