// vorn-tool validate: checks content files against every rule of their format and prints each
// problem with its place. The file kind comes from the extension: .MES, .KNX or .TGA.
#include "tools/Commands.h"

#include "anim/KeyFrame.h"
#include "anim/NodeKey.h"
#include "io/FileName.h"
#include "io/KnxFormat.h"
#include "io/TGAImage.h"
#include "io/TgaFormat.h"
#include "tools/content/FileBytes.h"
#include "tools/content/KnxCheck.h"
#include "tools/content/MesCheck.h"
#include "tools/content/TgaCheck.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const char* const usage =
    "usage: vorn-tool validate FILE... [--scene FILE.MES] [--strict]\n\n"
    "Checks each .MES scene, .KNX animation and .TGA image against every rule of its\n"
    "format and prints one line per finding, with its place (record, index, byte\n"
    "offset), or \"FILE: ok\". An \"error:\" is what makes the engine refuse the file; a\n"
    "\"warning:\" is what loads but may draw unexpectedly (winding, a texture not found,\n"
    "a number that is not finite, an animation that does not fit the scene). With\n"
    "--scene, each .KNX should also have one track per node of that scene, with the same\n"
    "parents; the scene is checked too. The exit code is 1 when any file has an error\n"
    "(or, with --strict, a warning), 0 otherwise.\n";

using Problems = std::vector<std::string>;

std::string Name(const CNodeKey& track) {
    return track.GetName() ? track.GetName() : "";
}

// One track per node of the scene, each with its node's parent.
void CheckAgainstScene(const CKeyFrame& animation, const std::string& scenePath,
                       const MesScene& scene, Problems* problems) {
    if (static_cast<size_t>(animation.GetNodeCount()) != scene.nodes.size()) {
        int64_t countAt = 1 + knxTagLength + knxNodeCountWord * knxWordBytes;
        problems->push_back("header at byte " + std::to_string(countAt) + ": " +
                            std::to_string(animation.GetNodeCount()) + " tracks, but " + scenePath +
                            " has " + std::to_string(scene.nodes.size()) + " nodes");
        return;
    }
    for (int32_t i = 0; i < animation.GetNodeCount(); ++i) {
        const CNodeKey& track = animation.GetTracks()[i];
        if (track.GetParent() != scene.nodes[i].parent)
            problems->push_back("track " + std::to_string(i) + " \"" + Name(track) + "\": parent " +
                                std::to_string(track.GetParent()) + ", but node " +
                                std::to_string(i) + " \"" + scene.nodes[i].name + "\" of " +
                                scenePath + " has parent " + std::to_string(scene.nodes[i].parent));
    }
}

// Each morph weights record names a mesh of the scene with as many targets; the first that does
// not is the block's refusal.
void CheckWeightsAgainstScene(const KnxExtras& extras, const std::string& scenePath,
                              const MesScene& scene, Problems* problems) {
    for (size_t i = 0; i < extras.morphWeights.size(); ++i) {
        const KnxMorphWeights& record = extras.morphWeights[i];
        size_t                 mesh = size_t(record.mesh);
        size_t targets = mesh < scene.meshes.size() ? scene.meshes[mesh].morphs.weights.size() : 0;
        if (targets == size_t(record.targets))
            continue;
        problems->push_back("extras block, MWGT record " + std::to_string(i) + ": mesh " +
                            std::to_string(record.mesh) + " of " + scenePath +
                            (mesh < scene.meshes.size()
                                 ? " has " + std::to_string(targets) + " morph targets, not " +
                                       std::to_string(record.targets)
                                 : " does not exist") +
                            " (the block is ignored)");
        return;
    }
}

