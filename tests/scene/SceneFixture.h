// Shared set-up of the scene tests: the recording fake driver in every GL slot, a fresh temporary
// working directory (texture files "<name>.TGA" are read from there) and an emptied registry
// afterwards; plus a small scene that uses every kind of record.
#pragma once

#include "MesBuilder.h"
#include "gl/fake/FakeGL.h"
#include "io/TgaBuilder.h"
#include "resource/Kernel.h"
#include "scene/MeshFrame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakegl::ForgetBinding();
        fakegl::Install();
        home = std::filesystem::current_path();
        char pattern[] = "/tmp/vorn-scene-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        CKernel::ReleaseResources();
        std::filesystem::current_path(home);
        std::filesystem::remove_all(dir);
    }

    static void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    // A 1x1 24-bit texture file for name.
    static void WriteTexture(const std::string& name) {
        WriteFile(name + ".TGA", BuildTga(TgaHeader{}, {10, 20, 30}));
    }
    // Writes bytes as "scene.MES" in the working directory and loads it into frame.
    static bool Load(const std::vector<uint8_t>& bytes, CMeshFrame* frame) {
        WriteFile("scene.MES", bytes);
        return frame->Load("scene.MES");
    }

    std::filesystem::path home, dir;
};

// Two materials (one textured), a root, a child and a grandchild with rest poses, and two meshes:
// the first with two face groups (faces of 3 and 6 indices; one face of 3), the second with
// no vertices and no face groups.
inline MesScene SmallScene() {
    MesScene scene;
    scene.materials = {{"skin", "wood"}, {"cloth", ""}};
    scene.materials[1].shininess = 3.0f;
    scene.nodes = {{"root", -1, {{1, 2, 3}, {0, 0, 0, 1}}},
                   {"arm", 0, {{0, 1, 0}, {0, 0, 0.70710678f, 0.70710678f}}},
                   {"hand", 1, {{0.5f, 0, 0}, {0, 0, 0, 1}}}};
    MesMesh body;
    body.name = "body";
    for (int i = 0; i < 4; ++i)
        body.vertices.push_back(MakeVertex(static_cast<float>(i + 1)));
    body.vertexNodes = {0, 1, 2, 1};
    body.groups = {{"skin", {{0, 1, 2}, {2, 1, 3, 3, 1, 0}}}, {"cloth", {{3, 2, 1}}}};
    MesMesh empty;
    empty.name = "empty";
    scene.meshes = {body, empty};
    return scene;
}
