// vorn-tool info: prints what a content file holds, chosen by the file's extension.
#include "tools/Commands.h"

#include "anim/KeyFrame.h"
#include "anim/NodeKey.h"
#include "io/FileName.h"
#include "io/MesFormat.h"
#include "io/TGAImage.h"
#include "io/TgaFormat.h"
#include "resource/Kernel.h"
#include "tools/content/FileBytes.h"
#include "tools/content/KnxCheck.h"
#include "tools/content/MesCheck.h"
#include "tools/content/TgaCheck.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

const char* const usage = "usage: vorn-tool info FILE.MES\n"
                          "       vorn-tool info FILE.KNX\n"
                          "       vorn-tool info FILE.TGA\n\n"
                          "Prints a mesh scene's materials, textures, node tree and meshes with\n"
                          "their vertex and triangle counts; a keyframe animation's node count,\n"
                          "frame count, reserved word and one line per track (index, name,\n"
                          "parent); or a TGA image's header fields and the image format the\n"
                          "reader chooses. A scene's extras block (vertex colours, alpha modes,\n"
                          "emissive, unlit, one-sided, skins, morph targets, points and lines) is\n"
                          "shown under its materials and meshes and summed up after them; an\n"
                          "animation's (morph weights per frame) after its tracks. Whatever\n"
                          "may draw unexpectedly (winding, a texture not found, a number that\n"
                          "is not finite, a malformed extras block, ...) is listed after it as\n"
                          "a \"warning:\" line. A file that the engine refuses is named on stderr\n"
                          "with the reason (every error of a .MES), and the exit code is 1.\n";

size_t Triangles(const MesFaceGroup& group) {
    size_t indices = 0;
    for (const std::vector<int32_t>& face : group.faces)
        indices += face.size();
    return indices / 3;
}

// The file the engine reads for a texture, found as the engine finds it.
std::string TextureFile(const std::string& texture, const char* scenePath) {
    std::string   path, places;
    TextureLookup lookup = CKernel::FindTextureFile(texture.c_str(), scenePath, &path, &places);
    if (lookup == TextureLookupFound)
        return "file " + path;
    return lookup == TextureLookupMissing ? "no file (looked in " + places + ")" : "name refused";
}

const char* const alphaModeNames[] = {"opaque", "mask", "blend"};

// What a material's extras change, as "alpha blend, emissive 1 0.5 0, unlit".
std::string DescribeExtras(const MesMaterialExtras& e) {
    char        text[200];
    std::string parts;
    auto add = [&parts](const std::string& part) { parts += (parts.empty() ? "" : ", ") + part; };
    if (e.alphaMode != MesAlphaOpaque || e.alphaCutoff != 0.5f) {
        std::snprintf(text, sizeof text, "alpha %s", alphaModeNames[e.alphaMode]);
        add(text);
        if (e.alphaMode == MesAlphaMask || e.alphaCutoff != 0.5f) {
            std::snprintf(text, sizeof text, " (cutoff %g)", e.alphaCutoff);
            parts += text;
        }
    }
    if (e.emissive[0] != 0.0f || e.emissive[1] != 0.0f || e.emissive[2] != 0.0f) {
        std::snprintf(text, sizeof text, "emissive %g %g %g", e.emissive[0], e.emissive[1],
                      e.emissive[2]);
        add(text);
    }
    if (e.unlit)
        add("unlit");
    if (e.oneSided)
        add("one-sided");
    return parts;
}

void PrintMaterials(const MesScene& scene, const char* scenePath) {
    std::printf("materials: %zu\n", scene.materials.size());
    for (size_t i = 0; i < scene.materials.size(); ++i) {
        const MesMaterial& m = scene.materials[i];
        std::printf("material %zu \"%s\": texture %s%s%s, diffuse %g %g %g %g, shininess %g\n", i,
                    m.name.c_str(), m.texture.empty() ? "none" : "\"", m.texture.c_str(),
                    m.texture.empty() ? "" : "\"", m.diffuse[0], m.diffuse[1], m.diffuse[2],
                    m.diffuse[3], m.shininess);
        if (!m.extras.IsDefault())
            std::printf("  extras: %s\n", DescribeExtras(m.extras).c_str());
    }
    std::vector<std::string> textures; // each name once, in order of first use
    for (const MesMaterial& m : scene.materials) {
        if (!m.texture.empty() &&
            std::find(textures.begin(), textures.end(), m.texture) == textures.end())
            textures.push_back(m.texture);
    }
    std::printf("textures: %zu\n", textures.size());
    for (const std::string& texture : textures)
        std::printf("texture \"%s\": %s\n", texture.c_str(),
                    TextureFile(texture, scenePath).c_str());
}

