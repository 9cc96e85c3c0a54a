// vorn-tool validate: checks content files against every rule of their format and prints each
// problem with its place. The file kind comes from the extension: .MES, .KNX or .TGA.
#include "tools/Commands.h"

#include "anim/KeyFrame.h"
#include "anim/NodeKey.h"
#include "io/TGAImage.h"
#include "tools/content/FileBytes.h"
#include "tools/content/KnxCheck.h"
#include "tools/content/MesCheck.h"
#include "tools/content/TgaCheck.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const usage =
    "usage: vorn-tool validate FILE... [--scene FILE.MES]\n\n"
    "Checks each .MES scene, .KNX animation and .TGA image against every rule of its\n"
    "format and prints one line per problem, with its place (record, index, byte\n"
    "offset), or \"FILE: ok\". With --scene, each .KNX must also have one track per node\n"
    "of that scene, with the same parents; the scene is checked too. The exit code is 1\n"
    "when any file has a problem, 0 when none has.\n";

const float unitTolerance = 1e-3f;

using Problems = std::vector<std::string>;

std::string Name(const CNodeKey& track) {
    return track.GetName() ? track.GetName() : "";
}

bool HasExtension(const std::string& path, const char* extension) {
    size_t tail = std::strlen(extension);
    if (path.size() < tail)
        return false;
    for (size_t i = 0; i < tail; ++i) {
        if (std::toupper(static_cast<unsigned char>(path[path.size() - tail + i])) != extension[i])
            return false;
    }
    return true;
}

// Reads a scene; true when the whole file could be walked (problems that leave it readable, such
// as a badly wound triangle, are listed and still give true).
bool ReadScene(const std::string& path, MesScene* scene, Problems* problems) {
    std::vector<unsigned char> bytes;
    std::string                problem;
    if (!ReadWholeFile(path.c_str(), &bytes, &problem)) {
        problems->push_back(problem);
        return false;
    }
    bool complete = false;
    CheckMesBytes(bytes, scene, problems, &complete);
    return complete;
}

// Keys whose rotation is not a unit quaternion (the first one's place and the number of them),
// and bytes after the last track.
void CheckKeys(const CKeyFrame& animation, size_t fileSize, size_t tagLength, Problems* problems) {
    size_t at = 1 + tagLength + 16; // the first track record
    for (int32_t i = 0; i < animation.GetNodeCount(); ++i) {
        const CNodeKey& track = animation.GetTracks()[i];
        size_t          keysAt = at + 5 + Name(track).size();
        size_t          bad = 0, first = 0;
        for (uint32_t k = 0; k < animation.GetFrameCount(); ++k) {
            const Quaternion& q = track.GetKeys()[k].rotation;
            float             length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
            if (!(std::fabs(length - 1.0f) <= unitTolerance) && bad++ == 0)
                first = k;
        }
        if (bad > 0)
            problems->push_back("track " + std::to_string(i) + " \"" + Name(track) + "\", key " +
                                std::to_string(first) + " at byte " +
                                std::to_string(keysAt + 28 * first + 12) +
                                ": rotation is not a unit quaternion" +
                                (bad > 1 ? " (" + std::to_string(bad) + " keys in all)" : ""));
        at = keysAt + 28ull * animation.GetFrameCount();
    }
    if (at < fileSize)
        problems->push_back("end at byte " + std::to_string(at) + ": " +
                            std::to_string(fileSize - at) + " bytes follow the last track");
}

// One track per node of the scene, each with its node's parent.
void CheckAgainstScene(const CKeyFrame& animation, const std::string& scenePath,
                       const MesScene& scene, Problems* problems) {
    if (static_cast<size_t>(animation.GetNodeCount()) != scene.nodes.size()) {
        problems->push_back("header at byte 9: " + std::to_string(animation.GetNodeCount()) +
                            " tracks, but " + scenePath + " has " +
                            std::to_string(scene.nodes.size()) + " nodes");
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

void CheckKnx(const std::string& path, const std::string& scenePath, const MesScene* scene,
              Problems* problems) {
    std::vector<unsigned char> bytes;
    std::string                problem;
    if (!ReadWholeFile(path.c_str(), &bytes, &problem) || !CheckKnxBytes(bytes, &problem)) {
        problems->push_back(problem);
        return;
    }
    CKeyFrame animation;
    if (!animation.Load(path.c_str())) {
        problems->push_back("the engine refused the file");
        return;
    }
    CheckKeys(animation, bytes.size(), bytes[0], problems);
    if (scene)
        CheckAgainstScene(animation, scenePath, *scene, problems);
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
    int64_t dataAt = 18 + facts.idLength + (facts.colorMapType == 1 ? 3 * facts.colorMapLength : 0);
    CTGAImage image;
    if (!CheckTgaFacts(facts, &problem) || !image.Load(path.c_str()))
        problems->push_back(
            "pixel data at byte " + std::to_string(dataAt) + ": " +
            (problem.empty() ? "the pixel data ends before the last pixel" : problem));
}

// Checks one file and prints its problems, or that it is fine; true when it is.
bool CheckFile(const std::string& path, const std::string& scenePath, const MesScene* scene) {
    Problems problems;
    if (HasExtension(path, ".MES")) {
        MesScene ignored;
        ReadScene(path, &ignored, &problems);
    } else if (HasExtension(path, ".KNX")) {
        CheckKnx(path, scenePath, scene, &problems);
    } else if (HasExtension(path, ".TGA")) {
        CheckTga(path, &problems);
    } else {
        problems.push_back("unknown file type (expected .MES, .KNX or .TGA)");
    }
    for (const std::string& problem : problems)
        std::printf("%s: %s\n", path.c_str(), problem.c_str());
    if (problems.empty())
        std::printf("%s: ok\n", path.c_str());
    return problems.empty();
}

} // namespace

int RunValidate(int argc, char** argv) {
    std::vector<std::string> files;
    std::string              scenePath;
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
        Problems ignored;
        sceneRead = ReadScene(scenePath, &scene, &ignored);
        bool listed = false;
        for (const std::string& file : files)
            listed = listed || file == scenePath;
        if (!listed)
            files.insert(files.begin(), scenePath);
    }
    bool allGood = true;
    for (const std::string& file : files)
        allGood = CheckFile(file, scenePath, sceneRead ? &scene : nullptr) && allGood;
    if (!scenePath.empty() && !sceneRead) {
        std::printf("%s: the animations were not compared with it\n", scenePath.c_str());
        allGood = false;
    }
    return allGood ? 0 : 1;
}
