// LookOf: one material of the input in the engine's fixed-function terms, as it should read under
// the viewer's headlight. It names nothing, finds no file and decodes no image (ConvertScene.cpp
// and ConvertTexture.cpp do).
#include "tools/convert/Convert.h"

#include <assimp/GltfMaterial.h>
#include <assimp/material.h>
#include <assimp/mesh.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The viewer's light (render/Lighting.cpp): a white headlight, and a scene ambient that lights
// every face through its material's ambient colour.
const float sceneAmbient = 0.25f;
// Below this specular exponent a highlight is no highlight: every face the light reaches takes
// the whole specular colour, and a model turns into a flat silhouette of it.
const float leastShininess = 1.0f;

// The converter's colours for a key the material does not give.
const float ambientGiven[4] = {0.2f, 0.2f, 0.2f, 1}, diffuseGiven[4] = {0.8f, 0.8f, 0.8f, 1},
            specularGiven[4] = {0, 0, 0, 1};
// The light grey of a mesh without a material: at its brightest, highlight included, white.
const float greyAmbient = 0.2f, greyDiffuse = 0.75f, greySpecular = 0.2f, greyShininess = 32.0f;

// The key's colour (red, green, blue), or fallback's when the material does not give it; the
// alpha is the material's opacity.
void Colour(const aiMaterial& material, const char* key, unsigned type, unsigned index,
            const float fallback[4], float opacity, float out[4]) {
    aiColor4D colour;
    if (material.Get(key, type, index, colour) == AI_SUCCESS)
        out[0] = colour.r, out[1] = colour.g, out[2] = colour.b;
    else
        out[0] = fallback[0], out[1] = fallback[1], out[2] = fallback[2];
    out[3] = opacity;
}

// The material's texture of the type, or empty.
std::string TextureOf(const aiMaterial& material, aiTextureType type) {
    aiString path;
    if (material.GetTexture(type, 0, &path) == AI_SUCCESS && path.length > 0)
        return path.C_Str();
    return "";
}

// The emissive colour times its intensity, each channel finite and 0 or more.
void Emissive(const aiMaterial& from, float out[3]) {
    aiColor4D colour(0, 0, 0, 1);
    float     intensity = 1.0f;
    from.Get(AI_MATKEY_COLOR_EMISSIVE, colour);
    if (from.Get(AI_MATKEY_EMISSIVE_INTENSITY, intensity) != AI_SUCCESS ||
        !std::isfinite(intensity) || intensity < 0.0f)
        intensity = 1.0f;
    const float channels[3] = {colour.r, colour.g, colour.b};
    for (int i = 0; i < 3; ++i) {
        float value = channels[i] * intensity;
        out[i] = value > 0.0f && std::isfinite(value) ? value : 0.0f;
    }
}

// The flag's value where the material gives it: an integer, or a one-byte boolean as the
// importer's glTF reader stores it.
bool Flag(const aiMaterial& material, const char* key, unsigned type, unsigned index, bool* value) {
    const aiMaterialProperty* property = nullptr;
    if (aiGetMaterialProperty(&material, key, type, index, &property) != AI_SUCCESS ||
        !property->mData || property->mDataLength == 0)
        return false;
    if (property->mDataLength == 1) {
        *value = property->mData[0] != 0;
        return true;
    }
    int number = 0;
    if (material.Get(key, type, index, number) != AI_SUCCESS)
        return false;
    *value = number != 0;
    return true;
}

