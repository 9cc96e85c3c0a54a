// GltfDocument: a glTF file (.gltf text or .glb) as typed arrays of its parts, each index checked
// against the array it names and each buffer's bytes at hand (the GLB chunk, a data URI or a file
// beside the model). It reads no accessor's elements (GltfAccessors.h does), builds no record
// (GltfScene.cpp does) and makes no importer type.
#pragma once

#include "tools/convert/Json.h"
#include "tools/convert/ModelRecord.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

constexpr uint32_t gltfNone = 0xffffffffu; // an index the file does not give

struct GltfBuffer {
    // The GLB chunk's, or the document's own copy; null for a fallback buffer of
    // EXT_meshopt_compression, which holds no bytes.
    const unsigned char* bytes = nullptr;
    uint64_t             size = 0; // as byteLength gives it; the bytes hold at least as many
};

// A buffer view; one compressed by EXT_meshopt_compression gives where its encoded bytes lie and
// how many elements of what size they decode to.
struct GltfView {
    uint32_t    buffer = 0;
    uint64_t    offset = 0, length = 0, stride = 0; // stride 0: packed
    bool        meshopt = false;
    uint32_t    meshoptBuffer = 0;
    uint64_t    meshoptOffset = 0, meshoptLength = 0, meshoptStride = 0, meshoptCount = 0;
    std::string meshoptMode, meshoptFilter;
};

struct GltfAccessor {
    uint32_t view = gltfNone; // none: zeros (then sparse values, if any)
    uint64_t offset = 0, count = 0;
    uint32_t componentType = 0; // 5120 byte ... 5126 float
    uint32_t components = 0;    // 1 SCALAR, 2 VEC2, 3 VEC3, 4 VEC4, 4 MAT2, 9 MAT3, 16 MAT4
    bool     normalized = false;
    // Sparse: count replaced elements, their indices and values.
    uint64_t sparseCount = 0;
    uint32_t sparseIndexView = 0, sparseIndexType = 0, sparseValueView = 0;
    uint64_t sparseIndexOffset = 0, sparseValueOffset = 0;
};

using GltfAttributes = std::vector<std::pair<std::string, uint32_t>>; // name, accessor

struct GltfPrimitive {
    GltfAttributes              attributes;
    std::vector<GltfAttributes> targets;
    uint32_t                    indices = gltfNone, material = gltfNone;
    uint32_t                    mode = 4;
    // KHR_draco_mesh_compression: the view of the encoded primitive and its attributes' ids.
    uint32_t                                 dracoView = gltfNone;
    std::vector<std::pair<std::string, int>> dracoAttributes;
};

struct GltfMesh {
    std::string                name;
    std::vector<GltfPrimitive> primitives;
    std::vector<float>         weights;
};

struct GltfNode {
    ModelNode             transform; // name and transform only
    std::vector<uint32_t> children;
    uint32_t              mesh = gltfNone, skin = gltfNone;
    bool                  camera = false;
};

struct GltfSkin {
    std::string           name;
    std::vector<uint32_t> joints; // node indices
    uint32_t              inverseBind = gltfNone;
};

struct GltfAnimationSampler {
    uint32_t                    input = 0, output = 0;
    ModelChannel::Interpolation interpolation = ModelChannel::Linear;
};

struct GltfChannel {
    uint32_t           sampler = 0, node = gltfNone; // none: it animates nothing
    ModelChannel::Path path = ModelChannel::Translation;
};

struct GltfAnimation {
    std::string                       name;
    std::vector<GltfAnimationSampler> samplers;
    std::vector<GltfChannel>          channels;
};

// A material's reference to a texture.
struct GltfTextureReference {
    uint32_t                                       texture = gltfNone;
    uint32_t                                       texCoord = 0;
    std::optional<ModelMaterial::TextureTransform> transform;
};

struct GltfMaterial {
    std::string          name;
    float                baseColour[4] = {1, 1, 1, 1};
    float                roughness = 1, metallic = 1;
    GltfTextureReference baseTexture, emissiveTexture;
    float                emissive[3] = {0, 0, 0};
    float                emissiveStrength = 1;
    std::string          alphaMode = "OPAQUE";
    float                alphaCutoff = 0.5f;
    bool                 doubleSided = false, unlit = false;
    // KHR_materials_pbrSpecularGlossiness where the material gives it (used, not required).
    bool                 specularGlossiness = false;
    float                diffuse[4] = {1, 1, 1, 1}, specular[3] = {1, 1, 1}, glossiness = 1;
    GltfTextureReference diffuseTexture;
};

struct GltfTexture {
    uint32_t image = gltfNone, sampler = gltfNone; // image: EXT_texture_webp's where given
};

struct GltfImage {
    std::string uri; // percent-decoded; a data URI is kept whole
    uint32_t    view = gltfNone;
    std::string mimeType;
};

struct GltfSampler {
    uint32_t wrapS = 10497, wrapT = 10497;
};

class GltfDocument {
public:
    // Reads the file's bytes (which must outlive the document: a GLB's binary chunk is used in
    // place); external buffers are read from folder. False with one line of reason (without the
    // file's name) when the file is not glTF 2.0, an index or count does not fit what it names, a
    // buffer cannot be had, or it requires an extension that is not supported.
    bool Read(const unsigned char* bytes, size_t size, const std::string& folder,
              std::string* problem);

    std::vector<GltfBuffer>    buffers;
    std::vector<GltfView>      views;
    std::vector<GltfAccessor>  accessors;
    std::vector<GltfMesh>      meshes;
    std::vector<GltfNode>      nodes;
    std::vector<GltfSkin>      skins;
    std::vector<GltfAnimation> animations;
    std::vector<GltfMaterial>  materials;
    std::vector<GltfTexture>   textures;
    std::vector<GltfSampler>   samplers;
    std::vector<GltfImage>     images;
    std::vector<uint32_t>      roots; // the default scene's nodes; none: every root
    bool                       sceneGiven = false;
    uint32_t                   cameras = 0, lights = 0;
    uint64_t                   bufferBytes = 0; // all buffers' bytes together
    bool versionOne = false; // Read failed on a glTF 1.0 file, which the importer still reads

private:
    std::vector<std::vector<unsigned char>> owned; // bytes of data URIs and external files
};

// The bytes of a view that is not compressed, or null when its buffer holds none.
inline const unsigned char* ViewBytes(const GltfDocument& document, const GltfView& view) {
    const unsigned char* bytes = document.buffers[view.buffer].bytes;
    return bytes && !view.meshopt ? bytes + view.offset : nullptr;
}

// A data URI's bytes (base64 or percent-encoded) and its media type; false when it is none.
bool DecodeDataUri(const std::string& uri, std::vector<unsigned char>* out, std::string* mimeType);
// A URI's %XX escapes decoded.
std::string PercentDecoded(const std::string& uri);
