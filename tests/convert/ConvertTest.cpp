// vorn-tool convert on real models (Debian's assimp test models) and on small glTF files built
// here: the files pass validate; the engine, posing the converted scene, puts every vertex where
// the importer's own transforms (and skin weights) put it, at rest and at key times of an
// animation; triangles face outward; textures, usage and errors.
#include "RunTool.h"
#include "ToolContent.h"

#include "anim/KeyFrame.h"
#include "anim/NodeKey.h"
#include "gl/fake/NullGL.h"
#include "io/TGAImage.h"
#include "resource/Kernel.h"
#include "resource/Material.h"
#include "scene/Mesh.h"
#include "scene/MeshFace.h"
#include "scene/MeshFrame.h"
#include "support/TempFile.h"
#include "tools/content/MesCheck.h"
#include "tools/content/PlainTexture.h"
#include "tools/convert/Convert.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/scene.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace {

using testing::HasSubstr;

std::string Model(const std::string& path) {
    return std::string(VORN_ASSIMP_MODELS) + "/" + path;
}

// ---- the importer's view of a model ----

struct Expected {
    std::vector<aiVector3D> positions; // world positions in the converter's order
    size_t                  meshes = 0;
    aiVector3D              lo, hi;
    float                   Size() const { return (hi - lo).Length(); }
};

bool HasTriangles(const aiMesh& mesh) {
    return (mesh.mPrimitiveTypes & aiPrimitiveType_TRIANGLE) && mesh.mNumFaces > 0 &&
           mesh.mNumVertices > 0;
}

// World transform of every node, given each node's transform relative to its parent.
using LocalOf = std::function<aiMatrix4x4(const aiNode&)>;

void Worlds(const aiNode& node, const aiMatrix4x4& parent, const LocalOf& local,
            std::map<const aiNode*, aiMatrix4x4>* out, std::vector<const aiNode*>* order) {
    aiMatrix4x4 world = parent * local(node);
    (*out)[&node] = world;
    order->push_back(&node);
    for (unsigned i = 0; i < node.mNumChildren; ++i)
        Worlds(*node.mChildren[i], world, local, out, order);
}

// The world position of every vertex the converter keeps, in its order (nodes depth first, each
// node's meshes in turn): a skinned vertex blended over its bones by weight, any other vertex
// moved by the world transform of the node that holds its mesh.
Expected WorldVertices(const aiScene& scene, const LocalOf& local) {
    std::map<const aiNode*, aiMatrix4x4> world;
    std::vector<const aiNode*>           order;
    Worlds(*scene.mRootNode, aiMatrix4x4(), local, &world, &order);
    Expected expected;
    for (const aiNode* node : order) {
        bool any = false;
        for (unsigned i = 0; i < node->mNumMeshes; ++i) {
            const aiMesh& mesh = *scene.mMeshes[node->mMeshes[i]];
            if (!HasTriangles(mesh))
                continue;
            any = true;
            std::vector<aiVector3D> blended(mesh.mNumVertices);
            std::vector<float>      weight(mesh.mNumVertices, 0.0f);
            for (unsigned b = 0; b < mesh.mNumBones; ++b) {
                const aiBone* bone = mesh.mBones[b];
                aiMatrix4x4   skin =
                    world[scene.mRootNode->FindNode(bone->mName)] * bone->mOffsetMatrix;
                for (unsigned w = 0; w < bone->mNumWeights; ++w) {
                    const aiVertexWeight& vw = bone->mWeights[w];
                    blended[vw.mVertexId] += (skin * mesh.mVertices[vw.mVertexId]) * vw.mWeight;
                    weight[vw.mVertexId] += vw.mWeight;
                }
            }
            for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
                aiVector3D p =
                    weight[v] > 0.0f ? blended[v] / weight[v] : world[node] * mesh.mVertices[v];
                expected.positions.push_back(p);
            }
        }
        expected.meshes += any;
    }
    for (size_t i = 0; i < expected.positions.size(); ++i) {
        const aiVector3D& p = expected.positions[i];
        expected.lo = i ? aiVector3D(std::min(expected.lo.x, p.x), std::min(expected.lo.y, p.y),
                                     std::min(expected.lo.z, p.z))
                        : p;
        expected.hi = i ? aiVector3D(std::max(expected.hi.x, p.x), std::max(expected.hi.y, p.y),
                                     std::max(expected.hi.z, p.z))
                        : p;
    }
    return expected;
}

const aiScene* Import(Assimp::Importer& importer, const std::string& path) {
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE,
                                aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    if (!importer.ReadFile(path, ConvertImportFlags()))
        return nullptr;
    // The importer holds the scene it read as its own, writable one.
    FinishMeshes(const_cast<aiScene*>(importer.GetScene()));
    return importer.GetScene();
}

aiMatrix4x4 RestLocal(const aiNode& node) {
    return node.mTransformation;
}

// ---- the engine's view of the converted files ----

// Every vertex of the scene after the engine's Animate, mesh by mesh; the animation (when given)
// is attached at the frame.
std::vector<aiVector3D> EngineVertices(const std::string& scenePath, size_t* meshes,
                                       const std::string& animationPath = "", float frame = 0) {
    InstallNullGL();
    std::vector<aiVector3D> positions;
    CMeshFrame              scene;
    CKeyFrame               animation;
    EXPECT_TRUE(scene.Load(scenePath.c_str())) << scenePath;
    if (!animationPath.empty()) {
        EXPECT_TRUE(animation.Load(animationPath.c_str()));
        EXPECT_TRUE(scene.SetKeyFrame(&animation));
        animation.currentFrame = frame;
    }
    scene.Animate();
    for (int32_t m = 0; m < scene.meshCount; ++m) {
        for (int32_t v = 0; v < scene.meshes[m].vertexCount; ++v) {
            const MeshVertex& vertex = scene.meshes[m].vertices[v];
            positions.emplace_back(vertex.x, vertex.y, vertex.z);
        }
    }
    *meshes = static_cast<size_t>(scene.meshCount);
    scene.SetKeyFrame(nullptr);
    scene.Release();
    CKernel::ReleaseResources();
    return positions;
}

void ExpectSamePositions(const std::vector<aiVector3D>& actual, const Expected& expected,
                         const std::string& what) {
    ASSERT_EQ(actual.size(), expected.positions.size()) << what;
    float  tolerance = 1e-4f * std::max(expected.Size(), 1e-6f);
    size_t wrong = 0, first = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        if (!((actual[i] - expected.positions[i]).Length() <= tolerance) && wrong++ == 0)
            first = i;
    }
    EXPECT_EQ(wrong, 0u) << what << ": first at vertex " << first << ": (" << actual[first].x
                         << ", " << actual[first].y << ", " << actual[first].z << ") instead of ("
                         << expected.positions[first].x << ", " << expected.positions[first].y
                         << ", " << expected.positions[first].z << ")";
}

