// What the converter makes of single materials (LookOf), and of the materials of a few real
// models: the importer's stand-ins for "no material" turn light grey, a specular colour without an
// exponent is left out, lit colours stay below white, and a model's own colours keep their hue.
#include "tools/convert/Convert.h"

#include "ConvertedFile.h"
#include "GltfText.h"

#include <assimp/GltfMaterial.h>
#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>

namespace {

// A material as an importer would hand it over: the keys given, the others left out.
struct Given {
    const char*              name; // null: no name
    std::optional<aiColor3D> ambient = std::nullopt, diffuse = std::nullopt,
                             specular = std::nullopt;
    std::optional<float>         shininess = std::nullopt;
    const char*                  texture = nullptr;
    std::optional<float>         opacity = std::nullopt;
    const char*                  alphaMode = nullptr; // glTF's
    std::optional<float>         alphaCutoff = std::nullopt;
    std::optional<aiColor3D>     emissive = std::nullopt;
    std::optional<float>         intensity = std::nullopt;
    std::optional<int>           shading = std::nullopt;
    std::optional<bool>          twoSided = std::nullopt; // stored as the glTF reader does
    const char*                  emissiveTexture = nullptr;
    std::optional<int>           uvSet = std::nullopt; // of the diffuse texture
    std::optional<aiUVTransform> uvTransform = std::nullopt;
    std::unique_ptr<aiMaterial>  Make() const {
         auto material = std::make_unique<aiMaterial>();
         if (name) {
             aiString text(name);
             material->AddProperty(&text, AI_MATKEY_NAME);
        }
         if (ambient)
            material->AddProperty(&*ambient, 1, AI_MATKEY_COLOR_AMBIENT);
        if (diffuse)
            material->AddProperty(&*diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
        if (specular)
            material->AddProperty(&*specular, 1, AI_MATKEY_COLOR_SPECULAR);
        if (shininess)
            material->AddProperty(&*shininess, 1, AI_MATKEY_SHININESS);
        if (texture) {
             aiString file(texture);
             material->AddProperty(&file, AI_MATKEY_TEXTURE_DIFFUSE(0));
        }
         if (opacity)
            material->AddProperty(&*opacity, 1, AI_MATKEY_OPACITY);
        if (alphaMode) {
             aiString mode(alphaMode);
             material->AddProperty(&mode, AI_MATKEY_GLTF_ALPHAMODE);
        }
         if (alphaCutoff)
            material->AddProperty(&*alphaCutoff, 1, AI_MATKEY_GLTF_ALPHACUTOFF);
        if (emissive)
            material->AddProperty(&*emissive, 1, AI_MATKEY_COLOR_EMISSIVE);
        if (intensity)
            material->AddProperty(&*intensity, 1, AI_MATKEY_EMISSIVE_INTENSITY);
        if (shading)
            material->AddProperty(&*shading, 1, AI_MATKEY_SHADING_MODEL);
        if (twoSided)
            material->AddProperty(&*twoSided, 1, AI_MATKEY_TWOSIDED);
        if (emissiveTexture) {
             aiString file(emissiveTexture);
             material->AddProperty(&file, AI_MATKEY_TEXTURE_EMISSIVE(0));
        }
         if (uvSet)
            material->AddProperty(&*uvSet, 1, AI_MATKEY_UVWSRC_DIFFUSE(0));
        if (uvTransform)
            material->AddProperty(&*uvTransform, 1, AI_MATKEY_UVTRANSFORM_DIFFUSE(0));
        return material;
    }
};

struct Expected {
    float ambient[3], diffuse[3], specular[3], shininess;
};

const Expected lightGrey = {{0.2f, 0.2f, 0.2f}, {0.75f, 0.75f, 0.75f}, {0.2f, 0.2f, 0.2f}, 32};

struct Case {
    const char* what;
    Given       given;
    Expected    expected;
};

const aiColor3D white(1, 1, 1), black(0, 0, 0);

const Case cases[] = {
    // The importer's stand-ins, as its STL, PLY, OBJ and glTF readers make them.
    {"STL without colour", {"DefaultMaterial", aiColor3D(0.05f), white, white}, lightGrey},
    {"PLY without material", {nullptr, white, white, white}, lightGrey},
    {"OBJ without material", {"DefaultMaterial", black, aiColor3D(0.6f), black, 0.0f}, lightGrey},
    {"glTF mesh without material", {nullptr, {}, white, {}, 0.0f}, lightGrey},
    // The model's own colours.
    {"a named grey",
     {"paint", {}, aiColor3D(0.5f), {}, {}},
     {{0.2f, 0.2f, 0.2f}, {0.5f, 0.5f, 0.5f}, {0, 0, 0}, 0}},
    {"an unnamed grey that is not white",
     {nullptr, {}, aiColor3D(0.5f), {}},
     {{0.2f, 0.2f, 0.2f}, {0.5f, 0.5f, 0.5f}, {0, 0, 0}, 0}},
    {"the stand-in's name in a colour",
     {"DefaultMaterial", black, aiColor3D(1, 0, 0), aiColor3D(1, 0, 0)},
     {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, 0}},
    {"the stand-in's name with an image",
     {"DefaultMaterial", black, aiColor3D(0.6f), black, {}, "skin.png"},
     {{0, 0, 0}, {0.6f, 0.6f, 0.6f}, {0, 0, 0}, 0}},
    // A specular colour needs an exponent to be a highlight.
    {"specular without an exponent",
     {"m", black, aiColor3D(0.2f), aiColor3D(0.9f)},
     {{0, 0, 0}, {0.2f, 0.2f, 0.2f}, {0, 0, 0}, 0}},
    {"specular with an exponent of 0.5",
     {"m", black, aiColor3D(0.2f), aiColor3D(0.9f), 0.5f},
     {{0, 0, 0}, {0.2f, 0.2f, 0.2f}, {0, 0, 0}, 0.5f}},
    {"specular with an exponent",
     {"m", black, aiColor3D(0.2f), aiColor3D(0.9f), 20.0f},
     {{0, 0, 0}, {0.2f, 0.2f, 0.2f}, {0.9f, 0.9f, 0.9f}, 20}},
    {"an exponent past OpenGL's",
     {"m", black, aiColor3D(0.2f), aiColor3D(0.5f), 500.0f},
     {{0, 0, 0}, {0.2f, 0.2f, 0.2f}, {0.5f, 0.5f, 0.5f}, 128}},
    // Lit past white: scaled down, hue kept.
    {"white ambient and diffuse",
     {"m", white, white, aiColor3D(0.5f)},
     {{0.8f, 0.8f, 0.8f}, {0.8f, 0.8f, 0.8f}, {0, 0, 0}, 0}},
    {"orange ambient and diffuse",
     {"m", aiColor3D(1, 0.5f, 0), aiColor3D(1, 0.5f, 0)},
     {{0.8f, 0.4f, 0}, {0.8f, 0.4f, 0}, {0, 0, 0}, 0}},
    {"white diffuse, ambient not given",
     {"m", {}, white},
     {{0.2f / 1.05f, 0.2f / 1.05f, 0.2f / 1.05f}, {1 / 1.05f, 1 / 1.05f, 1 / 1.05f}, {0, 0, 0}, 0}},
};

void ExpectColour(const float actual[], const float expected[], const char* what) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " [" << i << "]";
}

TEST(ConvertMaterial, EachMaterialReadsUnderTheHeadlight) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<aiMaterial> material = c.given.Make();
        MaterialLook                look = LookOf(*material);
        ExpectColour(look.material.ambient, c.expected.ambient, "ambient");
        ExpectColour(look.material.diffuse, c.expected.diffuse, "diffuse");
        ExpectColour(look.material.specular, c.expected.specular, "specular");
        EXPECT_FLOAT_EQ(look.material.shininess, c.expected.shininess);
        EXPECT_EQ(look.image, c.given.texture ? c.given.texture : "");
        // A face square to the light is at most white, before any highlight.
        for (int i = 0; i < 3; ++i)
            EXPECT_LE(0.25f * look.material.ambient[i] + look.material.diffuse[i], 1.0f + 1e-6f);
    }
}

