// A reader of our own for plain binary glTF files (one JSON chunk, one BIN chunk, triangle meshes
// with positions, normals and one set of texture coordinates, colour-only materials). Its record
// becomes (through SceneFromRecord) the scene that the importer builds for them after
// ConvertImportFlags and FinishMeshes, without the importer's copies of the file; everything else
// (textures, skins, animations, extensions, odd offsets) is handed back for the importer to read.
// It makes no importer types.
#include "tools/convert/Convert.h"

#include "tools/content/FileBytes.h"
#include "tools/convert/Json.h"
#include "tools/convert/OwnReaders.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

const uint32_t noIndex = 0xffffffffu;

struct View {
    uint64_t offset = 0, length = 0, stride = 0; // stride 0: packed
};

// Where an accessor's elements lie in the BIN chunk.
struct Elements {
    const unsigned char* start = nullptr;
    uint64_t             stride = 0, count = 0;
    uint32_t             componentType = 0;
};

struct Primitive {
    uint32_t position = noIndex, normal = noIndex, coordinate = noIndex, indices = noIndex;
    uint32_t material = noIndex;
};

struct Mesh {
    std::string            name;
    std::vector<Primitive> primitives;
    uint32_t               firstOutput = noIndex; // its first record mesh, once a node uses it
};

// A node as read, its transform in the record's terms (matrix, or translation, rotation, scale).
struct Node {
    ModelNode             record; // name and transform; its parent and meshes are set when added
    std::vector<uint32_t> children;
    uint32_t              mesh = noIndex;
    bool                  reached = false;
};

struct Material {
    const JsonValue* source = nullptr;
    uint32_t         output = noIndex; // its record material, once a mesh has used it
};

class Document {
public:
    Document(const Json& json, const unsigned char* bin, uint64_t binSize)
        : json(json), bin(bin), binSize(binSize) {}

    bool Read(ModelRecord* out);

private:
    bool Index(const JsonValue* value, size_t limit, uint32_t* out) const {
        if (!value || value->kind != JsonValue::Number || !value->integer || value->number < 0 ||
            value->number >= double(limit))
            return false;
        *out = uint32_t(value->number);
        return true;
    }
    bool Size(const JsonValue* value, uint64_t* out) const {
        if (!value || value->kind != JsonValue::Number || !value->integer || value->number < 0)
            return false;
        *out = uint64_t(value->number);
        return true;
    }
    // An array of count numbers, as floats.
    bool Floats(const JsonValue* value, uint32_t count, float* out) const {
        if (!value || value->kind != JsonValue::Array || value->count != count)
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            const JsonValue& item = json.Item(*value, i);
            if (item.kind != JsonValue::Number)
                return false;
            out[i] = float(item.number);
        }
        return true;
    }
    bool Name(const JsonValue& object, std::string* name) const {
        const JsonValue* value = json.Member(object, "name");
        if (!value)
            return true;
        if (value->kind != JsonValue::String || json.Text(*value).size() >= 1000)
            return false;
        *name = json.Text(*value);
        return true;
    }
    const JsonValue* Array(const char* key) const {
        const JsonValue* value = json.Member(json.Root(), key);
        return value && value->kind == JsonValue::Array ? value : nullptr;
    }

    bool ReadViews();
    bool ReadAccessor(uint32_t index, uint32_t componentType, const char* type, uint64_t width,
                      Elements* out) const;
    bool ReadMaterials();
    bool ReadMeshes();
    bool ReadNodes();
    bool ReadNode(const JsonValue& node, uint32_t nodeCount, Node* out) const;
    bool ReadTransform(const JsonValue& node, ModelNode* out) const;
    bool ReadCameras() const;
    bool Walk(uint32_t node, int depth);
    bool BuildMesh(const Primitive& primitive, uint64_t* budget, ModelMesh* out) const;
    ModelMaterial BuildMaterial(const JsonValue* source) const;
    void          AddNodes(const std::vector<uint32_t>& roots, ModelRecord* out);
    bool          BuildRecord(const std::vector<uint32_t>& roots, ModelRecord* out);

    const Json&           json;
    const unsigned char*  bin;
    uint64_t              binSize;
    std::vector<View>     views;
    std::vector<Material> materials;
    std::vector<Mesh>     meshes;
    std::vector<Node>     nodes;
    std::vector<uint32_t> meshOrder;     // meshes in the order the walk first reaches them
    std::vector<uint32_t> materialOrder; // materials likewise, through the meshes
    uint32_t              outputMeshes = 0;
};

