// ReadGltf: a GltfDocument built into a ModelRecord as the importer's reading of the same file
// would be after ConvertImportFlags: the default scene's nodes (or every root) parents first,
// meshes and materials in the order the hierarchy first reaches them, one record mesh per
// primitive, texture t as the engine runs it, and skins, morph targets and animations as the file
// gives them. Cameras and lights are left out with a note. It decodes no image and makes no
// importer type.
#include "tools/convert/GltfAccessors.h"
#include "tools/convert/GltfCompression.h"
#include "tools/convert/GltfDocument.h"
#include "tools/convert/OwnReaders.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace {

// An attribute's values, components each.
struct Values {
    // Elements are stored flat, so element v occupies values[components*v] onward; for example, 12
    // floats with 3 components count as 4 elements. With components 0 the count is 0, which the
    // callers treat the same as an absent attribute.
    std::vector<float> values;
    uint32_t           components = 0;
    uint64_t           Count() const { return components ? values.size() / components : 0; }
};

// Build drives the other methods in a fixed order. Walk fills the mesh, material and skin state
// that BuildMeshes and Material read. AddNodes fills recordNode, which Skins and Channel need.
// Each step stops at the first failure, leaving its reason in problem.
class Builder {
public:
    // The budget goes to the accessor reader, which is charged for every list the record gains.
    // The record and problem are held by reference, so both must outlive the builder.
    Builder(const GltfDocument& document, uint64_t budget, ModelRecord* out, std::string* problem)
        : doc(document), accessors(document, budget), out(*out), problem(*problem) {}

    bool Build();

private:
    // Returning false lets a caller write return Fail(...) and stop with the reason set in one
    // step.
    bool Fail(const std::string& why) {
        problem = why;
        return false;
    }
    bool Walk(const std::vector<uint32_t>& roots);
    void AddNodes(const std::vector<uint32_t>& roots);
    bool BuildMeshes();
    bool BuildPrimitive(uint32_t meshIndex, uint32_t p, ModelMesh* mesh);
    bool Decode(const GltfPrimitive& primitive, const std::string& where,
                std::map<std::string, Values>* attributes, std::vector<uint32_t>* indices,
                bool* indexed);
    bool Attribute(const GltfAttributes& attributes, const std::map<std::string, Values>& decoded,
                   const char* name, std::initializer_list<uint32_t> components, uint64_t count,
                   const std::string& where, Values* out);
    bool Corners(const GltfPrimitive& primitive, std::vector<uint32_t> indices, bool indexed,
                 uint64_t count, const std::string& where, ModelMesh* mesh);
    bool Skinning(const GltfAttributes& attributes, const std::map<std::string, Values>& decoded,
                  uint64_t count, uint32_t joints, const std::string& where, ModelMesh* mesh);
    bool Morphs(const GltfMesh& source, const GltfPrimitive& primitive, uint64_t count,
                const std::string& where, ModelMesh* mesh);
    ModelMaterial Material(uint32_t index);
    std::string   Texture(const GltfTextureReference& reference, ModelMaterial* material);
    bool          Skins();
    bool          Animations();
    bool          Channel(const GltfAnimation& animation, const GltfChannel& channel,
                          const std::string& where, ModelAnimation* out);
    void          Notes();

    // Per glTF mesh. Because a mesh shared by several nodes is built only once, both fields come
    // from whichever node the walk reaches first.
    struct MeshState {
        uint32_t firstOutput = gltfNone; // its first record mesh, once a node reaches it
        uint32_t skin = gltfNone;        // the skin of the first node reaching it
    };

    const GltfDocument&    doc;
    GltfAccessors          accessors;
    ModelRecord&           out;
    std::string&           problem;
    std::vector<bool>      reached;
    // A node left at -1 lies outside the default scene or roots. Skins rejects such a node as a
    // joint, and Channel drops its channels.
    std::vector<int32_t>   recordNode;                 // per glTF node: its record node, or -1
    std::vector<uint32_t>  meshOrder, materialOrder;   // as the walk first reaches them
    // Walk fills materialOutput; Skins fills skinOutput. Each entry stays gltfNone until its
    // material or skin is first used.
    std::vector<uint32_t>  materialOutput, skinOutput; // per glTF material/skin: its record one
    std::vector<MeshState> meshes;
    std::vector<uint32_t>  imageOutput; // per glTF image: its record image, or gltfNone
    // This is the running count of record meshes: each mesh the walk reaches adds its primitive
    // count. It is therefore the index its next mesh's first primitive takes in out.meshes.
    uint32_t               outputMeshes = 0;
};

// For example, At("nodes", 3) gives "nodes[3]", the form every failure message uses to name a part
// of the file.
std::string At(const char* list, uint32_t i) {
    return std::string(list) + "[" + std::to_string(i) + "]";
}