// ---- running the converter ----

struct Conversion {
    TempDir     dir;
    ToolResult  result;
    std::string base;

    std::string Scene() const { return dir.File(base + ".MES"); }
    std::string Animation() const { return dir.File(base + ".KNX"); }
};

void Convert(const std::string& input, Conversion* c, std::vector<std::string> extra = {}) {
    c->base = std::filesystem::path(input).stem().string();
    std::vector<std::string> args = {"convert", input, c->dir.path};
    args.insert(args.end(), extra.begin(), extra.end());
    c->result = RunTool(args);
    ASSERT_EQ(c->result.status, 0) << c->result.err;
}

// validate on everything written, with --scene when there is an animation.
void ExpectValid(const Conversion& c) {
    std::vector<std::string> args = {"validate", c.Scene()};
    for (const auto& entry : std::filesystem::directory_iterator(c.dir.path)) {
        if (entry.path().extension() == ".TGA")
            args.push_back(entry.path().string());
    }
    args.insert(args.end(), {c.Animation(), "--scene", c.Scene()});
    ToolResult result = RunTool(args);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
}

// The number after "  NAME " in the summary.
long SummaryCount(const std::string& out, const std::string& name) {
    size_t at = out.find("\n  " + name + " ");
    return at == std::string::npos ? -1
                                   : std::strtol(out.c_str() + at + 3 + name.size(), nullptr, 10);
}

// ---- real models ----

struct RealModel {
    const char* path;
    const char* shows; // what the model brings to the test
    bool        animated;
};

const RealModel realModels[] = {
    {"glTF2/simple_skin/simple_skin.gltf", "glTF 2.0, skinned, node animation", true},
    {"Collada/anims_with_full_rotations_between_keys.DAE", "Collada, 64-deep hierarchy", true},
    {"Collada/cube_tristrips.dae", "Collada, transforms through three levels", false},
    {"OBJ/spider.obj", "OBJ, JPEG textures named with backslashes", false},
    {"Collada/duck.dae", "Collada, TGA texture", false},
    {"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", "glTF 2.0 binary, embedded PNG", false},
};

void PrintTo(const RealModel& model, std::ostream* out) {
    *out << model.path << " (" << model.shows << ")";
}

class RealModels : public testing::TestWithParam<RealModel> {};

TEST_P(RealModels, PassValidateAndPutEveryVertexWhereTheImporterDoes) {
    const RealModel& model = GetParam();
    Conversion       c;
    ASSERT_NO_FATAL_FAILURE(Convert(Model(model.path), &c));
    ExpectValid(c);
    // A model without an animation gets one frame of its rest pose.
    CKeyFrame keys;
    ASSERT_TRUE(keys.Load(c.Animation().c_str()));
    EXPECT_EQ(keys.GetFrameCount() > 1, model.animated);

    Assimp::Importer importer;
    const aiScene*   scene = Import(importer, Model(model.path));
    ASSERT_TRUE(scene);
    Expected expected = WorldVertices(*scene, RestLocal);
    size_t   meshes = 0;
    ExpectSamePositions(EngineVertices(c.Scene(), &meshes), expected, model.path);
    EXPECT_EQ(meshes, expected.meshes);
    if (!model.animated)
        ExpectSamePositions(EngineVertices(c.Scene(), &meshes, c.Animation()), expected,
                            "the rest-pose animation");
    EXPECT_EQ(SummaryCount(c.result.out, "vertices"), long(expected.positions.size()));
    EXPECT_EQ(SummaryCount(c.result.out, "meshes"), long(expected.meshes));

    // The summary's bounding box is the rest pose's.
    float  lo[3], hi[3];
    size_t at = c.result.out.find("bounds     min (");
    ASSERT_NE(at, std::string::npos) << c.result.out;
    ASSERT_EQ(std::sscanf(c.result.out.c_str() + at, "bounds     min (%f, %f, %f) max (%f, %f, %f)",
                          &lo[0], &lo[1], &lo[2], &hi[0], &hi[1], &hi[2]),
              6);
    float tolerance = 1e-4f * expected.Size();
    EXPECT_NEAR(lo[0], expected.lo.x, tolerance);
    EXPECT_NEAR(lo[2], expected.lo.z, tolerance);
    EXPECT_NEAR(hi[1], expected.hi.y, tolerance);
}

