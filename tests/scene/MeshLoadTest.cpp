// Loading .MES files into CMeshFrame and its element classes: the empty scene, the header check,
// the in-memory layout of a small scene, failures, and every malformed or truncated file refused.
#include "SceneFixture.h"

#include "io/FileStream.h"
#include "resource/Material.h"
#include "resource/Texture.h"
#include "scene/Face.h"
#include "scene/KeyNode.h"
#include "scene/Mesh.h"
#include "scene/MeshFace.h"

#include <algorithm>
#include <cstring>

namespace {

using Bytes = std::vector<uint8_t>;

// BuildMes on a default scene writes only the header and three zero counts, in the order
// materials, nodes, meshes: the tag as written by Text, the version 100, then 4 bytes for each of
// the three counts.
TEST_F(SceneTest, TheTwentyOneByteFileIsAnEmptyScene) {
    Bytes bytes = BuildMes(MesScene{}).bytes;
    Bytes example = {0x04, 'R', 'I', 'F', 'F', 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(bytes, example);
    CMeshFrame frame;
    ASSERT_TRUE(Load(bytes, &frame));
    EXPECT_EQ(frame.nodeCount, 0);
    EXPECT_EQ(frame.meshCount, 0);
    // No material records were read, so the kernel's material list stays empty.
    EXPECT_EQ(CKernel::materialList, nullptr);
    // Animating and rendering a frame with no nodes and no meshes must issue no GL calls at all.
    frame.Animate();
    frame.Render();
    EXPECT_TRUE(fakegl::Calls().empty());
}

// The cases expect the first four characters of the tag to be RIFF and the version to be exactly
// 100. A longer tag that starts with RIFF still loads, while a shorter or empty tag does not.
TEST_F(SceneTest, TheHeaderNeedsRIFFAndVersion100) {
    struct Case {
        const char* tag;
        int32_t     version;
        bool        loads;
    } cases[] = {
        {"RIFF", 100, true},  {"RIFF", 101, false}, {"RIFX", 100, false},
        {"RIFFX", 100, true}, {"RIF", 100, false},  {"", 100, false},
    };
    for (const Case& c : cases) {
        MesScene scene;
        scene.tag = c.tag;
        scene.version = c.version;
        CMeshFrame frame;
        // Each case loads into a fresh frame, and the tag and version are streamed so a failing
        // case can be identified.
        EXPECT_EQ(Load(BuildMes(scene).bytes, &frame), c.loads) << c.tag << " " << c.version;
    }
}

TEST_F(SceneTest, ASmallSceneLoadsIntoItsLayout) {
    // This gives the skin material's texture "wood" a file to load from. Without it the skin
    // texture could not be checked further down.
    WriteTexture("wood");
    MesScene   scene = SmallScene();
    CMeshFrame frame;
    ASSERT_TRUE(Load(BuildMes(scene).bytes, &frame));
    EXPECT_STREQ(frame.name, "scene.MES");
    EXPECT_EQ(frame.keyFrame, nullptr);

    ASSERT_EQ(frame.nodeCount, 3);
    ASSERT_NE(frame.nodeMatrices, nullptr);
    for (int i = 0; i < 3; ++i) {
        const CKeyNode& node = frame.nodes[i];
        EXPECT_STREQ(node.className, "CKeyNode");
        EXPECT_EQ(node.name, scene.nodes[i].name);
        // Each node keeps its parent index and its pose as written. The pose is compared byte for
        // byte below, so even the sign of a zero must survive.
        EXPECT_EQ(node.GetParent(), scene.nodes[i].parent);
        PoseKey pose = node.GetPose();
        EXPECT_EQ(std::memcmp(&pose, &scene.nodes[i].pose, sizeof pose), 0) << i;
    }

    CMaterial* skin = CKernel::FindMaterial("skin");
    CMaterial* cloth = CKernel::FindMaterial("cloth");
    ASSERT_NE(skin, nullptr);
    ASSERT_NE(cloth, nullptr);
    ASSERT_NE(skin->texture, nullptr);
    EXPECT_STREQ(skin->texture->name, "wood");
    EXPECT_EQ(cloth->texture, nullptr);

    ASSERT_EQ(frame.meshCount, 2);
    const CMesh& body = frame.meshes[0];
    EXPECT_STREQ(body.name, "body");
    // The mesh points at the frame's own node matrix array, so the test compares the pointers
    // rather than the matrix contents.
    EXPECT_EQ(body.nodeMatrices, frame.nodeMatrices);
    ASSERT_EQ(body.vertexCount, 4);
    EXPECT_EQ(std::memcmp(body.vertices, scene.meshes[0].vertices.data(), 4 * sizeof(MeshVertex)),
              0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(body.vertexNodes[i], scene.meshes[0].vertexNodes[i]);
        // The rest positions are copies of the positions loaded with the vertices.
        EXPECT_EQ(body.restPositions[i].x, body.vertices[i].x);
        EXPECT_EQ(body.restPositions[i].y, body.vertices[i].y);
        EXPECT_EQ(body.restPositions[i].z, body.vertices[i].z);
    }

    ASSERT_EQ(body.faceGroupCount, 2);
    const CMeshFace& first = body.faceGroups[0];
    EXPECT_EQ(first.material, skin);
    ASSERT_EQ(first.faceCount, 2);
    EXPECT_STREQ(first.faces[0].className, "CFace");
    EXPECT_EQ(first.faces[0].GetIndexCount(), 3);
    // The second face holds six indices and ends with 0, as the concatenated list below shows.
    EXPECT_EQ(first.faces[1].GetIndexCount(), 6);
    EXPECT_EQ(first.faces[1].GetIndices()[5], 0);
    ASSERT_EQ(first.indexCount, 9); // 3 + 6, concatenated in face order
    // Face 0 contributes 0,1,2 and face 1 contributes 2,1,3,3,1,0, giving the nine indices in
    // order.
    EXPECT_EQ(std::vector<uint32_t>(first.indices, first.indices + 9),
              (std::vector<uint32_t>{0, 1, 2, 2, 1, 3, 3, 1, 0}));
    EXPECT_EQ(body.faceGroups[1].material, cloth);
    EXPECT_EQ(body.faceGroups[1].indexCount, 3);

    // A mesh with no vertices and no groups still loads and keeps its name.
    const CMesh& empty = frame.meshes[1];
    EXPECT_STREQ(empty.name, "empty");
    EXPECT_EQ(empty.vertexCount, 0);
    EXPECT_EQ(empty.faceGroupCount, 0);

    frame.Release();
    frame.Release(); // a second release finds nothing left
    // After release, the frame's arrays and its name are all null pointers.
    EXPECT_EQ(frame.meshes, nullptr);
    EXPECT_EQ(frame.nodes, nullptr);
    EXPECT_EQ(frame.nodeMatrices, nullptr);
    EXPECT_EQ(frame.name, nullptr);
}

// Face groups are read into one block per group, in reads that never pass the group's end. Groups
// of every shape (a first face shorter or longer than the rest, empty faces, faces larger than
// one read's worth) give each face its own indices in file order, the group all of them in face
// order, and leave the stream at the next group.
TEST_F(SceneTest, FacesOfEveryShapeKeepTheirIndicesInTheGroupBlock) {
    // Builds a face of 3*triangles indices, where index i is (seed + 7i) mod 50, so every index
    // stays within the 50 vertices. For example, face(1, 5) is {5, 12, 19} and face(0, s) is
    // empty.
    auto face = [](int32_t triangles, int32_t seed) {
        std::vector<int32_t> indices(static_cast<size_t>(3 * triangles));
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = static_cast<int32_t>((seed + i * 7) % 50);
        return indices;
    };
    // The large faces hold 120000, 90000 and 60000 indices. The fourth group has only empty faces,
    // so its block holds zero indices.
    std::vector<std::vector<std::vector<int32_t>>> groups = {
        {face(0, 0), face(1, 1), face(2, 2), face(0, 3), face(40000, 4), face(1, 5)},
        {face(30000, 6), face(1, 7), face(0, 8), face(5, 9)},
        {face(1, 10), face(1, 11), face(1, 12), face(1, 13)},
        {face(0, 14), face(0, 15)},
        {face(1, 16), face(20000, 17), face(1, 18), face(1, 19), face(1, 20)},
    };
    MesScene scene;
    scene.materials = {{"stone", ""}};
    MesMesh mesh;
    mesh.name = "wall";
    for (int i = 0; i < 50; ++i)
        mesh.vertices.push_back(MakeVertex(static_cast<float>(i)));
    mesh.vertexNodes.assign(50, 0);
    scene.nodes = {{"root"}};
    for (const auto& faces : groups)
        mesh.groups.push_back({"stone", faces});
    // The mesh is written twice, so the second copy is read only if the first copy's last group
    // left the stream exactly at the second mesh's name.
    scene.meshes = {mesh, mesh};
    CMeshFrame frame;
    ASSERT_TRUE(Load(BuildMes(scene).bytes, &frame));
    for (int32_t m = 0; m < 2; ++m) {
        ASSERT_EQ(frame.meshes[m].faceGroupCount, static_cast<int32_t>(groups.size()));
        for (size_t g = 0; g < groups.size(); ++g) {
            const CMeshFace&      group = frame.meshes[m].faceGroups[g];
            std::vector<uint32_t> all;
            ASSERT_EQ(group.faceCount, static_cast<int32_t>(groups[g].size()));
            for (size_t f = 0; f < groups[g].size(); ++f) {
                const std::vector<int32_t>& expected = groups[g][f];
                const CFace&                loaded = group.faces[f];
                ASSERT_EQ(loaded.GetIndexCount(), static_cast<int32_t>(expected.size()));
                // A loaded face borrows its indices from the group block instead of owning them.
                EXPECT_FALSE(loaded.ownsIndices);
                // Each face starts in the block at an offset equal to the index count of all
                // earlier faces in the group.
                EXPECT_EQ(loaded.GetIndices(), reinterpret_cast<int32_t*>(group.indices) +
                                                   all.size()); // the face lies in the block
                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), loaded.GetIndices()))
                    << "group " << g << ", face " << f;
                all.insert(all.end(), expected.begin(), expected.end());
            }
            ASSERT_EQ(group.indexCount, static_cast<int32_t>(all.size()));
            EXPECT_TRUE(std::equal(all.begin(), all.end(), group.indices)) << "group " << g;
        }
    }
    frame.Release();
    frame.Release();
}

