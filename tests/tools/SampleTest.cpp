// vorn-tool sample: the content is the same on every run, holds what the demo needs (materials,
// textures of several TGA kinds, a deep hierarchy with real rest poses, textured meshes with
// normals), shows clockwise front faces to the demo's camera, stays in view while its animation
// loops without a seam, and passes validate.
#include "RunTool.h"
#include "ToolContent.h"

#include "anim/KeyFrame.h"
#include "anim/NodeKey.h"
#include "gl/fake/NullGL.h"
#include "io/TGAImage.h"
#include "math/Math.h"
#include "resource/Kernel.h"
#include "resource/Material.h"
#include "scene/Mesh.h"
#include "scene/MeshFace.h"
#include "scene/MeshFrame.h"
#include "tools/Sample.h"
#include "tools/content/MesCheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>

namespace {

using testing::HasSubstr;

const char* const sampleFiles[] = {"2.MES",     "2.KNX",      "STEEL.TGA",
                                   "PAINT.TGA", "RUBBER.TGA", "BRASS.TGA"};

// The demo's view: the camera 10 units up the z axis looking down -z, a 45-degree vertical field
// of view on an 800 by 600 window.
const float eyeDistance = 10.0f;
const float halfHeight = std::tan(22.5f * 3.14159265f / 180.0f);
const float aspect = 800.0f / 600.0f;

struct Screen {
    float x, y;  // normalised device coordinates, y up
    float depth; // distance in front of the eye
};

Screen Project(const Vector3& p) {
    float depth = eyeDistance - p.z;
    return {p.x / (depth * halfHeight * aspect), p.y / (depth * halfHeight), depth};
}

class Sample : public testing::Test {
protected:
    void SetUp() override {
        ToolResult result = RunTool({"sample", dir.path});
        ASSERT_EQ(result.status, 0) << result.err;
        mesPath = dir.File("2.MES");
        knxPath = dir.File("2.KNX");
    }
    void TearDown() override { CKernel::ReleaseResources(); }

    // Loads the scene and the animation with the engine (no textures: the working folder is
    // not the sample's) and attaches the animation.
    void LoadWithEngine() {
        InstallNullGL();
        ASSERT_TRUE(frame.Load(mesPath.c_str()));
        ASSERT_TRUE(animation.Load(knxPath.c_str()));
        ASSERT_TRUE(frame.SetKeyFrame(&animation));
    }
    // Poses the scene at a frame of the animation, or at its rest poses for a negative frame.
    void PoseAt(float at) {
        frame.SetKeyFrame(at < 0 ? nullptr : &animation);
        animation.currentFrame = at < 0 ? 0.0f : at;
        frame.Animate();
    }
    MesScene Read() {
        MesScene                 scene;
        std::vector<std::string> problems;
        EXPECT_TRUE(CheckMesBytes(ReadFile(mesPath), &scene, &problems))
            << testing::PrintToString(problems);
        return scene;
    }