// The image's texture coordinate set and transform: the exact glTF matrix where SceneFromRecord
// gave one, otherwise (for other formats) the importer's aiUVTransform, which its own step applies
// as centre + scaling rotation ((s, t) + translation - centre) with the centre at (0.5, 0.5).
void Mapping(const aiMaterial& from, aiTextureType type, bool gltf, MaterialLook* look) {
    int set = 0;
    if (from.Get(AI_MATKEY_UVWSRC(type, 0), set) == AI_SUCCESS && set > 0 &&
        set < int(AI_MAX_NUMBER_OF_TEXTURECOORDS))
        look->uvSet = unsigned(set);
    float        matrix[6];
    unsigned int count = 6;
    if (aiGetMaterialFloatArray(&from, uvMatrixKey, type, 0, matrix, &count) == AI_SUCCESS &&
        count == 6) {
        if (std::all_of(matrix, matrix + 6, [](float x) { return std::isfinite(x); })) {
            for (int i = 0; i < 6; ++i)
                look->uvTransform[i / 3][i % 3] = matrix[i];
            look->uvTransformed = true;
        }
        return;
    }
    // The importer's glTF reader gives its transform in terms of its own that do not hold to
    // aiUVTransform's; without SceneFromRecord's matrix it is left out.
    aiUVTransform given;
    if (gltf || from.Get(AI_MATKEY_UVTRANSFORM(type, 0), given) != AI_SUCCESS)
        return;
    double tx = given.mTranslation.x, ty = given.mTranslation.y;
    double sx = given.mScaling.x, sy = given.mScaling.y, r = given.mRotation;
    if (!std::isfinite(tx + ty + sx + sy + r) ||
        (tx == 0 && ty == 0 && sx == 1 && sy == 1 && r == 0))
        return;
    double c = std::cos(r), n = std::sin(r);
    // Translate by (tx - 0.5, ty - 0.5), rotate, scale, and translate by (0.5, 0.5).
    double x = tx - 0.5, y = ty - 0.5;
    double m[2][3] = {{sx * c, -sx * n, sx * (c * x - n * y) + 0.5},
                      {sy * n, sy * c, sy * (n * x + c * y) + 0.5}};
    for (int row = 0; row < 2; ++row)
        std::copy(m[row], m[row] + 3, look->uvTransform[row]);
    look->uvTransformed = true;
}

bool Grey(const aiMaterial& material, const char* key, unsigned type, unsigned index) {
    aiColor4D colour;
    return material.Get(key, type, index, colour) != AI_SUCCESS ||
           (colour.r == colour.g && colour.g == colour.b);
}

// Whether the importer made the material up because the model has none: a material named
// AI_DEFAULT_MATERIAL_NAME in some grey of the importer's choosing, or (as some formats make it)
// an unnamed white one, without an image either way. A model's own grey material keeps its grey.
bool StandIn(const aiMaterial& material, const std::string& image) {
    aiString name;
    bool     named = material.Get(AI_MATKEY_NAME, name) == AI_SUCCESS && name.length > 0;
    if (!image.empty() || (named && std::strcmp(name.C_Str(), AI_DEFAULT_MATERIAL_NAME) != 0))
        return false;
    if (!Grey(material, AI_MATKEY_COLOR_AMBIENT) || !Grey(material, AI_MATKEY_COLOR_DIFFUSE) ||
        !Grey(material, AI_MATKEY_COLOR_SPECULAR))
        return false;
    aiColor4D diffuse(1, 1, 1, 1);
    material.Get(AI_MATKEY_COLOR_DIFFUSE, diffuse);
    return named || diffuse.r == 1.0f;
}

void SetGrey(float out[4], float grey) {
    out[0] = out[1] = out[2] = grey;
}

// Scales the ambient and diffuse colours down (keeping their hue) where a face square to the
// light would be lit past white: there the lit gradient would end in a flat patch.
void KeepBelowWhite(MesMaterial* material) {
    float brightest = 0.0f;
    for (int i = 0; i < 3; ++i)
        brightest = std::max(brightest, sceneAmbient * material->ambient[i] + material->diffuse[i]);
    if (!(brightest > 1.0f) || !std::isfinite(brightest))
        return;
    for (int i = 0; i < 3; ++i) {
        material->ambient[i] /= brightest;
        material->diffuse[i] /= brightest;
    }
}

// The material's opacity, 1 when it gives none. An opacity of 0 is taken as 1 (with a note), as
// the file cannot mean to hide its faces: it is what files write that follow the other of
// Collada's two readings of transparency.
float Opacity(const aiMaterial& from, bool gltf, std::string* note) {
    float opacity = 1.0f;
    if (from.Get(AI_MATKEY_OPACITY, opacity) != AI_SUCCESS || !std::isfinite(opacity))
        return 1.0f;
    if (opacity <= 0.0f && !gltf) {
        *note = "its opacity is 0, which would hide it; drawn opaque";
        return 1.0f;
    }
    return opacity;
}