TEST_F(SceneTest, AMissingFileFailsAndLeavesTheFrameNamedAndEmpty) {
    // The frame is deleted after the failed load, which shows that a half-loaded frame can still
    // be destroyed.
    CMeshFrame* frame = new CMeshFrame;
    EXPECT_FALSE(frame->Load("absent.MES"));
    EXPECT_STREQ(frame->name, "absent.MES");
    EXPECT_EQ(frame->nodeCount, 0);
    EXPECT_EQ(frame->nodes, nullptr);
    EXPECT_EQ(frame->meshCount, 0);
    delete frame;
}

// A face group whose material is not registered fails right after its name: the face count and
// everything after it stay unread. One with no faces is empty.
TEST_F(SceneTest, AFaceGroupNeedsARegisteredMaterial) {
    ByteWriter list;
    // One material: a count of 1, the name, 52 bytes of colours and shininess (three RGBA arrays
    // of 16 bytes plus one float), then an empty texture name.
    list.I32(1).Text("known").Fill(52, 0).Text(
        ""); // one material record: name, colours, no texture
    ByteWriter groups;
    // The first group names "unknown" and has one face of three zero indices, which is 20 bytes
    // after the name. The second group is "known" with zero faces.
    groups.Text("unknown").I32(1).I32(3).I32(0).I32(0).I32(0).Text("known").I32(0);
    Bytes bytes = list.bytes;
    bytes.insert(bytes.end(), groups.bytes.begin(), groups.bytes.end());
    WriteFile("groups.bin", bytes);

    CFileStream stream;
    ASSERT_TRUE(stream.Open("groups.bin", FileModeRead));
    ASSERT_TRUE(CKernel::LoadMaterials(&stream));
    int32_t   start = stream.Tell();
    CMeshFace unknown;
    EXPECT_FALSE(unknown.Load(&stream));
    EXPECT_EQ(unknown.material, nullptr);
    // The stream has advanced only past the 8-byte name field of "unknown", so the face count was
    // never read.
    EXPECT_EQ(stream.Tell(), start + 8);
    // Skips the 20 bytes of face count, index count and three indices by hand, to reach the
    // "known" group.
    stream.Seek(start + 8 + 20, 0);
    CMeshFace empty;
    ASSERT_TRUE(empty.Load(&stream));
    // "known" is the only registered material and is at the head of the kernel's list.
    EXPECT_EQ(empty.material, CKernel::materialList);
    EXPECT_EQ(empty.faceCount, 0);
    EXPECT_EQ(empty.indexCount, 0);

    MesScene scene = SmallScene();
    // This test writes no texture file, so the texture name is cleared.
    scene.materials[0].texture = "";
    scene.meshes[0].groups[1].material = "Cloth"; // names are case-sensitive
    CMeshFrame frame;
    EXPECT_FALSE(Load(BuildMes(scene).bytes, &frame));
}

