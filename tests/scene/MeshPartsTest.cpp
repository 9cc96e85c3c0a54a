// The extras block's mesh parts (SKIN, MORF, PRIM) against the recording fake driver: what a good
// block stores and how Animate moves it, every malformed record refused with the frame as it was,
// the animation's morph weights followed when they fit, and the calls that draw points and lines.
#include "SceneFixture.h"

#include "MeshPartsBuilder.h"
#include "anim/KeyFrame.h"
#include "anim/KeyFrameExtras.h"
#include "anim/KnxBuilder.h"
#include "resource/Material.h"
#include "scene/Mesh.h"
#include "scene/MeshMorph.h"
#include "scene/MeshPrimitives.h"
#include "scene/MeshSkin.h"
#include "scene/SceneExtras.h"

#include <cmath>
#include <functional>

namespace {

// Two materials, a root at (1, 2, 3) and an unturned child of it, and three meshes on the root:
// "skinned" and "morphed" of two vertices and one triangle each, "cloud" of three vertices and
// no face group.
MesScene PartsScene() {
    MesScene scene;
    scene.materials = {{"grey", ""}, {"red", ""}};
    scene.materials[1].diffuse[0] = 1.0f, scene.materials[1].diffuse[1] = 0.0f;
    scene.nodes = {{"root", -1, {{1, 2, 3}, {0, 0, 0, 1}}}, {"child", 0}};
    MesMesh skinned, morphed, cloud;
    skinned.name = "skinned", morphed.name = "morphed", cloud.name = "cloud";
    for (MesMesh* mesh : {&skinned, &morphed}) {
        mesh->vertices = {MakeVertex(0), MakeVertex(1)};
        mesh->vertexNodes = {0, 0};
        mesh->groups = {{"grey", {{0, 1, 1}}}};
    }
    cloud.vertices = {MakeVertex(0), MakeVertex(1), MakeVertex(2)};
    cloud.vertexNodes = {0, 0, 0};
    scene.meshes = {skinned, morphed, cloud};
    return scene;
}

// Mesh 0's vertex 0 at (1, 0, 0) follows the root alone; vertex 1 at (0, 1, 0) half the root and
// half the child through a bind matrix that moves by (2, 0, 0).
SkinRecord GoodSkin() {
    SkinRecord skin;
    skin.joints = {{0}, {1}};
    skin.joints[1].bind[3] = 2.0f;
    skin.vertices = {{{1, 0, 0, 0, 0, 1}, {0, 0, 0, 0}, {1, 0, 0, 0}},
                     {{0, 1, 0, 0, 0, 1}, {0, 1, 0, 0}, {0.5f, 0.5f, 0, 0}}};
    return skin;
}

// Mesh 1: two targets, the first at weight 0.5 moving vertex 1 by (0, 0, 4), the second at 0.
MorphRecord GoodMorph() {
    MorphRecord morph;
    morph.mesh = 1, morph.vertexCount = 2;
    morph.weights = {0.5f, 0.0f};
    morph.positions = {0, 0, 0, 0, 0, 4, 9, 9, 9, 9, 9, 9};
    return morph;
}

PrimitiveRecord GoodPoints() {
    return PrimitiveRecord{2, mesPrimitivePoints, 1, {0, 1, 2}};
}

struct Parts {
    std::vector<SkinRecord>                                   skins = {GoodSkin()};
    std::vector<MorphRecord>                                  morphs = {GoodMorph()};
    std::vector<PrimitiveRecord>                              primitives = {GoodPoints()};
    std::vector<std::pair<std::string, std::vector<uint8_t>>> more;
};

MesScene WithParts(const Parts& parts) {
    MesScene scene = PartsScene();
    scene.extras = MesExtras{};
    scene.extras->others = {{mesChunkSkins, SkinChunk(parts.skins)},
                            {mesChunkMorphs, MorphChunk(parts.morphs)},
                            {mesChunkPrimitives, PrimitiveChunk(parts.primitives)}};
    for (const auto& chunk : parts.more)
        scene.extras->others.push_back(chunk);
    return scene;
}

void ExpectVertex(const CMesh& mesh, int32_t i, float x, float y, float z) {
    EXPECT_NEAR(mesh.vertices[i].x, x, 1e-5f) << mesh.GetName() << " vertex " << i;
    EXPECT_NEAR(mesh.vertices[i].y, y, 1e-5f) << mesh.GetName() << " vertex " << i;
    EXPECT_NEAR(mesh.vertices[i].z, z, 1e-5f) << mesh.GetName() << " vertex " << i;
}

TEST_F(SceneTest, SkinsMorphsAndPointsAreStoredAndMoveTheVertices) {
    CMeshFrame frame;
    ASSERT_TRUE(Load(BuildMes(WithParts({})).bytes, &frame));
    ASSERT_TRUE(LoadSceneExtras(&frame, "scene.MES"));
    ASSERT_NE(frame.meshes[0].skin, nullptr);
    ASSERT_NE(frame.meshes[1].morph, nullptr);
    ASSERT_NE(frame.meshes[2].primitives, nullptr);
    EXPECT_EQ(frame.meshes[2].primitives->material, CKernel::FindMaterial("red"));

    frame.Animate();
    // The root (and the child under it) move by (1, 2, 3); the child's joint binds 2 along x.
    ExpectVertex(frame.meshes[0], 0, 2, 2, 3);
    ExpectVertex(frame.meshes[0], 1, 2, 3, 3);
    // The first target at 0.5 lifts vertex 1 (at 1, 2, 3 in the node) by 2; the second is at 0.
    ExpectVertex(frame.meshes[1], 0, 1, 2, 3);
    ExpectVertex(frame.meshes[1], 1, 2, 4, 8);

    // Lit, the blended normal is turned and unit again; turned off, the loaded normals return.
    frame.SetTurnNormals(true);
    frame.Animate();
    EXPECT_NEAR(frame.meshes[0].vertices[1].nz, 1.0f, 1e-6f);
    frame.SetTurnNormals(false);
    EXPECT_EQ(frame.meshes[0].vertices[1].nz, MakeVertex(1).nz);
}

// Each malformed record is refused, and the block with it: the parts of the good block read before
// stay as they were.
TEST_F(SceneTest, AMalformedMeshPartIsRefusedWithTheBlock) {
    using Edit = std::function<void(Parts&)>;
    const float                                     nan = std::nanf("");
    const std::vector<std::pair<const char*, Edit>> cases = {
        {"no joints", [](Parts& p) { p.skins[0].jointCount = 0, p.skins[0].joints.clear(); }},
        {"65536 joints", [](Parts& p) { p.skins[0].jointCount = 65536; }},
        {"joint node past the list", [](Parts& p) { p.skins[0].joints[1].node = 2; }},
        {"negative joint node", [](Parts& p) { p.skins[0].joints[1].node = -1; }},
        {"bind not a number", [=](Parts& p) { p.skins[0].joints[0].bind[5] = nan; }},
        {"influence past the joints", [](Parts& p) { p.skins[0].vertices[1].joints[1] = 2; }},
        {"unused influence past the joints",
         [](Parts& p) { p.skins[0].vertices[0].joints[3] = 7; }},
        {"weights sum to 0.99",
         [](Parts& p) {
             p.skins[0].vertices[1].weights = {0.5f, 0.49f};
         }},
        {"a weight below 0",
         [](Parts& p) {
             p.skins[0].vertices[1].weights = {1.5f, -0.5f, 0, 0};
         }},
        {"skin position infinite", [](Parts& p) { p.skins[0].vertices[0].place[1] = INFINITY; }},
        {"skin vertex count not the mesh's", [](Parts& p) { p.skins[0].vertexCount = 3; }},
        {"skin of a mesh past the list", [](Parts& p) { p.skins[0].mesh = 3; }},
        {"skins out of order", [](Parts& p) { p.skins.push_back(GoodSkin()); }},
        {"no targets", [](Parts& p) { p.morphs[0].targetCount = 0; }},
        {"huge target count", [](Parts& p) { p.morphs[0].targetCount = 0x7FFFFFFF; }},
        {"unknown morph flag", [](Parts& p) { p.morphs[0].flags = 2; }},
        {"normals flagged but missing", [](Parts& p) { p.morphs[0].flags = mesMorphNormals; }},
        {"weight not a number", [=](Parts& p) { p.morphs[0].weights[1] = nan; }},
        {"offset not a number", [=](Parts& p) { p.morphs[0].positions[4] = nan; }},
        {"morph vertex count not the mesh's", [](Parts& p) { p.morphs[0].vertexCount = 1; }},
        {"kind 0", [](Parts& p) { p.primitives[0].kind = 0; }},
        {"kind 3", [](Parts& p) { p.primitives[0].kind = 3; }},
        {"material past the list", [](Parts& p) { p.primitives[0].material = 2; }},
        {"negative material", [](Parts& p) { p.primitives[0].material = -1; }},
        {"odd line indices", [](Parts& p) { p.primitives[0].kind = mesPrimitiveLines; }},
        {"index past the vertices", [](Parts& p) { p.primitives[0].indices[2] = 3; }},
        {"negative index", [](Parts& p) { p.primitives[0].indices[0] = -1; }},
        {"huge index count", [](Parts& p) { p.primitives[0].indexCount = 0x40000000; }},
        {"a part chunk twice",
         [](Parts& p) {
             p.more = {{mesChunkPrimitives, PrimitiveChunk({GoodPoints()})}};
         }},
    };
    CMeshFrame frame;
    ASSERT_TRUE(Load(BuildMes(WithParts({})).bytes, &frame));
    ASSERT_TRUE(LoadSceneExtras(&frame, "scene.MES"));
    const MeshSkin*       skin = frame.meshes[0].skin;
    const MeshMorph*      morph = frame.meshes[1].morph;
    const MeshPrimitives* points = frame.meshes[2].primitives;
    for (const auto& [name, edit] : cases) {
        Parts parts;
        edit(parts);
        WriteFile("scene.MES", BuildMes(WithParts(parts)).bytes);
        EXPECT_FALSE(LoadSceneExtras(&frame, "scene.MES")) << name;
        EXPECT_EQ(frame.meshes[0].skin, skin) << name;
        EXPECT_EQ(frame.meshes[1].morph, morph) << name;
        EXPECT_EQ(frame.meshes[2].primitives, points) << name;
        EXPECT_EQ(frame.meshes[1].morph->weights[0], 0.5f) << name;
    }
}

// Weights of three frames for the morphed mesh's two targets: the first target 0, 1, 0.
std::vector<BuiltMorphWeights> ThreeFramesOfWeights(int32_t mesh = 1, int32_t targets = 2) {
    BuiltMorphWeights record{mesh, targets, 3, {}};
    for (float w : {0.0f, 1.0f, 0.0f}) {
        record.weights.push_back(w);
        for (int32_t t = 1; t < targets; ++t)
            record.weights.push_back(0.0f);
    }
    return {record};
}

// An animation of three frames for the two nodes, at rest, with the given extras block.
void WriteAnimation(const std::vector<uint8_t>& extras) {
    std::vector<KnxTrack> tracks = {{"root", -1, {}}, {"child", 0, {}}};
    for (KnxTrack& track : tracks)
        for (int k = 0; k < 3; ++k)
            track.keys.push_back(PoseKey{{0, 0, 0}, {0, 0, 0, 1}});
    std::vector<uint8_t> bytes = BuildKnx(tracks, 3);
    bytes.insert(bytes.end(), extras.begin(), extras.end());
    FILE* file = std::fopen("anim.KNX", "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// Between frames the weight is blended as the keys are; weights for a mesh whose target count
// differs are not followed, and the mesh keeps its own.
TEST_F(SceneTest, AnimatedMorphWeightsAreBlendedBetweenFramesWhenTheyFit) {
    CMeshFrame frame;
    ASSERT_TRUE(Load(BuildMes(WithParts({})).bytes, &frame));
    ASSERT_TRUE(LoadSceneExtras(&frame, "scene.MES"));
    for (int32_t targets : {2, 3}) {
        std::vector<BuiltMorphWeights> weights = ThreeFramesOfWeights(1, targets);
        WriteAnimation(BuildKnxExtras(&weights));
        CKeyFrame animation;
        ASSERT_TRUE(animation.Load("anim.KNX"));
        ASSERT_TRUE(LoadKeyFrameExtras(&animation, "anim.KNX"));
        ASSERT_EQ(animation.morphTrackCount, 1);
        EXPECT_EQ(MorphWeightsFit(frame, animation), targets == 2);
        ASSERT_TRUE(frame.SetKeyFrame(&animation));
        animation.currentFrame = 0.75f;
        frame.Animate();
        // The root is at rest (0, 0, 0) in the animation: vertex 1 of "morphed" lies at (1, 2, 3)
        // plus weight x (0, 0, 4).
        ExpectVertex(frame.meshes[1], 1, 1, 2, 3 + 4 * (targets == 2 ? 0.75f : 0.5f));
        frame.SetKeyFrame(nullptr);
    }
}

TEST(KeyFrameExtras, AMalformedBlockIsRefusedAndTheWeightsKept) {
    using Edit = std::function<std::vector<uint8_t>()>;
    auto with = [](std::function<void(std::vector<BuiltMorphWeights>&)> edit) {
        return [edit] {
            std::vector<BuiltMorphWeights> records = ThreeFramesOfWeights();
            edit(records);
            return BuildKnxExtras(&records);
        };
    };
    const std::vector<std::pair<const char*, Edit>> cases = {
        {"tag", [] { return BuildKnxExtras(nullptr, {}, "VEXU"); }},
        {"version", [] { return BuildKnxExtras(nullptr, {}, "VEXT", 2); }},
        {"frame count not the animation's", with([](auto& r) { r[0].frameCount = 2; })},
        {"no targets", with([](auto& r) { r[0].targetCount = 0; })},
        {"huge target count", with([](auto& r) { r[0].targetCount = 0x7FFFFFFF; })},
        {"negative mesh", with([](auto& r) { r[0].mesh = -1; })},
        {"meshes out of order", with([](auto& r) { r.push_back(r[0]); })},
        {"weight not a number", with([](auto& r) { r[0].weights[3] = std::nanf(""); })},
        {"weights short of the size", with([](auto& r) { r[0].weights.push_back(0); })},
        {"a chunk twice",
         [] {
             std::vector<BuiltMorphWeights> records = ThreeFramesOfWeights();
             return BuildKnxExtras(&records, {{"MWGT", {0, 0, 0, 0}}});
         }},
        {"a byte after the last chunk",
         [] {
             std::vector<uint8_t> bytes = BuildKnxExtras(nullptr);
             bytes.push_back(0);
             return bytes;
         }},
    };
    TempFile                       good(".KNX");
    std::vector<BuiltMorphWeights> records = ThreeFramesOfWeights();
    std::vector<KnxTrack>          tracks = {{"root", -1, {MakeKey(0), MakeKey(1), MakeKey(2)}}};
    std::vector<uint8_t>           bytes = BuildKnx(tracks, 3);
    std::vector<uint8_t>           block = BuildKnxExtras(&records, {{"NEXT", {1, 2, 3}}});
    good.Write(bytes), good.Write([&] {
        std::vector<uint8_t> all = bytes;
        all.insert(all.end(), block.begin(), block.end());
        return all;
    }());
    CKeyFrame animation;
    ASSERT_TRUE(animation.Load(good.Path()));
    ASSERT_TRUE(LoadKeyFrameExtras(&animation, good.Path()));
    ASSERT_EQ(animation.morphTrackCount, 1);
    const MorphWeightTrack* kept = animation.morphTracks;
    EXPECT_EQ(kept->weights[2], 1.0f); // frame 1, target 0
    for (const auto& [name, edit] : cases) {
        std::vector<uint8_t> bad = bytes, extras = edit();
        bad.insert(bad.end(), extras.begin(), extras.end());
        good.Write(bad);
        EXPECT_FALSE(LoadKeyFrameExtras(&animation, good.Path())) << name;
        EXPECT_EQ(animation.morphTracks, kept) << name;
    }
    good.Write(bytes); // no block: nothing changes
    EXPECT_TRUE(LoadKeyFrameExtras(&animation, good.Path()));
    EXPECT_EQ(animation.morphTracks, kept);
}

// The points follow the mesh's triangles, unlit and untextured, in the material's diffuse colour
// at the size PointSizeFor gives the viewport; a coloured mesh's lines use its colour array.
TEST_F(SceneTest, PointsAndLinesAreDrawnAfterTheFacesUnlitInTheirColours) {
    Parts parts;
    parts.primitives = {{0, mesPrimitivePoints, 1, {0, 1}}, {2, mesPrimitiveLines, 0, {0, 1}}};
    MesScene scene = WithParts(parts);
    scene.extras->colours = {{2, SameColour(3, 1, 2, 3)}};
    CMeshFrame frame;
    ASSERT_TRUE(Load(BuildMes(scene).bytes, &frame));
    ASSERT_TRUE(LoadSceneExtras(&frame, "scene.MES"));
    frame.Animate();
    fakegl::ClearCalls();
    fakegl::SetIntegers(GL_VIEWPORT, {0, 0, 800, 600});
    frame.Render();
    std::vector<std::string> texts = fakegl::Texts();
    auto                     at = [&](const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) - texts.begin();
    };
    size_t triangles = at("glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, ptr)");
    size_t points = at("glDrawElements(GL_POINTS, 2, GL_UNSIGNED_INT, ptr)");
    size_t lines = at("glDrawElements(GL_LINES, 2, GL_UNSIGNED_INT, ptr)");
    ASSERT_LT(points, texts.size());
    ASSERT_LT(lines, texts.size());
    EXPECT_LT(triangles, points);
    EXPECT_LT(points, lines);
    // Mesh 0's points: state saved, lighting and texturing off, red, sized, drawn, state back.
    // Two points in 800 x 600 take the largest size, 12.
    ASSERT_GE(points, 5u);
    EXPECT_EQ(std::vector<std::string>(texts.begin() + points - 5, texts.begin() + points + 2),
              (std::vector<std::string>{
                  "glPushAttrib(GL_CURRENT_BIT | GL_POINT_BIT | GL_ENABLE_BIT)",
                  "glDisable(GL_LIGHTING)", "glDisable(GL_TEXTURE_2D)", "glColor4f(1, 0, 0.6, 1)",
                  "glPointSize(12)", texts[points], "glPopAttrib()"}));
    // Mesh 2's lines take the colour array, which is on around them, and no colour of their own.
    EXPECT_EQ(std::vector<std::string>(texts.begin() + lines - 3, texts.begin() + lines + 3),
              (std::vector<std::string>{"glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT)",
                                        "glDisable(GL_LIGHTING)", "glDisable(GL_TEXTURE_2D)",
                                        texts[lines], "glPopAttrib()",
                                        "glDisableClientState(GL_COLOR_ARRAY)"}));
}

TEST(PointSize, SuitsTheNumberOfPointsAndTheView) {
    struct Case {
        int64_t points;
        int32_t width, height;
        float   size;
    };
    const Case cases[] = {
        {1000000, 800, 600, 2}, // a dense cloud: the least size
        {1000, 800, 600, 5},    // sqrt(480) / 4
        {10, 1920, 1080, 21},   // a few points: a fiftieth of the shorter side
        {10, 100, 100, 2},      // a small view keeps the least
        {0, 800, 600, 2},       // nothing known: the least
        {10, 0, 0, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointSizeFor(c.points, c.width, c.height), c.size)
            << c.points << " in " << c.width << " x " << c.height;
}

} // namespace