struct AlphaCase {
    const char*  what;
    Given        given;
    MesAlphaMode mode;
    float        cutoff, alpha;
};

// glTF's alpha mode as the file gives it, whatever its base colour's alpha; any other format's
// opacity below 1 draws see-through, but for an opacity of 0, which would hide the material.
TEST(ConvertMaterial, AlphaAsTheFileMeansIt) {
    auto gltf = [](const char* mode, float alpha, std::optional<float> cutoff) {
        Given given{"g", {}, white};
        given.opacity = alpha, given.alphaMode = mode, given.alphaCutoff = cutoff;
        return given;
    };
    auto other = [](float opacity) {
        Given given{"o", {}, white};
        given.opacity = opacity;
        return given;
    };
    const AlphaCase cases[] = {
        {"glTF mask", gltf("MASK", 0.8f, 0.3f), MesAlphaMask, 0.3f, 0.8f},
        {"glTF mask without a cutoff", gltf("MASK", 1, std::nullopt), MesAlphaMask, 0.5f, 1},
        {"glTF mask with a cutoff past 1", gltf("MASK", 1, 7.0f), MesAlphaMask, 1, 1},
        {"glTF blend", gltf("BLEND", 0.25f, 0.5f), MesAlphaBlend, 0.5f, 0.25f},
        {"glTF blend at alpha 0", gltf("BLEND", 0, 0.5f), MesAlphaBlend, 0.5f, 0},
        {"glTF opaque, its alpha below 1", gltf("OPAQUE", 0.5f, 0.5f), MesAlphaOpaque, 0.5f, 0.5f},
        {"opacity below 1", other(0.4f), MesAlphaBlend, 0.5f, 0.4f},
        {"opacity 1", other(1), MesAlphaOpaque, 0.5f, 1},
        {"opacity 0", other(0), MesAlphaOpaque, 0.5f, 1},
    };
    for (const AlphaCase& c : cases) {
        SCOPED_TRACE(c.what);
        MaterialLook look = LookOf(*c.given.Make());
        EXPECT_EQ(look.material.extras.alphaMode, c.mode);
        EXPECT_FLOAT_EQ(look.material.extras.alphaCutoff, c.cutoff);
        EXPECT_FLOAT_EQ(look.material.diffuse[3], c.alpha);
        EXPECT_FLOAT_EQ(look.colourFactor[3], c.alpha);
        EXPECT_EQ(look.note.empty(), std::string(c.what) != "opacity 0") << look.note;
    }
}