// Visits the hierarchy as the importer first reaches it: a node's children before its own mesh,
// which is when that mesh (and then its materials) take their place. A node reached twice
// (shared, or its own ancestor) makes the file broken.
bool Builder::Walk(const std::vector<uint32_t>& roots) {
    // Each call starts from fresh state. The walk keeps an explicit stack instead of recursing, so
    // a deep hierarchy does not grow the call stack.
    reached.assign(doc.nodes.size(), false);
    meshes.assign(doc.meshes.size(), MeshState{});
    materialOutput.assign(doc.materials.size(), gltfNone);
    std::vector<std::pair<uint32_t, size_t>> stack; // a node and its next child
    for (uint32_t root : roots) {
        stack.emplace_back(root, 0);
        while (!stack.empty()) {
            auto [index, next] = stack.back();
            const GltfNode& node = doc.nodes[index];
            // A node stays on the stack while its children are visited and is seen again with next
            // above 0. The reached check therefore runs only on its first visit; otherwise every
            // parent would count as reached twice.
            if (next == 0) {
                if (reached[index])
                    return Fail(At("nodes", index) +
                                " is reached twice: the node graph has a cycle or a shared child");
                reached[index] = true;
            }
            // The counter is advanced in place before the child is pushed, so when the child is
            // popped the parent resumes at its following child.
            if (next < node.children.size()) {
                ++stack.back().second;
                stack.emplace_back(node.children[next], 0);
                continue;
            }
            // Meshes take their place after the node's whole subtree. For example, root A with
            // mesh 0 and child B with mesh 1 gives mesh 1 firstOutput 0, and mesh 0 then starts
            // after mesh 1's primitives.
            stack.pop_back();
            if (node.mesh == gltfNone || meshes[node.mesh].firstOutput != gltfNone)
                continue;
            MeshState& mesh = meshes[node.mesh];
            mesh.firstOutput = outputMeshes;
            mesh.skin = node.skin;
            // A mesh of 3 primitives given firstOutput 2 owns record meshes 2, 3 and 4.
            // BuildMeshes pushes them in that order by following meshOrder.
            outputMeshes += uint32_t(doc.meshes[node.mesh].primitives.size());
            meshOrder.push_back(node.mesh);
            // A material's record index is the order in which the walk first meets it in a
            // primitive. Primitives with no material are left for the default material, which
            // Build appends last.
            for (const GltfPrimitive& primitive : doc.meshes[node.mesh].primitives) {
                uint32_t m = primitive.material;
                if (m != gltfNone && materialOutput[m] == gltfNone) {
                    materialOutput[m] = uint32_t(materialOrder.size());
                    materialOrder.push_back(m);
                }
            }
        }
    }
    return true;
}

// The nodes under the roots, parents first (depth first, children in order), with their meshes;
// several roots go under one node named ROOT, as the importer puts them.
void Builder::AddNodes(const std::vector<uint32_t>& roots) {
    // The pending stack gets the roots and each node's children in reverse, so they pop in file
    // order. This gives a depth-first order in which every parent precedes its children, and a
    // parent's record index is always lower than its child's.
    recordNode.assign(doc.nodes.size(), -1);
    std::vector<std::pair<uint32_t, int32_t>> pending; // a node and its parent in out
    // With two or more roots, a ROOT node at index 0 becomes their parent. A single root has
    // parent -1. Build has already failed when there are no roots, since no mesh can then be
    // reached.
    if (roots.size() > 1) {
        out.nodes.emplace_back();
        out.nodes[0].name = "ROOT";
    }
    for (size_t i = roots.size(); i-- > 0;)
        pending.emplace_back(roots[i], roots.size() > 1 ? 0 : -1);
    while (!pending.empty()) {
        auto [index, parent] = pending.back();
        pending.pop_back();
        const GltfNode& node = doc.nodes[index];
        ModelNode       added = node.transform;
        // A node with no name gets one such as "nodes[5]", so every record node is named.
        if (added.name.empty())
            added.name = At("nodes", index);
        added.parent = parent;
        // These are the same record indices Walk reserved: firstOutput 4 with 2 primitives gives 4
        // and 5. Walk visited the same roots, so every mesh here has its firstOutput set.
        if (node.mesh != gltfNone) {
            for (uint32_t p = 0; p < doc.meshes[node.mesh].primitives.size(); ++p)
                added.meshes.push_back(meshes[node.mesh].firstOutput + p);
        }
        // The node's index is taken before it is pushed, so its children, popped later, name it as
        // their parent.
        int32_t self = int32_t(out.nodes.size());
        recordNode[index] = self;
        out.nodes.push_back(std::move(added));
        for (size_t c = node.children.size(); c-- > 0;)
            pending.emplace_back(node.children[c], self);
    }
}

