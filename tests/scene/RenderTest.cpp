// Drawing a mesh scene through the recording fake driver: one interleaved array per mesh, then
// per face group its material and one indexed draw, in file order.
#include "SceneFixture.h"

#include "resource/Material.h"
#include "scene/Face.h"
#include "scene/Mesh.h"
#include "scene/MeshFace.h"

namespace {

using Texts = std::vector<std::string>;

const Texts skinApplied = {
    "glBindTexture(0xDE1, 1)",          "glTexEnvf(0x2300, 0x2200, 8448)",
    "glMaterialfv(0x408, 0x1200, ptr)", "glMaterialfv(0x408, 0x1201, ptr)",
    "glMaterialfv(0x408, 0x1202, ptr)", "glMaterialf(0x408, 0x1601, 12)",
};
const Texts clothApplied = {
    "glMaterialfv(0x408, 0x1200, ptr)",
    "glMaterialfv(0x408, 0x1201, ptr)",
    "glMaterialfv(0x408, 0x1202, ptr)",
    "glMaterialf(0x408, 0x1601, 3)",
};

Texts Join(std::initializer_list<Texts> parts) {
    Texts all;
    for (const Texts& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(SceneTest, MeshesAndFaceGroupsDrawInFileOrder) {
    WriteTexture("wood");
    CMeshFrame frame;
    ASSERT_TRUE(Load(BuildMes(SmallScene()).bytes, &frame));
    frame.Animate();
    fakegl::ClearCalls();
    frame.Render();

    Texts expected = Join({{"glInterleavedArrays(0x2A2B, 0, ptr)"},
                           skinApplied,
                           {"glDrawElements(0x4, 9, 0x1405, ptr)"},
                           clothApplied, // no texture: wood stays bound
                           {"glDrawElements(0x4, 3, 0x1405, ptr)"},
                           {"glInterleavedArrays(0x2A2B, 0, ptr)"}}); // no face groups
    EXPECT_EQ(fakegl::Texts(), expected);

    // The arrays handed over are the mesh's own vertices (as Deform left them, no copy) and each
    // group's concatenated indices.
    const auto&  calls = fakegl::Calls();
    const CMesh& body = frame.meshes[0];
    EXPECT_EQ(calls[0].args[2].pointer, body.vertices);
    EXPECT_EQ(calls[7].args[3].pointer, body.faceGroups[0].indices);
    EXPECT_EQ(calls[12].args[3].pointer, body.faceGroups[1].indices);
    EXPECT_EQ(calls[13].args[2].pointer, frame.meshes[1].vertices);
}

TEST_F(SceneTest, AnEmptyFaceGroupStillAppliesItsMaterialAndDrawsNothing) {
    MesScene scene = SmallScene();
    scene.materials[0].texture = "";
    scene.meshes[0].groups = {{"cloth", {}}};
    CMeshFrame frame;
    ASSERT_TRUE(Load(BuildMes(scene).bytes, &frame));
    fakegl::ClearCalls();
    frame.Render();
    Texts expected = Join({{"glInterleavedArrays(0x2A2B, 0, ptr)"},
                           clothApplied,
                           {"glDrawElements(0x4, 0, 0x1405, ptr)"},
                           {"glInterleavedArrays(0x2A2B, 0, ptr)"}});
    EXPECT_EQ(fakegl::Texts(), expected);
}

TEST_F(SceneTest, AFaceDrawsItsOwnIndices) {
    WriteTexture("wood");
    CMeshFrame frame;
    ASSERT_TRUE(Load(BuildMes(SmallScene()).bytes, &frame));
    CFace& face = frame.meshes[0].faceGroups[0].faces[1];
    fakegl::ClearCalls();
    face.Render();
    EXPECT_EQ(fakegl::Texts(), Texts{"glDrawElements(0x4, 6, 0x1405, ptr)"});
    EXPECT_EQ(fakegl::Calls()[0].args[3].pointer, face.GetIndices());
}

} // namespace