// One field of the small scene's file overwritten: every count, parent and index that breaks a
// rule of the format fails the load (and allocates nothing absurd on the way).
TEST_F(SceneTest, MalformedFieldsAreRefused) {
    // Among these cases, a parent may be neither the node itself nor a later node, and may be no
    // lower than -1. A vertex node must name one of the three nodes, and an index must name one of
    // the body's four vertices. The empty second mesh must not claim vertices or groups.
    struct Case {
        const char* field;
        int32_t     value;
    } cases[] = {
        {"nodeCount", -1},
        {"nodeCount", INT32_MAX},
        {"nodeCount", 4}, // one node more than the file holds
        {"node0.parent", 0},
        {"node1.parent", -2},
        {"node1.parent", 1},
        {"node1.parent", 2},
        {"meshCount", -1},
        {"meshCount", INT32_MAX},
        {"meshCount", 3},
        {"mesh0.vertexCount", -1},
        {"mesh0.vertexCount", INT32_MAX},
        {"mesh0.vertexCount", 0x3FFFFFF},
        {"mesh0.vertexNode2", -1},
        {"mesh0.vertexNode2", 3},
        {"mesh0.groupCount", -1},
        {"mesh0.groupCount", INT32_MAX},
        {"mesh0.group0.faceCount", -1},
        {"mesh0.group0.faceCount", INT32_MAX},
        {"mesh0.group0.faceCount", 100000},
        {"mesh0.group0.face1.indexCount", -3},
        {"mesh0.group0.face1.indexCount", 5},
        {"mesh0.group0.face1.indexCount", INT32_MAX - 1},
        {"mesh0.group0.face1.indexCount", 300000},
        {"mesh0.group0.face1.index4", -1},
        {"mesh0.group0.face1.index4", 4},
        {"mesh0.group1.face0.index0", INT32_MIN},
        {"mesh1.vertexCount", 1},
        {"mesh1.groupCount", 1},
    };
    WriteTexture("wood");
    // The unpatched file must load first, so that each failure below comes from its patched field
    // alone.
    MesFile valid = BuildMes(SmallScene());
    {
        CMeshFrame frame;
        ASSERT_TRUE(Load(valid.bytes, &frame));
    }
    for (const Case& c : cases) {
        // Each case patches its own copy of the valid file.
        MesFile file = valid;
        file.Patch(c.field, c.value);
        CMeshFrame frame;
        EXPECT_FALSE(Load(file.bytes, &frame)) << c.field << " = " << c.value;
        // Releases the materials and textures the partial load registered, so the next case starts
        // from an empty kernel.
        CKernel::ReleaseResources();
    }
}

