// CompleteGltf: what the importer's glTF reader leaves out of the scene it makes, read again from
// the file's JSON and put into that scene as material keys that LookOf reads: the emissive
// strength (KHR_materials_emissive_strength), the exact texture transform of the base colour
// and emissive textures (KHR_texture_transform, its texture coordinate set included) and the WebP
// image those textures show (EXT_texture_webp). It reads no buffer and decodes no image.
#include "tools/convert/Convert.h"

#include "tools/convert/Json.h"

#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

uint32_t Word(const unsigned char* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// The JSON text of a .gltf file (all of it) or of a binary one (its first chunk); false when a
// binary file's chunk runs past its end.
bool JsonText(const unsigned char* bytes, size_t size, const char** text, size_t* length) {
    if (size < 20 || std::memcmp(bytes, "glTF", 4) != 0) {
        *text = reinterpret_cast<const char*>(bytes), *length = size;
        return true;
    }
    uint64_t chunk = Word(bytes + 12);
    if (Word(bytes + 16) != 0x4E4F534A || chunk > size - 20)
        return false;
    *text = reinterpret_cast<const char*>(bytes + 20), *length = size_t(chunk);
    return true;
}

// The number's value as a float, or fallback when it is absent or not a finite number.
float Number(const JsonValue* value, float fallback) {
    if (!value || value->kind != JsonValue::Number || !std::isfinite(float(value->number)))
        return fallback;
    return float(value->number);
}

// The array's count numbers into out, each left as it was where the array does not give it.
void Numbers(const Json& json, const JsonValue* array, uint32_t count, float* out) {
    if (!array || array->kind != JsonValue::Array || array->count != count)
        return;
    for (uint32_t i = 0; i < count; ++i)
        out[i] = Number(&json.Item(*array, i), out[i]);
}

// A member of a member of ..., or null.
const JsonValue* Path(const Json& json, const JsonValue* at,
                      std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (!at)
            return nullptr;
        at = json.Member(*at, key);
    }
    return at;
}

// The texture transform of a texture reference, as the rows of its matrix (translation, rotation,
// scale applied in the reverse order, as the extension defines it), and its own texture coordinate
// set where it gives one.
void TextureTransform(const Json& json, const JsonValue* info, aiTextureType type,
                      aiMaterial* out) {
    const JsonValue* transform = Path(json, info, {"extensions", "KHR_texture_transform"});
    if (!transform || transform->kind != JsonValue::Object)
        return;
    float offset[2] = {0, 0}, scale[2] = {1, 1};
    Numbers(json, json.Member(*transform, "offset"), 2, offset);
    Numbers(json, json.Member(*transform, "scale"), 2, scale);
    double r = Number(json.Member(*transform, "rotation"), 0.0f);
    double c = std::cos(r), n = std::sin(r);
    float  rows[6] = {float(c * scale[0]),  float(n * scale[1]), offset[0],
                      float(-n * scale[0]), float(c * scale[1]), offset[1]};
    out->AddProperty(rows, 6, uvMatrixKey, type, 0);
    const JsonValue* set = json.Member(*transform, "texCoord");
    if (set && set->kind == JsonValue::Number && set->integer && set->number >= 0 &&
        set->number < AI_MAX_NUMBER_OF_TEXTURECOORDS) {
        int index = int(set->number);
        out->AddProperty(&index, 1, AI_MATKEY_UVWSRC(type, 0));
    }
}