bool Document::ReadViews() {
    const JsonValue* buffers = Array("buffers");
    const JsonValue* list = Array("bufferViews");
    uint64_t         length = 0;
    if (!buffers || buffers->count != 1 || !list)
        return false;
    const JsonValue& buffer = json.Item(*buffers, 0);
    if (!json.Only(buffer, {"byteLength", "name", "extras"}) ||
        !Size(json.Member(buffer, "byteLength"), &length) || length > binSize)
        return false;
    for (uint32_t i = 0; i < list->count; ++i) {
        const JsonValue& view = json.Item(*list, i);
        View             v;
        uint32_t         buffer = 0;
        if (!json.Only(view, {"buffer", "byteOffset", "byteLength", "byteStride", "target", "name",
                              "extras"}) ||
            !Index(json.Member(view, "buffer"), 1, &buffer) ||
            !Size(json.Member(view, "byteLength"), &v.length))
            return false;
        if (json.Member(view, "byteOffset") && !Size(json.Member(view, "byteOffset"), &v.offset))
            return false;
        if (json.Member(view, "byteStride") &&
            (!Size(json.Member(view, "byteStride"), &v.stride) || v.stride < 4 || v.stride > 252 ||
             v.stride % 4 != 0))
            return false;
        if (v.offset > length || v.length > length - v.offset)
            return false;
        views.push_back(v);
    }
    return true;
}

// The accessor's elements, which must be of the given component type and type (width bytes
// each) and lie within their buffer view.
bool Document::ReadAccessor(uint32_t index, uint32_t componentType, const char* type,
                            uint64_t width, Elements* out) const {
    const JsonValue* list = Array("accessors");
    if (!list || index >= list->count)
        return false;
    const JsonValue& accessor = json.Item(*list, index);
    uint32_t         view = 0, component = 0;
    uint64_t         offset = 0;
    const JsonValue* kind = json.Member(accessor, "type");
    const JsonValue* normalized = json.Member(accessor, "normalized");
    if (!json.Only(accessor, {"bufferView", "byteOffset", "componentType", "normalized", "count",
                              "type", "min", "max", "name", "extras"}) ||
        !Index(json.Member(accessor, "bufferView"), views.size(), &view) ||
        !Index(json.Member(accessor, "componentType"), 0x10000, &component) ||
        !Size(json.Member(accessor, "count"), &out->count) || out->count == 0 || !kind ||
        kind->kind != JsonValue::String || json.Text(*kind) != type ||
        (normalized && normalized->kind != JsonValue::False))
        return false;
    if (json.Member(accessor, "byteOffset") && !Size(json.Member(accessor, "byteOffset"), &offset))
        return false;
    if (componentType != 0 ? component != componentType
                           : component != 5121 && component != 5123 && component != 5125)
        return false;
    uint64_t size = component == 5121 ? 1 : component == 5123 ? 2 : 4;
    if (componentType == 0)
        width = size;
    const View& v = views[view];
    uint64_t    stride = v.stride ? v.stride : width;
    if ((componentType == 0 && v.stride != 0) || stride < width || (v.offset + offset) % size != 0)
        return false;
    // The last element ends within the view; the count is limited by the view's bytes first, so
    // the product cannot overflow.
    if (offset > v.length || out->count > (v.length - offset) / stride + 1 ||
        offset + (out->count - 1) * stride + width > v.length)
        return false;
    out->start = bin + v.offset + offset;
    out->stride = stride;
    out->componentType = component;
    return true;
}