TEST_F(SceneTest, NamesMustFitTheirBuffers) {
    struct Case {
        const char* what;
        void (*change)(MesScene&);
        bool loads;
    } cases[] = {
        {"mesh name of 79", [](MesScene& s) { s.meshes[0].name.assign(79, 'm'); }, true},
        {"mesh name of 80", [](MesScene& s) { s.meshes[0].name.assign(80, 'm'); }, false},
        {"node name of 255", [](MesScene& s) { s.nodes[2].name.assign(255, 'n'); }, true},
        {"material name of 80", [](MesScene& s) { s.materials[1].name.assign(80, 'c'); }, false},
        {"group material name of 80",
         [](MesScene& s) { s.meshes[0].groups[1].material.assign(80, 'c'); }, false},
        {"texture name of 76", [](MesScene& s) { s.materials[1].texture.assign(76, 't'); }, false},
    };
    for (const Case& c : cases) {
        MesScene scene = SmallScene();
        // The skin texture is cleared, so only the changed name can decide the result.
        scene.materials[0].texture = "";
        c.change(scene);
        CMeshFrame frame;
        EXPECT_EQ(Load(BuildMes(scene).bytes, &frame), c.loads) << c.what;
        CKernel::ReleaseResources();
    }
}

// A file cut short anywhere fails, whatever record the cut falls in.
TEST_F(SceneTest, EveryTruncationFails) {
    WriteTexture("wood");
    Bytes valid = BuildMes(SmallScene()).bytes;
    // Tries every proper prefix of the file, from zero bytes up to one byte short.
    for (size_t size = 0; size < valid.size(); ++size) {
        CMeshFrame frame;
        EXPECT_FALSE(Load(Bytes(valid.begin(), valid.begin() + size), &frame)) << size;
        CKernel::ReleaseResources();
    }
}

} // namespace
