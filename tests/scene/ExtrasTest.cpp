// The extras block after a scene (scene/SceneExtras.h) against the recording fake driver: what a
// good block stores and what Load alone leaves, every malformed block refused with the scene as it
// was, and the exact calls each extra makes when drawn, with the state it changes saved around it.
#include "SceneFixture.h"

#include "resource/Material.h"
#include "scene/Mesh.h"
#include "scene/MeshFace.h"
#include "scene/SceneExtras.h"

#include <cmath>

namespace {

using Texts = std::vector<std::string>;

// SmallScene's "skin" (textured) blends and glows (beyond 1 in green, below 0 in blue), "cloth"
// masks, unlit and one-sided; the mesh "body" has a colour per vertex.
MesScene ExtrasScene() {
    MesScene  scene = SmallScene();
    MesExtras extras;
    extras.materials = {{0, mesAlphaBlend, 0.5f, {0.25f, 2.0f, -1.0f}, 0},
                        {1, mesAlphaMask, 0.3f, {0, 0, 0}, mesFlagUnlit | mesFlagOneSided}};
    extras.colours = {{0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}};
    scene.extras = extras;
    return scene;
}

// Nothing of a block is in the frame: no colours, every material's extras off, nothing blended.
void ExpectNoExtras(const CMeshFrame& frame, const std::string& label) {
    for (int32_t i = 0; i < frame.meshCount; ++i)
        EXPECT_EQ(frame.meshes[i].colours, nullptr) << label;
    for (CUnknown* m = CKernel::materialList; m; m = m->GetNext())
        EXPECT_FALSE(static_cast<CMaterial*>(m)->HasExtras()) << label << " " << m->GetName();
    EXPECT_EQ(frame.blendedCount, 0) << label;
}

TEST_F(SceneTest, AGoodBlockIsStoredInTheMeshesAndMaterials) {
    WriteTexture("wood");
    CMeshFrame frame;
    ASSERT_TRUE(Load(BuildMes(ExtrasScene()).bytes, &frame));
    ExpectNoExtras(frame, "Load alone");
    ASSERT_TRUE(LoadSceneExtras(&frame, "scene.MES"));

    const CMaterial* skin = CKernel::FindMaterial("skin");
    const CMaterial* cloth = CKernel::FindMaterial("cloth");
    EXPECT_EQ(skin->alphaMode, mesAlphaBlend);
    EXPECT_EQ(std::vector<float>(skin->emissive, skin->emissive + 4),
              (std::vector<float>{0.25f, 1.0f, 0.0f, 1.0f})); // clamped to 0..1
    EXPECT_FALSE(skin->unlit || skin->oneSided);
    EXPECT_EQ(cloth->alphaMode, mesAlphaMask);
    EXPECT_EQ(cloth->alphaCutoff, 0.3f);
    EXPECT_TRUE(cloth->unlit && cloth->oneSided);

    const CMesh& body = frame.meshes[0];
    ASSERT_NE(body.colours, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(body.colours, body.colours + 16),
              ExtrasScene().extras->colours[0].rgba);
    EXPECT_EQ(frame.meshes[1].colours, nullptr);
    ASSERT_EQ(frame.blendedCount, 1); // body's first group, in skin
    EXPECT_EQ(frame.blended[0].mesh, 0);
    EXPECT_EQ(frame.blended[0].group, 0);

    // Read again, the block replaces what the first read stored.
    MesScene fewer = ExtrasScene();
    fewer.extras->materials = {fewer.extras->materials[1]};
    fewer.extras->colours.clear();
    WriteFile("scene.MES", BuildMes(fewer).bytes);
    ASSERT_TRUE(LoadSceneExtras(&frame, "scene.MES"));
    EXPECT_FALSE(skin->HasExtras());
    EXPECT_TRUE(cloth->unlit);
    EXPECT_EQ(frame.meshes[0].colours, nullptr);
    EXPECT_EQ(frame.blendedCount, 0);
}

// No block, an empty one, and one of chunks this reader does not know (passed over by their
// sizes, before and after the known ones) all load; the unknown ones change nothing.
TEST_F(SceneTest, AFileWithoutABlockOrWithUnknownChunksLoads) {
    CMeshFrame plain;
    ASSERT_TRUE(Load(BuildMes(SmallScene()).bytes, &plain));
    EXPECT_TRUE(LoadSceneExtras(&plain, "scene.MES"));
    ExpectNoExtras(plain, "no block");

    MesScene empty = SmallScene();
    empty.extras = MesExtras{};
    CMeshFrame emptyFrame;
    ASSERT_TRUE(Load(BuildMes(empty).bytes, &emptyFrame));
    EXPECT_TRUE(LoadSceneExtras(&emptyFrame, "scene.MES"));
    ExpectNoExtras(emptyFrame, "empty block");
    CKernel::ReleaseResources();

    MesScene later = SmallScene();
    later.extras = MesExtras{};
    later.extras->materials = {{1, mesAlphaMask, 0.75f}};
    later.extras->others = {{"NORM", std::vector<uint8_t>(37, 0xEE)}, {"ZERO", {}}};
    CMeshFrame laterFrame;
    ASSERT_TRUE(Load(BuildMes(later).bytes, &laterFrame));
    EXPECT_TRUE(LoadSceneExtras(&laterFrame, "scene.MES"));
    EXPECT_EQ(CKernel::FindMaterial("cloth")->alphaCutoff, 0.75f);
}

// Each malformed block is refused whole, the scene left as Load made it.
TEST_F(SceneTest, AMalformedBlockIsRefusedAndTheSceneKeptAsLoaded) {
    struct Case {
        const char* name;
        void (*edit)(MesExtras*);
        void (*patch)(MesFile*);
    };
    const Case cases[] = {
        {"tag", [](MesExtras* e) { e->tag = "VEXU"; }, nullptr},
        {"longer tag", [](MesExtras* e) { e->tag = "VEXTX"; }, nullptr},
        {"version", [](MesExtras* e) { e->version = 2; }, nullptr},
        {"negative chunk count", nullptr, [](MesFile* f) { f->Patch("extras.chunkCount", -1); }},
        {"one chunk too many", nullptr, [](MesFile* f) { f->Patch("extras.chunkCount", 3); }},
        {"huge chunk count", nullptr,
         [](MesFile* f) { f->Patch("extras.chunkCount", 0x7FFFFFFF); }},
        {"size past the end", nullptr, [](MesFile* f) { f->Patch("MATL.size", 0x7FFFFFF0); }},
        {"size 2^32 - 1", nullptr, [](MesFile* f) { f->Patch("VCOL.size", -1); }},
        {"records short of the size", nullptr, [](MesFile* f) { f->Patch("MATL.count", 1); }},
        {"negative record count", nullptr, [](MesFile* f) { f->Patch("MATL.count", -1); }},
        {"huge colour count", nullptr, [](MesFile* f) { f->Patch("VCOL.count", 0x7FFFFFFF); }},
        {"material past the list", nullptr,
         [](MesFile* f) { f->Patch("MATL.record1.material", 2); }},
        {"negative material", nullptr, [](MesFile* f) { f->Patch("MATL.record0.material", -1); }},
        {"materials out of order", nullptr,
         [](MesFile* f) { f->Patch("MATL.record1.material", 0); }},
        {"alpha mode 3", nullptr, [](MesFile* f) { f->PatchByte("MATL.record0.alphaMode", 3); }},
        {"cutoff not a number", nullptr,
         [](MesFile* f) { f->PatchFloat("MATL.record1.cutoff", std::nanf("")); }},
        {"emissive infinite", nullptr,
         [](MesFile* f) { f->PatchFloat("MATL.record0.emissive", HUGE_VALF); }},
        {"mesh past the list", nullptr, [](MesFile* f) { f->Patch("VCOL.record0.mesh", 2); }},
        {"vertex count not the mesh's", nullptr,
         [](MesFile* f) { f->Patch("VCOL.record0.vertexCount", 3); }},
        {"huge vertex count", nullptr,
         [](MesFile* f) { f->Patch("VCOL.record0.vertexCount", 0x40000000); }},
        {"second colour record missing", nullptr, [](MesFile* f) { f->Patch("VCOL.count", 2); }},
        {"a known chunk twice",
         [](MesExtras* e) {
             e->others = {{"MATL", {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}};
         },
         nullptr},
        {"unknown chunk past the end",
         [](MesExtras* e) {
             e->others = {{"NORM", {1, 2}}};
         },
         [](MesFile* f) { f->Patch("NORM.size", 3); }},
        {"a byte after the last chunk", nullptr, [](MesFile* f) { f->bytes.push_back(0); }},
    };
    for (const Case& c : cases) {
        MesScene scene = ExtrasScene();
        if (c.edit)
            c.edit(&*scene.extras);
        MesFile file = BuildMes(scene);
        if (c.patch)
            c.patch(&file);
        CMeshFrame frame;
        ASSERT_TRUE(Load(file.bytes, &frame)) << c.name;
        EXPECT_FALSE(LoadSceneExtras(&frame, "scene.MES")) << c.name;
        ExpectNoExtras(frame, c.name);
        CKernel::ReleaseResources();
    }
}

// Every cut of the block is refused; so is a frame whose Load failed, and a file gone since.
TEST_F(SceneTest, EveryCutOfTheBlockIsRefused) {
    MesFile file = BuildMes(ExtrasScene());
    size_t  start = file.at.at("extras");
    for (size_t size = start + 1; size < file.bytes.size(); ++size) {
        CMeshFrame frame;
        ASSERT_TRUE(
            Load(std::vector<uint8_t>(file.bytes.begin(), file.bytes.begin() + size), &frame));
        EXPECT_FALSE(LoadSceneExtras(&frame, "scene.MES")) << size;
        ExpectNoExtras(frame, std::to_string(size));
        CKernel::ReleaseResources();
    }

    CMeshFrame failed;
    EXPECT_FALSE(Load(std::vector<uint8_t>(file.bytes.begin(), file.bytes.begin() + 30), &failed));
    EXPECT_FALSE(LoadSceneExtras(&failed, "scene.MES"));
    CMeshFrame gone;
    ASSERT_TRUE(Load(file.bytes, &gone));
    std::remove("scene.MES");
    EXPECT_FALSE(LoadSceneExtras(&gone, "scene.MES"));
    ExpectNoExtras(gone, "gone");
}

// One untextured quad "quad" (or textured "wood", its coordinates inside 0..1) in material "m",
// with the given extras record for it.
MesScene OneQuad(const MesMaterialRecord& record, bool textured = false) {
    MesScene scene = GreyQuadOnATurningNode(1.0f);
    scene.materials[0].name = "m";
    scene.materials[0].texture = textured ? "wood" : "";
    scene.meshes[0].groups[0].material = "m";
    scene.extras = MesExtras{};
    scene.extras->materials = {record};
    return scene;
}

Texts Join(std::initializer_list<Texts> parts) {
    Texts all;
    for (const Texts& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

const Texts colours = {
    "glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ptr)",
    "glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, ptr)",
    "glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, ptr)",
    "glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 12)",
};
const Texts bound = {"glBindTexture(GL_TEXTURE_2D, 1)",
                     "glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, 8448)"};
const Texts untextured = {"glDisable(GL_TEXTURE_2D)", "glColor4fv(ptr)"};
const Texts arrays = {"glInterleavedArrays(GL_T2F_N3F_V3F, 0, ptr)"};
const Texts draw = {"glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, ptr)"};
const Texts pop = {"glPopAttrib()"};

// The calls of each extra on one quad: the state it changes saved first and restored last.
TEST_F(SceneTest, EachExtraMakesItsCallsInsideSavedState) {
    struct Case {
        const char*       name;
        MesMaterialRecord record;
        bool              textured;
        Texts             expected;
    };
    const Case cases[] = {
        {"mask",
         {0, mesAlphaMask, 0.25f},
         true,
         Join({arrays,
               {"glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT)"},
               bound,
               {"glColor4f(1, 1, 1, 1)"},
               colours,
               {"glEnable(GL_ALPHA_TEST)", "glAlphaFunc(GL_GEQUAL, 0.25)"},
               draw,
               pop})},
        {"blend",
         {0, mesAlphaBlend},
         false,
         Join({arrays, // the mesh has no other group
               {"glGetFloatv(GL_MODELVIEW_MATRIX, ptr)"},
               arrays,
               {"glPushAttrib(GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT | "
                "GL_COLOR_BUFFER_BIT)"},
               untextured,
               colours,
               {"glEnable(GL_BLEND)", "glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)",
                "glDepthMask(0)"},
               draw,
               pop})},
        {"emissive",
         {0, mesAlphaOpaque, 0.5f, {0.5f, 0.25f, 0}},
         true,
         Join({arrays,
               {"glPushAttrib(GL_LIGHTING_BIT)"},
               bound,
               colours,
               {"glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, ptr)"},
               draw,
               pop})},
        {"unlit textured",
         {0, mesAlphaOpaque, 0.5f, {0, 0, 0}, mesFlagUnlit},
         true,
         Join({arrays,
               {"glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT)"},
               bound,
               {"glColor4fv(ptr)"},
               colours,
               {"glDisable(GL_LIGHTING)"},
               draw,
               pop})},
        {"one-sided",
         {0, mesAlphaOpaque, 0.5f, {0, 0, 0}, mesFlagOneSided},
         true,
         Join({arrays,
               {"glPushAttrib(GL_ENABLE_BIT)"},
               bound,
               colours,
               {"glEnable(GL_CULL_FACE)"},
               draw,
               pop})},
    };
    for (const Case& c : cases) {
        if (c.textured)
            WriteTexture("wood");
        CMeshFrame frame;
        ASSERT_TRUE(Load(BuildMes(OneQuad(c.record, c.textured)).bytes, &frame)) << c.name;
        ASSERT_TRUE(LoadSceneExtras(&frame, "scene.MES")) << c.name;
        frame.Animate();
        fakegl::ClearCalls();
        frame.Render();
        EXPECT_EQ(fakegl::Texts(), c.expected) << c.name;
        CKernel::ReleaseResources();
        fakegl::Reset(); // texture names from 1 again
    }
}

// A mesh with colours hands them over as a byte array beside its vertices, with colour tracking
// on for ambient and diffuse, and both saved for its groups; a mesh without keeps today's calls.
TEST_F(SceneTest, VertexColoursGoAsAnArrayWithColourTracking) {
    MesScene scene = OneQuad({0, mesAlphaOpaque});
    scene.extras->materials.clear();
    scene.extras->colours = {{0, SameColour(4, 10, 20, 30, 40)}};
    MesMesh plain = scene.meshes[0];
    plain.name = "plain";
    scene.meshes.push_back(plain);
    CMeshFrame frame;
    ASSERT_TRUE(Load(BuildMes(scene).bytes, &frame));
    ASSERT_TRUE(LoadSceneExtras(&frame, "scene.MES"));
    fakegl::ClearCalls();
    frame.Render();
    Texts group =
        Join({{"glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT)"}, untextured, colours, draw, pop});
    Texts expected =
        Join({arrays,
              {"glPushAttrib(GL_CURRENT_BIT | GL_LIGHTING_BIT | GL_ENABLE_BIT)",
               "glColorPointer(4, GL_UNSIGNED_BYTE, 0, ptr)", "glEnableClientState(GL_COLOR_ARRAY)",
               "glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE)",
               "glEnable(GL_COLOR_MATERIAL)"},
              group,
              {"glDisableClientState(GL_COLOR_ARRAY)", "glPopAttrib()"},
              arrays,
              group});
    EXPECT_EQ(fakegl::Texts(), expected);
    EXPECT_EQ(fakegl::Calls()[2].args[3].pointer, frame.meshes[0].colours);
}

// Blocks that change nothing (none, one of an unknown chunk, a record of the defaults) leave the
// calls of the scene exactly as they were without a block.
TEST_F(SceneTest, ABlockThatChangesNothingLeavesTheCallsAsTheyWere) {
    WriteTexture("wood");
    auto calls = [this](const MesScene& scene) {
        CMeshFrame frame;
        EXPECT_TRUE(Load(BuildMes(scene).bytes, &frame));
        EXPECT_TRUE(LoadSceneExtras(&frame, "scene.MES"));
        frame.Animate();
        fakegl::ClearCalls();
        frame.Render();
        Texts texts = fakegl::Texts();
        CKernel::ReleaseResources();
        fakegl::Reset();
        return texts;
    };
    CMeshFrame frame;
    ASSERT_TRUE(Load(BuildMes(SmallScene()).bytes, &frame));
    frame.Animate();
    fakegl::ClearCalls();
    frame.Render();
    const Texts without = fakegl::Texts();
    CKernel::ReleaseResources();
    fakegl::Reset();

    EXPECT_EQ(calls(SmallScene()), without);
    MesScene unknown = SmallScene();
    unknown.extras = MesExtras{};
    unknown.extras->others = {{"NORM", {1, 2, 3}}};
    EXPECT_EQ(calls(unknown), without);
    MesScene defaults = SmallScene();
    defaults.extras = MesExtras{};
    defaults.extras->materials = {{0}, {1}};
    EXPECT_EQ(calls(defaults), without);
}

// Three triangles of one mesh at z -1, 2 and 0.5, the first and second blended, the third opaque:
// the opaque one is drawn first, then the blended ones far to near by the model-view matrix
// (the fake driver's glGetFloatv leaves the identity the frame starts from; a turn of half a
// circle about y swaps near and far).
TEST_F(SceneTest, BlendedGroupsComeLastFarToNear) {
    MesScene scene = GreyQuadOnATurningNode(1.0f);
    scene.materials = {{"glass", ""}, {"stone", ""}};
    MesMesh& mesh = scene.meshes[0];
    mesh.vertices.clear(), mesh.vertexNodes.clear(), mesh.groups.clear();
    const float depths[3] = {-1.0f, 2.0f, 0.5f};
    const float corners[3][2] = {{0, 0}, {0, 1}, {1, 1}};
    for (int q = 0; q < 3; ++q) {
        int32_t first = static_cast<int32_t>(mesh.vertices.size());
        for (const float* c : {corners[0], corners[1], corners[2]}) {
            mesh.vertices.push_back(MeshVertex{0, 0, 0, 0, 1, c[0], c[1], depths[q]});
            mesh.vertexNodes.push_back(0);
        }
        mesh.groups.push_back({q < 2 ? "glass" : "stone", {{first, first + 1, first + 2}}});
    }
    scene.extras = MesExtras{};
    scene.extras->materials = {{0, mesAlphaBlend}};
    CMeshFrame frame;
    ASSERT_TRUE(Load(BuildMes(scene).bytes, &frame));
    ASSERT_TRUE(LoadSceneExtras(&frame, "scene.MES"));
    frame.Animate();

    auto drawnGroups = [&frame] {
        std::vector<int> order;
        for (const fakegl::Call& call : fakegl::Calls()) {
            for (int g = 0; g < 3 && std::string(call.Name()) == "glDrawElements"; ++g)
                if (call.args[3].pointer == frame.meshes[0].faceGroups[g].indices)
                    order.push_back(g);
        }
        return order;
    };
    fakegl::ClearCalls();
    frame.Render();
    EXPECT_EQ(drawnGroups(), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(fakegl::Count("glGetFloatv"), 1);
    EXPECT_EQ(fakegl::Count("glInterleavedArrays"), 3); // once for the mesh, once per blended

    vorn::glGetFloatv = [](GLenum, GLfloat* m) {
        const GLfloat turned[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, -5, 1};
        std::memcpy(m, turned, sizeof turned);
    };
    fakegl::ClearCalls();
    frame.Render();
    EXPECT_EQ(drawnGroups(), (std::vector<int>{2, 1, 0}));
}

// Over a scene using every extra, every state change that outlasts a group is made inside an
// attribute push that saves it, every push is popped, and the colour array is turned off again.
TEST_F(SceneTest, EveryStateAnExtraChangesIsSavedAroundIt) {
    WriteTexture("wood");
    MesScene scene = ExtrasScene();
    scene.extras->materials[0].flags = mesFlagUnlit | mesFlagOneSided;
    CMeshFrame frame;
    ASSERT_TRUE(Load(BuildMes(scene).bytes, &frame));
    ASSERT_TRUE(LoadSceneExtras(&frame, "scene.MES"));
    frame.Animate();
    fakegl::ClearCalls();
    frame.Render();

    std::vector<int64_t> pushed;
    int                  colourArrays = 0;
    for (const fakegl::Call& call : fakegl::Calls()) {
        std::string name = call.Name();
        int64_t     needs = 0;
        if (name == "glEnable" || name == "glDisable")
            needs = GL_ENABLE_BIT;
        else if (name.rfind("glColor", 0) == 0 && name != "glColorPointer" &&
                 name != "glColorMaterial")
            needs = GL_CURRENT_BIT;
        else if (name == "glAlphaFunc" || name == "glBlendFunc")
            needs = GL_COLOR_BUFFER_BIT;
        else if (name == "glDepthMask")
            needs = GL_DEPTH_BUFFER_BIT;
        else if (name == "glColorMaterial" ||
                 (name == "glMaterialfv" && call.args[1].integer == GL_EMISSION))
            needs = GL_LIGHTING_BIT;
        if (name == "glPushAttrib")
            pushed.push_back(call.args[0].integer);
        else if (name == "glPopAttrib" && !pushed.empty())
            pushed.pop_back();
        else if (name == "glEnableClientState" || name == "glDisableClientState")
            colourArrays += name == "glEnableClientState" ? 1 : -1;
        int64_t saved = 0;
        for (int64_t bits : pushed)
            saved |= bits;
        EXPECT_EQ(saved & needs, needs) << call.Text();
    }
    EXPECT_TRUE(pushed.empty());
    EXPECT_EQ(colourArrays, 0);
    EXPECT_GT(fakegl::Count("glPushAttrib"), 2);
}

} // namespace
