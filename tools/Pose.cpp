// vorn-tool pose: loads a scene with the engine's own loader, optionally attaches an animation at
// a chosen clock position, runs the engine's Animate and prints every node's world matrix; it
// can also write the posed meshes as a Wavefront OBJ. No window or driver is needed: the scene's
// textures go to a silent OpenGL.
#include "tools/Commands.h"

#include "anim/KeyFrame.h"
#include "gl/fake/NullGL.h"
#include "io/FileName.h"
#include "resource/Kernel.h"
#include "resource/Material.h"
#include "scene/Face.h"
#include "scene/KeyNode.h"
#include "scene/Mesh.h"
#include "scene/MeshFace.h"
#include "scene/MeshFrame.h"
#include "tools/content/FileBytes.h"
#include "tools/content/KnxCheck.h"
#include "tools/content/MesCheck.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

const char* const usage =
    "usage: vorn-tool pose SCENE.MES [ANIM.KNX] [--frame F] [--obj OUT.obj]\n\n"
    "Loads SCENE.MES with the engine's loader (textures from the working directory),\n"
    "attaches ANIM.KNX when given with its clock at frame F (default 0; from 0 to below\n"
    "the frame count), runs the engine's Animate and prints one line per node:\n"
    "  node INDEX NAME m0 m1 ... m11\n"
    "the twelve floats of its world matrix in row order (rotation in the first three\n"
    "columns, translation in the fourth). Without ANIM.KNX the rest poses are used.\n"
    "With --obj, also writes the posed meshes as a Wavefront OBJ: one object per mesh,\n"
    "one group per face group with usemtl naming its material, positions, texture\n"
    "coordinates (t flipped to the OBJ's bottom-up convention) and normals as stored,\n"
    "triangles turned counter-clockwise (the OBJ's front faces are the engine's); and\n"
    "beside it OUT.mtl: one newmtl per material used, with its colours, shininess and\n"
    "map_Kd NAME.TGA for its texture.\n";

struct Options {
    const char* scene = nullptr;
    const char* animation = nullptr;
    const char* obj = nullptr;
    const char* frameText = nullptr;
    float       frame = 0.0f;
};

int Usage(const char* problem, const char* detail = "") {
    ToolError(problem, detail);
    std::fputs(usage, stderr);
    return 2;
}

// 0 when the options are complete, otherwise the exit code (2 for a usage error, 0 for --help).
int ParseOptions(int argc, char** argv, Options* o, bool* help) {
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i];
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            *help = true;
            return 0;
        }
        bool takesValue = !std::strcmp(arg, "--frame") || !std::strcmp(arg, "--obj");
        if (takesValue && i + 1 == argc)
            return Usage("pose: %s needs a value", arg);
        if (!std::strcmp(arg, "--frame"))
            o->frameText = argv[++i];
        else if (!std::strcmp(arg, "--obj"))
            o->obj = argv[++i];
        else if (arg[0] == '-' && arg[1] != '\0')
            return Usage("pose: unknown option '%s'", arg);
        else if (!o->scene)
            o->scene = arg;
        else if (!o->animation)
            o->animation = arg;
        else
            return Usage("pose: too many arguments");
    }
    if (!o->scene)
        return Usage("pose: missing SCENE.MES");
    if (o->frameText) {
        char* end = nullptr;
        errno = 0;
        o->frame = std::strtof(o->frameText, &end);
        if (end == o->frameText || *end != '\0' || errno != 0 || !std::isfinite(o->frame))
            return Usage("pose: --frame needs a number, not '%s'", o->frameText);
        if (!o->animation)
            return Usage("pose: --frame needs ANIM.KNX");
    }
    if (o->obj && HasExtension(o->obj, ".mtl"))
        return Usage("pose: --obj needs a name whose materials file differs from it, not '%s'",
                     o->obj);
    return 0;
}