// A Draco primitive's attributes and indices, decoded; nothing for a plain one.
bool Builder::Decode(const GltfPrimitive& primitive, const std::string& where,
                     std::map<std::string, Values>* attributes, std::vector<uint32_t>* indices,
                     bool* indexed) {
    // A plain primitive returns with nothing decoded and indexed left as the caller set it from
    // its indices accessor.
    if (primitive.dracoView == gltfNone)
        return true;
    std::vector<DracoRequest> requests;
    // Each Draco attribute is normalized exactly when an accessor of the same name in the
    // primitive's attributes says so. It is false when the primitive lists no such accessor.
    for (const auto& [name, id] : primitive.dracoAttributes) {
        DracoRequest request{name, id, false};
        for (const auto& [given, accessor] : primitive.attributes) {
            if (given == name)
                request.normalized = doc.accessors[accessor].normalized;
        }
        requests.push_back(request);
    }
    const GltfView&      view = doc.views[primitive.dracoView];
    const unsigned char* bytes = ViewBytes(doc, view);
    DracoPrimitive       decoded;
    std::string          why;
    if (!bytes)
        return Fail(where + ": its Draco data lies in a buffer of no bytes");
    // A vertex or triangle takes some tens of bytes in the record at least.
    uint64_t limit = std::min<uint64_t>(accessors.Left() / 64, 0x7fffffff);
    if (!DecodeDracoPrimitive(bytes, size_t(view.length), requests, limit, &decoded, &why))
        return Fail(where + ": " + why);
    // Decoded indices and values are charged after the fact at 4 bytes each. For example, 300
    // indices and 100 vertices of 3 floats cost 1200 + 1200 = 2400 bytes.
    uint64_t taken = decoded.indices.size() * 4;
    for (DracoAttribute& attribute : decoded.attributes) {
        taken += attribute.values.size() * 4;
        // Each attribute must hold one element per decoded vertex: 100 vertices with 3 components
        // need exactly 300 values.
        if (attribute.components == 0 ||
            attribute.values.size() != decoded.vertexCount * attribute.components)
            return Fail(where + ": the Draco attribute " + attribute.name + " is incomplete");
        (*attributes)[attribute.name] = Values{std::move(attribute.values), attribute.components};
    }
    *indices = std::move(decoded.indices);
    *indexed = !indices->empty();
    return accessors.Charge(taken, &problem);
}

// The attribute's values (none when the primitive does not give it), with one of the numbers of
// components and count elements (any count for the position, whose count sets the others').
bool Builder::Attribute(const GltfAttributes&                attributes,
                        const std::map<std::string, Values>& decoded, const char* name,
                        std::initializer_list<uint32_t> components, uint64_t count,
                        const std::string& where, Values* value) {
    // Values decoded from Draco take precedence over the accessor of the same name. An attribute
    // the primitive does not give returns true with the values left empty, which callers read as
    // absent.
    auto found = decoded.find(name);
    if (found != decoded.end()) {
        *value = found->second;
    } else {
        auto given = std::find_if(attributes.begin(), attributes.end(),
                                  [&](const auto& a) { return a.first == name; });
        if (given == attributes.end())
            return true;
        value->components = doc.accessors[given->second].components;
        if (!accessors.Floats(given->second, &value->values, &problem))
            return false;
    }
    // The allowed component counts are checked whichever source supplied the values; for example,
    // COLOR_0 may have 3 or 4 components and nothing else.
    if (std::find(components.begin(), components.end(), value->components) == components.end())
        return Fail(where + "'s " + name + " has " + std::to_string(value->components) +
                    " components, which it cannot have");
    // A count of 0 skips this check, which only the position uses. For example, NORMAL with 99
    // elements against 100 positions fails.
    if (count != 0 && value->Count() != count)
        return Fail(where + "'s " + name + " holds " + std::to_string(value->Count()) +
                    " elements, not one per position (" + std::to_string(count) + ")");
    return true;
}