// The WebP image a texture reference shows in place of its fallback (EXT_texture_webp), made the
// material's texture of those types, with the reference's texture coordinate set: a file by its
// URI. An image held in the file's buffers is not read: a note says so, naming the texture.
void WebPTexture(const Json& json, const JsonValue* info,
                 std::initializer_list<aiTextureType> types, aiMaterial* out,
                 std::vector<std::string>* notes) {
    const JsonValue* textures = json.Member(json.Root(), "textures");
    const JsonValue* images = json.Member(json.Root(), "images");
    float            index = Number(info ? json.Member(*info, "index") : nullptr, -1.0f);
    if (!textures || textures->kind != JsonValue::Array || !(index >= 0.0f) ||
        index >= float(textures->count) || index != std::floor(index))
        return;
    const JsonValue& texture = json.Item(*textures, uint32_t(index));
    float source = Number(Path(json, &texture, {"extensions", "EXT_texture_webp", "source"}), -1);
    if (!images || images->kind != JsonValue::Array || !(source >= 0.0f) ||
        source >= float(images->count) || source != std::floor(source))
        return;
    const JsonValue* uri = json.Member(json.Item(*images, uint32_t(source)), "uri");
    std::string      name = "texture " + std::to_string(int(index));
    if (!uri || uri->kind != JsonValue::String || json.Text(*uri).rfind("data:", 0) == 0) {
        notes->push_back(name + ": its WebP image (EXT_texture_webp) is held in the file, which "
                                "the converter does not read; its fallback image, if any, is used");
        return;
    }
    aiString path(json.Text(*uri));
    int      set = int(Number(json.Member(*info, "texCoord"), 0.0f));
    for (aiTextureType type : types) {
        out->AddProperty(&path, AI_MATKEY_TEXTURE(type, 0));
        if (set > 0 && set < AI_MAX_NUMBER_OF_TEXTURECOORDS)
            out->AddProperty(&set, 1, AI_MATKEY_UVWSRC(type, 0));
    }
}

void CompleteMaterial(const Json& json, const JsonValue& material, aiMaterial* out,
                      std::vector<std::string>* notes) {
    float strength =
        Number(Path(json, &material,
                    {"extensions", "KHR_materials_emissive_strength", "emissiveStrength"}),
               -1.0f);
    float given = 0.0f;
    if (strength >= 0.0f && out->Get(AI_MATKEY_EMISSIVE_INTENSITY, given) != AI_SUCCESS)
        out->AddProperty(&strength, 1, AI_MATKEY_EMISSIVE_INTENSITY);
    const JsonValue* base = Path(json, &material, {"pbrMetallicRoughness", "baseColorTexture"});
    const JsonValue* emissive = json.Member(material, "emissiveTexture");
    WebPTexture(json, base, {aiTextureType_DIFFUSE, aiTextureType_BASE_COLOR}, out, notes);
    WebPTexture(json, emissive, {aiTextureType_EMISSIVE}, out, notes);
    TextureTransform(json, base, aiTextureType_DIFFUSE, out);
    TextureTransform(json, base, aiTextureType_BASE_COLOR, out);
    TextureTransform(json, emissive, aiTextureType_EMISSIVE, out);
}

