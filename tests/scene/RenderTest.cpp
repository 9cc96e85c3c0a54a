// Drawing a mesh scene through the recording fake driver: one interleaved array per mesh, then
// per face group its material and one indexed draw, in file order; untextured groups in their
// colour, and textures that repeat where a group's coordinates leave 0..1.
#include "SceneFixture.h"

#include "resource/Material.h"
#include "resource/Texture.h"
#include "scene/Face.h"
#include "scene/Mesh.h"
#include "scene/MeshFace.h"

#include <array>
#include <cstring>
#include <map>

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
const Texts skinRepeats = {"glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, 10497)",
                           "glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, 10497)"};
// Without texture: the enable and current state saved, texturing off, the diffuse colour.
const Texts clothApplied = {
    "glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT)",
    "glDisable(GL_TEXTURE_2D)",
    "glColor4fv(ptr)",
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

    Texts expected =
        Join({{"glInterleavedArrays(GL_T2F_N3F_V3F, 0, ptr)"},
              skinApplied,
              skinRepeats, // its s coordinates run from 1 to 4
              {"glDrawElements(GL_TRIANGLES, 9, GL_UNSIGNED_INT, ptr)"},
              clothApplied,
              {"glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, ptr)", "glPopAttrib()"},
              {"glInterleavedArrays(GL_T2F_N3F_V3F, 0, ptr)"}}); // no face groups
    EXPECT_EQ(fakegl::Texts(), expected);

    // The arrays handed over are the mesh's own vertices (as Deform left them, no copy) and each
    // group's concatenated indices.
    const auto&  calls = fakegl::Calls();
    const CMesh& body = frame.meshes[0];
    EXPECT_EQ(calls[0].args[2].pointer, body.vertices);
    EXPECT_EQ(calls[9].args[3].pointer, body.faceGroups[0].indices);
    EXPECT_EQ(calls[12].args[0].pointer, CKernel::FindMaterial("cloth")->diffuse);
    EXPECT_EQ(calls[17].args[3].pointer, body.faceGroups[1].indices);
    EXPECT_EQ(calls[19].args[2].pointer, frame.meshes[1].vertices);

    // The wood texture repeats already: the next frame sets no wrap mode.
    fakegl::ClearCalls();
    frame.Render();
    EXPECT_EQ(fakegl::Count("glTexParameterf"), 0);
}