// The primitive's corners as its mode makes them: strips and fans turned into triangles, line
// strips and loops into segments.
bool Builder::Corners(const GltfPrimitive& primitive, std::vector<uint32_t> list, bool indexed,
                      uint64_t count, const std::string& where, ModelMesh* mesh) {
    // The list is taken by value so that it can be moved into the mesh. A non-indexed primitive
    // gets 0 to count-1, charged at 4 bytes each.
    if (!indexed) {
        if (!accessors.Charge(count * 4, &problem))
            return false;
        list.resize(size_t(count));
        for (size_t i = 0; i < list.size(); ++i)
            list[i] = uint32_t(i);
    }
    // Every index is checked against the vertex count before any corner is made, so the record
    // never names a vertex that does not exist.
    for (uint32_t index : list) {
        if (index >= count)
            return Fail(where + "'s index " + std::to_string(index) + " names none of its " +
                        std::to_string(count) + " vertices");
    }
    size_t                 n = list.size();
    std::vector<uint32_t>& corners = mesh->triangles;
    // glTF modes 0 to 6 are points, lines, line loop, line strip, triangles, triangle strip and
    // triangle fan. Modes 1 to 3 all become separate line segments.
    mesh->primitive = primitive.mode == 0   ? ModelPrimitive::Points
                      : primitive.mode <= 3 ? ModelPrimitive::Lines
                                            : ModelPrimitive::Triangles;
    // This is an upper bound on the corners the conversion makes: a strip or fan of n corners
    // yields at most n triangles' worth, a loop or strip at most n segments. Modes 0, 1 and 4 make
    // nothing new, since their list is moved in whole.
    uint64_t made = primitive.mode == 5 || primitive.mode == 6   ? 3 * uint64_t(n)
                    : primitive.mode == 2 || primitive.mode == 3 ? 2 * uint64_t(n)
                                                                 : 0;
    if (!accessors.Charge(made * 4, &problem))
        return false;
    corners.reserve(size_t(made));
    switch (primitive.mode) {
    case 2: // line loop
    case 3: // line strip
        // For the corners a b c d, the strip gives ab bc cd and the loop adds da. A loop of only 2
        // corners gets no closing segment, because it would repeat the one segment backwards.
        for (size_t i = 0; i + 1 < n; ++i)
            corners.insert(corners.end(), {list[i], list[i + 1]});
        if (primitive.mode == 2 && n > 2)
            corners.insert(corners.end(), {list[n - 1], list[0]});
        return true;
    case 5: // triangle strip: every other triangle turned to face the same way
        // For 5 corners this gives (0,1,2), (2,1,3) and (2,3,4). Swapping the first two corners of
        // each odd triangle keeps all triangles wound alike.
        for (size_t i = 0; i + 2 < n; ++i) {
            if (i % 2 == 0)
                corners.insert(corners.end(), {list[i], list[i + 1], list[i + 2]});
            else
                corners.insert(corners.end(), {list[i + 1], list[i], list[i + 2]});
        }
        return true;
    case 6: // triangle fan
        // For 5 corners this gives (0,1,2), (0,2,3) and (0,3,4), all sharing corner 0.
        for (size_t i = 1; i + 1 < n; ++i)
            corners.insert(corners.end(), {list[0], list[i], list[i + 1]});
        return true;
    default:
        size_t per = primitive.mode == 0 ? 1 : primitive.mode == 1 ? 2 : 3;
        if (n % per != 0)
            return Fail(where + " holds " + std::to_string(n) + " corners, not whole " +
                        (per == 2 ? "lines" : "triangles"));
        corners = std::move(list);
        return true;
    }
}