// The file's materials in the order the importer makes them: as it first reaches them through
// the default scene's nodes, a node's children before its own mesh (ConvertGlb.cpp walks the same
// way). A node reached again is passed over.
std::vector<uint32_t> ImporterOrder(const Json& json) {
    std::vector<uint32_t> order;
    const JsonValue*      nodes = json.Member(json.Root(), "nodes");
    const JsonValue*      meshes = json.Member(json.Root(), "meshes");
    const JsonValue*      scenes = json.Member(json.Root(), "scenes");
    uint32_t              sceneIndex = uint32_t(Number(json.Member(json.Root(), "scene"), 0.0f));
    if (!nodes || nodes->kind != JsonValue::Array || !scenes || scenes->kind != JsonValue::Array ||
        sceneIndex >= scenes->count)
        return order;
    std::vector<bool> reached(nodes->count, false), ordered;
    auto              index = [&](const JsonValue* value, uint32_t limit, uint32_t* out) {
        if (!value || value->kind != JsonValue::Number || !value->integer || value->number < 0 ||
            value->number >= limit)
            return false;
        *out = uint32_t(value->number);
        return true;
    };
    auto meshDone = [&](const JsonValue& node) {
        uint32_t mesh = 0, material = 0;
        if (!meshes || meshes->kind != JsonValue::Array ||
            !index(json.Member(node, "mesh"), meshes->count, &mesh))
            return;
        const JsonValue* primitives = json.Member(json.Item(*meshes, mesh), "primitives");
        for (uint32_t p = 0;
             primitives && primitives->kind == JsonValue::Array && p < primitives->count; ++p) {
            if (!index(json.Member(json.Item(*primitives, p), "material"), 1u << 30, &material))
                continue;
            if (material >= ordered.size())
                ordered.resize(material + 1, false);
            if (!ordered[material])
                order.push_back(material), ordered[material] = true;
        }
    };
    // Each root, then depth first with a stack of (node, next child) instead of recursion.
    const JsonValue* roots = json.Member(json.Item(*scenes, sceneIndex), "nodes");
    for (uint32_t r = 0; roots && roots->kind == JsonValue::Array && r < roots->count; ++r) {
        std::vector<std::pair<uint32_t, uint32_t>> stack;
        uint32_t                                   root = 0;
        if (!index(&json.Item(*roots, r), nodes->count, &root) || reached[root])
            continue;
        reached[root] = true;
        stack.emplace_back(root, 0);
        while (!stack.empty()) {
            auto& [node, next] = stack.back();
            const JsonValue& object = json.Item(*nodes, node);
            const JsonValue* children = json.Member(object, "children");
            uint32_t         child = 0;
            if (children && children->kind == JsonValue::Array && next < children->count) {
                bool take =
                    index(&json.Item(*children, next++), nodes->count, &child) && !reached[child];
                if (take) {
                    reached[child] = true;
                    stack.emplace_back(child, 0);
                }
                continue;
            }
            meshDone(object);
            stack.pop_back();
        }
    }
    return order;
}

// Whether each material of the order that the file names has that name in the importer's scene:
// a check that the two lists are matched right.
bool SameNames(const Json& json, const JsonValue& materials, const std::vector<uint32_t>& order,
               const aiScene& scene) {
    for (size_t i = 0; i < order.size(); ++i) {
        const JsonValue* name = json.Member(json.Item(materials, order[i]), "name");
        aiString         given;
        if (!name || name->kind != JsonValue::String)
            continue;
        if (i >= scene.mNumMaterials || !scene.mMaterials[i] ||
            scene.mMaterials[i]->Get(AI_MATKEY_NAME, given) != AI_SUCCESS ||
            json.Text(*name) != given.C_Str())
            return false;
    }
    return true;
}

} // namespace

void CompleteGltf(const unsigned char* bytes, size_t size, aiScene* scene,
                  std::vector<std::string>* notes) {
    const char* text = nullptr;
    size_t      length = 0;
    Json        json;
    if (!JsonText(bytes, size, &text, &length))
        return; // the importer read it; what it could not is beyond reading again
    if (!json.Parse(text, length) || json.Root().kind != JsonValue::Object) {
        notes->push_back("its glTF extensions cannot be read (JSON beyond the converter's reader)"
                         "; emissive strength, texture transforms and WebP textures are left out");
        return;
    }
    const JsonValue* materials = json.Member(json.Root(), "materials");
    if (!materials || materials->kind != JsonValue::Array)
        return;
    std::vector<uint32_t> order = ImporterOrder(json);
    order.erase(std::remove_if(order.begin(), order.end(),
                               [&](uint32_t m) { return m >= materials->count; }),
                order.end());
    if (!SameNames(json, *materials, order, *scene)) {
        notes->push_back("its materials cannot be matched to the importer's; emissive strength, "
                         "texture transforms and WebP textures are left out");
        return;
    }
    for (size_t i = 0; i < order.size() && i < scene->mNumMaterials; ++i) {
        const JsonValue& material = json.Item(*materials, order[i]);
        if (material.kind == JsonValue::Object && scene->mMaterials[i])
            CompleteMaterial(json, material, scene->mMaterials[i], notes);
    }
}