    TempDir     dir;
    std::string mesPath, knxPath;
    CMeshFrame  frame;
    CKeyFrame   animation;
};

TEST_F(Sample, IsTheSameOnEveryRunAndPassesValidate) {
    TempDir    again;
    ToolResult result = RunTool({"sample", again.path});
    ASSERT_EQ(result.status, 0);
    for (const char* name : sampleFiles) {
        EXPECT_THAT(result.out, HasSubstr("wrote " + again.File(name) + "\n"));
        std::vector<uint8_t> first = ReadFile(dir.File(name));
        EXPECT_FALSE(first.empty()) << name;
        EXPECT_EQ(first, ReadFile(again.File(name))) << name;
    }

    // The tests' copies of the sample (SampleFolderCopy) take exactly the files named here.
    std::vector<std::string> names(std::begin(sampleFiles), std::end(sampleFiles)), written;
    EXPECT_EQ(SampleFileNames(), names);
    for (const auto& file : FolderFiles(again.path))
        written.push_back(file.first);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(written, names);

    std::vector<std::string> args = {"validate", "--scene", mesPath};
    for (const char* name : sampleFiles)
        args.push_back(dir.File(name));
    ToolResult validate = RunTool(args);
    EXPECT_EQ(validate.status, 0) << validate.out;
    EXPECT_THAT(validate.out, testing::Not(HasSubstr("at byte")));
}

TEST_F(Sample, HoldsMaterialsTexturesAHierarchyAndMeshes) {
    MesScene scene = Read();
    ASSERT_GE(scene.materials.size(), 3u);

    // Every texture is a file NAME.TGA with a visible pattern; at least two TGA kinds are used.
    std::set<std::string>         textures;
    std::set<std::pair<int, int>> kinds; // image type, pixel depth
    for (const MesMaterial& material : scene.materials) {
        ASSERT_FALSE(material.texture.empty()) << material.name;
        if (!textures.insert(material.texture).second)
            continue;
        std::string          path = dir.File(material.texture + ".TGA");
        std::vector<uint8_t> bytes = ReadFile(path);
        ASSERT_GE(bytes.size(), 18u) << path;
        kinds.insert({bytes[2], bytes[16]});
        CTGAImage image;
        ASSERT_TRUE(image.Load(path.c_str())) << path;
        std::set<uint8_t> levels(image.GetPixels(), image.GetPixels() + image.GetDataSize());
        EXPECT_GE(levels.size(), 2u) << path;
    }
    EXPECT_GE(textures.size(), 2u);
    EXPECT_GE(kinds.size(), 2u);

    // Four levels or more, and no node at an identity rest pose.
    int deepest = 0;
    for (size_t i = 0; i < scene.nodes.size(); ++i) {
        int depth = 1;
        for (int32_t p = scene.nodes[i].parent; p >= 0; p = scene.nodes[p].parent)
            ++depth;
        deepest = std::max(deepest, depth);
        const Quaternion& q = scene.nodes[i].pose.rotation;
        EXPECT_LT(std::fabs(q.w), 0.9999f) << scene.nodes[i].name << " is not rotated";
    }
    EXPECT_GE(deepest, 4);

    // Meshes with unit normals and texture coordinates spread over the image.
    ASSERT_GE(scene.meshes.size(), 3u);
    for (const MesMesh& mesh : scene.meshes) {
        ASSERT_FALSE(mesh.vertices.empty()) << mesh.name;
        float lowS = 1, highS = 0, lowT = 1, highT = 0;
        for (const MeshVertex& v : mesh.vertices) {
            EXPECT_NEAR(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz, 1.0f, 1e-4f);
            lowS = std::min(lowS, v.s), highS = std::max(highS, v.s);
            lowT = std::min(lowT, v.t), highT = std::max(highT, v.t);
        }
        EXPECT_TRUE(lowS >= 0 && lowT >= 0 && highS <= 1 && highT <= 1) << mesh.name;
        EXPECT_GT(highS - lowS, 0.5f) << mesh.name;
        EXPECT_GT(highT - lowT, 0.5f) << mesh.name;
        ASSERT_FALSE(mesh.faceGroups.empty()) << mesh.name;
    }
}

TEST_F(Sample, AnimationLoopsWithoutASeam) {
    MesScene scene = Read();
    ASSERT_NO_FATAL_FAILURE(LoadWithEngine());
    uint32_t frames = animation.GetFrameCount();
    EXPECT_GE(frames, 60u);
    ASSERT_EQ(animation.GetNodeCount(), static_cast<int32_t>(scene.nodes.size()));
    bool moves = false;
    for (int32_t i = 0; i < animation.GetNodeCount(); ++i) {
        const CNodeKey& track = animation.GetTracks()[i];
        EXPECT_STREQ(track.GetName(), scene.nodes[i].name.c_str());
        EXPECT_EQ(track.GetParent(), scene.nodes[i].parent);
        EXPECT_EQ(std::memcmp(&track.GetKeys()[0], &track.GetKeys()[frames - 1], 28), 0)
            << "track " << i << ": the last key is not the first";
        for (uint32_t k = 1; k + 1 < frames; ++k)
            moves = moves || std::memcmp(&track.GetKeys()[0], &track.GetKeys()[k], 28) != 0;
    }
    EXPECT_TRUE(moves);

    // Just before the clock wraps, the scene stands where it starts; half-way through a loop
    // (the demo's 1.5 s) it stands elsewhere.
    auto matrices = [&](float at) {
        PoseAt(at);
        return std::vector<Matrix34>(frame.nodeMatrices, frame.nodeMatrices + frame.nodeCount);
    };
    std::vector<Matrix34> start = matrices(0.0f), end = matrices(frames - 1.001f),
                          later = matrices(45.0f);
    float seam = 0, change = 0;
    for (size_t i = 0; i < start.size(); ++i) {
        for (int e = 0; e < 12; ++e) {
            seam = std::max(seam, std::fabs(start[i].m[e] - end[i].m[e]));
            change = std::max(change, std::fabs(start[i].m[e] - later[i].m[e]));
        }
    }
    EXPECT_LT(seam, 0.01f);
    EXPECT_GT(change, 0.3f);
}

// Every triangle is stored clockwise about its outward normals, whatever the pose; and posed,
// each triangle that faces the camera is wound clockwise on the screen.
TEST_F(Sample, FacesTowardTheCameraAreClockwise) {
    MesScene scene = Read();
    for (const MesMesh& mesh : scene.meshes) {
        for (const MesFaceGroup& group : mesh.faceGroups) {
            for (const std::vector<int32_t>& face : group.faces) {
                ASSERT_EQ(face.size() % 3, 0u);
                for (size_t i = 0; i < face.size(); i += 3) {
                    const MeshVertex &a = mesh.vertices[face[i]], &b = mesh.vertices[face[i + 1]],
                                     &c = mesh.vertices[face[i + 2]];
                    Vector3 ab = {b.x - a.x, b.y - a.y, b.z - a.z},
                            ac = {c.x - a.x, c.y - a.y, c.z - a.z};
                    Vector3 g = {ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z,
                                 ab.x * ac.y - ab.y * ac.x};
                    for (const MeshVertex* v : {&a, &b, &c})
                        ASSERT_LT(g.x * v->nx + g.y * v->ny + g.z * v->nz, 0.0f)
                            << mesh.name << " triangle " << i / 3;
                }
            }
        }
    }

    ASSERT_NO_FATAL_FAILURE(LoadWithEngine());
    for (float at : {-1.0f, 0.0f, 30.0f, 45.0f, 75.0f, 100.0f}) {
        PoseAt(at);
        int facing = 0;
        for (int32_t m = 0; m < frame.meshCount; ++m) {
            const CMesh& mesh = frame.meshes[m];
            for (int32_t g = 0; g < mesh.faceGroupCount; ++g) {
                const CMeshFace& group = mesh.faceGroups[g];
                for (int32_t i = 0; i + 2 < group.indexCount; i += 3) {
                    Vector3 corners[3], normal = {0, 0, 0}, centre = {0, 0, 0};
                    for (int k = 0; k < 3; ++k) {
                        uint32_t          index = group.indices[i + k];
                        const MeshVertex& v = mesh.vertices[index];
                        corners[k] = {v.x, v.y, v.z};
                        Matrix34 rotation = frame.nodeMatrices[mesh.vertexNodes[index]];
                        rotation.m[3] = rotation.m[7] = rotation.m[11] = 0;
                        Vector3 stored = {v.nx, v.ny, v.nz}, turned;
                        VectorTransform(&stored, &rotation, &turned);
                        VectorAdd(&normal, &turned, &normal);
                        VectorAdd(&centre, &corners[k], &centre);
                    }
                    Vector3 toEye = {-centre.x / 3, -centre.y / 3, eyeDistance - centre.z / 3};
                    float   cosine =
                        VectorDot(&normal, &toEye) /
                        std::sqrt(VectorDot(&normal, &normal) * VectorDot(&toEye, &toEye));
                    if (cosine < 0.2f)
                        continue; // facing away, or too close to edge-on to judge
                    ++facing;
                    Screen a = Project(corners[0]), b = Project(corners[1]),
                           c = Project(corners[2]);
                    float turn = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
                    EXPECT_LT(turn, 0.0f) << "frame " << at << ", " << mesh.GetName() << " group "
                                          << g << " triangle " << i / 3;
                }
            }
        }
        EXPECT_GT(facing, 100) << "frame " << at;
    }
}

// At every pose of the loop the whole scene is on screen, in front of the near plane, a good part
// of the picture tall and not far to one side; over the loop it is centred.
TEST_F(Sample, StaysInViewThroughTheLoop) {
    ASSERT_NO_FATAL_FAILURE(LoadWithEngine());
    float lowest = 1, highest = -1;
    for (int at = -1; at < static_cast<int>(animation.GetFrameCount()) - 1; at += 4) {
        PoseAt(static_cast<float>(at));
        float left = 1, right = -1, bottom = 1, top = -1;
        for (int32_t m = 0; m < frame.meshCount; ++m) {
            for (int32_t i = 0; i < frame.meshes[m].vertexCount; ++i) {
                const MeshVertex& v = frame.meshes[m].vertices[i];
                Screen            s = Project({v.x, v.y, v.z});
                EXPECT_GT(s.depth, 2.0f);
                left = std::min(left, s.x), right = std::max(right, s.x);
                bottom = std::min(bottom, s.y), top = std::max(top, s.y);
            }
        }
        SCOPED_TRACE(testing::Message() << "frame " << at);
        EXPECT_TRUE(left > -0.95f && right < 0.95f && bottom > -0.95f && top < 0.95f)
            << left << " " << right << " " << bottom << " " << top;
        EXPECT_GT(top - bottom, 0.8f); // at least 40% of the picture's height
        EXPECT_LT(std::fabs(left + right), 0.4f);
        lowest = std::min(lowest, bottom), highest = std::max(highest, top);
    }
    EXPECT_LT(std::fabs(lowest + highest), 0.2f);
}

// Started from the sample's folder, as the demo is, every material gets its texture file.
TEST_F(Sample, TexturesLoadFromTheSampleFolder) {
    InstallNullGL();
    std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);
    bool loaded = frame.Load("2.MES");
    std::filesystem::current_path(home);
    ASSERT_TRUE(loaded);
    int materials = 0, textures = 0;
    for (CUnknown* m = CKernel::materialList; m; m = m->GetNext(), ++materials)
        EXPECT_NE(static_cast<CMaterial*>(m)->texture, nullptr) << m->GetName();
    for (CUnknown* t = reinterpret_cast<CUnknown*>(CKernel::textureList); t; t = t->GetNext())
        ++textures;
    EXPECT_EQ(materials, 4);
    EXPECT_EQ(textures, 4);
}