bool Document::ReadMaterials() {
    const JsonValue* list = json.Member(json.Root(), "materials");
    if (!list)
        return true;
    if (list->kind != JsonValue::Array)
        return false;
    for (uint32_t i = 0; i < list->count; ++i) {
        const JsonValue& material = json.Item(*list, i);
        float            colour[4], emissive[3];
        std::string      name;
        if (!json.Only(material, {"name", "pbrMetallicRoughness", "emissiveFactor", "alphaMode",
                                  "alphaCutoff", "doubleSided", "extras"}) ||
            !Name(material, &name))
            return false;
        const JsonValue* pbr = json.Member(material, "pbrMetallicRoughness");
        const JsonValue* mode = json.Member(material, "alphaMode");
        const JsonValue* cutoff = json.Member(material, "alphaCutoff");
        const JsonValue* sides = json.Member(material, "doubleSided");
        if (pbr) {
            if (!json.Only(*pbr,
                           {"baseColorFactor", "metallicFactor", "roughnessFactor", "extras"}))
                return false;
            if (json.Member(*pbr, "baseColorFactor") &&
                !Floats(json.Member(*pbr, "baseColorFactor"), 4, colour))
                return false;
            for (const char* key : {"metallicFactor", "roughnessFactor"}) {
                const JsonValue* factor = json.Member(*pbr, key);
                if (factor && factor->kind != JsonValue::Number)
                    return false;
            }
        }
        if (json.Member(material, "emissiveFactor") &&
            !Floats(json.Member(material, "emissiveFactor"), 3, emissive))
            return false;
        if (mode && (mode->kind != JsonValue::String ||
                     (json.Text(*mode) != "OPAQUE" && json.Text(*mode) != "MASK" &&
                      json.Text(*mode) != "BLEND")))
            return false;
        if ((cutoff && cutoff->kind != JsonValue::Number) ||
            (sides && sides->kind != JsonValue::True && sides->kind != JsonValue::False))
            return false;
        materials.push_back(Material{&material, noIndex});
    }
    return true;
}

bool Document::ReadMeshes() {
    const JsonValue* list = Array("meshes");
    if (!list)
        return false;
    for (uint32_t i = 0; i < list->count; ++i) {
        const JsonValue& mesh = json.Item(*list, i);
        const JsonValue* primitives = json.Member(mesh, "primitives");
        Mesh             out;
        if (!json.Only(mesh, {"primitives", "name", "extras"}) || !Name(mesh, &out.name) ||
            !primitives || primitives->kind != JsonValue::Array || primitives->count == 0)
            return false;
        if (out.name.empty())
            out.name = "meshes[" + std::to_string(i) + "]";
        for (uint32_t k = 0; k < primitives->count; ++k) {
            const JsonValue& primitive = json.Item(*primitives, k);
            const JsonValue* attributes = json.Member(primitive, "attributes");
            const JsonValue* mode = json.Member(primitive, "mode");
            Primitive        p;
            if (!json.Only(primitive, {"attributes", "indices", "material", "mode", "extras"}) ||
                !attributes || !json.Only(*attributes, {"POSITION", "NORMAL", "TEXCOORD_0"}) ||
                !Index(json.Member(*attributes, "POSITION"), noIndex, &p.position) ||
                (mode && (!mode->integer || mode->number != 4)))
                return false;
            if ((json.Member(*attributes, "NORMAL") &&
                 !Index(json.Member(*attributes, "NORMAL"), noIndex, &p.normal)) ||
                (json.Member(*attributes, "TEXCOORD_0") &&
                 !Index(json.Member(*attributes, "TEXCOORD_0"), noIndex, &p.coordinate)) ||
                (json.Member(primitive, "indices") &&
                 !Index(json.Member(primitive, "indices"), noIndex, &p.indices)) ||
                (json.Member(primitive, "material") &&
                 !Index(json.Member(primitive, "material"), materials.size(), &p.material)))
                return false;
            out.primitives.push_back(p);
        }
        meshes.push_back(std::move(out));
    }
    return true;
}