INSTANTIATE_TEST_SUITE_P(Convert, RealModels, testing::ValuesIn(realModels),
                         [](const testing::TestParamInfo<RealModel>& info) {
                             std::string name = std::filesystem::path(info.param.path).stem();
                             for (char& ch : name)
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// A skinned model whose bones pull each vertex different ways: the rest pose still matches,
// and the summary counts the vertices that had more than one weight.
TEST(Convert, SkinnedVerticesFollowTheirHeaviestBoneInItsBindFrame) {
    for (const char* path : {"glTF2/simple_skin/simple_skin.gltf", "FBX/huesitos.fbx"}) {
        Conversion c;
        ASSERT_NO_FATAL_FAILURE(Convert(Model(path), &c));
        Assimp::Importer importer;
        const aiScene*   scene = Import(importer, Model(path));
        ASSERT_TRUE(scene);
        size_t meshes = 0;
        ExpectSamePositions(EngineVertices(c.Scene(), &meshes), WorldVertices(*scene, RestLocal),
                            path);
        // Vertices of more than one joint are blended by the scene's SKIN chunk.
        EXPECT_THAT(c.result.out, testing::ContainsRegex("skins +[1-9][0-9]* meshes")) << path;
    }
    Conversion c;
    ASSERT_NO_FATAL_FAILURE(Convert(Model("glTF2/simple_skin/simple_skin.gltf"), &c));
    EXPECT_THAT(c.result.out, HasSubstr("skins      1 meshes, 2 joints"));
    // Notes go to stderr, so stdout holds only what was written and the summary.
    EXPECT_THAT(c.result.out, testing::Not(HasSubstr("note:")));
}

// The transform of a node at a key time, from its channel's keys at exactly that time.
aiMatrix4x4 KeyedLocal(const aiNode& node, const aiAnimation& animation, double time) {
    for (unsigned c = 0; c < animation.mNumChannels; ++c) {
        const aiNodeAnim* channel = animation.mChannels[c];
        if (channel->mNodeName != node.mName)
            continue;
        aiVector3D   scaling, position;
        aiQuaternion rotation;
        node.mTransformation.Decompose(scaling, rotation, position);
        for (unsigned k = 0; k < channel->mNumPositionKeys; ++k) {
            if (std::fabs(channel->mPositionKeys[k].mTime - time) < 1e-3)
                position = channel->mPositionKeys[k].mValue;
        }
        for (unsigned k = 0; k < channel->mNumRotationKeys; ++k) {
            if (std::fabs(channel->mRotationKeys[k].mTime - time) < 1e-3)
                rotation = channel->mRotationKeys[k].mValue;
        }
        for (unsigned k = 0; k < channel->mNumScalingKeys; ++k) {
            if (std::fabs(channel->mScalingKeys[k].mTime - time) < 1e-3)
                scaling = channel->mScalingKeys[k].mValue;
        }
        return aiMatrix4x4(scaling, rotation.Normalize(), position);
    }
    return node.mTransformation;
}

// Frames that fall on key times (the first key, 6 s and the last key of each channel here) pose
// the scene as the keys do; consecutive keys of a track never flip the quaternion's sign, though
// the boxes turn a full circle.
TEST(Convert, AnimationFramesOnKeyTimesPoseTheSceneAsTheKeysDo) {
    const std::string path = Model("Collada/anims_with_full_rotations_between_keys.DAE");
    Conversion        c;
    ASSERT_NO_FATAL_FAILURE(Convert(path, &c));
    Assimp::Importer importer;
    const aiScene*   scene = Import(importer, path);
    ASSERT_TRUE(scene && scene->mNumAnimations == 1);
    const aiAnimation& animation = *scene->mAnimations[0];
    double             first = animation.mChannels[0]->mRotationKeys[0].mTime;
    double             tick = animation.mTicksPerSecond / 30.0;
    EXPECT_EQ(SummaryCount(c.result.out, "frames"), 359);
    for (int frame : {0, 179, 358}) {
        double   time = first + frame * tick;
        Expected expected = WorldVertices(
            *scene, [&](const aiNode& node) { return KeyedLocal(node, animation, time); });
        size_t meshes = 0;
        ExpectSamePositions(EngineVertices(c.Scene(), &meshes, c.Animation(), float(frame)),
                            expected, "frame " + std::to_string(frame));
    }

    CKeyFrame keys;
    ASSERT_TRUE(keys.Load(c.Animation().c_str()));
    size_t flips = 0;
    for (int32_t t = 0; t < keys.GetNodeCount(); ++t) {
        const PoseKey* track = keys.GetTracks()[t].GetKeys();
        for (uint32_t k = 1; k < keys.GetFrameCount(); ++k) {
            const Quaternion &a = track[k - 1].rotation, &b = track[k].rotation;
            flips += a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f;
        }
    }
    EXPECT_EQ(flips, 0u);
}

// simple_skin's animation: 5.5 s at 30 frames per second is 166 keys, the last on the last key;
// a different rate and the animation number are honoured.
TEST(Convert, SamplesTheAnimationFromItsFirstToItsLastKey) {
    const std::string path = Model("glTF2/simple_skin/simple_skin.gltf");
    struct Case {
        std::vector<std::string> options;
        uint32_t                 frames;
    } cases[] = {{{}, 166}, {{"--fps", "10"}, 56}, {{"--anim", "0", "--fps", "4"}, 23}};
    for (const Case& test : cases) {
        Conversion c;
        ASSERT_NO_FATAL_FAILURE(Convert(path, &c, test.options));
        CKeyFrame keys;
        ASSERT_TRUE(keys.Load(c.Animation().c_str()));
        EXPECT_EQ(keys.GetFrameCount(), test.frames);
        ASSERT_EQ(keys.GetNodeCount(), 3);
        // Node 2 turns about z: 90 degrees at 1 s and back to none at 2.5 s.
        const PoseKey* node2 = keys.GetTracks()[2].GetKeys();
        double         rate = (test.frames - 1) / 5.5;
        uint32_t at1s = uint32_t(std::lround(rate)), at2s5 = uint32_t(std::lround(2.5 * rate));
        EXPECT_NEAR(std::fabs(node2[at1s].rotation.z), std::sqrt(0.5f), 1e-3f);
        EXPECT_NEAR(std::fabs(node2[at2s5].rotation.w), 1.0f, 1e-3f);
    }
}

// ---- small glTF files ----

std::string Base64(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string       out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t v = uint32_t(bytes[i]) << 16;
        v |= i + 1 < bytes.size() ? uint32_t(bytes[i + 1]) << 8 : 0;
        v |= i + 2 < bytes.size() ? bytes[i + 2] : 0;
        out += digits[v >> 18 & 63];
        out += digits[v >> 12 & 63];
        out += i + 1 < bytes.size() ? digits[v >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? digits[v & 63] : '=';
    }
    return out;
}

// A glTF 2.0 file: one cube mesh (corners at -1 and 1, triangles counter-clockwise seen from
// outside), the given nodes (JSON objects; the first is the scene's root) and, when given, an
// animation channel that scales node 0 from 1 to 3 along x over one second.
std::string CubeGltf(const std::vector<std::string>& nodes, bool animateScale) {
    ByteWriter     buffer;
    const int      corners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                    {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    const uint16_t triangles[36] = {0, 3, 2, 0, 2, 1, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                    2, 3, 7, 2, 7, 6, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3};
    for (uint16_t index : triangles)
        buffer.Raw(&index, 2);
    for (const auto& corner : corners)
        buffer.F32(float(corner[0])).F32(float(corner[1])).F32(float(corner[2]));
    buffer.F32(0).F32(1);                             // key times
    buffer.F32(1).F32(1).F32(1).F32(3).F32(1).F32(1); // scales
    std::ostringstream json;
    json << R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[)";
    for (size_t i = 0; i < nodes.size(); ++i)
        json << (i ? "," : "") << nodes[i];
    json
        << R"(],"meshes":[{"primitives":[{"attributes":{"POSITION":1},"indices":0}]}],)"
        << R"("buffers":[{"byteLength":200,"uri":"data:application/octet-stream;base64,)"
        << Base64(buffer.bytes) << R"("}],"bufferViews":[)"
        << R"({"buffer":0,"byteOffset":0,"byteLength":72},)"
        << R"({"buffer":0,"byteOffset":72,"byteLength":96},)"
        << R"({"buffer":0,"byteOffset":168,"byteLength":8},)"
        << R"({"buffer":0,"byteOffset":176,"byteLength":24}],"accessors":[)"
        << R"({"bufferView":0,"componentType":5123,"count":36,"type":"SCALAR"},)"
        << R"({"bufferView":1,"componentType":5126,"count":8,"type":"VEC3",)"
        << R"("min":[-1,-1,-1],"max":[1,1,1]},)"
        << R"({"bufferView":2,"componentType":5126,"count":2,"type":"SCALAR","min":[0],"max":[1]},)"
        << R"({"bufferView":3,"componentType":5126,"count":2,"type":"VEC3"}])";
    if (animateScale)
        json << R"(,"animations":[{"channels":[{"sampler":0,"target":{"node":0,"path":"scale"}}],)"
             << R"("samplers":[{"input":2,"output":3}]}])";
    json << "}";
    return json.str();
}