// Why a file the engine refused is malformed, from the tools' checkers; a general line when they
// find nothing wrong (out of memory, say).
void ExplainScene(const char* path) {
    std::vector<unsigned char> bytes;
    std::string                problem;
    MesScene                   scene;
    std::vector<std::string>   problems;
    if (!ReadWholeFile(path, &bytes, &problem))
        problems.push_back(problem);
    else
        CheckMesBytes(bytes, &scene, &problems);
    if (problems.empty())
        problems.push_back("the engine could not load the scene");
    ToolError("%s: %s", path, problems.front().c_str());
}

void ExplainAnimation(const char* path) {
    std::vector<unsigned char> bytes;
    std::string                problem;
    if (ReadWholeFile(path, &bytes, &problem) && CheckKnxBytes(bytes, &problem))
        problem = "the engine could not load the animation";
    ToolError("%s: %s", path, problem.c_str());
}

// Attaches the animation at the requested frame; false with the reason named on stderr.
bool Attach(CMeshFrame* frame, CKeyFrame* animation, const Options& o) {
    if (!animation->Load(o.animation)) {
        ExplainAnimation(o.animation);
        return false;
    }
    if (!frame->SetKeyFrame(animation)) {
        ToolError("%s: %d tracks of %u frames cannot drive the %d nodes of %s", o.animation,
                  animation->GetNodeCount(), animation->GetFrameCount(), frame->nodeCount, o.scene);
        return false;
    }
    if (!(o.frame >= 0.0f && o.frame < static_cast<float>(animation->GetFrameCount()))) {
        ToolError("%s: frame %g is outside 0 to below %u", o.animation, o.frame,
                  animation->GetFrameCount());
        return false;
    }
    animation->currentFrame = o.frame;
    return true;
}

void PrintNodes(const CMeshFrame& frame) {
    for (int32_t i = 0; i < frame.nodeCount; ++i) {
        const char* name = frame.nodes[i].GetName();
        std::printf("node %d %s", i, name ? name : "");
        for (float value : frame.nodeMatrices[i].m)
            std::printf(" %.9g", value);
        std::printf("\n");
    }
}

// OBJ names are single words: white space and control characters become underscores.
std::string ObjName(const char* text) {
    std::string name = text && *text ? text : "unnamed";
    for (char& c : name) {
        if (static_cast<unsigned char>(c) <= ' ')
            c = '_';
    }
    return name;
}

// Appends printf-style text.
void Add(std::string* text, const char* format, ...) {
    char    line[512];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length >= int(sizeof line)) {
        std::vector<char> longer(size_t(length) + 1);
        va_start(args, format);
        std::vsnprintf(longer.data(), longer.size(), format, args);
        va_end(args);
        text->append(longer.data(), size_t(length));
    } else if (length > 0) {
        text->append(line, size_t(length));
    }
}

// Appends the mesh, its vertex indices counted from base; used collects the names of the
// materials that its groups use, each once.
void WriteObjMesh(std::string* obj, const CMesh& mesh, long* base, std::vector<std::string>* used) {
    Add(obj, "o %s\n", ObjName(mesh.GetName()).c_str());
    for (int32_t i = 0; i < mesh.vertexCount; ++i) {
        const MeshVertex& v = mesh.vertices[i];
        Add(obj, "v %.9g %.9g %.9g\nvt %.9g %.9g\nvn %.9g %.9g %.9g\n", v.x, v.y, v.z, v.s,
            1.0f - v.t, v.nx, v.ny, v.nz);
    }
    for (int32_t g = 0; g < mesh.faceGroupCount; ++g) {
        const CMeshFace& group = mesh.faceGroups[g];
        const char*      material = group.material ? group.material->GetName() : nullptr;
        Add(obj, "g %s.%d\nusemtl %s\n", ObjName(mesh.GetName()).c_str(), g,
            ObjName(material).c_str());
        if (material && std::find(used->begin(), used->end(), material) == used->end())
            used->push_back(material);
        for (int32_t i = 0; i + 2 < group.indexCount; i += 3) {
            long a = *base + group.indices[i], b = *base + group.indices[i + 1],
                 c = *base + group.indices[i + 2];
            Add(obj, "f %ld/%ld/%ld %ld/%ld/%ld %ld/%ld/%ld\n", a, a, a, c, c, c, b, b, b);
        }
    }
    *base += mesh.vertexCount;
}

