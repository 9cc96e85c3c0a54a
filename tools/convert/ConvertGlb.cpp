// A reader of our own for plain binary glTF files (one JSON chunk, one BIN chunk, triangle meshes
// with positions, normals and one set of texture coordinates, colour-only materials). It builds the
// scene that the importer builds for them after ConvertImportFlags and FinishMeshes, without the
// importer's copies of the file; everything else (textures, skins, animations, extensions, odd
// offsets) is handed back as null for the importer to read.
#include "tools/convert/Convert.h"

#include "tools/content/FileBytes.h"
#include "tools/convert/Json.h"

#include <assimp/material.h>
#include <assimp/scene.h>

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
    uint32_t               firstOutput = noIndex; // its first aiMesh, once a node has used it
};

struct Node {
    std::string           name;
    std::vector<uint32_t> children;
    uint32_t              mesh = noIndex;
    aiMatrix4x4           transform;
    bool                  reached = false;
};

struct Material {
    const JsonValue* source = nullptr;
    uint32_t         output = noIndex; // its aiMaterial, once a mesh has used it
};

class Document {
public:
    Document(const Json& json, const unsigned char* bin, uint64_t binSize)
        : json(json), bin(bin), binSize(binSize) {}

    ScenePointer Read();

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

    bool    ReadViews();
    bool    ReadAccessor(uint32_t index, uint32_t componentType, const char* type, uint64_t width,
                         Elements* out) const;
    bool    ReadMaterials();
    bool    ReadMeshes();
    bool    ReadNodes();
    bool    ReadCameras() const;
    bool    Walk(uint32_t node, int depth);
    aiMesh* BuildMesh(const Primitive& primitive, const std::string& name, uint64_t* budget) const;
    aiMaterial* BuildMaterial(const JsonValue* source) const;
    aiNode*     BuildNode(uint32_t index) const;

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
    const JsonValue* cameras = json.Member(json.Root(), "cameras");
    if (!list)
        return false;
    nodes.resize(list->count);
    for (uint32_t i = 0; i < list->count; ++i) {
        const JsonValue& node = json.Item(*list, i);
        Node&            out = nodes[i];
        uint32_t         camera = 0;
        if (!json.Only(node, {"name", "children", "mesh", "matrix", "translation", "rotation",
                              "scale", "camera", "extras"}) ||
            !Name(node, &out.name))
            return false;
        if (out.name.empty())
            out.name = "nodes[" + std::to_string(i) + "]";
        if (const JsonValue* children = json.Member(node, "children")) {
            if (children->kind != JsonValue::Array)
                return false;
            for (uint32_t c = 0; c < children->count; ++c) {
                uint32_t child = 0;
                if (!Index(&json.Item(*children, c), list->count, &child))
                    return false;
                out.children.push_back(child);
            }
        }
        if ((json.Member(node, "mesh") &&
             !Index(json.Member(node, "mesh"), meshes.size(), &out.mesh)) ||
            (json.Member(node, "camera") &&
             !Index(json.Member(node, "camera"), cameras ? cameras->count : 0, &camera)))
            return false;
        const JsonValue* matrix = json.Member(node, "matrix");
        const JsonValue* translation = json.Member(node, "translation");
        const JsonValue* rotation = json.Member(node, "rotation");
        const JsonValue* scale = json.Member(node, "scale");
        if (matrix) {
            float m[16];
            if (translation || rotation || scale || !Floats(matrix, 16, m))
                return false;
            out.transform = aiMatrix4x4(m[0], m[4], m[8], m[12], m[1], m[5], m[9], m[13], m[2],
                                        m[6], m[10], m[14], m[3], m[7], m[11], m[15]);
        }
        if (translation) {
            float       t[3];
            aiMatrix4x4 step;
            if (!Floats(translation, 3, t))
                return false;
            out.transform =
                out.transform * aiMatrix4x4::Translation(aiVector3D(t[0], t[1], t[2]), step);
        }
        if (rotation) {
            float r[4];
            if (!Floats(rotation, 4, r))
                return false;
            out.transform =
                out.transform * aiMatrix4x4(aiQuaternion(r[3], r[0], r[1], r[2]).GetMatrix());
        }
        if (scale) {
            float       s[3];
            aiMatrix4x4 step;
            if (!Floats(scale, 3, s))
                return false;
            out.transform =
                out.transform * aiMatrix4x4::Scaling(aiVector3D(s[0], s[1], s[2]), step);
        }
    }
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

// The primitive as one aiMesh of triangles, or null when an accessor is out of the subset, the
// attributes differ in count, an index names no vertex or the mesh would take more of budget
// (bytes) than is left.
aiMesh* Document::BuildMesh(const Primitive& primitive, const std::string& name,
                            uint64_t* budget) const {
    Elements position, normal, coordinate, indices;
    if (!ReadAccessor(primitive.position, 5126, "VEC3", 12, &position) ||
        position.count > 0x7fffffffu)
        return nullptr;
    if (primitive.normal != noIndex &&
        (!ReadAccessor(primitive.normal, 5126, "VEC3", 12, &normal) ||
         normal.count != position.count))
        return nullptr;
    if (primitive.coordinate != noIndex &&
        (!ReadAccessor(primitive.coordinate, 5126, "VEC2", 8, &coordinate) ||
         coordinate.count != position.count))
        return nullptr;
    uint64_t corners = position.count;
    if (primitive.indices != noIndex) {
        if (!ReadAccessor(primitive.indices, 0, "SCALAR", 0, &indices))
            return nullptr;
        corners = indices.count;
    }
    uint64_t cost = 36 * position.count + 52 * corners;
    if (corners % 3 != 0 || corners / 3 > 0x7fffffffu || cost > *budget)
        return nullptr;
    *budget -= cost;
    std::unique_ptr<aiMesh> mesh(new aiMesh);
    mesh->mName = name;
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    unsigned count = unsigned(position.count);
    mesh->mNumVertices = count;
    mesh->mVertices = new aiVector3D[count];
    for (unsigned v = 0; v < count; ++v) {
        const unsigned char* at = position.start + v * position.stride;
        mesh->mVertices[v] = aiVector3D(ReadFloat(at), ReadFloat(at + 4), ReadFloat(at + 8));
    }
    if (normal.start) {
        mesh->mNormals = new aiVector3D[count];
        for (unsigned v = 0; v < count; ++v) {
            const unsigned char* at = normal.start + v * normal.stride;
            mesh->mNormals[v] = aiVector3D(ReadFloat(at), ReadFloat(at + 4), ReadFloat(at + 8));
        }
    }
    if (coordinate.start) {
        // t is turned to run down the image and back, as the importer does: for small values
        // the two subtractions from 1 round, so t is not always returned as written.
        mesh->mTextureCoords[0] = new aiVector3D[count];
        mesh->mNumUVComponents[0] = 2;
        for (unsigned v = 0; v < count; ++v) {
            const unsigned char* at = coordinate.start + v * coordinate.stride;
            mesh->mTextureCoords[0][v] =
                aiVector3D(ReadFloat(at), 1.0f - (1.0f - ReadFloat(at + 4)), 0.0f);
        }
    }
    // The indices are checked as they are read, before the faces take them.
    std::unique_ptr<unsigned[]> block(new unsigned[corners]);
    for (uint64_t corner = 0; corner < corners; ++corner) {
        block[corner] = indices.start ? ReadIndex(indices.start + corner * indices.stride,
                                                  indices.componentType)
                                      : unsigned(corner);
        if (block[corner] >= count)
            return nullptr;
    }
    AttachTriangles(mesh.get(), block.release(), unsigned(corners / 3));
    return mesh.release();
}

// The keys the converter reads of a material, set as the importer sets them; null source gives
// the importer's default material.
aiMaterial* Document::BuildMaterial(const JsonValue* source) const {
    aiMaterial* material = new aiMaterial;
    float       colour[4] = {1, 1, 1, 1}, roughness = 1;
    if (source) {
        std::string name;
        Name(*source, &name);
        if (json.Member(*source, "name")) {
            aiString text(name);
            material->AddProperty(&text, AI_MATKEY_NAME);
        }
        if (const JsonValue* pbr = json.Member(*source, "pbrMetallicRoughness")) {
            if (json.Member(*pbr, "baseColorFactor"))
                Floats(json.Member(*pbr, "baseColorFactor"), 4, colour);
            if (const JsonValue* factor = json.Member(*pbr, "roughnessFactor"))
                roughness = float(factor->number);
        }
    }
    aiColor4D diffuse(colour[0], colour[1], colour[2], colour[3]);
    material->AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
    material->AddProperty(&diffuse, 1, AI_MATKEY_BASE_COLOR);
    float shininess = 1000.0f * (1.0f - roughness) * (1.0f - roughness);
    material->AddProperty(&shininess, 1, AI_MATKEY_SHININESS);
    material->AddProperty(&colour[3], 1, AI_MATKEY_OPACITY);
    return material;
}

aiNode* Document::BuildNode(uint32_t index) const {
    const Node& from = nodes[index];
    aiNode*     node = new aiNode(from.name);
    node->mTransformation = from.transform;
    if (from.mesh != noIndex) {
        const Mesh& mesh = meshes[from.mesh];
        node->mNumMeshes = unsigned(mesh.primitives.size());
        node->mMeshes = new unsigned[node->mNumMeshes];
        for (unsigned i = 0; i < node->mNumMeshes; ++i)
            node->mMeshes[i] = mesh.firstOutput + i;
    }
    if (!from.children.empty()) {
        node->mNumChildren = unsigned(from.children.size());
        node->mChildren = new aiNode*[node->mNumChildren];
        for (unsigned i = 0; i < node->mNumChildren; ++i) {
            node->mChildren[i] = BuildNode(from.children[i]);
            node->mChildren[i]->mParent = node;
        }
    }
    return node;
}

ScenePointer Document::Read() {
    const JsonValue& root = json.Root();
    const JsonValue* asset = json.Member(root, "asset");
    const JsonValue* version = asset ? json.Member(*asset, "version") : nullptr;
    if (!json.Only(root, {"asset", "scene", "scenes", "nodes", "meshes", "materials", "accessors",
                          "bufferViews", "buffers", "cameras", "extras"}) ||
        !asset || !json.Only(*asset, {"version", "generator", "copyright", "extras"}) || !version ||
        version->kind != JsonValue::String || json.Text(*version) != "2.0")
        return nullptr;
    const JsonValue* scenes = Array("scenes");
    uint32_t         sceneIndex = 0;
    if (!scenes ||
        (json.Member(root, "scene") &&
         !Index(json.Member(root, "scene"), scenes->count, &sceneIndex)) ||
        sceneIndex >= scenes->count)
        return nullptr;
    if (!ReadViews() || !ReadMaterials() || !ReadMeshes() || !ReadCameras() || !ReadNodes())
        return nullptr;
    const JsonValue& scene = json.Item(*scenes, sceneIndex);
    const JsonValue* top = json.Member(scene, "nodes");
    if (!json.Only(scene, {"nodes", "name", "extras"}) || !top || top->kind != JsonValue::Array ||
        top->count == 0)
        return nullptr;
    std::vector<uint32_t> roots;
    for (uint32_t i = 0; i < top->count; ++i) {
        uint32_t node = 0;
        if (!Index(&json.Item(*top, i), nodes.size(), &node) || !Walk(node, 0))
            return nullptr;
        roots.push_back(node);
    }
    if (outputMeshes == 0)
        return nullptr;
    ScenePointer out(new aiScene, SceneDeleter{true});
    out->mMeshes = new aiMesh*[outputMeshes]();
    // Primitives may share accessors, so the scene could grow far beyond the file; past a
    // generous multiple of it the importer is left to decide.
    uint64_t budget = 64 * uint64_t(binSize) + (1u << 20);
    for (uint32_t m : meshOrder) {
        const Mesh& mesh = meshes[m];
        for (size_t p = 0; p < mesh.primitives.size(); ++p) {
            std::string name =
                mesh.primitives.size() > 1 ? mesh.name + "-" + std::to_string(p) : mesh.name;
            aiMesh* built = BuildMesh(mesh.primitives[p], name, &budget);
            if (!built)
                return nullptr;
            const Primitive& primitive = mesh.primitives[p];
            built->mMaterialIndex = primitive.material == noIndex
                                        ? unsigned(materialOrder.size())
                                        : materials[primitive.material].output;
            out->mMeshes[out->mNumMeshes++] = built;
        }
    }
    out->mMaterials = new aiMaterial*[materialOrder.size() + 1];
    for (uint32_t m : materialOrder)
        out->mMaterials[out->mNumMaterials++] = BuildMaterial(materials[m].source);
    out->mMaterials[out->mNumMaterials++] = BuildMaterial(nullptr);
    if (roots.size() == 1) {
        out->mRootNode = BuildNode(roots[0]);
    } else {
        out->mRootNode = new aiNode("ROOT");
        out->mRootNode->mNumChildren = unsigned(roots.size());
        out->mRootNode->mChildren = new aiNode*[roots.size()];
        for (size_t i = 0; i < roots.size(); ++i) {
            out->mRootNode->mChildren[i] = BuildNode(roots[i]);
            out->mRootNode->mChildren[i]->mParent = out->mRootNode;
        }
    }
    FinishMeshes(out.get());
    return out;
}

uint32_t Word(const unsigned char* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

} // namespace

ScenePointer ReadPlainGlb(const unsigned char* bytes, size_t size) {
    // The header (magic, version, length), the JSON chunk, then one BIN chunk ending the file;
    // chunks are padded to four bytes.
    if (!LittleEndianHost() || size < 28 || Word(bytes) != 0x46546C67 || Word(bytes + 4) != 2 ||
        Word(bytes + 8) != size)
        return nullptr;
    uint64_t jsonSize = Word(bytes + 12);
    if (Word(bytes + 16) != 0x4E4F534A || jsonSize % 4 != 0 || jsonSize > size - 28)
        return nullptr;
    const unsigned char* binHeader = bytes + 20 + jsonSize;
    uint64_t             binSize = Word(binHeader);
    if (Word(binHeader + 4) != 0x004E4942 || binSize % 4 != 0 || binSize != size - 28 - jsonSize)
        return nullptr;
    Json json;
    if (!json.Parse(reinterpret_cast<const char*>(bytes + 20), size_t(jsonSize)) ||
        json.Root().kind != JsonValue::Object)
        return nullptr;
    Document document(json, binHeader + 8, binSize);
    return document.Read();
}