// Converts a cube glTF; the engine's rest-pose vertices come back in out.
void ConvertCube(const std::vector<std::string>& nodes, bool animateScale, Conversion* c,
                 std::vector<aiVector3D>* vertices, Expected* expected) {
    std::string input = c->dir.File("cube.gltf");
    std::string text = CubeGltf(nodes, animateScale);
    ASSERT_TRUE(WriteFile(input, std::vector<uint8_t>(text.begin(), text.end())));
    ASSERT_NO_FATAL_FAILURE(Convert(input, c));
    Assimp::Importer importer;
    const aiScene*   scene = Import(importer, input);
    ASSERT_TRUE(scene) << importer.GetErrorString();
    *expected = WorldVertices(*scene, RestLocal);
    size_t meshes = 0;
    *vertices = EngineVertices(c->Scene(), &meshes);
}

// Every triangle of the converted cube, posed by the engine, turns clockwise seen from outside:
// its right-handed normal points into the cube.
void ExpectClockwiseFromOutside(const Conversion& c, const std::vector<aiVector3D>& vertices) {
    MesScene                 scene;
    std::vector<std::string> problems;
    std::vector<uint8_t>     bytes = ReadFile(c.Scene());
    CheckMesBytes(bytes, &scene, &problems);
    aiVector3D centre;
    for (const aiVector3D& v : vertices)
        centre += v / float(vertices.size());
    size_t triangles = 0, outward = 0;
    for (const MesFaceGroup& group : scene.meshes.at(0).faceGroups) {
        for (const std::vector<int32_t>& face : group.faces) {
            for (size_t i = 0; i + 2 < face.size(); i += 3, ++triangles) {
                const aiVector3D &a = vertices[face[i]], &b = vertices[face[i + 1]],
                                 &d = vertices[face[i + 2]];
                aiVector3D normal = (b - a) ^ (d - a);
                outward += normal * ((a + b + d) / 3.0f - centre) > 0.0f;
            }
        }
    }
    EXPECT_EQ(triangles, 12u);
    EXPECT_EQ(outward, 0u);
}