// Cameras are taken (and left out of the scene, which the converter does not read) when they
// are plain perspective ones that the importer's checks pass.
bool Document::ReadCameras() const {
    const JsonValue* list = json.Member(json.Root(), "cameras");
    if (!list)
        return true;
    if (list->kind != JsonValue::Array)
        return false;
    for (uint32_t i = 0; i < list->count; ++i) {
        const JsonValue& camera = json.Item(*list, i);
        const JsonValue* type = json.Member(camera, "type");
        const JsonValue* view = json.Member(camera, "perspective");
        if (!json.Only(camera, {"type", "perspective", "name", "extras"}) || !type ||
            type->kind != JsonValue::String || json.Text(*type) != "perspective" || !view ||
            !json.Only(*view, {"aspectRatio", "yfov", "znear", "zfar", "extras"}))
            return false;
        const JsonValue* yfov = json.Member(*view, "yfov");
        const JsonValue* znear = json.Member(*view, "znear");
        const JsonValue* zfar = json.Member(*view, "zfar");
        const JsonValue* aspect = json.Member(*view, "aspectRatio");
        for (const JsonValue* number : {yfov, znear, zfar})
            if (!number || number->kind != JsonValue::Number)
                return false;
        if (aspect && (aspect->kind != JsonValue::Number || !(aspect->number > 0)))
            return false;
        if (!(yfov->number > 0 && yfov->number < 3) || !(znear->number > 0) ||
            !(float(zfar->number) > float(znear->number)))
            return false;
    }
    return true;
}

bool Document::ReadNodes() {
    const JsonValue* list = Array("nodes");
    if (!list)
        return false;
    nodes.resize(list->count);
    for (uint32_t i = 0; i < list->count; ++i) {
        if (!ReadNode(json.Item(*list, i), list->count, &nodes[i]))
            return false;
        if (nodes[i].record.name.empty())
            nodes[i].record.name = "nodes[" + std::to_string(i) + "]";
    }
    return true;
}

bool Document::ReadNode(const JsonValue& node, uint32_t nodeCount, Node* out) const {
    const JsonValue* cameras = json.Member(json.Root(), "cameras");
    uint32_t         camera = 0;
    if (!json.Only(node, {"name", "children", "mesh", "matrix", "translation", "rotation", "scale",
                          "camera", "extras"}) ||
        !Name(node, &out->record.name))
        return false;
    if (const JsonValue* children = json.Member(node, "children")) {
        if (children->kind != JsonValue::Array)
            return false;
        for (uint32_t c = 0; c < children->count; ++c) {
            uint32_t child = 0;
            if (!Index(&json.Item(*children, c), nodeCount, &child))
                return false;
            out->children.push_back(child);
        }
    }
    if ((json.Member(node, "mesh") &&
         !Index(json.Member(node, "mesh"), meshes.size(), &out->mesh)) ||
        (json.Member(node, "camera") &&
         !Index(json.Member(node, "camera"), cameras ? cameras->count : 0, &camera)))
        return false;
    return ReadTransform(node, &out->record);
}

// A matrix (written by columns), or any of translation, rotation and scale.
bool Document::ReadTransform(const JsonValue& node, ModelNode* out) const {
    const JsonValue* matrix = json.Member(node, "matrix");
    const JsonValue* translation = json.Member(node, "translation");
    const JsonValue* rotation = json.Member(node, "rotation");
    const JsonValue* scale = json.Member(node, "scale");
    float            m[16], t[3], r[4], s[3];
    if (matrix) {
        if (translation || rotation || scale || !Floats(matrix, 16, m))
            return false;
        out->matrix = std::array<float, 16>{m[0], m[4], m[8],  m[12], m[1], m[5], m[9],  m[13],
                                            m[2], m[6], m[10], m[14], m[3], m[7], m[11], m[15]};
    }
    if (translation && !Floats(translation, 3, t))
        return false;
    if (rotation && !Floats(rotation, 4, r))
        return false;
    if (scale && !Floats(scale, 3, s))
        return false;
    if (translation)
        out->translation = Vector3{t[0], t[1], t[2]};
    if (rotation)
        out->rotation = Quaternion{r[0], r[1], r[2], r[3]};
    if (scale)
        out->scale = Vector3{s[0], s[1], s[2]};
    return true;
}

const int nodeDepthLimit = 256;

