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
    "glBindTexture(GL_TEXTURE_2D, 1)",
    "glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, 8448)",
    "glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ptr)",
    "glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, ptr)",
    "glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, ptr)",
    "glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 12)",
};
const Texts clothApplied = {
    "glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ptr)",
    "glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, ptr)",
    "glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, ptr)",
    "glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 3)",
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

    Texts expected = Join({{"glInterleavedArrays(GL_T2F_N3F_V3F, 0, ptr)"},
                           skinApplied,
                           {"glDrawElements(GL_TRIANGLES, 9, GL_UNSIGNED_INT, ptr)"},
                           clothApplied, // no texture: wood stays bound
                           {"glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, ptr)"},
                           {"glInterleavedArrays(GL_T2F_N3F_V3F, 0, ptr)"}}); // no face groups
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
    Texts expected = Join({{"glInterleavedArrays(GL_T2F_N3F_V3F, 0, ptr)"},
                           clothApplied,
                           {"glDrawElements(GL_TRIANGLES, 0, GL_UNSIGNED_INT, ptr)"},
                           {"glInterleavedArrays(GL_T2F_N3F_V3F, 0, ptr)"}});
    EXPECT_EQ(fakegl::Texts(), expected);
}

TEST_F(SceneTest, AFaceDrawsItsOwnIndices) {
    WriteTexture("wood");
    CMeshFrame frame;
    ASSERT_TRUE(Load(BuildMes(SmallScene()).bytes, &frame));
    CFace& face = frame.meshes[0].faceGroups[0].faces[1];
    fakegl::ClearCalls();
    face.Render();
    EXPECT_EQ(fakegl::Texts(), Texts{"glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, ptr)"});
    EXPECT_EQ(fakegl::Calls()[0].args[3].pointer, face.GetIndices());
}

} // namespace