// Scale, non-uniform scale under a rotation and mirroring: none of them is in the format, all end
// up in the vertices, and the cube still shows its outside.
TEST(Convert, ScaleAndMirroringAreBakedIntoTheVertices) {
    struct Case {
        const char*              what;
        std::vector<std::string> nodes;
    } cases[] = {
        {"uniform scale",
         {R"({"children":[1],"scale":[2,2,2],"translation":[1,2,3]})",
          R"({"mesh":0,"translation":[1,0,0]})"}},
        {"stretched parent of a turned child",
         {R"({"children":[1],"scale":[3,1,0.5]})",
          R"({"mesh":0,"rotation":[0,0,0.3826834,0.9238795],"translation":[0,1,0]})"}},
        {"mirrored", {R"({"children":[1],"scale":[-1,1,1]})", R"({"mesh":0})"}},
        {"mirrored and turned", {R"({"mesh":0,"scale":[1,-2,1],"rotation":[0.5,0.5,0.5,0.5]})"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Conversion              c;
        std::vector<aiVector3D> vertices;
        Expected                expected;
        ASSERT_NO_FATAL_FAILURE(ConvertCube(test.nodes, false, &c, &vertices, &expected));
        ExpectSamePositions(vertices, expected, test.what);
        ExpectClockwiseFromOutside(c, vertices);
        ExpectValid(c);
    }
}

// A node whose animation changes its scale: the keys keep the node's place and turn, the
// summary says the vertices keep the rest pose's scale.
TEST(Convert, ReportsANodeWhoseAnimationChangesItsScale) {
    Conversion              c;
    std::vector<aiVector3D> vertices;
    Expected                expected;
    ASSERT_NO_FATAL_FAILURE(ConvertCube({R"({"mesh":0})"}, true, &c, &vertices, &expected));
    EXPECT_THAT(c.result.err, HasSubstr("is scaled differently by the animation than at rest"));
    ExpectValid(c);

    Conversion still;
    ASSERT_NO_FATAL_FAILURE(
        ConvertCube({R"({"mesh":0,"scale":[2,2,2]})"}, false, &still, &vertices, &expected));
    EXPECT_THAT(still.result.err, testing::Not(HasSubstr("note:")));
}

// ---- textures ----

// Width and height of a TGA file as the engine's reader loads it, or 0 and 0.
std::pair<int, int> TgaSize(const std::string& path) {
    CTGAImage image;
    if (!image.Load(path.c_str()))
        return {0, 0};
    return {image.GetWidth(), image.GetHeight()};
}

TEST(Convert, WritesEachTextureOnceAsATgaNamedAfterIt) {
    struct Case {
        const char*              model;
        std::vector<const char*> textures; // the written names, without .TGA
    } cases[] = {
        {"OBJ/spider.obj", {"SpiderTex", "drkwood2", "engineflare1", "wal67ar_small"}},
        {"Collada/duck.dae", {"duckCM"}},
        {"glTF2/BoxTextured-glTF/BoxTextured.gltf", {"CesiumLogoFlat"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.model);
        Conversion c;
        ASSERT_NO_FATAL_FAILURE(Convert(Model(test.model), &c));
        EXPECT_THAT(c.result.out, HasSubstr("  textures   " + std::to_string(test.textures.size()) +
                                            " (0 of them plain colours)"));
        MesScene                 scene;
        std::vector<std::string> problems;
        EXPECT_TRUE(CheckMesBytes(ReadFile(c.Scene()), &scene, &problems));
        std::set<std::string> named;
        for (const MesMaterial& material : scene.materials) {
            if (!material.texture.empty())
                named.insert(material.texture);
        }
        EXPECT_EQ(named.size(), test.textures.size());
        for (const char* texture : test.textures) {
            EXPECT_TRUE(named.count(texture)) << texture;
            auto size = TgaSize(c.dir.File(std::string(texture) + ".TGA"));
            EXPECT_GT(size.first, 0) << texture;
            // Power-of-two sides, for drivers that take nothing else.
            EXPECT_EQ(size.first & (size.first - 1), 0) << texture;
            EXPECT_EQ(size.second & (size.second - 1), 0) << texture;
        }
    }
}

// ---- usage and errors ----

TEST(Convert, HelpAndUsageErrors) {
    ToolResult help = RunTool({"convert", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, HasSubstr("usage: vorn-tool convert INPUT OUTDIR"));
    ToolResult list = RunTool({"--help"});
    EXPECT_THAT(list.out, HasSubstr("convert"));

    const std::string                           input = Model("glTF2/simple_skin/simple_skin.gltf");
    const std::vector<std::vector<std::string>> bad = {
        {"convert"},
        {"convert", input},
        {"convert", input, "out", "extra"},
        {"convert", input, "out", "--fps", "0"},
        {"convert", input, "out", "--fps", "fast"},
        {"convert", input, "out", "--anim", "-1"},
        {"convert", input, "out", "--anim"},
        {"convert", input, "out", "--colour"},
    };
    for (const std::vector<std::string>& args : bad) {
        ToolResult result = RunTool(args);
        EXPECT_EQ(result.status, 2) << args.back();
        EXPECT_THAT(result.err, HasSubstr("usage: vorn-tool convert")) << args.back();
    }
}

// Each refused input: exit 1, one clear line, nothing written.
TEST(Convert, RefusesWhatItCannotConvert) {
    TempDir     inputs;
    std::string text = inputs.File("notes.xyz"), broken = inputs.File("broken.gltf");
    ASSERT_TRUE(WriteFile(text, {'h', 'e', 'l', 'l', 'o', '\n'}));
    ASSERT_TRUE(WriteFile(broken, {'{', '"', 'a', 's'}));
    struct Case {
        std::vector<std::string> args;
        const char*              says;
    } cases[] = {
        {{inputs.File("missing.obj")}, "no such file"},
        {{inputs.path}, "cannot read"},
        {{text}, "not a model format that can be converted"},
        {{broken}, "cannot be read as a model"},
        {{Model("glTF2/simple_skin/simple_skin.gltf"), "--anim", "1"},
         "has 1 animations (0 to 0), not animation 1"},
        {{Model("Collada/duck.dae"), "--anim", "1"},
         "has no animation, so there is no animation 1"},
    };
    for (const Case& test : cases) {
        TempDir                  out;
        std::vector<std::string> args = {"convert", test.args[0], out.path};
        args.insert(args.end(), test.args.begin() + 1, test.args.end());
        ToolResult result = RunTool(args);
        EXPECT_EQ(result.status, 1) << test.says;
        EXPECT_THAT(result.err, HasSubstr(test.says));
        EXPECT_TRUE(std::filesystem::is_empty(out.path)) << test.says;
    }
}

// A material without an image shows its diffuse colour: a one-pixel texture of it, sampled at the
// pixel's middle. So do materials whose image is missing or cannot be decoded.
TEST(Convert, MaterialsWithoutAnImageShowTheirColour) {
    TempDir     inputs;
    std::string obj = inputs.File("box.obj"), mtl = inputs.File("box.mtl");
    std::string objText = "mtllib box.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
                          "usemtl paint\nf 1/1 2/2 3/3\nusemtl plain\nf 1/1 2/2 3/3\n"
                          "usemtl broken\nf 1/1 2/2 3/3\n";
    std::string mtlText = "newmtl paint\nKd 1 0 0\nmap_Kd nowhere.png\n"
                          "newmtl plain\nKd 0 0.5 1\n"
                          "newmtl broken\nKd 0 1 0\nmap_Kd broken.png\n";
    ASSERT_TRUE(WriteFile(obj, std::vector<uint8_t>(objText.begin(), objText.end())));
    ASSERT_TRUE(WriteFile(mtl, std::vector<uint8_t>(mtlText.begin(), mtlText.end())));
    ASSERT_TRUE(WriteFile(inputs.File("broken.png"), {0x89, 'P', 'N', 'G', 0, 0}));
    Conversion c;
    ASSERT_NO_FATAL_FAILURE(Convert(obj, &c));
    EXPECT_THAT(c.result.err,
                HasSubstr("note: texture \"nowhere.png\": image not found; its materials show "
                          "their own colours"));
    EXPECT_THAT(c.result.err, HasSubstr("note: texture \"broken.png\": "));
    EXPECT_THAT(c.result.out, HasSubstr("  textures   3 (3 of them plain colours)"));
    ExpectValid(c);

    MesScene                 scene;
    std::vector<std::string> problems;
    EXPECT_TRUE(CheckMesBytes(ReadFile(c.Scene()), &scene, &problems));
    std::map<std::string, std::string> textureOf;
    for (const MesMaterial& material : scene.materials)
        textureOf[material.name] = material.texture;
    EXPECT_EQ(textureOf["paint"], "colour.paint");
    EXPECT_EQ(textureOf["plain"], "colour.plain");
    EXPECT_EQ(textureOf["broken"], "broken");
    struct Pixel {
        const char* texture;
        uint8_t     rgb[3];
    } pixels[] = {
        {"colour.paint", {255, 0, 0}}, {"colour.plain", {0, 128, 255}}, {"broken", {0, 255, 0}}};
    for (const Pixel& expected : pixels) {
        CTGAImage image;
        ASSERT_TRUE(image.Load(c.dir.File(std::string(expected.texture) + ".TGA").c_str()));
        ASSERT_EQ(image.GetWidth() * image.GetHeight(), 1) << expected.texture;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(image.GetPixels()[i], expected.rgb[i]) << expected.texture;
    }
    // The groups with a plain colour from the start sample the middle of their pixel.
    size_t middle = 0;
    for (const MesMesh& mesh : scene.meshes) {
        for (const MeshVertex& v : mesh.vertices)
            middle += v.s == 0.5f && v.t == 0.5f;
    }
    EXPECT_EQ(middle, 6u);
}

// ---- names and animation numbers ----

bool WriteText(const std::string& path, const std::string& text) {
    return WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

const char* const triangleObj = "o tri\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

// Plain-colour textures, and only they, have names that read as plain (IsPlainTextureName): an
// image whose file name would start as one is written under another name.
TEST(Convert, OnlyPlainColourTexturesHavePlainNames) {
    TempDir     inputs;
    std::string obj = inputs.File("two.obj");
    ASSERT_TRUE(WriteText(obj, "mtllib two.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\n"
                               "vt 0 1\nusemtl paint\nf 1/1 2/2 3/3\nusemtl picture\n"
                               "f 1/1 3/3 2/2\n"));
    ASSERT_TRUE(WriteText(inputs.File("two.mtl"), "newmtl paint\nKd 1 0 0\nnewmtl picture\n"
                                                  "Kd 1 1 1\nmap_Kd colour.paint.jpg\n"));
    std::filesystem::copy_file(Model("OBJ/SpiderTex.jpg"), inputs.File("colour.paint.jpg"));
    Conversion c;
    ASSERT_NO_FATAL_FAILURE(Convert(obj, &c));
    MesScene                 scene;
    std::vector<std::string> problems;
    ASSERT_TRUE(CheckMesBytes(ReadFile(c.Scene()), &scene, &problems));
    std::map<std::string, std::string> textureOf;
    for (const MesMaterial& material : scene.materials)
        textureOf[material.name] = material.texture;
    EXPECT_EQ(textureOf["paint"], PlainTextureName("paint"));
    EXPECT_TRUE(IsPlainTextureName(textureOf["paint"]));
    EXPECT_FALSE(IsPlainTextureName(textureOf["picture"])) << textureOf["picture"];
    EXPECT_GT(TgaSize(c.dir.File(textureOf["picture"] + ".TGA")).first, 1);
    ExpectValid(c);
}

// A conversion whose writes fail (here past a file size limit, as on a full disk) replaces
// nothing: keep.MES and keep.KNX stay byte for byte, its texture (written before the scene failed)
// does not appear, no temporary file is left, and the line names the file and the reason. A
// folder that the conversion made is removed again.
TEST(Convert, AFailedWriteLeavesTheFolderAsItWas) {
    TempDir     inputs, out;
    std::string obj = inputs.File("many.obj");
    std::string text = "mtllib many.mtl\nusemtl paint\n"; // a plain colour: a 1x1 texture
    for (int i = 0; i < 400; ++i) {
        std::string x = std::to_string(i);
        text += "v " + x + " 0 0\nv " + x + " 1 0\nv " + x + " 0 1\n";
        text += "f " + std::to_string(3 * i + 1) + " " + std::to_string(3 * i + 2) + " " +
                std::to_string(3 * i + 3) + "\n";
    }
    ASSERT_TRUE(WriteText(obj, text));
    ASSERT_TRUE(WriteText(inputs.File("many.mtl"), "newmtl paint\nKd 1 0 0\n"));
    ASSERT_TRUE(WriteText(out.File("keep.MES"), "the old scene"));
    ASSERT_TRUE(WriteText(out.File("keep.KNX"), "the old animation"));
    auto before = FolderFiles(out.path);

    const long limit = 8192; // the texture and the animation fit, the scene does not
    ToolResult full = RunTool({"convert", obj, out.path, "--name", "keep"}, limit);
    EXPECT_EQ(full.status, 1);
    EXPECT_THAT(full.err, HasSubstr("vorn-tool: " + out.File("keep.MES") + ": cannot write (" +
                                    std::strerror(EFBIG) + ")"));
    EXPECT_THAT(full.out, testing::Not(HasSubstr("wrote")));
    EXPECT_EQ(FolderFiles(out.path), before);
    ToolResult fresh = RunTool({"convert", obj, out.File("new"), "--name", "keep"}, limit);
    EXPECT_EQ(fresh.status, 1);
    EXPECT_FALSE(std::filesystem::exists(out.File("new")));

    ToolResult fits = RunTool({"convert", obj, out.path, "--name", "keep"});
    ASSERT_EQ(fits.status, 0) << fits.err;
    auto after = FolderFiles(out.path);
    EXPECT_EQ(after.size(), 3u); // keep.MES, keep.KNX and the texture, nothing else
    EXPECT_GT(after["keep.MES"].size(), size_t(limit));
    EXPECT_LT(after["keep.KNX"].size(), size_t(limit));
}

// --name must name a file inside OUTDIR: anything else is a usage error naming the argument,
// and nothing is written.
TEST(Convert, RefusesNamesThatAreNotPlainFileNames) {
    TempDir     inputs;
    std::string obj = inputs.File("tri.obj");
    ASSERT_TRUE(WriteText(obj, triangleObj));
    for (const std::string name : {"", ".", "..", "a/b", "a\\b", "/tmp/x", "../up", "sub/"}) {
        TempDir    out;
        ToolResult result = RunTool({"convert", obj, out.path + "/new", "--name", name});
        EXPECT_EQ(result.status, 2) << name;
        EXPECT_THAT(result.err, HasSubstr("--name needs a plain file name")) << name;
        EXPECT_THAT(result.err, HasSubstr("not '" + name + "'"));
        EXPECT_THAT(result.err, HasSubstr("usage: vorn-tool convert")) << name;
        EXPECT_TRUE(std::filesystem::is_empty(out.path)) << name;
    }
    // Dots inside a name are fine.
    TempDir    out;
    ToolResult result = RunTool({"convert", obj, out.path, "--name", "v1.2"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(std::filesystem::exists(out.File("v1.2.MES")));
}

// Animation 0 is the default; on a model without animations it gives the rest pose, as when
// --anim is not given.
TEST(Convert, AnimationZeroOfAStaticModelIsItsRestPose) {
    TempDir     inputs;
    std::string obj = inputs.File("tri.obj");
    ASSERT_TRUE(WriteText(obj, triangleObj));
    Conversion plain, zero;
    ASSERT_NO_FATAL_FAILURE(Convert(obj, &plain));
    ASSERT_NO_FATAL_FAILURE(Convert(obj, &zero, {"--anim", "0"}));
    EXPECT_THAT(zero.result.out, HasSubstr("  frames     1 (no animation: the rest pose)"));
    EXPECT_EQ(ReadFile(zero.Animation()), ReadFile(plain.Animation()));
    EXPECT_EQ(ReadFile(zero.Scene()), ReadFile(plain.Scene()));
}

// ---- non-finite numbers ----

// A vertex that a triangle uses and that holds a NaN or an infinity is refused, naming the mesh,
// the vertex and its numbers; nothing is written. (The importer reads a NaN texture coordinate
// from an OBJ as 0; other formats keep it, below.)
TEST(Convert, RefusesNonFiniteVerticesThatTrianglesUse) {
    struct Case {
        const char* what;
        std::string obj;
        const char* says;
    } cases[] = {
        {"position", "o tri\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 2 nan\nf 1 2 3\nf 1 3 4\n",
         "mesh \"tri\" vertex 3 has a non-finite position (1, 2, nan) and a triangle uses it"},
        {"infinite position", "o tri\nv 0 0 0\nv -inf 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n",
         "mesh \"tri\" vertex 1 has a non-finite position (-inf, 0, 0)"},
        {"normal", "o tri\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvn inf 0 1\nvn 0 0 1\nf 1//1 2//2 3//2\n",
         "mesh \"tri\" vertex 0 has a non-finite normal (inf, 0, 1) and a triangle uses it"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        TempDir inputs, out;
        ASSERT_TRUE(WriteText(inputs.File("tri.obj"), test.obj));
        ToolResult result = RunTool({"convert", inputs.File("tri.obj"), out.path});
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.err, HasSubstr("tri.obj: " + std::string(test.says)));
        EXPECT_TRUE(std::filesystem::is_empty(out.path));
    }
}

// The importer drops vertices that no face uses, so these scenes are built as it would hand
// them over: a root node holding one triangle mesh, and (when animated) one channel for it.
void MemoryScene(aiScene* scene, const std::vector<aiVector3D>& vertices,
                 const std::vector<unsigned>& indices) {
    scene->mRootNode = new aiNode("root");
    scene->mRootNode->mNumMeshes = 1;
    scene->mRootNode->mMeshes = new unsigned[1]{0};
    aiMesh* mesh = new aiMesh;
    mesh->mName = "shape";
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = unsigned(vertices.size());
    mesh->mVertices = new aiVector3D[vertices.size()];
    std::copy(vertices.begin(), vertices.end(), mesh->mVertices);
    mesh->mNumFaces = unsigned(indices.size() / 3);
    mesh->mFaces = new aiFace[mesh->mNumFaces];
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        mesh->mFaces[f].mNumIndices = 3;
        mesh->mFaces[f].mIndices = new unsigned[3];
        std::copy(&indices[3 * f], &indices[3 * f] + 3, mesh->mFaces[f].mIndices);
    }
    scene->mNumMeshes = 1;
    scene->mMeshes = new aiMesh* [1] { mesh };
}

// A non-finite vertex that no triangle uses is dropped: the triangles keep their corners, the
// count and a note say which vertex went.
TEST(Convert, DropsNonFiniteVerticesThatNoTriangleUses) {
    const float nan = std::nanf("");
    aiScene     input;
    MemoryScene(&input, {{0, 0, 0}, {nan, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, INFINITY}},
                {0, 2, 3});
    ConvertedScene out;
    std::string    problem;
    ASSERT_TRUE(BuildScene(input, "shape", ".", &out, &problem)) << problem;
    EXPECT_EQ(out.vertexCount, 3u);
    EXPECT_EQ(out.droppedVertices, 2u);
    EXPECT_THAT(out.notes, testing::Contains(HasSubstr(
                               "mesh \"root\" vertex 1: dropped: its position (nan, 0, 0) is "
                               "not finite and no triangle uses it")));
    EXPECT_THAT(out.notes, testing::Contains(HasSubstr("mesh \"root\" vertex 4: dropped")));
    ASSERT_EQ(out.scene.meshes.size(), 1u);
    const MesMesh& mesh = out.scene.meshes[0];
    ASSERT_EQ(mesh.vertices.size(), 3u);
    std::set<std::pair<float, float>> corners;
    for (int32_t index : mesh.faceGroups.at(0).faces.at(0)) {
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 3);
        corners.insert({mesh.vertices[index].x, mesh.vertices[index].y});
    }
    EXPECT_EQ(corners, (std::set<std::pair<float, float>>{{0, 0}, {1, 0}, {0, 1}}));
}

// A NaN texture coordinate is refused where it maps an image, and harmless where the material
// shows a plain colour (every vertex then takes the middle of its one texel).
TEST(Convert, RefusesANonFiniteTextureCoordinateWhereThereIsAnImage) {
    for (bool image : {true, false}) {
        SCOPED_TRACE(image ? "image" : "plain colour");
        aiScene input;
        MemoryScene(&input, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
        aiMesh* mesh = input.mMeshes[0];
        mesh->mNumUVComponents[0] = 2;
        mesh->mTextureCoords[0] = new aiVector3D[3]{{0, 0, 0}, {1, 0, 0}, {std::nanf(""), 1, 0}};
        aiMaterial* material = new aiMaterial;
        aiString    file("wood.png");
        material->AddProperty(&file, AI_MATKEY_TEXTURE_DIFFUSE(0));
        input.mNumMaterials = 1;
        input.mMaterials = new aiMaterial* [1] { material };
        TempDir folder;
        if (image) {
            ASSERT_TRUE(WriteFile(folder.File("wood.png"), {0x89, 'P', 'N', 'G'}));
        }
        ConvertedScene out;
        std::string    problem;
        EXPECT_EQ(BuildScene(input, "shape", folder.path, &out, &problem), !image);
        if (image) {
            EXPECT_EQ(problem,
                      "mesh \"root\" vertex 2 has a non-finite texture coordinate (nan, 1) "
                      "and a triangle uses it");
        }
    }
}

// An embedded image without a name of its own is named after the model and its index; the rest of
// the material's reference (the file's text) never reaches the name, which must stay a plain
// file name in the output folder.
TEST(Convert, AnEmbeddedTextureIsNamedByItsIndexOnly) {
    aiScene input;
    MemoryScene(&input, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    input.mMeshes[0]->mNumUVComponents[0] = 2;
    input.mMeshes[0]->mTextureCoords[0] = new aiVector3D[3]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    aiTexture* image = new aiTexture;
    image->mWidth = 4; // compressed: four bytes of a PNG, never decoded here
    image->mHeight = 0;
    image->pcData = reinterpret_cast<aiTexel*>(new uint8_t[4]{0x89, 'P', 'N', 'G'});
    input.mNumTextures = 1;
    input.mTextures = new aiTexture* [1] { image };
    aiMaterial* material = new aiMaterial;
    aiString    reference("*0/../../escaped");
    material->AddProperty(&reference, AI_MATKEY_TEXTURE_DIFFUSE(0));
    input.mNumMaterials = 1;
    input.mMaterials = new aiMaterial* [1] { material };
    ConvertedScene out;
    std::string    problem;
    ASSERT_TRUE(BuildScene(input, "shape", ".", &out, &problem)) << problem;
    ASSERT_EQ(out.textures.size(), 1u);
    EXPECT_EQ(out.textures[0].name, "shape_texture0");
}

// A rest pose or a key that is not finite is refused, naming the node (and the frame): the
// rigid frames made from such a transform would hide the fault.
TEST(Convert, RefusesNonFiniteRestPosesAndKeys) {
    const float nan = std::nanf("");
    {
        aiScene input;
        MemoryScene(&input, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
        input.mRootNode->mTransformation.b4 = nan;
        ConvertedScene out;
        std::string    problem;
        EXPECT_FALSE(BuildScene(input, "shape", ".", &out, &problem));
        EXPECT_THAT(problem, HasSubstr("node \"root\": its rest pose is not finite (its transform "
                                       "[1 0 0 0; 0 1 0 nan; 0 0 1 0])"));
    }
    aiScene input;
    MemoryScene(&input, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    aiNode* child = new aiNode("arm");
    input.mRootNode->addChildren(1, &child);
    aiNodeAnim* channel = new aiNodeAnim;
    channel->mNodeName = "arm";
    channel->mNumPositionKeys = 2;
    channel->mPositionKeys = new aiVectorKey[2]{{0.0, {0, 0, 0}}, {1.0, {nan, 0, 0}}};
    aiAnimation animation;
    animation.mTicksPerSecond = 1.0;
    animation.mNumChannels = 1;
    animation.mChannels = new aiNodeAnim* [1] { channel };
    ConvertedScene scene;
    std::string    problem;
    ASSERT_TRUE(BuildScene(input, "shape", ".", &scene, &problem)) << problem;
    KnxAnimation keys;
    EXPECT_FALSE(SampleAnimation(animation, 30.0, &scene, &keys, &problem));
    // Frame 0 is the first key; frame 1 already blends towards the NaN.
    EXPECT_THAT(problem, HasSubstr("node \"arm\" frame 1 (0.0333333 s): the animation's key is "
                                   "not finite (position (nan, 0, 0)"));
}

// ---- shared vertices and smooth normals ----

// A sphere without normals whose triangles each list their own three corners (as an OBJ writer
// may): corners at one position get one smooth normal, pointing out, and become one vertex.
TEST(Convert, JoinsCornersAtOnePositionIntoOneSmoothVertex) {
    const int    rings = 12, segments = 24;
    const double pi = 3.14159265358979;
    auto         at = [&](int i, int j) {
        double s = std::sin(pi * i / rings);
        return aiVector3D(float(s * std::cos(2 * pi * j / segments)),
                                  float(std::cos(pi * i / rings)),
                                  float(s * std::sin(2 * pi * j / segments)));
    };
    std::ostringstream obj;
    int                corners = 0;
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            for (aiVector3D p : {at(i, j), at(i + 1, j + 1), at(i + 1, j), at(i, j), at(i, j + 1),
                                 at(i + 1, j + 1)}) {
                char line[96];
                std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", p.x, p.y, p.z);
                obj << line;
            }
            obj << "f " << corners + 1 << " " << corners + 2 << " " << corners + 3 << "\nf "
                << corners + 4 << " " << corners + 5 << " " << corners + 6 << "\n";
            corners += 6;
        }
    }
    TempDir inputs;
    ASSERT_TRUE(WriteText(inputs.File("ball.obj"), obj.str()));
    const long       positions = (rings - 1) * segments + 2; // the seam and poles printed alike
    Assimp::Importer importer;
    const aiScene*   scene = Import(importer, inputs.File("ball.obj"));
    ASSERT_TRUE(scene);
    ASSERT_EQ(scene->mNumMeshes, 1u);
    const aiMesh& mesh = *scene->mMeshes[0];
    EXPECT_EQ(long(mesh.mNumVertices), positions);
    ASSERT_TRUE(mesh.mNormals);
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
        aiVector3D out = mesh.mVertices[v].NormalizeSafe();
        EXPECT_NEAR(mesh.mNormals[v].Length(), 1.0f, 1e-5f) << "vertex " << v;
        EXPECT_GT(mesh.mNormals[v] * out, 0.995f) << "vertex " << v;
    }
    Conversion c;
    ASSERT_NO_FATAL_FAILURE(Convert(inputs.File("ball.obj"), &c));
    EXPECT_EQ(SummaryCount(c.result.out, "vertices"), positions);
}

// Vertices equal in all but their bone weights stay apart; the bone then names the kept ones.
TEST(Convert, JoiningKeepsVerticesThatBonesTellApart) {
    aiScene input;
    MemoryScene(&input, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 1, 0}, {-1, 0, 0}},
                {0, 1, 2, 3, 4, 5});
    aiMesh* mesh = input.mMeshes[0];
    aiBone* bone = new aiBone;
    bone->mName = "root";
    bone->mNumWeights = 2;
    bone->mWeights = new aiVertexWeight[2]{{3, 1.0f}, {5, 0.5f}};
    mesh->mNumBones = 1;
    mesh->mBones = new aiBone* [1] { bone };
    mesh->mNormals = new aiVector3D[6];
    for (unsigned v = 0; v < 6; ++v)
        mesh->mNormals[v] = {0, 0, 1};
    FinishMeshes(&input);
    ASSERT_EQ(mesh->mNumVertices, 5u); // vertex 4 joins vertex 2
    EXPECT_EQ(mesh->mFaces[1].mIndices[0], 3u);
    EXPECT_EQ(mesh->mFaces[1].mIndices[1], 2u);
    EXPECT_EQ(mesh->mFaces[1].mIndices[2], 4u);
    EXPECT_EQ(mesh->mVertices[4], aiVector3D(-1, 0, 0));
    ASSERT_EQ(bone->mNumWeights, 2u);
    EXPECT_EQ(bone->mWeights[0].mVertexId, 3u);
    EXPECT_EQ(bone->mWeights[1].mVertexId, 4u);
}

// A mesh with normals (each vertex looked up in the table, its slot asked for ahead) larger than
// the look-ahead: the second half repeats the first, and the repeats whose normal differs stay.
TEST(Convert, JoiningFindsEveryRepeatOfALargeMeshWithNormals) {
    const unsigned          half = 60, count = 2 * half;
    std::vector<aiVector3D> positions;
    std::vector<unsigned>   indices;
    for (unsigned v = 0; v < count; ++v) {
        unsigned k = v % half;
        positions.push_back({float(k), float(k * k % 7), 0.0f});
        indices.push_back(v);
    }
    aiScene input;
    MemoryScene(&input, positions, indices);
    aiMesh* mesh = input.mMeshes[0];
    mesh->mNormals = new aiVector3D[count];
    for (unsigned v = 0; v < count; ++v)
        mesh->mNormals[v] = v >= half && v % 5 == 0 ? aiVector3D(0, 1, 0) : aiVector3D(0, 0, 1);
    FinishMeshes(&input);
    ASSERT_EQ(mesh->mNumVertices, half + half / 5);
    for (unsigned v = 0; v < count; ++v) {
        unsigned expected = v < half || v % 5 != 0 ? v % half : half + (v - half) / 5;
        unsigned got = mesh->mFaces[v / 3].mIndices[v % 3];
        EXPECT_EQ(got, expected) << "corner " << v;
        ASSERT_LT(got, mesh->mNumVertices);
        EXPECT_EQ(mesh->mVertices[got], positions[v]) << "corner " << v;
    }
}

} // namespace