// The files' own words for it: OBJ's d (read by our own reader) and Tr (by the importer), glTF's
// alpha mode, and the 3DS file's see-through cube.
TEST(ConvertMaterial, AlphaOfRealFiles) {
    TempFolder  folder;
    std::string triangle = "mtllib m.mtl\nusemtl glass\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    std::ofstream(folder.File("m.mtl")) << "newmtl glass\nKd 1 1 1\nd 0.5\n";
    ConvertedScene d = Converted(folder, "d.obj", triangle);
    std::ofstream(folder.File("m.mtl")) << "newmtl glass\nKd 1 1 1\nTr 0.75\n";
    ConvertedScene tr = Converted(folder, "tr.obj", triangle);
    GltfModel      square = Square();
    square.material = R"({"alphaMode":"MASK","alphaCutoff":0.25,)"
                      R"("pbrMetallicRoughness":{"baseColorFactor":[1,1,1,0.5]}})";
    ConvertedScene mask = Converted(folder, "mask.gltf", GltfText(square));
    struct Expected {
        const ConvertedScene& scene;
        const char*           material;
        MesAlphaMode          mode;
        float                 alpha;
    } expected[] = {{d, "glass", MesAlphaBlend, 0.5f},
                    {tr, "glass", MesAlphaBlend, 0.25f},
                    {mask, "material0", MesAlphaMask, 0.5f}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.material);
        auto found = std::find_if(e.scene.scene.materials.begin(), e.scene.scene.materials.end(),
                                  [&](const MesMaterial& m) { return m.name == e.material; });
        ASSERT_NE(found, e.scene.scene.materials.end());
        EXPECT_EQ(found->extras.alphaMode, e.mode);
        EXPECT_FLOAT_EQ(found->diffuse[3], e.alpha);
    }
    EXPECT_FLOAT_EQ(mask.scene.materials[0].extras.alphaCutoff, 0.25f);
}

