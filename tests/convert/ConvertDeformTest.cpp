// Skins, morph targets, points and lines from a model record through the importer's scene into the
// SKIN, MORF and PRIM chunks and the .KNX's MWGT chunk: the chunks read back by a reader written
// here from docs/mes-extras.md alone, the blended rest pose landing where the rigid one does, the
// sampled weights and curves, the checker's refusals, and the importer's own point and line files.
#include "RunTool.h"

#include "io/MesFormat.h"
#include "tools/content/MesCheck.h"
#include "tools/content/MesWriter.h"
#include "tools/convert/Convert.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <tuple>

namespace {

using namespace std::string_literals;
using testing::HasSubstr;

// ---- a reader of the block as the document lays it out ----

struct Bytes {
    const std::vector<uint8_t>& data;
    size_t                      at;
    int32_t                     I32() {
                            int32_t v;
                            std::memcpy(&v, &data.at(at + 3) - 3, 4);
                            at += 4;
                            return v;
    }
    float F32() {
        float v;
        std::memcpy(&v, &data.at(at + 3) - 3, 4);
        at += 4;
        return v;
    }
    uint16_t U16() {
        uint16_t v = uint16_t(data.at(at) | data.at(at + 1) << 8);
        at += 2;
        return v;
    }
    uint8_t U8() { return data.at(at++); }
};

// The payload offset of chunk id in the block of a .MES file, or 0 when there is none.
size_t ChunkAt(const std::vector<uint8_t>& bytes, const char* id) {
    std::string text(bytes.begin(), bytes.end());
    size_t      block = text.rfind("\4VEXT");
    if (block == std::string::npos)
        return 0;
    Bytes in{bytes, block + 5};
    EXPECT_EQ(in.I32(), 1);
    int32_t chunks = in.I32();
    for (int32_t c = 0; c < chunks; ++c) {
        std::string name(bytes.begin() + in.at, bytes.begin() + in.at + 4);
        in.at += 4;
        uint32_t size = uint32_t(in.I32());
        if (name == id)
            return in.at;
        in.at += size;
    }
    return 0;
}

struct Built {
    ConvertedScene       scene;
    KnxAnimation         animation;
    std::vector<uint8_t> bytes;
};

// The record through SceneFromRecord and BuildScene (and its first animation at fps), encoded.
void Build(ModelRecord record, Built* out, double fps = 4.0) {
    ScenePointer scene = SceneFromRecord(std::move(record));
    ASSERT_TRUE(scene);
    std::string why;
    ASSERT_TRUE(BuildScene(*scene, "model", ".", &out->scene, &why)) << why;
    if (scene->mNumAnimations > 0) {
        ASSERT_TRUE(
            SampleAnimation(*scene->mAnimations[0], fps, &out->scene, &out->animation, &why))
            << why;
    }
    ASSERT_TRUE(EncodeMes(out->scene.scene, &out->bytes, &why)) << why;
}

ModelMesh Triangle() {
    ModelMesh mesh;
    mesh.name = "tri";
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    mesh.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    mesh.triangles = {0, 1, 2};
    return mesh;
}

ModelNode Node(const std::string& name, int32_t parent, Vector3 at) {
    ModelNode node;
    node.name = name, node.parent = parent, node.translation = at;
    return node;
}

std::array<float, 16> Translation(float x, float y, float z) {
    return {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1};
}

// ---- skins ----

// A triangle over two joints: the root at the origin and a child one unit along x. The second
// joint's node shares the first's name, so its bone must find it by the name made unique.
ModelRecord TwoJointSkin() {
    ModelRecord record;
    record.materials.emplace_back();
    record.nodes = {Node("body", -1, {5, 0, 0}), Node("bone", 0, {0, 0, 0}),
                    Node("bone", 1, {1, 0, 0})};
    record.nodes[0].meshes = {0};
    ModelMesh mesh = Triangle();
    mesh.skin = 0;
    mesh.joints = {{0, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}};
    mesh.weights = {{1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, {0.75f, 0.25f, 0, 0}};
    record.meshes.push_back(mesh);
    // The bind pose is the rest pose: joint 1 at (5, 0, 0), joint 2 at (6, 0, 0).
    record.skins.push_back({"skin", {1, 2}, {Translation(-5, 0, 0), Translation(-6, 0, 0)}});
    return record;
}

// The place of a skinned vertex blended at the rest pose, and of its rigid vertex, in world space.
void RestPlaces(const ConvertedScene& scene, const MesMesh& mesh, size_t v, Vector3* blended,
                Vector3* rigid) {
    *rigid = AffinePoint(scene.nodes[mesh.vertexNodes[v]].frame,
                         {mesh.vertices[v].x, mesh.vertices[v].y, mesh.vertices[v].z});
    *blended = {0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const MesSkinJoint& joint = mesh.skin.joints[mesh.skin.influences[v].joints[i]];
        Affine              bind;
        for (int k = 0; k < 12; ++k)
            bind.m[k / 4][k % 4] = joint.bind[k];
        Vector3 p = AffinePoint(AffineMultiply(scene.nodes[joint.node].frame, bind),
                                mesh.skin.positions[v]);
        float   w = mesh.skin.influences[v].weights[i];
        blended->x += w * p.x, blended->y += w * p.y, blended->z += w * p.z;
    }
}

void ExpectBlendedAtRigid(const ConvertedScene& scene, const std::string& what) {
    size_t skinned = 0;
    for (const MesMesh& mesh : scene.scene.meshes) {
        if (mesh.skin.joints.empty())
            continue;
        ++skinned;
        for (size_t v = 0; v < mesh.vertices.size(); ++v) {
            Vector3 blended, rigid;
            RestPlaces(scene, mesh, v, &blended, &rigid);
            float tolerance =
                1e-4f * (1.0f + std::fabs(rigid.x) + std::fabs(rigid.y) + std::fabs(rigid.z));
            EXPECT_NEAR(blended.x, rigid.x, tolerance) << what << " vertex " << v;
            EXPECT_NEAR(blended.y, rigid.y, tolerance) << what << " vertex " << v;
            EXPECT_NEAR(blended.z, rigid.z, tolerance) << what << " vertex " << v;
        }
    }
    EXPECT_GT(skinned, 0u) << what;
}

TEST(ConvertDeform, ATwoJointSkinIsWrittenAsTheDocumentLaysItOut) {
    Built built;
    ASSERT_NO_FATAL_FAILURE(Build(TwoJointSkin(), &built));
    ExpectBlendedAtRigid(built.scene, "two joints");
    size_t at = ChunkAt(built.bytes, mesChunkSkins);
    ASSERT_NE(at, 0u);
    Bytes in{built.bytes, at};
    EXPECT_EQ(in.I32(), 1); // one record
    EXPECT_EQ(in.I32(), 0); // mesh 0
    ASSERT_EQ(in.I32(), 3); // vertices
    ASSERT_EQ(in.I32(), 2); // joints: each bone's node, with its bind matrix
    int32_t nodes[2];
    float   bindX[2];
    for (int j = 0; j < 2; ++j) {
        nodes[j] = in.I32();
        float bind[12];
        for (float& value : bind)
            value = in.F32();
        bindX[j] = bind[3];
    }
    EXPECT_EQ(built.scene.scene.nodes[size_t(nodes[0])].name, "bone");
    EXPECT_EQ(built.scene.scene.nodes[size_t(nodes[1])].name, "bone_2");
    EXPECT_FLOAT_EQ(bindX[0], -5.0f);
    EXPECT_FLOAT_EQ(bindX[1], -6.0f);
    const float positions[3][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    for (const auto& p : positions) {
        for (float coordinate : p)
            EXPECT_FLOAT_EQ(in.F32(), coordinate);
        EXPECT_FLOAT_EQ(in.F32(), 0.0f);
        EXPECT_FLOAT_EQ(in.F32(), 0.0f);
        EXPECT_FLOAT_EQ(in.F32(), 1.0f);
    }
    // Heaviest first, summing to 1; the vertex's own record follows the heaviest.
    const uint16_t joints[3][2] = {{0, 0}, {0, 1}, {1, 0}};
    const float    weights[3][2] = {{1, 0}, {0.5f, 0.5f}, {0.75f, 0.25f}};
    for (int v = 0; v < 3; ++v) {
        uint16_t j[4] = {in.U16(), in.U16(), in.U16(), in.U16()};
        float    w[4] = {in.F32(), in.F32(), in.F32(), in.F32()};
        EXPECT_FLOAT_EQ(w[0], weights[v][0]) << v;
        EXPECT_FLOAT_EQ(w[1], weights[v][1]) << v;
        EXPECT_EQ(w[2] + w[3], 0.0f) << v;
        EXPECT_EQ(j[0], joints[v][0]) << v;
        if (w[1] > 0) {
            EXPECT_EQ(j[1], joints[v][1]) << v;
        }
    }
    EXPECT_EQ(in.at, built.bytes.size()); // the last chunk
    MesScene                 read;
    std::vector<std::string> problems;
    EXPECT_TRUE(CheckMesBytes(built.bytes, &read, &problems)) << testing::PrintToString(problems);
    EXPECT_EQ(read.meshes[0].skin.joints.size(), 2u);
}

// Every vertex that follows one joint alone is drawn exactly by the rigid scene: no chunk.
TEST(ConvertDeform, ASkinWhoseVerticesFollowOneJointEachIsRigid) {
    ModelRecord record = TwoJointSkin();
    record.meshes[0].joints = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    record.meshes[0].weights = {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    Built built;
    ASSERT_NO_FATAL_FAILURE(Build(record, &built));
    EXPECT_EQ(ChunkAt(built.bytes, mesChunkSkins), 0u);
}

// The importer's skins (glTF, FBX, Collada, MD5): blended at rest, every vertex lands on its rigid
// self.
TEST(ConvertDeform, ImportedSkinsBlendAtRestWhereTheRigidVerticesLie) {
    for (const char* path :
         {"glTF2/simple_skin/simple_skin.gltf", "FBX/huesitos.fbx", "MD5/SimpleCube.md5mesh"}) {
        Assimp::Importer importer;
        const aiScene*   scene =
            importer.ReadFile(std::string(VORN_ASSIMP_MODELS) + "/" + path, ConvertImportFlags());
        ASSERT_TRUE(scene) << path;
        aiScene* own = importer.GetOrphanedScene();
        FinishMeshes(own);
        ConvertedScene built;
        std::string    why;
        ASSERT_TRUE(BuildScene(*own, "model", ".", &built, &why)) << why;
        ExpectBlendedAtRigid(built, path);
        delete own;
    }
}

// ---- morph targets ----

// Two targets on a node scaled by 2, the first's weight animated from 0 to 1 over a second.
ModelRecord TwoTargetMorph(ModelChannel::Interpolation interpolation) {
    ModelRecord record;
    record.materials.emplace_back();
    record.nodes = {Node("root", -1, {0, 0, 0})};
    record.nodes[0].scale = Vector3{2, 2, 2};
    record.nodes[0].meshes = {0};
    ModelMesh mesh = Triangle();
    mesh.morphs.resize(2);
    mesh.morphs[0].positions = {{0, 0, 1}, {0, 0, 0}, {0, 0, 0}};
    mesh.morphs[1].positions = {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}};
    mesh.morphs[1].normals = {{1, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    mesh.morphWeights = {0.25f, 0.5f};
    record.meshes.push_back(mesh);
    ModelChannel weights;
    weights.path = ModelChannel::Weights;
    weights.interpolation = interpolation;
    weights.times = {0, 1};
    weights.values = {0, 0.5f, 1, 0.5f};
    record.animations.push_back({"anim", {weights}});
    return record;
}

TEST(ConvertDeform, MorphTargetsKeepTheirOffsetsInTheVertexCoordinatesAndTheirWeights) {
    Built built;
    ASSERT_NO_FATAL_FAILURE(Build(TwoTargetMorph(ModelChannel::Linear), &built));
    size_t at = ChunkAt(built.bytes, mesChunkMorphs);
    ASSERT_NE(at, 0u);
    Bytes in{built.bytes, at};
    EXPECT_EQ(in.I32(), 1);
    EXPECT_EQ(in.I32(), 0);
    ASSERT_EQ(in.I32(), 3);
    ASSERT_EQ(in.I32(), 2);
    EXPECT_FLOAT_EQ(in.F32(), 0.25f);
    EXPECT_FLOAT_EQ(in.F32(), 0.5f);
    EXPECT_EQ(in.U8(), 1); // normals follow
    // The node's scale is baked into the stored vertices, and so into the offsets.
    const float positions[2][3][3] = {{{0, 0, 2}, {0, 0, 0}, {0, 0, 0}},
                                      {{0, 0, 0}, {0, 2, 0}, {0, 0, 0}}};
    for (const auto& target : positions)
        for (const auto& offset : target)
            for (float coordinate : offset)
                EXPECT_FLOAT_EQ(in.F32(), coordinate);
    for (int i = 0; i < 9; ++i) // the first target moves no normal
        EXPECT_FLOAT_EQ(in.F32(), 0.0f);
    // The second turns vertex 0's normal (0, 0, 1) to (1, 0, 1): unit length at weight 1.
    EXPECT_NEAR(in.F32(), std::sqrt(0.5f), 1e-6f);
    in.F32();
    EXPECT_NEAR(in.F32(), std::sqrt(0.5f) - 1.0f, 1e-6f);
}

TEST(ConvertDeform, AnimatedWeightsAreSampledAtTheFramesOfTheNodeTracks) {
    struct Case {
        ModelChannel::Interpolation interpolation;
        float                       first[5]; // the first target's weight at 0, 0.25, ... 1 s
    } cases[] = {
        {ModelChannel::Linear, {0, 0.25f, 0.5f, 0.75f, 1}},
        {ModelChannel::Step, {0, 0, 0, 0, 1}},
    };
    for (const Case& test : cases) {
        Built built;
        ASSERT_NO_FATAL_FAILURE(Build(TwoTargetMorph(test.interpolation), &built));
        ASSERT_EQ(built.animation.frameCount, 5u);
        ASSERT_EQ(built.animation.morphWeights.size(), 1u);
        const KnxMorphWeights& record = built.animation.morphWeights[0];
        EXPECT_EQ(record.mesh, 0);
        ASSERT_EQ(record.targets, 2);
        for (size_t f = 0; f < 5; ++f) {
            EXPECT_NEAR(record.weights[2 * f], test.first[f], 1e-5f) << int(test.interpolation);
            EXPECT_NEAR(record.weights[2 * f + 1], 0.5f, 1e-5f);
        }
        std::vector<uint8_t> knx;
        std::string          why;
        ASSERT_TRUE(EncodeKnx(built.animation, &knx, &why)) << why;
        std::string text(knx.begin(), knx.end());
        EXPECT_NE(text.find("\4VEXT\1\0\0\0\1\0\0\0MWGT"s), std::string::npos);
    }
}

// A cubic spline is followed closely, not as a straight line between its keys.
TEST(ConvertDeform, CubicSplineChannelsFollowTheirCurve) {
    ModelRecord record;
    record.materials.emplace_back();
    record.nodes = {Node("root", -1, {0, 0, 0}), Node("moved", 0, {0, 0, 0})};
    record.nodes[1].meshes = {0};
    record.meshes.push_back(Triangle());
    ModelChannel move;
    move.node = 1;
    move.interpolation = ModelChannel::CubicSpline;
    move.times = {0, 1};
    // In-tangent, value, out-tangent per key; flat tangents make a smooth step from 0 to 1.
    move.values = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    record.animations.push_back({"anim", {move}});
    Built built;
    ASSERT_NO_FATAL_FAILURE(Build(record, &built));
    const float smooth[5] = {0, 0.15625f, 0.5f, 0.84375f, 1};
    for (size_t f = 0; f < 5; ++f)
        EXPECT_NEAR(built.animation.tracks[1].keys[f].position.x, smooth[f], 2e-3f) << f;
}

// ---- points and lines ----

TEST(ConvertDeform, PointsAndLinesAreWrittenAsPrimitivesWithoutFaceGroups) {
    struct Case {
        ModelPrimitive        primitive;
        std::vector<uint32_t> indices;
        uint8_t               kind;
    } cases[] = {
        {ModelPrimitive::Points, {0, 1, 2}, mesPrimitivePoints},
        {ModelPrimitive::Lines, {0, 1, 1, 2}, mesPrimitiveLines},
    };
    for (const Case& test : cases) {
        ModelRecord record;
        record.materials.resize(2);
        record.materials[1].diffuse = {1, 0, 0, 1};
        record.nodes = {Node("root", -1, {0, 0, 0})};
        record.nodes[0].meshes = {0};
        ModelMesh mesh;
        mesh.material = 1;
        mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh.colours = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
        mesh.primitive = test.primitive;
        mesh.triangles = test.indices;
        record.meshes.push_back(mesh);
        Built built;
        ASSERT_NO_FATAL_FAILURE(Build(record, &built));
        ASSERT_EQ(built.scene.scene.meshes.size(), 1u);
        EXPECT_TRUE(built.scene.scene.meshes[0].faceGroups.empty());
        EXPECT_EQ(built.scene.scene.meshes[0].colours.size(), 3u);
        EXPECT_NE(ChunkAt(built.bytes, mesChunkColours), 0u);
        size_t at = ChunkAt(built.bytes, mesChunkPrimitives);
        ASSERT_NE(at, 0u);
        Bytes in{built.bytes, at};
        EXPECT_EQ(in.I32(), 1);
        EXPECT_EQ(in.I32(), 0);
        EXPECT_EQ(in.U8(), test.kind);
        int32_t material = in.I32();
        ASSERT_GE(material, 0);
        EXPECT_FLOAT_EQ(built.scene.scene.materials[size_t(material)].diffuse[1], 0.0f);
        ASSERT_EQ(in.I32(), int32_t(test.indices.size()));
        for (uint32_t index : test.indices)
            EXPECT_EQ(in.I32(), int32_t(index));
        EXPECT_EQ(in.at, built.bytes.size());
    }
}

// A mesh of triangles beside the points keeps its own record, byte for byte as without them.
TEST(ConvertDeform, AModelWithoutSkinsMorphsPointsOrLinesHasNoNewChunks) {
    ModelRecord record;
    record.materials.emplace_back();
    record.nodes = {Node("root", -1, {0, 0, 0})};
    record.nodes[0].meshes = {0};
    record.meshes.push_back(Triangle());
    Built plain;
    ASSERT_NO_FATAL_FAILURE(Build(record, &plain));
    std::string text(plain.bytes.begin(), plain.bytes.end());
    EXPECT_EQ(text.find("VEXT"), std::string::npos);
    ModelMesh points = Triangle();
    points.primitive = ModelPrimitive::Points;
    record.meshes.push_back(points);
    record.nodes[0].meshes = {0, 1};
    Built both;
    ASSERT_NO_FATAL_FAILURE(Build(record, &both));
    ASSERT_EQ(both.scene.scene.meshes.size(), 2u);
    EXPECT_EQ(both.scene.scene.meshes[0].vertices.size(), 3u);
    EXPECT_EQ(both.scene.scene.meshes[0].faceGroups.size(), 1u);
    EXPECT_TRUE(both.scene.scene.meshes[1].faceGroups.empty());
}

// ---- what the checker refuses ----

TEST(ConvertDeform, TheCheckerNamesEachRefusalOfTheNewChunksWithItsOffset) {
    Built skin, morph;
    ASSERT_NO_FATAL_FAILURE(Build(TwoJointSkin(), &skin));
    ASSERT_NO_FATAL_FAILURE(Build(TwoTargetMorph(ModelChannel::Linear), &morph));
    size_t skinAt = ChunkAt(skin.bytes, mesChunkSkins);
    size_t influencesAt = skinAt + 16 + 2 * mesSkinJointBytes + 3 * 24;
    size_t flagsAt = ChunkAt(morph.bytes, mesChunkMorphs) + 16 + 8;
    struct Case {
        const Built* built;
        size_t       at;
        uint8_t      value;
        const char*  says;
    } cases[] = {
        {&skin, influencesAt + 2, 7, "joint 7 is not below the joint count 2"},
        {&skin, influencesAt + 10, 0, "the weights sum to 0.5"},
        {&skin, skinAt + 12, 0, "joint count 0 is not 1 to 65535"},
        {&morph, flagsAt, 3, "flags 3 hold an unknown bit"},
        {&morph, ChunkAt(morph.bytes, mesChunkMorphs) + 8, 9, "vertex count 9 is not the 3"},
    };
    for (const Case& test : cases) {
        std::vector<uint8_t> bytes = test.built->bytes;
        bytes.at(test.at) = test.value;
        MesScene                 read;
        std::vector<std::string> problems;
        CheckMesBytes(bytes, &read, &problems);
        ASSERT_EQ(problems.size(), 1u) << test.says;
        EXPECT_THAT(problems[0], HasSubstr(test.says));
        EXPECT_THAT(problems[0], HasSubstr("(the block is ignored)"));
        EXPECT_FALSE(read.extras.present) << test.says;
    }
    // Lines with an odd index count, and a kind that is neither.
    ModelRecord record;
    record.materials.emplace_back();
    record.nodes = {Node("root", -1, {0, 0, 0})};
    record.nodes[0].meshes = {0};
    ModelMesh lines = Triangle();
    lines.primitive = ModelPrimitive::Lines;
    lines.triangles = {0, 1, 1, 2};
    record.meshes.push_back(lines);
    Built built;
    ASSERT_NO_FATAL_FAILURE(Build(record, &built));
    size_t at = ChunkAt(built.bytes, mesChunkPrimitives);
    for (auto [offset, value, says] : {std::tuple<size_t, uint8_t, const char*>{8, 3, "kind 3"},
                                       {13, 3, "index count 3 is odd for lines"}}) {
        std::vector<uint8_t> bytes = built.bytes;
        bytes.at(at + offset) = value;
        MesScene                 read;
        std::vector<std::string> problems;
        CheckMesBytes(bytes, &read, &problems);
        ASSERT_EQ(problems.size(), 1u) << says;
        EXPECT_THAT(problems[0], HasSubstr(says));
    }
}

// ---- the importer's point and line files ----

// Every point and line file of the importer's converts and validates, but for two that draw
// nothing, refused with their reason: a binary PLY file 69 bytes short of the vertices it declares
// (its numbers after the first few hundred vertices are garbage, spread wider than a float holds),
// and a file whose every vertex lies at one place.
TEST(ConvertDeform, TheImportersPointAndLineFilesConvertAndValidate) {
    const char* models[] = {
        "AC/closedLine.ac",
        "AC/openLine.ac",
        "OBJ/point_cloud.obj",
        "OBJ/testline.obj",
        "OBJ/testpoints.obj",
        "PLY/issue623.ply",
        "PLY/points.ply",
        "glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_00.gltf",
        "glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_03.gltf",
        "glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_10.gltf",
    };
    for (const char* model : models) {
        std::filesystem::path out =
            std::filesystem::temp_directory_path() / ("vorn-points-" + std::to_string(::getpid()));
        std::filesystem::remove_all(out);
        ToolResult converted =
            RunTool({"convert", std::string(VORN_ASSIMP_MODELS) + "/" + model, out.string()});
        ASSERT_EQ(converted.status, 0) << model << ": " << converted.err;
        EXPECT_THAT(converted.out, testing::ContainsRegex("(points|lines) +[1-9]")) << model;
        // Six polylines of four corners: the cube's twelve edges, six of them drawn twice.
        if (std::string(model) == "OBJ/testline.obj") {
            EXPECT_THAT(converted.out, testing::ContainsRegex("lines +18"));
        }
        std::string scene =
            (out / (std::filesystem::path(model).stem().string() + ".MES")).string();
        ToolResult checked = RunTool({"validate", "--strict", scene});
        EXPECT_EQ(checked.status, 0) << model << ": " << checked.out;
        ToolResult described = RunTool({"info", scene});
        EXPECT_THAT(described.out, testing::ContainsRegex("[1-9][0-9]* (points|lines)")) << model;
        std::filesystem::remove_all(out);
    }
    const char* refused[][2] = {{"PLY/pond.0.ply", "70051 of them take at least 2171581 bytes"},
                                {"OFF/invalid.off", "every vertex of the model lies at"}};
    for (auto& [model, says] : refused) {
        std::filesystem::path out =
            std::filesystem::temp_directory_path() / ("vorn-points-" + std::to_string(::getpid()));
        ToolResult converted =
            RunTool({"convert", std::string(VORN_ASSIMP_MODELS) + "/" + model, out.string()});
        EXPECT_NE(converted.status, 0) << model;
        EXPECT_THAT(converted.err, HasSubstr(says)) << model;
        EXPECT_FALSE(
            std::filesystem::exists(out / (std::filesystem::path(model).stem().string() + ".MES")))
            << model;
        std::filesystem::remove_all(out);
    }
}

} // namespace