// The node tree: each node under its parent, indented two spaces a level.
void PrintNodes(const MesScene& scene) {
    std::printf("nodes: %zu\n", scene.nodes.size());
    std::vector<int>    depth(scene.nodes.size(), 0);
    std::vector<size_t> stack;
    for (size_t root = 0; root < scene.nodes.size(); ++root) {
        if (scene.nodes[root].parent != -1)
            continue;
        stack.push_back(root);
        while (!stack.empty()) {
            size_t i = stack.back();
            stack.pop_back();
            const MesNode& n = scene.nodes[i];
            std::printf("%*snode %zu \"%s\" parent %d, position %g %g %g, rotation %g %g %g %g\n",
                        2 * depth[i], "", i, n.name.c_str(), n.parent, n.pose.position.x,
                        n.pose.position.y, n.pose.position.z, n.pose.rotation.x, n.pose.rotation.y,
                        n.pose.rotation.z, n.pose.rotation.w);
            for (size_t child = scene.nodes.size(); child-- > i + 1;) {
                if (scene.nodes[child].parent == static_cast<int32_t>(i))
                    depth[child] = depth[i] + 1, stack.push_back(child);
            }
        }
    }
}

// What the extras block adds to a mesh: ", skin of 3 joints, 2 morph targets, 40 points".
std::string Deformation(const MesMesh& mesh) {
    std::string text;
    if (!mesh.skin.joints.empty())
        text += ", skin of " + std::to_string(mesh.skin.joints.size()) + " joints";
    if (!mesh.morphs.weights.empty())
        text += ", " + std::to_string(mesh.morphs.weights.size()) + " morph targets" +
                (mesh.morphs.normals.empty() ? "" : " with normals");
    if (mesh.primitives.kind == mesPrimitivePoints)
        text += ", " + std::to_string(mesh.primitives.indices.size()) + " points";
    if (mesh.primitives.kind == mesPrimitiveLines)
        text += ", " + std::to_string(mesh.primitives.indices.size() / 2) + " lines";
    return text;
}

void PrintMeshes(const MesScene& scene) {
    std::printf("meshes: %zu\n", scene.meshes.size());
    for (size_t i = 0; i < scene.meshes.size(); ++i) {
        const MesMesh& mesh = scene.meshes[i];
        size_t         triangles = 0;
        for (const MesFaceGroup& group : mesh.faceGroups)
            triangles += Triangles(group);
        std::printf("mesh %zu \"%s\": %zu vertices, %zu triangles, %zu face groups%s%s\n", i,
                    mesh.name.c_str(), mesh.vertices.size(), triangles, mesh.faceGroups.size(),
                    mesh.colours.empty() ? "" : ", vertex colours", Deformation(mesh).c_str());
        for (size_t g = 0; g < mesh.faceGroups.size(); ++g)
            std::printf("  face group %zu: material \"%s\", %zu faces, %zu triangles\n", g,
                        mesh.faceGroups[g].material.c_str(), mesh.faceGroups[g].faces.size(),
                        Triangles(mesh.faceGroups[g]));
    }
}

// The extras block in one line: its chunks, then what they hold.
void PrintExtras(const MesScene& scene) {
    if (!scene.extras.present)
        return;
    std::string chunks;
    for (const std::string& id : scene.extras.chunks)
        chunks += (chunks.empty() ? "" : ", ") + id;
    size_t materials = 0, meshes = 0, modes[3] = {0, 0, 0}, glowing = 0, unlit = 0, oneSided = 0;
    for (const MesMaterial& m : scene.materials) {
        if (m.extras.IsDefault())
            continue;
        ++materials, ++modes[m.extras.alphaMode];
        glowing += m.extras.emissive[0] != 0.0f || m.extras.emissive[1] != 0.0f ||
                   m.extras.emissive[2] != 0.0f;
        unlit += m.extras.unlit, oneSided += m.extras.oneSided;
    }
    for (const MesMesh& mesh : scene.meshes)
        meshes += !mesh.colours.empty();
    std::printf("extras block: chunks %s; %zu materials with extras (alpha: %zu opaque, %zu mask, "
                "%zu blend; %zu emissive, %zu unlit, %zu one-sided); %zu meshes with vertex "
                "colours\n",
                chunks.empty() ? "none" : chunks.c_str(), materials, modes[0], modes[1], modes[2],
                glowing, unlit, oneSided, meshes);
    size_t skinned = 0, joints = 0, morphed = 0, targets = 0, points = 0, lines = 0;
    for (const MesMesh& mesh : scene.meshes) {
        skinned += !mesh.skin.joints.empty(), joints += mesh.skin.joints.size();
        morphed += !mesh.morphs.weights.empty(), targets += mesh.morphs.weights.size();
        if (mesh.primitives.kind == mesPrimitivePoints)
            points += mesh.primitives.indices.size();
        if (mesh.primitives.kind == mesPrimitiveLines)
            lines += mesh.primitives.indices.size() / 2;
    }
    if (skinned + morphed + points + lines > 0)
        std::printf("extras block: %zu skinned meshes (%zu joints), %zu meshes with morph targets "
                    "(%zu targets), %zu points, %zu lines\n",
                    skinned, joints, morphed, targets, points, lines);
}

void PrintWarnings(const Findings& findings) {
    for (const std::string& warning : findings.warnings)
        std::printf("warning: %s\n", warning.c_str());
}