// glTF's alpha mode and cutoff as the file gives them; for other formats, see-through where the
// opacity is below 1.
void AlphaMode(const aiMaterial& from, bool gltf, float opacity, MesMaterialExtras* out) {
    aiString mode;
    if (!gltf || from.Get(AI_MATKEY_GLTF_ALPHAMODE, mode) != AI_SUCCESS) {
        out->alphaMode = opacity < 1.0f ? MesAlphaBlend : MesAlphaOpaque;
        return;
    }
    if (std::strcmp(mode.C_Str(), "BLEND") == 0)
        out->alphaMode = MesAlphaBlend;
    if (std::strcmp(mode.C_Str(), "MASK") != 0)
        return;
    out->alphaMode = MesAlphaMask;
    float cutoff = 0.5f;
    if (from.Get(AI_MATKEY_GLTF_ALPHACUTOFF, cutoff) == AI_SUCCESS && std::isfinite(cutoff))
        out->alphaCutoff = std::clamp(cutoff, 0.0f, 1.0f);
}

// The diffuse colour as a factor of vertex colours, which stand in for the ambient colour too.
void ColourFactor(MaterialLook* look) {
    const float* diffuse = look->material.diffuse;
    float        brightest = (1.0f + sceneAmbient) * std::max({diffuse[0], diffuse[1], diffuse[2]});
    float        scale = brightest > 1.0f && std::isfinite(brightest) ? 1.0f / brightest : 1.0f;
    for (int i = 0; i < 3; ++i)
        look->colourFactor[i] = diffuse[i] * scale;
    look->colourFactor[3] = diffuse[3];
}

} // namespace

MaterialLook LookOf(const aiMaterial& from) {
    MaterialLook       look;
    MesMaterial&       material = look.material;
    MesMaterialExtras& extras = material.extras;
    aiString           mode;
    bool               gltf = from.Get(AI_MATKEY_GLTF_ALPHAMODE, mode) == AI_SUCCESS;
    float              opacity = Opacity(from, gltf, &look.note);
    AlphaMode(from, gltf, opacity, &extras);
    Emissive(from, extras.emissive);
    int shading = 0;
    extras.unlit =
        from.Get(AI_MATKEY_SHADING_MODEL, shading) == AI_SUCCESS && shading == aiShadingMode_Unlit;
    bool twoSided = true;
    extras.oneSided = gltf && Flag(from, AI_MATKEY_TWOSIDED, &twoSided) && !twoSided;
    bool glows = extras.emissive[0] > 0 || extras.emissive[1] > 0 || extras.emissive[2] > 0;
    for (aiTextureType type :
         {aiTextureType_DIFFUSE, aiTextureType_BASE_COLOR, aiTextureType_EMISSIVE}) {
        if (type == aiTextureType_EMISSIVE && !glows)
            break;
        look.image = TextureOf(from, type);
        if (!look.image.empty()) {
            Mapping(from, type, gltf, &look);
            break;
        }
    }
    Colour(from, AI_MATKEY_COLOR_AMBIENT, ambientGiven, opacity, material.ambient);
    Colour(from, AI_MATKEY_COLOR_DIFFUSE, diffuseGiven, opacity, material.diffuse);
    Colour(from, AI_MATKEY_COLOR_SPECULAR, specularGiven, opacity, material.specular);
    float shininess = 0.0f;
    from.Get(AI_MATKEY_SHININESS, shininess);
    // OpenGL takes specular exponents from 0 to 128 only.
    material.shininess = std::isfinite(shininess) ? std::clamp(shininess, 0.0f, 128.0f) : 0.0f;
    if (extras.unlit) { // drawn in its colours as they are
        std::copy(material.diffuse, material.diffuse + 4, look.colourFactor);
        return look;
    }
    if (StandIn(from, look.image)) {
        SetGrey(material.ambient, greyAmbient);
        SetGrey(material.diffuse, greyDiffuse);
        SetGrey(material.specular, greySpecular);
        material.shininess = greyShininess;
    } else {
        if (material.shininess < leastShininess)
            SetGrey(material.specular, 0.0f);
        KeepBelowWhite(&material);
    }
    ColourFactor(&look);
    return look;
}
