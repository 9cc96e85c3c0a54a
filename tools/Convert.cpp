// vorn-tool convert: reads a model with the Open Asset Import Library and writes the scene, its
// animation and its textures in the engine's formats, then prints what it wrote. It does not load
// the results back; `vorn-tool validate` and the demo do that.
#include "tools/Commands.h"

#include "tools/content/MesWriter.h"
#include "tools/convert/Convert.h"

#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>
#include <assimp/config.h>
#include <assimp/scene.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

const char* const usage =
    "usage: vorn-tool convert INPUT OUTDIR [--name BASE] [--anim N] [--fps F]\n\n"
    "Reads a model in any format the Open Asset Import Library reads (glTF 2.0, Collada,\n"
    "FBX, OBJ, 3DS, X, ...) and writes into OUTDIR, created when missing:\n"
    "  BASE.MES  the scene: nodes, materials and triangle meshes (BASE defaults to\n"
    "            INPUT's file name without its extension)\n"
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
class Progress : public Assimp::ProgressHandler {
public:
    void Stage(const std::string& what, float fraction = -1.0f) {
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
    bool Update(float percentage) override {
        Stage("reading the model", percentage);
        return true;
    }

private:
    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::string                           stage;
    double                                printed = 0.0;
};

// The model, or null after one line on stderr saying why it cannot be read.
const aiScene* Import(Assimp::Importer& importer, const char* input) {
    std::error_code error;
    if (!std::filesystem::exists(input, error)) {
        ToolError("%s: no such file", input);
        return nullptr;
    }
    FILE* file = std::fopen(input, "rb");
    if (!file || std::filesystem::is_directory(input, error)) {
        ToolError("%s: cannot read (%s)", input, file ? "a directory" : std::strerror(errno));
        if (file)
            std::fclose(file);
        return nullptr;
    }
    std::fclose(file);
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE,
                                aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    const aiScene* scene = importer.ReadFile(input, ConvertImportFlags());
    if (scene)
        return scene;
    std::string extension = std::filesystem::path(input).extension().string();
    const char* reason = importer.GetErrorString();
    if (!importer.IsExtensionSupported(extension.c_str()) &&
        std::strstr(reason, "No suitable reader"))
        ToolError("%s: not a model format that can be converted", input);
    else if (std::strstr(reason, "No meshes remaining"))
        ToolError("%s: holds no triangle meshes (only points or lines)", input);
    else
        ToolError("%s: cannot be read as a model: %s", input, reason);
    return nullptr;
}

// The folder that the model's own file names are relative to.
std::string ModelFolder(const Options& o) {
    std::string folder = std::filesystem::path(o.input).parent_path().string();
    return folder.empty() ? "." : folder;
}

std::string Join(const char* folder, const std::string& file) {
    return (std::filesystem::path(folder) / file).string();
}

// Writes every texture; one whose image cannot be had is written as a plain texture of its first
// material's colour, with a note saying so. counts receives the number of images and of plain
// colours written. False after one line on stderr when a file cannot be written.
bool WriteTextures(const aiScene& input, const Options& o, ConvertedScene* scene,
                   Progress* progress, size_t counts[2]) {
    std::string modelFolder = ModelFolder(o);
    for (size_t i = 0; i < scene->textures.size(); ++i) {
        ConvertTexture& texture = scene->textures[i];
        progress->Stage("writing textures", float(i) / float(scene->textures.size()));
        std::string   path = Join(o.outFolder, texture.name + ".TGA"), problem;
        TextureResult result;
        if (!WriteConvertedTexture(input, modelFolder, texture, path, &result, &problem)) {
            if (texture.plain) {
                ToolError("%s: %s", path.c_str(), problem.c_str());
                return false;
            }
            scene->notes.push_back("texture \"" + texture.reference + "\": " + problem +
                                   "; drawn in its material's colour instead");
            texture.plain = true;
            if (!WriteConvertedTexture(input, modelFolder, texture, path, &result, &problem)) {
                ToolError("%s: %s", path.c_str(), problem.c_str());
                return false;
            }
        }
        ++counts[texture.plain ? 1 : 0];
        std::printf("wrote %s: %dx%d %s", path.c_str(), result.width, result.height,
                    result.alpha ? "RGBA" : "RGB");
        if (texture.plain)
            std::printf(" (plain colour)");
        else if (result.width != result.sourceWidth || result.height != result.sourceHeight)
            std::printf(" (resized from %dx%d)", result.sourceWidth, result.sourceHeight);
        std::printf("\n");
    }
    return true;
}

void PrintSummary(const Options& o, const aiScene& input, const ConvertedScene& scene,
                  const KnxAnimation* animation, const size_t textures[2]) {
    const Vector3& lo = scene.boundsMin;
    const Vector3& hi = scene.boundsMax;
    std::printf("converted %s\n", o.input);
    std::printf("  nodes      %zu\n", scene.scene.nodes.size());
    std::printf("  meshes     %zu\n", scene.scene.meshes.size());
    std::printf("  vertices   %zu", scene.vertexCount);
    if (scene.droppedVertices > 0)
        std::printf(" (%zu dropped: not finite and used by no triangle)", scene.droppedVertices);
    std::printf("\n");
    std::printf("  triangles  %zu\n", scene.triangleCount);
    std::printf("  materials  %zu\n", scene.scene.materials.size());
    std::printf("  textures   %zu (%zu of them plain colours)\n", textures[0] + textures[1],
                textures[1]);
    if (animation) {
        const aiAnimation& source = *input.mAnimations[o.animation];
        std::printf("  frames     %u (%.3f s at %g fps; animation %ld \"%s\" of %u)\n",
                    animation->frameCount, (animation->frameCount - 1) / o.fps, o.fps, o.animation,
                    source.mName.C_Str(), input.mNumAnimations);
    } else {
        std::printf("  frames     1 (no animation: the rest pose)\n");
    }
    std::printf("  bounds     min (%g, %g, %g) max (%g, %g, %g) size (%g, %g, %g)\n", lo.x, lo.y,
                lo.z, hi.x, hi.y, hi.z, hi.x - lo.x, hi.y - lo.y, hi.z - lo.z);
    for (const std::string& note : scene.notes)
        std::fprintf(stderr, "note: %s\n", note.c_str());
}

// An animation of one frame that holds every node at its rest pose, for models without one: the
// demo takes a scene together with an animation.
void RestPose(const MesScene& scene, KnxAnimation* out) {
    out->frameCount = 1;
    for (const MesNode& node : scene.nodes)
        out->tracks.push_back(KnxTrackData{node.name, node.parent, {node.pose}});
}

int Convert(const Options& o) {
    Progress*        progress = new Progress; // the importer owns and deletes it
    Assimp::Importer importer;
    importer.SetProgressHandler(progress);
    const aiScene* input = Import(importer, o.input);
    if (!input)
        return 1;
    // Animation 0 is the default, so asking for it on a static model gives the rest pose.
    bool outOfRange = o.animation < 0 || o.animation >= long(input->mNumAnimations);
    if (o.animationGiven && outOfRange && !(o.animation == 0 && input->mNumAnimations == 0)) {
        if (input->mNumAnimations == 0)
            ToolError("%s: has no animation, so there is no animation %ld", o.input, o.animation);
        else
            ToolError("%s: has %u animations (0 to %u), not animation %ld", o.input,
                      input->mNumAnimations, input->mNumAnimations - 1, o.animation);
        return 1;
    }
    progress->Stage("building the scene");
    ConvertedScene scene;
    std::string    problem;
    if (!BuildScene(*input, o.name, ModelFolder(o), &scene, &problem)) {
        ToolError("%s: %s", o.input, problem.c_str());
        return 1;
    }
    KnxAnimation animation;
    bool         animated = input->mNumAnimations > 0;
    if (animated) {
        progress->Stage("sampling the animation");
        if (!SampleAnimation(*input->mAnimations[o.animation], o.fps, &scene, &animation,
                             &problem)) {
            ToolError("%s: %s", o.input, problem.c_str());
            return 1;
        }
    } else {
        RestPose(scene.scene, &animation);
    }
    std::error_code error;
    std::filesystem::create_directories(o.outFolder, error);
    if (!std::filesystem::is_directory(o.outFolder, error)) {
        ToolError("%s: cannot create the folder", o.outFolder);
        return 1;
    }
    size_t textures[2] = {0, 0};
    if (!WriteTextures(*input, o, &scene, progress, textures))
        return 1;
    progress->Stage("writing the scene");
    std::string scenePath = Join(o.outFolder, o.name + ".MES");
    if (!WriteMes(scenePath.c_str(), scene.scene, &problem)) {
        ToolError("%s: %s", scenePath.c_str(), problem.c_str());
        return 1;
    }
    std::printf("wrote %s\n", scenePath.c_str());
    std::string animationPath = Join(o.outFolder, o.name + ".KNX");
    if (!WriteKnx(animationPath.c_str(), animation, &problem)) {
        ToolError("%s: %s", animationPath.c_str(), problem.c_str());
        return 1;
    }
    std::printf("wrote %s\n", animationPath.c_str());
    PrintSummary(o, *input, scene, animated ? &animation : nullptr, textures);
    return 0;
}

} // namespace

int RunConvert(int argc, char** argv) {
    Options o;
    bool    help = false;
    if (int status = ParseOptions(argc, argv, &o, &help))
        return status;
    if (help) {
        std::fputs(usage, stdout);
        return 0;
    }
    return Convert(o);
}