// Visits the hierarchy as the importer first reaches it: a node's children before its own mesh,
// which is when that mesh (and then its materials) take their place in the scene. A node reached
// twice (shared, or its own ancestor) is refused.
bool Document::Walk(uint32_t index, int depth) {
    Node& node = nodes[index];
    if (node.reached || depth > nodeDepthLimit)
        return false;
    node.reached = true;
    for (uint32_t child : node.children) {
        if (!Walk(child, depth + 1))
            return false;
    }
    if (node.mesh == noIndex || meshes[node.mesh].firstOutput != noIndex)
        return true;
    Mesh& mesh = meshes[node.mesh];
    mesh.firstOutput = outputMeshes;
    outputMeshes += uint32_t(mesh.primitives.size());
    meshOrder.push_back(node.mesh);
    for (const Primitive& primitive : mesh.primitives) {
        if (primitive.material != noIndex && materials[primitive.material].output == noIndex) {
            materials[primitive.material].output = uint32_t(materialOrder.size());
            materialOrder.push_back(primitive.material);
        }
    }
    return true;
}

float ReadFloat(const unsigned char* at) {
    float value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

uint32_t ReadIndex(const unsigned char* at, uint32_t componentType) {
    if (componentType == 5121)
        return *at;
    if (componentType == 5123)
        return uint32_t(at[0] | at[1] << 8);
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// An accessor's three floats per element; nothing for an accessor not given.
void ReadVectors(const Elements& elements, std::vector<Vector3>* out) {
    if (!elements.start)
        return;
    out->resize(size_t(elements.count));
    for (size_t v = 0; v < out->size(); ++v) {
        const unsigned char* at = elements.start + v * elements.stride;
        (*out)[v] = Vector3{ReadFloat(at), ReadFloat(at + 4), ReadFloat(at + 8)};
    }
}

// An accessor's two floats per element as s and t, t turned to run down the image and back, as
// the importer does: for small values the two subtractions from 1 round, so t is not always
// returned as written. Nothing for an accessor not given.
void ReadCoordinates(const Elements& elements, std::vector<Vector3>* out) {
    if (!elements.start)
        return;
    out->resize(size_t(elements.count));
    for (size_t v = 0; v < out->size(); ++v) {
        const unsigned char* at = elements.start + v * elements.stride;
        (*out)[v] = Vector3{ReadFloat(at), 1.0f - (1.0f - ReadFloat(at + 4)), 0.0f};
    }
}

// The corners' vertex indices, from the index accessor or (without one) in order; false when one
// names no vertex of the count.
bool ReadTriangles(const Elements& indices, uint64_t corners, uint64_t vertices,
                   std::vector<uint32_t>* out) {
    out->resize(size_t(corners));
    for (size_t corner = 0; corner < corners; ++corner) {
        uint32_t& index = (*out)[corner];
        index = indices.start
                    ? ReadIndex(indices.start + corner * indices.stride, indices.componentType)
                    : uint32_t(corner);
        if (index >= vertices)
            return false;
    }
    return true;
}

// The primitive's triangles into out, with its material left to the caller; false when an
// accessor is out of the subset, the attributes differ in count, an index names no vertex or the
// mesh would take more of budget (bytes) than is left.
bool Document::BuildMesh(const Primitive& primitive, uint64_t* budget, ModelMesh* out) const {
    Elements position, normal, coordinate, indices;
    if (!ReadAccessor(primitive.position, 5126, "VEC3", 12, &position) ||
        position.count > 0x7fffffffu)
        return false;
    if (primitive.normal != noIndex &&
        (!ReadAccessor(primitive.normal, 5126, "VEC3", 12, &normal) ||
         normal.count != position.count))
        return false;
    if (primitive.coordinate != noIndex &&
        (!ReadAccessor(primitive.coordinate, 5126, "VEC2", 8, &coordinate) ||
         coordinate.count != position.count))
        return false;
    uint64_t corners = position.count;
    if (primitive.indices != noIndex) {
        if (!ReadAccessor(primitive.indices, 0, "SCALAR", 0, &indices))
            return false;
        corners = indices.count;
    }
    uint64_t cost = 36 * position.count + 52 * corners;
    if (corners % 3 != 0 || corners / 3 > 0x7fffffffu || cost > *budget)
        return false;
    *budget -= cost;
    ReadVectors(position, &out->positions);
    ReadVectors(normal, &out->normals);
    ReadCoordinates(coordinate, &out->textureCoordinates);
    return ReadTriangles(indices, corners, position.count, &out->triangles);
}

// The keys the converter reads of a material, as the importer sets them; null source gives the
// importer's default material.
ModelMaterial Document::BuildMaterial(const JsonValue* source) const {
    ModelMaterial material;
    float         roughness = 1;
    if (source) {
        Name(*source, &material.name);
        if (const JsonValue* pbr = json.Member(*source, "pbrMetallicRoughness")) {
            if (json.Member(*pbr, "baseColorFactor"))
                Floats(json.Member(*pbr, "baseColorFactor"), 4, material.diffuse.data());
            if (const JsonValue* factor = json.Member(*pbr, "roughnessFactor"))
                roughness = float(factor->number);
        }
    }
    material.shininess = 1000.0f * (1.0f - roughness) * (1.0f - roughness);
    material.opacity = material.diffuse[3];
    material.alphaMode = "OPAQUE";
    const JsonValue* mode = source ? json.Member(*source, "alphaMode") : nullptr;
    const JsonValue* cutoff = source ? json.Member(*source, "alphaCutoff") : nullptr;
    if (mode)
        material.alphaMode = json.Text(*mode);
    if (cutoff)
        material.alphaCutoff = float(cutoff->number);
    material.emissive = RecordColour{0, 0, 0, 1};
    const JsonValue* emissive = source ? json.Member(*source, "emissiveFactor") : nullptr;
    if (emissive)
        Floats(emissive, 3, material.emissive->data());
    const JsonValue* sides = source ? json.Member(*source, "doubleSided") : nullptr;
    material.doubleSided = sides && sides->kind == JsonValue::True;
    return material;
}

// The nodes under the scene's roots, parents first (depth first, children in order), with their
// meshes; several roots go under one node named ROOT, as the importer puts them.
void Document::AddNodes(const std::vector<uint32_t>& roots, ModelRecord* out) {
    std::vector<std::pair<uint32_t, int32_t>> pending; // a node and its parent in out
    if (roots.size() > 1) {
        out->nodes.emplace_back();
        out->nodes[0].name = "ROOT";
    }
    for (size_t i = roots.size(); i-- > 0;)
        pending.emplace_back(roots[i], roots.size() > 1 ? 0 : -1);
    while (!pending.empty()) {
        auto [index, parent] = pending.back();
        pending.pop_back();
        Node&     node = nodes[index];
        ModelNode added = std::move(node.record);
        added.parent = parent;
        if (node.mesh != noIndex) {
            const Mesh& mesh = meshes[node.mesh];
            for (uint32_t p = 0; p < mesh.primitives.size(); ++p)
                added.meshes.push_back(mesh.firstOutput + p);
        }
        int32_t self = int32_t(out->nodes.size());
        out->nodes.push_back(std::move(added));
        for (size_t c = node.children.size(); c-- > 0;)
            pending.emplace_back(node.children[c], self);
    }
}

bool Document::Read(ModelRecord* out) {
    const JsonValue& root = json.Root();
    const JsonValue* asset = json.Member(root, "asset");
    const JsonValue* version = asset ? json.Member(*asset, "version") : nullptr;
    if (!json.Only(root, {"asset", "scene", "scenes", "nodes", "meshes", "materials", "accessors",
                          "bufferViews", "buffers", "cameras", "extras"}) ||
        !asset || !json.Only(*asset, {"version", "generator", "copyright", "extras"}) || !version ||
        version->kind != JsonValue::String || json.Text(*version) != "2.0")
        return false;
    const JsonValue* scenes = Array("scenes");
    uint32_t         sceneIndex = 0;
    if (!scenes ||
        (json.Member(root, "scene") &&
         !Index(json.Member(root, "scene"), scenes->count, &sceneIndex)) ||
        sceneIndex >= scenes->count)
        return false;
    if (!ReadViews() || !ReadMaterials() || !ReadMeshes() || !ReadCameras() || !ReadNodes())
        return false;
    const JsonValue& scene = json.Item(*scenes, sceneIndex);
    const JsonValue* top = json.Member(scene, "nodes");
    if (!json.Only(scene, {"nodes", "name", "extras"}) || !top || top->kind != JsonValue::Array ||
        top->count == 0)
        return false;
    std::vector<uint32_t> roots;
    for (uint32_t i = 0; i < top->count; ++i) {
        uint32_t node = 0;
        if (!Index(&json.Item(*top, i), nodes.size(), &node) || !Walk(node, 0))
            return false;
        roots.push_back(node);
    }
    return outputMeshes > 0 && BuildRecord(roots, out);
}

// The meshes and materials in the order the walk reached them (the default material last), then
// the nodes.
bool Document::BuildRecord(const std::vector<uint32_t>& roots, ModelRecord* out) {
    // Primitives may share accessors, so the scene could grow far beyond the file; past a
    // generous multiple of it the importer is left to decide.
    uint64_t budget = 64 * uint64_t(binSize) + (1u << 20);
    for (uint32_t m : meshOrder) {
        const Mesh& mesh = meshes[m];
        for (size_t p = 0; p < mesh.primitives.size(); ++p) {
            const Primitive& primitive = mesh.primitives[p];
            ModelMesh        built;
            built.name =
                mesh.primitives.size() > 1 ? mesh.name + "-" + std::to_string(p) : mesh.name;
            if (!BuildMesh(primitive, &budget, &built))
                return false;
            built.material = primitive.material == noIndex ? uint32_t(materialOrder.size())
                                                           : materials[primitive.material].output;
            out->meshes.push_back(std::move(built));
        }
    }
    for (uint32_t m : materialOrder)
        out->materials.push_back(BuildMaterial(materials[m].source));
    out->materials.push_back(BuildMaterial(nullptr));
    AddNodes(roots, out);
    return true;
}

uint32_t Word(const unsigned char* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

const size_t headerSize = 12; // magic, version, length

// Why a file that begins as a binary glTF file cannot be a whole one: it is empty, or ends before
// its header or before the length its header gives; empty when it is whole or another kind of file.
std::string Truncated(const unsigned char* bytes, size_t size) {
    if (size == 0)
        return "the file is empty";
    const char magic[] = {'g', 'l', 'T', 'F'};
    if (std::memcmp(bytes, magic, std::min(size, sizeof magic)) != 0)
        return "";
    if (size < headerSize)
        return "truncated: " + std::to_string(size) + " bytes, shorter than the " +
               std::to_string(headerSize) + "-byte binary glTF header";
    if (Word(bytes + 8) > size)
        return "truncated: its header gives " + std::to_string(Word(bytes + 8)) +
               " bytes, but the file holds " + std::to_string(size);
    return "";
}

// The container: the header (magic, version, length), the JSON chunk, then one BIN chunk ending
// the file; chunks are padded to four bytes. False for any other layout.
bool ReadChunks(const unsigned char* bytes, size_t size, Json* json, const unsigned char** bin,
                uint64_t* binSize) {
    if (!LittleEndianHost() || size < 28 || Word(bytes) != 0x46546C67 || Word(bytes + 4) != 2 ||
        Word(bytes + 8) != size)
        return false;
    uint64_t jsonSize = Word(bytes + 12);
    if (Word(bytes + 16) != 0x4E4F534A || jsonSize % 4 != 0 || jsonSize > size - 28)
        return false;
    const unsigned char* binHeader = bytes + 20 + jsonSize;
    *binSize = Word(binHeader);
    *bin = binHeader + 8;
    if (Word(binHeader + 4) != 0x004E4942 || *binSize % 4 != 0 || *binSize != size - 28 - jsonSize)
        return false;
    return json->Parse(reinterpret_cast<const char*>(bytes + 20), size_t(jsonSize)) &&
           json->Root().kind == JsonValue::Object;
}

} // namespace

OwnRead ReadPlainGlb(const unsigned char* bytes, size_t size, const ModelSource&, ModelRecord* out,
                     std::string* problem) {
    *problem = Truncated(bytes, size);
    if (!problem->empty())
        return OwnRead::Broken;
    Json                 json;
    const unsigned char* bin = nullptr;
    uint64_t             binSize = 0;
    if (!ReadChunks(bytes, size, &json, &bin, &binSize))
        return OwnRead::Declined;
    Document    document(json, bin, binSize);
    ModelRecord record;
    if (!document.Read(&record))
        return OwnRead::Declined;
    *out = std::move(record);
    return OwnRead::Taken;
}
