// Shared pieces of the content-tool tests: a small scene and animation in the tools' own records,
// a temporary folder, and whole-file reads.
#pragma once

#include "tools/content/KnxWriter.h"
#include "tools/content/MesData.h"

#include "support/TempFolder.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// The tools' tests name the temporary folder TempDir.
using TempDir = TempFolder;

inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE*                file = std::fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    int c;
    while ((c = std::fgetc(file)) != EOF)
        bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
    return bytes;
}

inline bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// Every file of a folder and its bytes, by name: what a failed write must leave unchanged.
inline std::map<std::string, std::vector<uint8_t>> FolderFiles(const std::string& folder) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadFile(entry.path().string());
    return files;
}

inline MesMaterial ToolMaterial(const std::string& name, const std::string& texture, float seed) {
    MesMaterial m{name, {}, {}, {}, seed * 10.0f, texture, {}};
    for (int i = 0; i < 4; ++i) {
        m.ambient[i] = seed + 0.01f * static_cast<float>(i);
        m.diffuse[i] = seed + 0.1f + 0.01f * static_cast<float>(i);
        m.specular[i] = seed + 0.2f - 3.0f * static_cast<float>(i); // values outside 0 to 1 too
    }
    return m;
}

// Two materials (the first textured when a texture name is given), a root, a child and a
// grandchild with rest poses, and three meshes: "quad" (four vertices on two nodes, one face
// group with faces of 3 and 6 indices, wound clockwise about their +z normals), "empty" (no
// vertices, no groups) and "pair" (two groups, one with no faces).
inline MesScene ToolScene(const std::string& texture = "") {
    MesScene scene;
    scene.materials = {ToolMaterial("matte", texture, 0.25f), ToolMaterial("gloss", "", 0.5f)};
    scene.nodes = {{"root", -1, {{1, 2, 3}, {0, 0, 0, 1}}},
                   {"child", 0, {{0, 1, 0}, {0, 0, 0.70710678f, 0.70710678f}}},
                   {"grandchild", 1, {{0.5f, 0, 0}, {0.5f, 0.5f, 0.5f, 0.5f}}}};
    MesMesh     quad{"quad", {}, {0, 0, 1, 1}, {}, {}};
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
        quad.vertices.push_back(MeshVertex{corners[i][0], 1 - corners[i][1], 0, 0, 1, corners[i][0],
                                           corners[i][1], 0.25f * static_cast<float>(i)});
    quad.faceGroups = {{"matte", {{0, 2, 1}, {0, 3, 2, 1, 0, 2}}}};
    MesMesh pair{"pair", {quad.vertices[0], quad.vertices[1], quad.vertices[2]}, {2, 2, 2}, {}, {}};
    pair.faceGroups = {{"gloss", {{0, 2, 1}}}, {"matte", {}}};
    scene.meshes = {quad, MesMesh{"empty", {}, {}, {}, {}}, pair};
    return scene;
}

// ToolScene with extras: "matte" masks at 0.25 and is one-sided, "gloss" blends, glows (beyond 1
// in blue) and is unlit; "quad" and "pair" have colours ("empty" has no vertices to colour).
inline MesScene ToolExtrasScene(const std::string& texture = "") {
    MesScene scene = ToolScene(texture);
    scene.materials[0].extras.alphaMode = MesAlphaMask;
    scene.materials[0].extras.alphaCutoff = 0.25f;
    scene.materials[0].extras.oneSided = true;
    MesMaterialExtras& gloss = scene.materials[1].extras;
    gloss.alphaMode = MesAlphaBlend;
    gloss.emissive[0] = 0.5f, gloss.emissive[2] = 2.0f;
    gloss.unlit = true;
    scene.meshes[0].colours = {0xFF0000FFu, 0x8000FF00u, 0x00FF0000u, 0x12345678u};
    scene.meshes[2].colours = {1, 2, 3};
    return scene;
}

// One track per node of ToolScene with its parents; key k of track i is at (i, k, 0) with no
// rotation.
inline KnxAnimation ToolAnimation(uint32_t frames = 3) {
    KnxAnimation animation;
    animation.frameCount = frames;
    animation.reserved = 0xBEEF;
    const char*   names[3] = {"root", "child", "grandchild"};
    const int32_t parents[3] = {-1, 0, 1};
    for (int i = 0; i < 3; ++i) {
        KnxTrackData track{names[i], parents[i], {}};
        for (uint32_t k = 0; k < frames; ++k)
            track.keys.push_back(
                PoseKey{{static_cast<float>(i), static_cast<float>(k), 0}, {0, 0, 0, 1}});
        animation.tracks.push_back(track);
    }
    return animation;
}
