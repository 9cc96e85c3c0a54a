// What the converter makes of single materials (LookOf), and of the materials of a few real
// models: the importer's stand-ins for "no material" turn light grey, a specular colour without an
// exponent is left out, lit colours stay below white, and a model's own colours keep their hue.
#include "tools/convert/Convert.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace {

// A material as an importer would hand it over: the keys given, the others left out.
struct Given {
    const char*                 name; // null: no name
    std::optional<aiColor3D>    ambient, diffuse, specular;
    std::optional<float>        shininess;
    const char*                 texture = nullptr;
    std::unique_ptr<aiMaterial> Make() const {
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
    }
}

} // namespace