// One newmtl per material used, from the scene file's record of that name (the first, as the
// engine finds it): its colours, shininess and texture file, which need not be in the working
// directory.
std::string MtlText(const char* scenePath, const std::vector<std::string>& used) {
    std::vector<unsigned char> bytes;
    std::string                problem, text = "# materials of the OBJ beside this file\n";
    MesScene                   scene;
    std::vector<std::string>   problems;
    if (ReadWholeFile(scenePath, &bytes, &problem))
        CheckMesBytes(bytes, &scene, &problems);
    for (const std::string& name : used) {
        auto material = std::find_if(scene.materials.begin(), scene.materials.end(),
                                     [&](const MesMaterial& m) { return m.name == name; });
        if (material == scene.materials.end())
            continue;
        const MesMaterial& m = *material;
        Add(&text, "newmtl %s\nKa %.9g %.9g %.9g\nKd %.9g %.9g %.9g\nKs %.9g %.9g %.9g\nNs %.9g\n",
            ObjName(name.c_str()).c_str(), m.ambient[0], m.ambient[1], m.ambient[2], m.diffuse[0],
            m.diffuse[1], m.diffuse[2], m.specular[0], m.specular[1], m.specular[2], m.shininess);
        if (!m.texture.empty())
            Add(&text, "map_Kd %s.TGA\n", m.texture.c_str());
    }
    return text;
}

// The OBJ at path and its materials in a .mtl of the same base name beside it. Both are written
// in full before either replaces a file, so the OBJ never names a materials file left unwritten.
// False after one line on stderr naming the file and the system's reason, with nothing left
// behind.
bool WriteObj(const char* path, const char* scenePath, const CMeshFrame& frame) {
    std::string mtlPath = std::filesystem::path(path).replace_extension(".mtl").string();
    std::string obj;
    std::vector<std::string> used;
    Add(&obj, "# %s posed by vorn-tool\nmtllib %s\n", frame.GetName() ? frame.GetName() : "",
        std::filesystem::path(mtlPath).filename().string().c_str());
    long base = 1;
    for (int32_t i = 0; i < frame.meshCount; ++i)
        WriteObjMesh(&obj, frame.meshes[i], &base, &used);
    std::string mtl = MtlText(scenePath, used), failed, problem;
    StagedFiles files;
    if (!files.Write(path, obj.data(), obj.size(), nullptr, 0, &problem))
        failed = path;
    else if (!files.Write(mtlPath, mtl.data(), mtl.size(), nullptr, 0, &problem))
        failed = mtlPath;
    else if (files.Commit(&failed, &problem))
        return true;
    ToolError("%s: %s", failed.c_str(), problem.c_str());
    return false;
}

int Pose(const Options& o) {
    CMeshFrame frame;
    CKeyFrame  animation;
    bool       done = frame.Load(o.scene);
    if (!done)
        ExplainScene(o.scene);
    done = done && (!o.animation || Attach(&frame, &animation, o));
    if (done) {
        frame.Animate();
        PrintNodes(frame);
        done = !o.obj || WriteObj(o.obj, o.scene, frame);
    }
    frame.Release();
    CKernel::ReleaseResources();
    return done ? 0 : 1;
}

} // namespace

int RunPose(int argc, char** argv) {
    return RunWithOptions<Options>(argc, argv, usage, ParseOptions, [](const Options& o) {
        InstallNullGL();
        return Pose(o);
    });
}