void CheckKnx(const std::string& path, const std::string& scenePath, const MesScene* scene,
              Findings* findings) {
    KnxExtras extras;
    if (!CheckKnxFile(path.c_str(), findings, &extras))
        return;
    CKeyFrame animation;
    if (!animation.Load(path.c_str())) {
        findings->errors.push_back("the engine refused the file");
        return;
    }
    if (scene)
        CheckAgainstScene(animation, scenePath, *scene, &findings->warnings);
    if (scene)
        CheckWeightsAgainstScene(extras, scenePath, *scene, &findings->warnings);
}

void CheckTga(const std::string& path, Problems* problems) {
    TgaFacts    facts;
    std::string problem;
    if (!ReadTgaFacts(path.c_str(), &facts, &problem)) {
        problems->push_back(problem);
        return;
    }
    if (!std::strcmp(TgaFormatName(facts), "none")) {
        CheckTgaFacts(facts, &problem);
        problems->push_back("header: " + problem);
        return;
    }
    int64_t dataAt =
        tgaHeaderSize + facts.idLength + (facts.colorMapType == 1 ? 3 * facts.colorMapLength : 0);
    CTGAImage image;
    if (!CheckTgaFacts(facts, &problem) || !image.Load(path.c_str()))
        problems->push_back(
            "pixel data at byte " + std::to_string(dataAt) + ": " +
            (problem.empty() ? "the pixel data ends before the last pixel" : problem));
}

// Checks one file and prints its findings, each marked, or that it is fine; false when it has an
// error (or, when strict, a warning).
bool CheckFile(const std::string& path, const std::string& scenePath, const MesScene* scene,
               bool strict) {
    Findings        findings;
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        findings.errors.push_back("is a directory");
    } else if (HasExtension(path, ".MES")) {
        MesScene ignored;
        CheckMesFile(path.c_str(), &ignored, &findings);
    } else if (HasExtension(path, ".KNX")) {
        CheckKnx(path, scenePath, scene, &findings);
    } else if (HasExtension(path, ".TGA")) {
        CheckTga(path, &findings.errors);
    } else {
        findings.errors.push_back("unknown file type (expected .MES, .KNX or .TGA)");
    }
    for (const std::string& problem : findings.errors)
        std::printf("%s: error: %s\n", path.c_str(), problem.c_str());
    for (const std::string& problem : findings.warnings)
        std::printf("%s: warning: %s\n", path.c_str(), problem.c_str());
    if (findings.errors.empty() && findings.warnings.empty())
        std::printf("%s: ok\n", path.c_str());
    return findings.errors.empty() && (!strict || findings.warnings.empty());
}

} // namespace

int RunValidate(int argc, char** argv) {
    std::vector<std::string> files;
    std::string              scenePath;
    bool                     strict = false;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (!std::strcmp(argv[i], "--scene")) {
            if (i + 1 == argc) {
                ToolError("validate: --scene needs a FILE.MES");
                std::fputs(usage, stderr);
                return 2;
            }
            scenePath = argv[++i];
        } else if (!std::strcmp(argv[i], "--strict")) {
            strict = true;
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            ToolError("validate: unknown option '%s'", argv[i]);
            std::fputs(usage, stderr);
            return 2;
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty() && scenePath.empty()) {
        ToolError("validate: missing FILE");
        std::fputs(usage, stderr);
        return 2;
    }
    MesScene scene;
    bool     sceneRead = false;
    if (!scenePath.empty()) {
        Findings        ignored;
        std::error_code error;
        sceneRead = !std::filesystem::is_directory(scenePath, error) &&
                    CheckMesFile(scenePath.c_str(), &scene, &ignored);
        bool listed = false;
        for (const std::string& file : files)
            listed = listed || file == scenePath;
        if (!listed)
            files.insert(files.begin(), scenePath);
    }
    bool allGood = true;
    for (const std::string& file : files)
        allGood = CheckFile(file, scenePath, sceneRead ? &scene : nullptr, strict) && allGood;
    if (!scenePath.empty() && !sceneRead) {
        std::printf("%s: the animations were not compared with it\n", scenePath.c_str());
        allGood = false;
    }
    return allGood ? 0 : 1;
}