TEST(SampleCommand, UsageAndFailures) {
    ToolResult none = RunTool({"sample"});
    EXPECT_EQ(none.status, 2);
    EXPECT_THAT(none.err, HasSubstr("sample: missing DIR"));
    EXPECT_EQ(RunTool({"sample", "a", "b"}).status, 2);
    EXPECT_EQ(RunTool({"sample", "--help"}).status, 0);

    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.File("file"), {1}));
    ToolResult blocked = RunTool({"sample", dir.File("file/sample")});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_THAT(blocked.err, HasSubstr("cannot create"));
}

// A write that fails (here past a file size limit; a full disk fails the same way) leaves an
// earlier sample exactly as it was, with no temporary file, and names the file and the reason.
TEST(SampleCommand, AFailedWriteLeavesTheFolderAsItWas) {
    TempDir dir;
    ASSERT_EQ(RunTool({"sample", dir.path}).status, 0);
    ASSERT_TRUE(WriteFile(dir.File("2.MES"), {'o', 'l', 'd'}));
    auto       before = FolderFiles(dir.path);
    ToolResult full = RunTool({"sample", dir.path}, 16384);
    EXPECT_EQ(full.status, 1);
    EXPECT_THAT(full.err,
                HasSubstr(dir.File("2.MES") + ": cannot write (" + std::strerror(EFBIG) + ")"));
    EXPECT_THAT(full.out, testing::Not(HasSubstr("wrote")));
    EXPECT_EQ(FolderFiles(dir.path), before);
}

} // namespace