// Emissive is the colour times its intensity; the importer's unlit shading draws the colours as
// they are; a glTF material (one with an alpha mode) whose doubleSided is false is one-sided,
// while other formats' two-sided flag of false, which they write whatever the model, is not.
TEST(ConvertMaterial, GlowUnlitAndSides) {
    Given glowing{"g", black, aiColor3D(0.5f)};
    glowing.emissive = aiColor3D(1, 0.5f, -1), glowing.intensity = 4.0f;
    Given flat{"f", black, white};
    flat.shading = aiShadingMode_Unlit;
    Given gltf{"one", {}, white}, twoGltf = gltf, other = gltf;
    gltf.alphaMode = twoGltf.alphaMode = "OPAQUE";
    gltf.twoSided = false, twoGltf.twoSided = true, other.twoSided = false;

    MaterialLook glow = LookOf(*glowing.Make());
    EXPECT_FLOAT_EQ(glow.material.extras.emissive[0], 4);
    EXPECT_FLOAT_EQ(glow.material.extras.emissive[1], 2);
    EXPECT_FLOAT_EQ(glow.material.extras.emissive[2], 0) << "a negative channel";
    MaterialLook unlit = LookOf(*flat.Make());
    EXPECT_TRUE(unlit.material.extras.unlit);
    EXPECT_FLOAT_EQ(unlit.material.diffuse[0], 1) << "an unlit colour is not lit past white";
    EXPECT_FLOAT_EQ(unlit.colourFactor[0], 1);
    EXPECT_TRUE(LookOf(*gltf.Make()).material.extras.oneSided);
    EXPECT_FALSE(LookOf(*twoGltf.Make()).material.extras.oneSided);
    EXPECT_FALSE(LookOf(*other.Make()).material.extras.oneSided);
    EXPECT_TRUE(LookOf(*Given{"plain", {}, white}.Make()).material.extras.IsDefault());
}

// The image: the diffuse texture, or (only for a material that glows) its emissive texture; the
// texture coordinate set it names; and a texture transform of a format other than glTF as the
// importer's own step applies it, scaled and rotated about the image's centre.
TEST(ConvertMaterial, TheImageAndItsMapping) {
    Given label{"label", {}, black};
    label.emissive = white, label.emissiveTexture = "label.png";
    EXPECT_EQ(LookOf(*label.Make()).image, "label.png");
    label.emissive = black;
    EXPECT_EQ(LookOf(*label.Make()).image, "");

    Given         mapped{"m", {}, white, {}, {}, "picture.png"};
    aiUVTransform twice;
    twice.mScaling = aiVector2D(2, 2);
    mapped.uvSet = 1, mapped.uvTransform = twice;
    MaterialLook look = LookOf(*mapped.Make());
    EXPECT_EQ(look.uvSet, 1u);
    ASSERT_TRUE(look.uvTransformed);
    auto map = [&](double s, double t, int row) {
        return look.uvTransform[row][0] * s + look.uvTransform[row][1] * t +
               look.uvTransform[row][2];
    };
    EXPECT_NEAR(map(0.5, 0.5, 0), 0.5, 1e-9);
    EXPECT_NEAR(map(0.5, 0.5, 1), 0.5, 1e-9);
    EXPECT_NEAR(map(0, 1, 0), -0.5, 1e-9);
    EXPECT_NEAR(map(0, 1, 1), 1.5, 1e-9);
    mapped.alphaMode = "OPAQUE"; // glTF's: the importer's own terms for it are not aiUVTransform's
    EXPECT_FALSE(LookOf(*mapped.Make()).uvTransformed);
}

