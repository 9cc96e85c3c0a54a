// glTF files written by the tests as exporters write them: one mesh of one primitive on one node,
// its buffer inline as a base64 data URI, and whatever material, images and extensions a test
// gives as JSON text. Header-only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

inline std::string Base64(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string       out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t word = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            word |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size())
            word |= uint8_t(bytes[i + 2]);
        size_t given = std::min<size_t>(3, bytes.size() - i); // the group's bytes
        for (size_t k = 0; k < 4; ++k)
            out += k <= given ? digits[word >> (18 - 6 * k) & 63] : '=';
    }
    return out;
}

template <typename T> std::string Bytes(const std::vector<T>& values) {
    std::string out(values.size() * sizeof(T), '\0');
    if (!values.empty())
        std::memcpy(&out[0], values.data(), out.size());
    return out;
}

// One attribute's accessor: its bytes (tightly packed) and how they read.
struct GltfAttribute {
    std::string name; // "COLOR_0", ...
    std::string bytes;
    int         componentType; // 5126 float, 5121 unsigned byte, 5123 unsigned short
    std::string type;          // "VEC3", ...
    size_t      count;
    bool        normalized = false;
};

struct GltfModel {
    std::vector<float>         positions;  // three per vertex
    std::vector<float>         normals;    // three per vertex, or none
    std::vector<float>         texcoords0; // two per vertex, or none
    std::vector<float>         texcoords1;
    std::vector<uint16_t>      indices;                    // three per triangle
    std::vector<GltfAttribute> more;                       // further attributes
    std::string                material = "{}";            // materials[0], which the primitive uses
    std::string                images, textures, samplers; // JSON arrays, or empty for none
    std::string                extensionsUsed;             // JSON array, or empty
    std::string                node;                       // more members of the node
    // An animation of the node's translation: key times and three numbers per key, or none.
    std::vector<float> keyTimes, keyTranslations;
};

// The model as the text of a .gltf file.
inline std::string GltfText(const GltfModel& model) {
    std::string buffer, views, accessors, attributes;
    int         count = 0;
    auto        add = [&](const std::string& bytes, int component, const std::string& type,
                   size_t elements, bool normalized, const std::string& extra) {
        while (buffer.size() % 4)
            buffer += '\0';
        views += std::string(count ? "," : "") +
                 "{\"buffer\":0,\"byteOffset\":" + std::to_string(buffer.size()) +
                 ",\"byteLength\":" + std::to_string(bytes.size()) + "}";
        accessors += std::string(count ? "," : "") + "{\"bufferView\":" + std::to_string(count) +
                     ",\"componentType\":" + std::to_string(component) +
                     ",\"count\":" + std::to_string(elements) + ",\"type\":\"" + type + "\"" +
                     (normalized ? ",\"normalized\":true" : "") + extra + "}";
        buffer += bytes;
        return count++;
    };
    auto attribute = [&](const std::string& name, int accessor) {
        attributes += std::string(attributes.empty() ? "" : ",") + "\"" + name +
                      "\":" + std::to_string(accessor);
    };
    size_t vertices = model.positions.size() / 3;
    float  lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (size_t i = 0; i < model.positions.size(); ++i) {
        lo[i % 3] = std::min(lo[i % 3], model.positions[i]);
        hi[i % 3] = std::max(hi[i % 3], model.positions[i]);
    }
    auto number = [](float v) { return std::to_string(double(v)); };
    attribute("POSITION", add(Bytes(model.positions), 5126, "VEC3", vertices, false,
                              ",\"min\":[" + number(lo[0]) + "," + number(lo[1]) + "," +
                                  number(lo[2]) + "],\"max\":[" + number(hi[0]) + "," +
                                  number(hi[1]) + "," + number(hi[2]) + "]"));
    if (!model.normals.empty())
        attribute("NORMAL", add(Bytes(model.normals), 5126, "VEC3", vertices, false, ""));
    if (!model.texcoords0.empty())
        attribute("TEXCOORD_0", add(Bytes(model.texcoords0), 5126, "VEC2", vertices, false, ""));
    if (!model.texcoords1.empty())
        attribute("TEXCOORD_1", add(Bytes(model.texcoords1), 5126, "VEC2", vertices, false, ""));
    for (const GltfAttribute& more : model.more)
        attribute(more.name,
                  add(more.bytes, more.componentType, more.type, more.count, more.normalized, ""));
    int indices = add(Bytes(model.indices), 5123, "SCALAR", model.indices.size(), false, "");
    std::string animations;
    if (!model.keyTimes.empty()) {
        int times = add(Bytes(model.keyTimes), 5126, "SCALAR", model.keyTimes.size(), false,
                        ",\"min\":[" + number(model.keyTimes.front()) + "],\"max\":[" +
                            number(model.keyTimes.back()) + "]");
        int values =
            add(Bytes(model.keyTranslations), 5126, "VEC3", model.keyTimes.size(), false, "");
        animations = ",\"animations\":[{\"samplers\":[{\"input\":" + std::to_string(times) +
                     ",\"output\":" + std::to_string(values) +
                     "}],\"channels\":[{\"sampler\":0,\"target\":{\"node\":0,\"path\":"
                     "\"translation\"}}]}]";
    }
    std::string text =
        "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
        "\"nodes\":[{\"name\":\"part\",\"mesh\":0" +
        std::string(model.node.empty() ? "" : "," + model.node) +
        "}],\"meshes\":[{\"name\":\"part\",\"primitives\":[{\"attributes\":{" + attributes +
        "},\"indices\":" + std::to_string(indices) + ",\"material\":0}]}],\"materials\":[" +
        model.material + "],\"accessors\":[" + accessors + "],\"bufferViews\":[" + views +
        "],\"buffers\":[{\"byteLength\":" + std::to_string(buffer.size()) +
        ",\"uri\":\"data:application/octet-stream;base64," + Base64(buffer) + "\"}]" + animations;
    if (!model.images.empty())
        text += ",\"images\":" + model.images;
    if (!model.textures.empty())
        text += ",\"textures\":" + model.textures;
    if (!model.samplers.empty())
        text += ",\"samplers\":" + model.samplers;
    if (!model.extensionsUsed.empty())
        text += ",\"extensionsUsed\":" + model.extensionsUsed;
    return text + "}";
}

// A unit square in the xy plane facing +z: corners (0,0), (1,0), (1,1), (0,1), the image's top
// left at the top left corner.
inline GltfModel Square() {
    GltfModel model;
    model.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    model.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    model.texcoords0 = {0, 1, 1, 1, 1, 0, 0, 0};
    model.indices = {0, 1, 2, 0, 2, 3};
    return model;
}