TEST_F(SceneTest, AnEmptyFaceGroupStillAppliesItsMaterialAndDrawsNothing) {
    MesScene scene = SmallScene();
    scene.materials[0].texture = "";
    scene.meshes[0].groups = {{"cloth", {}}};
    CMeshFrame frame;
    ASSERT_TRUE(Load(BuildMes(scene).bytes, &frame));
    fakegl::ClearCalls();
    frame.Render();
    Texts expected =
        Join({{"glInterleavedArrays(GL_T2F_N3F_V3F, 0, ptr)"},
              clothApplied,
              {"glDrawElements(GL_TRIANGLES, 0, GL_UNSIGNED_INT, ptr)", "glPopAttrib()"},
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

// The OpenGL state that drawing depends on, replayed from the recorded calls: 2D texturing, the
// bound texture and its environment mode, the current colour, and each texture's wrap mode. The
// attribute stack keeps texturing and the colour, the two things a face group saves.
struct GLState {
    bool                 texturing = true; // as the rasterizer's default state leaves it
    int64_t              texture = 0;
    double               envMode = GL_MODULATE;
    std::array<float, 4> colour = {1, 1, 1, 1};
    std::map<int64_t, std::array<double, 2>> wrap; // s and t, by texture name
};

// The state at each glDrawElements of the log, and the state after the last call.
std::vector<GLState> StatesAtDraws(GLState* state) {
    std::vector<GLState> draws, saved;
    for (const fakegl::Call& call : fakegl::Calls()) {
        std::string name = call.Name();
        const auto& a = call.args;
        if ((name == "glEnable" || name == "glDisable") && a[0].integer == GL_TEXTURE_2D)
            state->texturing = name == "glEnable";
        else if (name == "glBindTexture")
            state->texture = a[1].integer;
        else if (name == "glTexEnvf")
            state->envMode = a[2].real;
        else if (name == "glColor4fv")
            std::memcpy(state->colour.data(), a[0].pointer, sizeof state->colour);
        else if (name == "glTexParameterf" && a[1].integer == GL_TEXTURE_WRAP_S)
            state->wrap[state->texture][0] = a[2].real;
        else if (name == "glTexParameterf" && a[1].integer == GL_TEXTURE_WRAP_T)
            state->wrap[state->texture][1] = a[2].real;
        else if (name == "glPushAttrib" && a[0].integer == (GL_ENABLE_BIT | GL_CURRENT_BIT))
            saved.push_back(*state);
        else if (name == "glPopAttrib" && !saved.empty()) {
            state->texturing = saved.back().texturing;
            state->colour = saved.back().colour;
            saved.pop_back();
        } else if (name == "glDrawElements")
            draws.push_back(*state);
        else if (name != "glInterleavedArrays" && name.rfind("glMaterial", 0) != 0)
            ADD_FAILURE() << "the replay does not know " << call.Text();
    }
    EXPECT_TRUE(saved.empty()) << "unbalanced attribute pushes";
    return draws;
}

// Whatever was drawn before (the overlay font leaves its own texture bound in replace mode), an
// untextured group draws with texturing off in its diffuse colour, a textured one after it exactly
// as before, and the frame leaves texturing on and the colour white for the font.
TEST_F(SceneTest, UntexturedGroupsNeverShowATextureBoundBeforeThem) {
    WriteTexture("wood");
    MesScene scene = SmallScene();
    scene.materials[1].diffuse[0] = 0.25f;
    scene.meshes[0].groups = {
        {"cloth", {{0, 1, 2}}}, {"skin", {{0, 1, 2}}}, {"cloth", {{3, 2, 1}}}};
    CMeshFrame frame;
    ASSERT_TRUE(Load(BuildMes(scene).bytes, &frame));
    const std::array<float, 4> cloth = {0.25f, 0.5f, 0.6f, 1.0f}, white = {1, 1, 1, 1};

    GLState state;
    for (int run = 0; run < 2; ++run) {
        fakegl::ClearCalls();
        glBindTexture(GL_TEXTURE_2D, 99); // the font's texture and mode, as it leaves them
        glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(GL_REPLACE));
        frame.Render();
        std::vector<GLState> draws = StatesAtDraws(&state);
        ASSERT_EQ(draws.size(), 3u);
        for (int i : {0, 2}) {
            EXPECT_FALSE(draws[i].texturing) << run << " " << i;
            EXPECT_EQ(draws[i].colour, cloth) << run << " " << i;
        }
        EXPECT_TRUE(draws[1].texturing) << run;
        EXPECT_EQ(draws[1].texture, 1) << run;
        EXPECT_EQ(draws[1].envMode, GL_MODULATE) << run;
        EXPECT_EQ(draws[1].colour, white) << run;
        EXPECT_TRUE(state.texturing) << run;
        EXPECT_EQ(state.colour, white) << run;
    }
}

// A group's texture repeats when a texture coordinate of a vertex that it uses leaves 0..1; the
// edges themselves and vertices of other groups do not count.
TEST_F(SceneTest, TexturesRepeatWhereTheGroupsCoordinatesLeaveTheUnitSquare) {
    struct Case {
        float s, t;
        bool  repeats;
    } cases[] = {{0, 0, false},       {1, 1, false},   {0.5f, 1, false}, {-0.01f, 0.5f, true},
                 {0.5f, 1.01f, true}, {6, 0.5f, true}, {0.5f, -3, true}};
    for (const Case& c : cases) {
        MesScene scene = SmallScene();
        MesMesh& body = scene.meshes[0];
        for (MeshVertex& v : body.vertices)
            v.s = v.t = 0.5f;
        body.vertices[1].s = c.s, body.vertices[1].t = c.t;
        body.vertices[3].s = 9; // used by the second group only
        body.groups = {{"skin", {{0, 1, 2}}}, {"cloth", {{3, 2, 1}}}};
        WriteTexture("wood");
        CMeshFrame frame;
        ASSERT_TRUE(Load(BuildMes(scene).bytes, &frame));
        EXPECT_EQ(frame.meshes[0].faceGroups[0].repeatTexture, c.repeats) << c.s << ", " << c.t;
        EXPECT_TRUE(frame.meshes[0].faceGroups[1].repeatTexture);
        CKernel::ReleaseResources();
    }
}

// Two groups share one texture, one repeating and one clamped: the wrap mode is switched on bind
// whenever it differs, and only then.
TEST_F(SceneTest, GroupsSharingATextureEachDrawWithTheirOwnWrapMode) {
    WriteTexture("wood");
    MesScene scene = SmallScene();
    MesMesh& body = scene.meshes[0];
    body.vertices[3].s = 0.5f, body.vertices[3].t = 0.5f;
    body.vertices[0] = body.vertices[1] = body.vertices[2] = body.vertices[3];
    body.vertices.push_back(MakeVertex(4)); // s 4: outside
    body.vertexNodes.push_back(0);
    body.groups = {{"skin", {{0, 1, 2}}}, {"skin", {{4, 1, 2}}}, {"skin", {{3, 2, 1}}}};
    CMeshFrame frame;
    ASSERT_TRUE(Load(BuildMes(scene).bytes, &frame));
    GLState                     state;
    const std::array<double, 2> clamp = {GL_CLAMP, GL_CLAMP}, repeat = {GL_REPEAT, GL_REPEAT};
    state.wrap[1] = clamp; // as the texture was made
    for (int run = 0; run < 2; ++run) {
        fakegl::ClearCalls();
        frame.Render();
        std::vector<GLState> draws = StatesAtDraws(&state);
        ASSERT_EQ(draws.size(), 3u);
        EXPECT_EQ(draws[0].wrap[1], clamp) << run;
        EXPECT_EQ(draws[1].wrap[1], repeat) << run;
        EXPECT_EQ(draws[2].wrap[1], clamp) << run;
        EXPECT_EQ(fakegl::Count("glTexParameterf"), 4) << run;
    }
}

} // namespace