// What the importer's glTF reader leaves out and the converter reads again from the file:
// KHR_materials_emissive_strength; and KHR_materials_unlit and doubleSided as the importer
// reports them.
TEST(ConvertMaterial, GltfMaterialsAsTheFileSays) {
    TempFolder folder;
    GltfModel  square = Square();
    square.material = R"({"name":"glow","emissiveFactor":[1,0.5,0.25],"extensions":)"
                      R"({"KHR_materials_emissive_strength":{"emissiveStrength":4}}})";
    square.extensionsUsed = R"(["KHR_materials_emissive_strength"])";
    MesMaterial glow = Converted(folder, "glow.gltf", GltfText(square)).scene.materials[0];
    EXPECT_FLOAT_EQ(glow.extras.emissive[0], 4);
    EXPECT_FLOAT_EQ(glow.extras.emissive[1], 2);
    EXPECT_FLOAT_EQ(glow.extras.emissive[2], 1);

    square.material =
        R"({"name":"flat","doubleSided":true,"extensions":{"KHR_materials_unlit":{}}})";
    square.extensionsUsed = R"(["KHR_materials_unlit"])";
    MesMaterial flat = Converted(folder, "flat.gltf", GltfText(square)).scene.materials[0];
    EXPECT_TRUE(flat.extras.unlit);
    EXPECT_FALSE(flat.extras.oneSided);
    square.material = R"({"name":"plain"})";
    square.extensionsUsed.clear();
    MesMaterial plain = Converted(folder, "plain.gltf", GltfText(square)).scene.materials[0];
    EXPECT_FALSE(plain.extras.unlit);
    EXPECT_TRUE(plain.extras.oneSided) << "doubleSided is false unless the file says otherwise";
}

// Real models drawn as silhouettes before: the STL and PLY files' stand-ins turn light grey, and
// the 3DS file's see-through cube, red with a cyan specular colour and no exponent, stays red.
TEST(ConvertMaterial, RealModelsKeepTheirShapeAndColours) {
    struct Model {
        const char* path;
        const char* material; // whose colours are checked
        float       diffuse[3];
    } models[] = {
        {"STL/Spider_binary.stl", "DefaultMaterial", {0.75f, 0.75f, 0.75f}},
        {"PLY/Wuson.ply", "material0", {0.75f, 0.75f, 0.75f}},
        {"3DS/cubes_with_alpha.3DS", "Transparent", {0.698039f, 0.0313726f, 0}},
    };
    for (const Model& model : models) {
        SCOPED_TRACE(model.path);
        Assimp::Importer importer;
        importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE,
                                    aiPrimitiveType_POINT | aiPrimitiveType_LINE);
        const aiScene* input = importer.ReadFile(std::string(VORN_ASSIMP_MODELS) + "/" + model.path,
                                                 ConvertImportFlags());
        ASSERT_TRUE(input);
        FinishMeshes(const_cast<aiScene*>(input));
        ConvertedScene scene;
        std::string    why;
        ASSERT_TRUE(BuildScene(*input, "model", ".", &scene, &why)) << why;
        auto found = std::find_if(scene.scene.materials.begin(), scene.scene.materials.end(),
                                  [&](const MesMaterial& m) { return m.name == model.material; });
        ASSERT_NE(found, scene.scene.materials.end());
        ExpectColour(found->diffuse, model.diffuse, "diffuse");
        EXPECT_LT(found->specular[0] + found->specular[1] + found->specular[2], 0.7f);
        EXPECT_EQ(found->extras.alphaMode,
                  found->diffuse[3] < 1.0f ? MesAlphaBlend : MesAlphaOpaque);
    }
}

} // namespace