int InfoMes(const char* path) {
    MesScene scene;
    Findings findings;
    if (!CheckMesFile(path, &scene, &findings)) {
        for (const std::string& line : findings.errors)
            ToolError("%s: %s", path, line.c_str());
        return 1;
    }
    std::printf("%s: mesh scene\n", path);
    PrintMaterials(scene, path);
    PrintNodes(scene);
    PrintMeshes(scene);
    PrintExtras(scene);
    PrintWarnings(findings);
    return 0;
}

int InfoKnx(const char* path) {
    Findings  findings;
    KnxExtras extras;
    if (!CheckKnxFile(path, &findings, &extras)) {
        ToolError("%s: %s", path, findings.errors.front().c_str());
        return 1;
    }
    CKeyFrame animation;
    if (!animation.Load(path)) {
        ToolError("%s: the engine refused the file", path);
        return 1;
    }
    std::printf("%s: keyframe animation\n", path);
    std::printf("nodes: %d\n", animation.GetNodeCount());
    std::printf("frames: %u\n", animation.GetFrameCount());
    std::printf("reserved: 0x%08x\n", animation.reserved);
    for (int32_t i = 0; i < animation.GetNodeCount(); ++i) {
        const CNodeKey& track = animation.GetTracks()[i];
        std::printf("track %d: name \"%s\" parent %d\n", i, track.GetName() ? track.GetName() : "",
                    track.GetParent());
    }
    if (extras.present) {
        std::string chunks;
        for (const std::string& id : extras.chunks)
            chunks += (chunks.empty() ? "" : ", ") + id;
        std::printf("extras block: chunks %s; %zu meshes with morph weights\n",
                    chunks.empty() ? "none" : chunks.c_str(), extras.morphWeights.size());
        for (const KnxMorphWeights& record : extras.morphWeights)
            std::printf("morph weights: mesh %d, %d targets\n", record.mesh, record.targets);
    }
    PrintWarnings(findings);
    return 0;
}

// The header fields as stored, then the format and sizes the reader gives.
void PrintTgaHeader(const char* path, const TgaFacts& f) {
    std::printf("%s: TGA image\n", path);
    std::printf("identification length: %d\n", f.idLength);
    std::printf("colour map type: %d\n", f.colorMapType);
    std::printf("image type: %d (%s)\n", f.imageType, TgaTypeName(f.imageType));
    std::printf("colour map: first %d, length %d, entry size %d\n", f.colorMapFirst,
                f.colorMapLength, f.colorMapEntrySize);
    std::printf("origin: %d, %d\n", f.xOrigin, f.yOrigin);
    std::printf("size: %d x %d\n", f.width, f.height);
    std::printf("pixel depth: %d\n", f.depth);
    std::printf("descriptor: 0x%02x (%s, %s, alpha bits %d)\n", f.descriptor,
                f.descriptor & tgaDescriptorTopToBottom ? "top row first" : "bottom row first",
                f.descriptor & tgaDescriptorRightToLeft ? "right to left" : "left to right",
                f.descriptor & tgaDescriptorAlphaBits);
    std::printf("format: %s\n", TgaFormatName(f));
}

int InfoTga(const char* path) {
    TgaFacts    facts;
    std::string problem;
    if (!ReadTgaFacts(path, &facts, &problem)) {
        ToolError("%s: %s", path, problem.c_str());
        return 1;
    }
    PrintTgaHeader(path, facts);
    CTGAImage image;
    if (!CheckTgaFacts(facts, &problem) || !image.Load(path)) {
        ToolError("%s: %s", path,
                  problem.empty() ? "the pixel data ends before the last pixel" : problem.c_str());
        return 1;
    }
    std::printf("data size: %d bytes\n", image.GetDataSize());
    return 0;
}

} // namespace

int RefuseOptions(const char* command, int argc, char** argv, const char* usage) {
    for (int i = 0; i < argc; ++i) {
        if (argv[i][0] == '-' && argv[i][1] != '\0') {
            ToolError("%s: unknown option '%s'", command, argv[i]);
            std::fputs(usage, stderr);
            return 2;
        }
    }
    return 0;
}

int RunInfo(int argc, char** argv) {
    if (argc == 1 && (!std::strcmp(argv[0], "--help") || !std::strcmp(argv[0], "-h"))) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (int status = RefuseOptions("info", argc, argv, usage))
        return status;
    if (argc != 1) {
        ToolError(argc == 0 ? "info: missing FILE" : "info: too many arguments");
        std::fputs(usage, stderr);
        return 2;
    }
    std::error_code error;
    if (std::filesystem::is_directory(argv[0], error)) {
        ToolError("%s: is a directory", argv[0]);
        return 1;
    }
    if (HasExtension(argv[0], ".MES"))
        return InfoMes(argv[0]);
    if (HasExtension(argv[0], ".KNX"))
        return InfoKnx(argv[0]);
    if (HasExtension(argv[0], ".TGA"))
        return InfoTga(argv[0]);
    ToolError("%s: unknown file type (expected .MES, .KNX or .TGA)", argv[0]);
    return 1;
}