// Each vertex's four heaviest joints of JOINTS_0/WEIGHTS_0 and _1, their weights summing to 1.
bool Builder::Skinning(const GltfAttributes&                attributes,
                       const std::map<std::string, Values>& decoded, uint64_t count,
                       uint32_t jointCount, const std::string& where, ModelMesh* mesh) {
    // Both sets are read and checked for 4 components and one element per vertex. The loop below
    // stops at the first empty set, so a set 1 without a set 0 is checked but not used.
    Values joints[2], weights[2];
    for (int set = 0; set < 2; ++set) {
        std::string j = "JOINTS_" + std::to_string(set), w = "WEIGHTS_" + std::to_string(set);
        if (!Attribute(attributes, decoded, j.c_str(), {4}, count, where, &joints[set]) ||
            !Attribute(attributes, decoded, w.c_str(), {4}, count, where, &weights[set]))
            return false;
        if (joints[set].values.empty() != weights[set].values.empty())
            return Fail(where + " gives " + j + " or " + w + " without the other");
    }
    if (joints[0].values.empty())
        return true;
    // With no skin, or a skin of no joints, the weights are dropped. mesh->joints then stays
    // empty, so BuildPrimitive gives the mesh no skin.
    if (jointCount == 0)
        return true; // its node has no skin to follow
    mesh->joints.resize(size_t(count));
    mesh->weights.resize(size_t(count));
    for (size_t v = 0; v < count; ++v) {
        std::pair<float, uint32_t> given[8];
        int                        n = 0;
        for (int set = 0; set < 2 && !joints[set].values.empty(); ++set) {
            for (int k = 0; k < 4; ++k) {
                float joint = joints[set].values[4 * v + k];
                float weight = weights[set].values[4 * v + k];
                // Zero, negative and NaN weights are all skipped before their joint is checked.
                if (!(weight > 0))
                    continue;
                // The joint must lie in [0, jointCount); a NaN joint fails both comparisons and is
                // rejected.
                if (!(joint >= 0 && joint < float(jointCount)))
                    return Fail(where + "'s joint " + std::to_string(joint) + " names none of " +
                                std::to_string(jointCount));
                given[n++] = {weight, uint32_t(joint)};
            }
        }
        // Weights are sorted heaviest first. The stable sort keeps set 0 and lower k first among
        // equal weights. For example, 0.4, 0.3, 0.2, 0.05, 0.05 keeps the first four, which sum to
        // 0.95 and are divided by it, giving 0.4/0.95 ≈ 0.421 and so on.
        std::stable_sort(given, given + n,
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        n = std::min(n, 4);
        float sum = 0;
        for (int k = 0; k < n; ++k)
            sum += given[k].first;
        for (int k = 0; k < 4; ++k) {
            mesh->joints[v][k] = k < n ? uint16_t(given[k].second) : 0;
            // When every weight was skipped, n is 0 and the vertex gets all zeros. A non-finite
            // sum, as from an infinite weight, also zeroes every weight instead of dividing by it.
            mesh->weights[v][k] = k < n && std::isfinite(sum) ? given[k].first / sum : 0.0f;
        }
    }
    return true;
}

bool Builder::Morphs(const GltfMesh& source, const GltfPrimitive& primitive, uint64_t count,
                     const std::string& where, ModelMesh* mesh) {
    // Targets are always read from their accessors, never from Draco data, hence the empty map. A
    // target's POSITION and NORMAL are each optional, so a morph may hold either list empty.
    static const std::map<std::string, Values> none;
    for (size_t t = 0; t < primitive.targets.size(); ++t) {
        Values      positions, normals;
        ModelMorph  morph;
        std::string at = where + " target " + std::to_string(t);
        if (!Attribute(primitive.targets[t], none, "POSITION", {3}, count, at, &positions) ||
            !Attribute(primitive.targets[t], none, "NORMAL", {3}, count, at, &normals))
            return false;
        for (size_t v = 0; v < positions.values.size(); v += 3)
            morph.positions.push_back(
                Vector3{positions.values[v], positions.values[v + 1], positions.values[v + 2]});
        for (size_t v = 0; v < normals.values.size(); v += 3)
            morph.normals.push_back(
                Vector3{normals.values[v], normals.values[v + 1], normals.values[v + 2]});
        mesh->morphs.push_back(std::move(morph));
    }
    // Each target's default weight is 0. The mesh's own weights replace them only when they number
    // exactly one per target.
    if (!mesh->morphs.empty()) {
        mesh->morphWeights.assign(mesh->morphs.size(), 0.0f);
        if (source.weights.size() == mesh->morphs.size())
            mesh->morphWeights = source.weights;
    }
    return true;
}

// This returns element v of a flat list of 3-component values.
Vector3 At3(const std::vector<float>& values, size_t v) {
    return Vector3{values[3 * v], values[3 * v + 1], values[3 * v + 2]};
}

// Texture coordinates as the engine runs them: t down the image, as the file gives it, though
// through the importer's two flips of t, which round small values.
void Coordinates(const Values& from, std::vector<Vector3>* out) {
    // Rounding example: t = 1e-9 becomes 1 - 1e-9, which rounds to 1.0f, and then 1 - 1 gives 0.
    // An absent set leaves the list empty.
    out->resize(size_t(from.Count()));
    for (size_t v = 0; v < out->size(); ++v)
        (*out)[v] = Vector3{from.values[2 * v], 1.0f - (1.0f - from.values[2 * v + 1]), 0.0f};
}

// Decode must come first, since its values replace accessors of the same name. The position is
// read with count 0, and its element count then checks every other attribute.
bool Builder::BuildPrimitive(uint32_t meshIndex, uint32_t p, ModelMesh* mesh) {
    const GltfMesh&      source = doc.meshes[meshIndex];
    const GltfPrimitive& primitive = source.primitives[p];
    std::string          where = At("meshes", meshIndex) + ".primitives[" + std::to_string(p) + "]";
    std::map<std::string, Values> decoded;
    std::vector<uint32_t>         indices;
    // This starts from whether the primitive names an indices accessor; Decode may overrule it for
    // Draco data.
    bool                          indexed = primitive.indices != gltfNone;
    Values                        position, normal, coordinates[2], colour;
    if (!Decode(primitive, where, &decoded, &indices, &indexed) ||
        !Attribute(primitive.attributes, decoded, "POSITION", {3}, 0, where, &position))
        return false;
    uint64_t count = position.Count();
    if (count == 0)
        return Fail(where + " has no positions");
    // Keeping the vertex count within a 32-bit signed range means every vertex index fits the
    // record's 32-bit corners.
    if (count > 0x7fffffff)
        return Fail(where + " has more vertices than the converter takes");
    if (!Attribute(primitive.attributes, decoded, "NORMAL", {3}, count, where, &normal) ||
        !Attribute(primitive.attributes, decoded, "TEXCOORD_0", {2}, count, where,
                   &coordinates[0]) ||
        !Attribute(primitive.attributes, decoded, "TEXCOORD_1", {2}, count, where,
                   &coordinates[1]) ||
        !Attribute(primitive.attributes, decoded, "COLOR_0", {3, 4}, count, where, &colour))
        return false;
    // Draco primitives already have their indices from Decode. Only a plain indexed primitive
    // reads its accessor, which must hold scalars.
    if (primitive.dracoView == gltfNone && indexed) {
        if (doc.accessors[primitive.indices].components != 1)
            return Fail(where + "'s indices are not scalars");
        if (!accessors.Integers(primitive.indices, &indices, &problem))
            return false;
    }
    // 160 bytes per vertex are charged up front for the vertex lists built below; for example,
    // 1000 vertices cost 160000 bytes. When the charge fails, the reader sets problem and the
    // primitive stops before any list is sized.
    if (!accessors.Charge(count * 160, &problem) ||
        !Corners(primitive, std::move(indices), indexed, count, where, mesh))
        return false;
    // Each list is sized once: a list grown a vertex at a time touches twice its memory.
    mesh->positions.resize(size_t(count));
    for (size_t v = 0; v < count; ++v)
        mesh->positions[v] = At3(position.values, v);
    // An absent NORMAL has a count of 0, which leaves the normals empty; the same holds for
    // colours below.
    mesh->normals.resize(size_t(normal.Count()));
    for (size_t v = 0; v < mesh->normals.size(); ++v)
        mesh->normals[v] = At3(normal.values, v);
    Coordinates(coordinates[0], &mesh->textureCoordinates);
    Coordinates(coordinates[1], &mesh->textureCoordinates2);
    mesh->colours.resize(size_t(colour.Count()));
    for (size_t v = 0; v < mesh->colours.size(); ++v) {
        const float* c = &colour.values[v * colour.components];
        // A 3-component COLOR_0 gets an alpha of 1.
        mesh->colours[v] = RecordColour{c[0], c[1], c[2], colour.components == 4 ? c[3] : 1};
    }
    // The joint count comes from the skin of the first node that reached this mesh. mesh->skin
    // holds that glTF skin's index until Skins rewrites it.
    uint32_t skin = meshes[meshIndex].skin;
    uint32_t joints = skin == gltfNone ? 0 : uint32_t(doc.skins[skin].joints.size());
    if (!Skinning(primitive.attributes, decoded, count, joints, where, mesh))
        return false;
    if (!mesh->joints.empty())
        mesh->skin = int32_t(skin); // made the record's index by Skins
    return Morphs(source, primitive, count, where, mesh);
}

// Meshes are built in meshOrder, the order Walk gave them firstOutput, so each record mesh's index
// equals firstOutput + p. A mesh of several primitives names them with a suffix, as in "Body-0"
// and "Body-1".
bool Builder::BuildMeshes() {
    for (uint32_t m : meshOrder) {
        const GltfMesh& source = doc.meshes[m];
        std::string     name = source.name.empty() ? At("meshes", m) : source.name;
        for (uint32_t p = 0; p < source.primitives.size(); ++p) {
            ModelMesh built;
            built.name = source.primitives.size() > 1 ? name + "-" + std::to_string(p) : name;
            if (!BuildPrimitive(m, p, &built))
                return false;
            uint32_t material = source.primitives[p].material;
            // A primitive with no material takes index materialOrder.size(), where Build appends
            // the default material after the ordered ones.
            built.material =
                material == gltfNone ? uint32_t(materialOrder.size()) : materialOutput[material];
            out.meshes.push_back(std::move(built));
        }
    }
    return true;
}

// The record's name for the texture's image: its file's path from the model's folder, or "*N"
// for an image the file holds (taken into the record's images once). Empty when there is none.
std::string Builder::Texture(const GltfTextureReference& reference, ModelMaterial* material) {
    // Every path that returns an empty name leaves the material unchanged. Wrap modes, UV set and
    // transform are set only once the texture has an image.
    if (reference.texture == gltfNone)
        return "";
    const GltfTexture& texture = doc.textures[reference.texture];
    if (texture.image == gltfNone)
        return "";
    if (texture.sampler != gltfNone) {
        material->wrapS = doc.samplers[texture.sampler].wrapS;
        material->wrapT = doc.samplers[texture.sampler].wrapT;
    }
    // Only two coordinate sets are built, so texCoord 3 selects set 1.
    material->uvSet = std::min<uint32_t>(reference.texCoord, 1);
    material->textureTransform = reference.transform;
    const GltfImage& image = doc.images[texture.image];
    // An image in an external file is named by its URI and not read here.
    if (image.view == gltfNone && image.uri.rfind("data:", 0) != 0)
        return image.uri;
    // imageOutput caches the record index, so an image shared by several textures or materials is
    // stored once and named "*0", "*1" and so on by order of first use.
    if (imageOutput[texture.image] == gltfNone) {
        ModelImage made;
        made.mimeType = image.mimeType;
        if (image.view != gltfNone) {
            const GltfView&      view = doc.views[image.view];
            const unsigned char* at = ViewBytes(doc, view);
            if (at) // otherwise no bytes, which the texture's writing then names
                made.bytes.assign(at, at + view.length);
        } else {
            // The data URI's bytes and media type are decoded into the record image.
            DecodeDataUri(image.uri, &made.bytes, &made.mimeType);
        }
        imageOutput[texture.image] = uint32_t(out.images.size());
        out.images.push_back(std::move(made));
    }
    return "*" + std::to_string(imageOutput[texture.image]);
}

// The keys the converter reads of a material, as the importer sets them; gltfNone gives the
// importer's default material.
ModelMaterial Builder::Material(uint32_t index) {
    // gltfNone uses a default-built material: white base colour, roughness 1 and metallic 1.
    static const GltfMaterial fallback;
    const GltfMaterial&       m = index == gltfNone ? fallback : doc.materials[index];
    ModelMaterial             material;
    material.name = m.name;
    std::copy(m.baseColour, m.baseColour + 4, material.diffuse.begin());
    float roughness = m.roughness;
    // Shininess falls with the square of roughness: roughness 1 gives 0, 0.5 gives 250 and 0 gives
    // 1000.
    material.shininess = 1000.0f * (1.0f - roughness) * (1.0f - roughness);
    material.opacity = material.diffuse[3];
    material.alphaMode = m.alphaMode;
    material.alphaCutoff = m.alphaCutoff;
    // A negative strength counts as 1. For example, emissive (1, 0.5, 0) at strength 2 becomes (2,
    // 1, 0).
    float strength = m.emissiveStrength >= 0 ? m.emissiveStrength : 1.0f;
    material.emissive = RecordColour{m.emissive[0] * strength, m.emissive[1] * strength,
                                     m.emissive[2] * strength, 1};
    material.doubleSided = m.doubleSided;
    material.unlit = m.unlit;
    // Specular-glossiness replaces the diffuse colour, opacity and shininess; for example,
    // glossiness 0.5 gives 500. Its diffuse texture is tried first, and the base texture only if
    // the diffuse texture gives no name.
    if (m.specularGlossiness) { // the importer's reading of it: diffuse, specular and gloss
        std::copy(m.diffuse, m.diffuse + 4, material.diffuse.begin());
        material.opacity = material.diffuse[3];
        material.specular = RecordColour{m.specular[0], m.specular[1], m.specular[2], 1};
        material.shininess = 1000.0f * m.glossiness;
        material.texture = Texture(m.diffuseTexture, &material);
    }
    if (material.texture.empty())
        material.texture = Texture(m.baseTexture, &material);
    // The emissive texture becomes the material's one texture only when no other texture was found
    // and some emissive channel is above zero.
    bool glows = m.emissive[0] > 0 || m.emissive[1] > 0 || m.emissive[2] > 0;
    if (material.texture.empty() && glows)
        material.texture = Texture(m.emissiveTexture, &material);
    return material;
}

// The skins the record's meshes follow, each joint a record node; a skin whose joint lies outside
// the scene cannot be followed.
bool Builder::Skins() {
    // Skins needs both BuildMeshes, for the glTF skin indices, and AddNodes, for recordNode. A
    // skin is made once, when the first mesh following it is met, and every mesh's skin is
    // rewritten to the record index.
    skinOutput.assign(doc.skins.size(), gltfNone);
    for (ModelMesh& mesh : out.meshes) {
        if (mesh.skin < 0)
            continue;
        uint32_t source = uint32_t(mesh.skin);
        if (skinOutput[source] == gltfNone) {
            const GltfSkin& skin = doc.skins[source];
            ModelSkin       made;
            made.name = skin.name;
            std::vector<float> matrices;
            if (skin.inverseBind != gltfNone) {
                // Inverse bind matrices must be MAT4. When Floats fails it has set problem and its
                // reason is kept; otherwise the component check failed and gets its own message.
                if (doc.accessors[skin.inverseBind].components != 16 ||
                    !accessors.Floats(skin.inverseBind, &matrices, &problem))
                    return problem.empty() ? Fail(At("skins", source) +
                                                  "'s inverse bind matrices are not matrices")
                                           : false;
                // At least 16 floats are needed per joint; any extra matrices are ignored.
                if (matrices.size() < 16 * skin.joints.size())
                    return Fail(At("skins", source) +
                                " has fewer inverse bind matrices than joints");
            }
            for (size_t j = 0; j < skin.joints.size(); ++j) {
                // recordNode is -1 for a joint the scene's roots do not reach.
                int32_t node = recordNode[skin.joints[j]];
                if (node < 0)
                    return Fail(At("skins", source) + "'s joint " + At("nodes", skin.joints[j]) +
                                " is outside the scene");
                made.joints.push_back(uint32_t(node));
                // Without matrices each joint gets the identity. The column-major glTF matrix is
                // turned row-major, so its translation at c[12], c[13] and c[14] lands in m[3],
                // m[7] and m[11].
                std::array<float, 16> m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
                if (!matrices.empty()) {
                    const float* c = &matrices[16 * j]; // by columns
                    for (int r = 0; r < 4; ++r)
                        for (int k = 0; k < 4; ++k)
                            m[4 * r + k] = c[4 * k + r];
                }
                made.inverseBind.push_back(m);
            }
            skinOutput[source] = uint32_t(out.skins.size());
            out.skins.push_back(std::move(made));
        }
        mesh.skin = int32_t(skinOutput[source]);
    }
    return true;
}

bool Builder::Channel(const GltfAnimation& animation, const GltfChannel& channel,
                      const std::string& where, ModelAnimation* made) {
    // A channel whose node lies outside the scene is dropped without failing.
    if (channel.node == gltfNone || recordNode[channel.node] < 0)
        return true; // it moves nothing of the scene
    const GltfAnimationSampler& sampler = animation.samplers[channel.sampler];
    ModelChannel                c;
    c.node = uint32_t(recordNode[channel.node]);
    c.path = channel.path;
    c.interpolation = sampler.interpolation;
    // Rotations have 4 components and translations and scales 3. Weights have one per morph target
    // of the node's mesh, counted on its first primitive.
    uint64_t components = channel.path == ModelChannel::Rotation ? 4 : 3;
    if (channel.path == ModelChannel::Weights) {
        uint32_t mesh = doc.nodes[channel.node].mesh;
        components = mesh == gltfNone ? 0 : doc.meshes[mesh].primitives[0].targets.size();
        if (components == 0)
            return true; // no morph targets to weigh
    }
    // An empty problem means the scalar check failed; otherwise the reason Floats set is kept.
    if (doc.accessors[sampler.input].components != 1 ||
        !accessors.Floats(sampler.input, &c.times, &problem) ||
        !accessors.Floats(sampler.output, &c.values, &problem))
        return problem.empty() ? Fail(where + "'s key times are not scalars") : false;
    // A cubic-spline key holds an in-tangent, a value and an out-tangent. For example, 10 rotation
    // keys need 10 × 4 × 3 = 120 values.
    uint64_t perKey = components * (c.interpolation == ModelChannel::CubicSpline ? 3 : 1);
    if (c.values.size() != c.times.size() * perKey)
        return Fail(where + " has " + std::to_string(c.values.size()) + " values for " +
                    std::to_string(c.times.size()) + " keys of " + std::to_string(perKey));
    for (size_t k = 0; k < c.times.size(); ++k) {
        // Times must be finite and never fall; equal neighbouring times pass.
        if (!std::isfinite(c.times[k]) || (k > 0 && c.times[k] < c.times[k - 1]))
            return Fail(where + "'s key times do not rise");
    }
    made->channels.push_back(std::move(c));
    return true;
}

bool Builder::Animations() {
    // Every animation is kept, even one whose channels were all dropped, so the record's animation
    // indices match the file's.
    for (uint32_t a = 0; a < doc.animations.size(); ++a) {
        const GltfAnimation& animation = doc.animations[a];
        ModelAnimation       made;
        made.name = animation.name;
        for (uint32_t c = 0; c < animation.channels.size(); ++c) {
            if (!Channel(animation, animation.channels[c],
                         At("animations", a) + ".channels[" + std::to_string(c) + "]", &made))
                return false;
        }
        out.animations.push_back(std::move(made));
    }
    return true;
}

void Builder::Notes() {
    // For example, 1 camera and 2 lights give "its 1 camera and 2 lights are left out"; a single
    // camera alone takes "is".
    auto count = [](uint32_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string left;
    if (doc.cameras > 0)
        left = count(doc.cameras, "camera", "cameras");
    if (doc.lights > 0)
        left += (left.empty() ? "" : " and ") + count(doc.lights, "light", "lights");
    if (!left.empty())
        out.notes.push_back("its " + left + (doc.cameras + doc.lights == 1 ? " is" : " are") +
                            " left out: the converted scene holds none");
}

bool Builder::Build() {
    // Without a default scene every node that is no other node's child becomes a root, in index
    // order.
    std::vector<uint32_t> roots = doc.roots;
    if (!doc.sceneGiven) { // every node that is no other's child
        std::vector<bool> child(doc.nodes.size(), false);
        for (const GltfNode& node : doc.nodes)
            for (uint32_t c : node.children)
                child[c] = true;
        for (uint32_t n = 0; n < doc.nodes.size(); ++n)
            if (!child[n])
                roots.push_back(n);
    }
    // The walk must come first: it checks the hierarchy and sets the mesh and material order every
    // later step reads.
    if (!Walk(roots))
        return false;
    if (outputMeshes == 0)
        return Fail("its scene holds no meshes");
    // The image cache is reset before any material asks for a texture.
    imageOutput.assign(doc.images.size(), gltfNone);
    if (!BuildMeshes())
        return false;
    for (uint32_t m : materialOrder)
        out.materials.push_back(Material(m));
    // The default material is always appended last, at the index primitives without a material
    // were given.
    out.materials.push_back(Material(gltfNone));
    AddNodes(roots);
    if (!Skins() || !Animations())
        return false;
    Notes();
    return true;
}

} // namespace

// An empty folder reads external buffers from ".". A glTF 1.0 file is declined rather than broken,
// leaving it to the importer.
OwnRead ReadGltf(const unsigned char* bytes, size_t size, const ModelSource& source,
                 ModelRecord* out, std::string* problem) {
    GltfDocument document;
    if (!document.Read(bytes, size, source.folder.empty() ? "." : source.folder, problem))
        return document.versionOne ? OwnRead::Declined : OwnRead::Broken;
    // Primitives may share accessors and strips become three corners each, so the record may
    // grow beyond the file; it may not grow beyond a generous multiple of it.
    uint64_t    budget = 64 * (uint64_t(size) + document.bufferBytes) + (1u << 24);
    ModelRecord record;
    // For example, a 1000-byte file with 1000000 buffer bytes gives a budget of 64 × 1001000 +
    // 16777216 = 80841216 bytes.
    Builder     builder(document, budget, &record, problem);
    // The record is built aside and moved into out only on success, so a failed read leaves out
    // untouched.
    if (!builder.Build())
        return OwnRead::Broken;
    *out = std::move(record);
    return OwnRead::Taken;
}
