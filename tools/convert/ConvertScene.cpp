// The converter's scene: nodes in parent-first order with rigid rest poses, materials with their
// texture names, and meshes whose vertices each follow one node. Triangles are stored clockwise
// for their visible side: the importer hands them over counter-clockwise, so each is reversed
// unless the node's transform mirrors it (which reverses it already) or all three of its vertex
// normals point the other way.
#include "tools/convert/Convert.h"

#include "io/KnxFormat.h"
#include "io/MesFormat.h"
#include "tools/content/PlainTexture.h"

#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <set>

namespace {

// Node, mesh and material names; a node's name is its track's name in the animation too.
const size_t nameLimit = std::min(mesMaxNameLength, knxMaxNameLength);
// Texture names stay one under the scene format's limit.
const size_t textureNameLimit = mesMaxTextureNameLength - 1;
const float  significantWeight = 0.01f;

Affine FromAssimp(const aiMatrix4x4& m) {
    return Affine{{{m.a1, m.a2, m.a3, m.a4}, {m.b1, m.b2, m.b3, m.b4}, {m.c1, m.c2, m.c3, m.c4}}};
}

// Control characters become '_'; the text is cut to limit bytes, never inside a UTF-8 sequence.
std::string CleanName(const std::string& text, size_t limit) {
    std::string name = text;
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    }
    if (name.size() > limit) {
        size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return name;
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// name, or name_2, name_3, ... (cut to fit limit), whichever is not yet in used; case is ignored
// so that names stay distinct as file names on any file system.
std::string UniqueName(const std::string& name, size_t limit, std::set<std::string>* used) {
    std::string candidate = name;
    for (int n = 2; used->count(Lower(candidate)); ++n) {
        std::string suffix = "_" + std::to_string(n);
        candidate = CleanName(name, limit - suffix.size()) + suffix;
    }
    used->insert(Lower(candidate));
    return candidate;
}

// ---- nodes ----

void AddNode(const aiNode* node, int32_t parent, ConvertedScene* out) {
    ConvertNode entry{};
    entry.source = node;
    entry.parent = parent;
    std::string name = CleanName(node->mName.C_Str(), nameLimit);
    entry.name = name.empty() ? "node" + std::to_string(out->nodes.size()) : name;
    Affine local = FromAssimp(node->mTransformation);
    entry.world = parent < 0 ? local : AffineMultiply(out->nodes[parent].world, local);
    entry.frame = AffineRigidPart(entry.world);
    // The frame has the world's translation, so the residual has none: worked out from the 3x3
    // blocks alone, it stays exactly none however far the node lies from the origin.
    Affine frameBlock = entry.frame, worldBlock = entry.world;
    for (int r = 0; r < 3; ++r)
        frameBlock.m[r][3] = worldBlock.m[r][3] = 0.0;
    entry.residual = AffineMultiply(AffineInverseRigid(frameBlock), worldBlock);
    out->nodes.push_back(entry);
}

// Depth first, parents before children, children in the input's order; a stack of its own
// rather than recursion, so that however deep the hierarchy goes the call stack does not.
void AddNodes(const aiNode* root, ConvertedScene* out) {
    std::vector<std::pair<const aiNode*, int32_t>> pending = {{root, -1}};
    while (!pending.empty()) {
        auto [node, parent] = pending.back();
        pending.pop_back();
        int32_t index = static_cast<int32_t>(out->nodes.size());
        AddNode(node, parent, out);
        for (unsigned i = node->mNumChildren; i-- > 0;)
            pending.emplace_back(node->mChildren[i], index);
    }
}

void WriteNodes(ConvertedScene* out) {
    for (const ConvertNode& node : out->nodes) {
        Affine local = node.frame;
        if (node.parent >= 0)
            local = AffineMultiply(AffineInverseRigid(out->nodes[node.parent].frame), node.frame);
        out->scene.nodes.push_back(MesNode{node.name, node.parent, AffineToPose(local)});
    }
}

// ---- materials and textures ----

// The text in letters, digits, '-' and '_' (anything else becomes '_'), safe in a file name.
std::string FileNamePart(std::string text) {
    for (char& c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            c = '_';
    }
    return text;
}

// The file name without folders and extension, as a file name part.
std::string TextureStem(const std::string& path) {
    std::string file = path;
    size_t      slash = file.find_last_of("/\\");
    if (slash != std::string::npos)
        file = file.substr(slash + 1);
    size_t dot = file.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        file.resize(dot);
    return CleanName(FileNamePart(file), textureNameLimit);
}

// What the meshes of one input material take from it.
struct UsedMaterial {
    std::string  name;  // as written
    int32_t      index; // in the scene's material list
    bool         plain; // shows a plain colour rather than an image
    MaterialLook look;
};

class MaterialTable {
public:
    MaterialTable(const aiScene& input, const std::string& baseName, const std::string& modelFolder,
                  ConvertedScene* out)
        : input(input), baseName(baseName), modelFolder(modelFolder), out(out),
          coordinateSets(input.mNumMaterials, 0) {
        for (unsigned m = 0; m < input.mNumMeshes; ++m) {
            const aiMesh* mesh = input.mMeshes[m];
            for (unsigned set = 0; mesh && set < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++set) {
                if (mesh->mTextureCoords[set] && mesh->mMaterialIndex < input.mNumMaterials)
                    coordinateSets[mesh->mMaterialIndex] |= 1u << set;
            }
        }
    }

    // Material index as written, adding it on first use.
    const UsedMaterial& Use(unsigned index) {
        auto found = used.find(index);
        if (found != used.end())
            return found->second;
        const aiMaterial* source = index < input.mNumMaterials ? input.mMaterials[index] : nullptr;
        UsedMaterial      entry{"", int32_t(out->scene.materials.size()), false, {}};
        out->scene.materials.push_back(Convert(source, index, &entry.look));
        entry.name = out->scene.materials.back().name;
        for (const ConvertTexture& texture : out->textures) {
            if (texture.plain && texture.name == out->scene.materials.back().texture)
                entry.plain = true;
        }
        return used[index] = std::move(entry);
    }

private:
    // A material of the input, or a plain grey one for meshes that name none.
    MesMaterial Convert(const aiMaterial* source, unsigned index, MaterialLook* look) {
        static const aiMaterial none;
        const aiMaterial&       from = source ? *source : none;
        *look = LookOf(from);
        MesMaterial material = look->material;
        aiString    name;
        std::string text = from.Get(AI_MATKEY_NAME, name) == AI_SUCCESS ? name.C_Str() : "";
        text = CleanName(text, nameLimit);
        if (text.empty())
            text = "material" + std::to_string(index);
        material.name = UniqueName(text, nameLimit, &materialNames);
        if (!look->note.empty())
            out->notes.push_back("material \"" + material.name + "\": " + look->note);
        // An image that no texture coordinates map would show one texel's colour all over.
        uint32_t sets = index < coordinateSets.size() ? coordinateSets[index] : 0;
        uint32_t own = look->uvSet < AI_MAX_NUMBER_OF_TEXTURECOORDS ? 1u << look->uvSet : 0u;
        if (!look->image.empty() && !(sets & (own | 1u)) &&
            TextureFound(input, modelFolder, look->image)) { // else noted as not found
            if (missing.insert(look->image).second)
                out->notes.push_back("texture \"" + look->image +
                                     "\": the meshes that show it have no texture coordinates; "
                                     "its materials show their own colours");
            look->image.clear();
        }
        material.texture = Texture(look->image, material);
        return material;
    }

    // The texture name for a reference, shared by every material that makes the same one; a
    // plain texture of the material's own colour for none, shared by materials of one colour.
    std::string Texture(const std::string& reference, const MesMaterial& material) {
        ConvertTexture texture{reference, "", reference.empty(), {}};
        if (!texture.plain && !TextureFound(input, modelFolder, reference)) {
            if (missing.insert(reference).second)
                out->notes.push_back("texture \"" + reference +
                                     "\": image not found; its materials show their own colours");
            texture.plain = true;
        }
        for (int i = 0; i < 4; ++i)
            texture.colour[i] = static_cast<uint8_t>(
                std::lround(255.0f * std::clamp(material.diffuse[i], 0.0f, 1.0f)));
        if (texture.plain) {
            uint32_t key = uint32_t(texture.colour[0]) << 24 | uint32_t(texture.colour[1]) << 16 |
                           uint32_t(texture.colour[2]) << 8 | texture.colour[3];
            auto same = colours.find(key);
            if (same != colours.end())
                return same->second;
            std::string part = CleanName(FileNamePart(material.name),
                                         textureNameLimit - std::strlen(plainTexturePrefix));
            texture.name = UniqueName(PlainTextureName(part), textureNameLimit, &textureNames);
            out->textures.push_back(texture);
            return colours[key] = texture.name;
        }
        auto found = textures.find(reference);
        if (found != textures.end())
            return found->second;
        std::string stem = TextureStem(reference);
        if (reference[0] == '*') {
            const aiTexture* embedded = input.GetEmbeddedTexture(reference.c_str());
            stem = embedded && embedded->mFilename.length ? TextureStem(embedded->mFilename.C_Str())
                                                          : "";
            // Only the index's digits: the rest of the reference is the file's text, which must
            // not make the name leave the output folder.
            if (stem.empty())
                stem = TextureStem(baseName) + "_texture" +
                       reference.substr(1, reference.find_first_not_of("0123456789", 1) - 1);
        }
        if (stem.empty())
            stem = "texture";
        if (IsPlainTextureName(stem))
            stem = "image_" + stem; // never read as a plain colour
        texture.name =
            UniqueName(CleanName(stem, textureNameLimit), textureNameLimit, &textureNames);
        out->textures.push_back(texture);
        return textures[reference] = texture.name;
    }

    const aiScene&                   input;
    std::string                      baseName, modelFolder;
    ConvertedScene*                  out;
    std::map<unsigned, UsedMaterial> used;
    // References noted as unusable: their image is not there, or no texture coordinates map it.
    std::set<std::string>              missing;
    std::map<uint32_t, std::string>    colours; // plain textures by colour, shared
    std::map<std::string, std::string> textures;
    std::set<std::string>              materialNames, textureNames;
    // Per input material, the texture coordinate sets its meshes have, one bit each.
    std::vector<uint32_t> coordinateSets;
};

// ---- meshes ----

// Where the vertices of one input mesh go: per vertex, the node it follows and the transform
// from the mesh's coordinates into that node's frame.
struct Placement {
    std::vector<int32_t>         nodes;
    std::vector<Affine>          transforms; // one per distinct binding, indexed by binding
    std::vector<NormalTransform> normals;    // the same transforms, as normals take them
    std::vector<int32_t>         binding;    // per vertex, an index into transforms
    // Per vertex of a mesh with bones, its heaviest four bindings with their weights, heaviest
    // first (the first is binding's), made to sum to 1; a vertex without a weight has binding 0
    // at weight 1. Empty for a mesh without bones.
    struct Influence {
        int32_t binding[4] = {0, 0, 0, 0};
        float   weight[4] = {0, 0, 0, 0};
    };
    std::vector<Influence> influences;
    bool                   blended = false; // some vertex has two influences or more
};

// Adds the weight of a binding to the vertex's heaviest four, keeping them heaviest first; a
// weight equal to one held goes after it, as the first bone of the heaviest weight is the one
// the vertex follows.
void Influence(Placement::Influence* influence, int32_t binding, float weight) {
    int at = 4;
    while (at > 0 && weight > influence->weight[at - 1])
        --at;
    if (at == 4)
        return;
    for (int i = 3; i > at; --i)
        influence->binding[i] = influence->binding[i - 1],
        influence->weight[i] = influence->weight[i - 1];
    influence->binding[at] = binding, influence->weight[at] = weight;
}

// The heaviest four made to sum to 1; none at all is binding 0 at weight 1.
void Normalise(Placement::Influence* influence, bool* blended) {
    float sum = 0.0f;
    for (float weight : influence->weight)
        sum += weight;
    if (!(sum > 0.0f) || !std::isfinite(sum)) {
        *influence = Placement::Influence();
        influence->weight[0] = 1.0f;
        return;
    }
    for (float& weight : influence->weight)
        weight /= sum;
    *blended = *blended || influence->weight[1] > 0.0f;
}

// Each vertex follows the bone that weighs most on it, in the bone's frame at the bind pose;
// vertices without a weight (or whose bone is not a node) follow the node holding the mesh.
Placement Place(const aiMesh& mesh, int32_t holder, const std::map<const aiNode*, int32_t>& index,
                const aiNode& root, ConvertedScene* out) {
    Placement place;
    place.nodes.push_back(holder);
    place.transforms.push_back(out->nodes[holder].residual);
    place.binding.assign(mesh.mNumVertices, 0);
    if (mesh.mNumBones == 0) { // every vertex follows the holder
        place.normals.push_back(AffineNormalTransform(place.transforms[0]));
        return place;
    }
    std::vector<float> best(mesh.mNumVertices, 0.0f);
    std::vector<int>   significant(mesh.mNumVertices, 0);
    place.influences.resize(mesh.mNumVertices);
    for (unsigned b = 0; b < mesh.mNumBones; ++b) {
        const aiBone* bone = mesh.mBones[b];
        auto          node = index.find(root.FindNode(bone->mName));
        if (node == index.end())
            continue;
        int32_t slot = static_cast<int32_t>(place.transforms.size());
        place.nodes.push_back(node->second);
        place.transforms.push_back(
            AffineMultiply(out->nodes[node->second].residual, FromAssimp(bone->mOffsetMatrix)));
        for (unsigned w = 0; w < bone->mNumWeights; ++w) {
            const aiVertexWeight& weight = bone->mWeights[w];
            if (weight.mVertexId >= mesh.mNumVertices || !(weight.mWeight > 0.0f))
                continue;
            if (weight.mWeight >= significantWeight)
                ++significant[weight.mVertexId];
            if (std::isfinite(weight.mWeight))
                Influence(&place.influences[weight.mVertexId], slot, weight.mWeight);
            if (weight.mWeight > best[weight.mVertexId]) {
                best[weight.mVertexId] = weight.mWeight;
                place.binding[weight.mVertexId] = slot;
            }
        }
    }
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
        out->skinnedVertices += place.binding[v] != 0;
        out->multiWeightVertices += significant[v] > 1;
        Normalise(&place.influences[v], &place.blended);
    }
    for (const Affine& transform : place.transforms)
        place.normals.push_back(AffineNormalTransform(transform));
    return place;
}

// What a mesh's faces are drawn as: its triangles where it has them (other faces beside them are
// left out), otherwise its lines, otherwise its points; None for a mesh without faces or vertices.
enum class Kind { None, Triangles, Lines, Points };

Kind KindOf(const aiMesh& mesh) {
    if (mesh.mNumFaces == 0 || mesh.mNumVertices == 0)
        return Kind::None;
    if (mesh.mPrimitiveTypes & aiPrimitiveType_TRIANGLE)
        return Kind::Triangles;
    if (mesh.mPrimitiveTypes & aiPrimitiveType_LINE)
        return Kind::Lines;
    return mesh.mPrimitiveTypes & aiPrimitiveType_POINT ? Kind::Points : Kind::None;
}

unsigned Corners(Kind kind) {
    return kind == Kind::Triangles ? 3 : kind == Kind::Lines ? 2 : 1;
}

// "triangle", "line" or "point", as the mesh's faces are.
std::string FaceWord(const aiMesh& mesh) {
    Kind kind = KindOf(mesh);
    return kind == Kind::Lines ? "line" : kind == Kind::Points ? "point" : "triangle";
}

// A face of the mesh's kind whose indices all name vertices.
bool UsableFace(const aiMesh& mesh, const aiFace& face, unsigned corners = 3) {
    if (face.mNumIndices != corners)
        return false;
    for (unsigned i = 0; i < corners; ++i) {
        if (face.mIndices[i] >= mesh.mNumVertices)
            return false;
    }
    return true;
}

bool Finite(float x, float y, float z) {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

std::string Coordinates(std::initializer_list<float> values) {
    std::string text;
    for (float value : values) {
        char number[32];
        std::snprintf(number, sizeof number, "%g", value);
        text += (text.empty() ? "(" : ", ") + std::string(number);
    }
    return text + ")";
}

// What of vertex v would be written non-finite, or empty: its position (as given, or once moved
// into its node's frame), its normal or its texture coordinate in uv (null for none).
// kind receives 0, 1 or 2 for these three; a position is named first since a missing normal is
// made from the positions around it.
std::string NonFinite(const aiMesh& mesh, const Placement& place, const aiVector3D* uv, unsigned v,
                      int* kind) {
    const aiVector3D& p = mesh.mVertices[v];
    Vector3           moved = AffinePoint(place.transforms[place.binding[v]], {p.x, p.y, p.z});
    *kind = 0;
    if (!Finite(p.x, p.y, p.z))
        return "position " + Coordinates({p.x, p.y, p.z});
    if (!Finite(moved.x, moved.y, moved.z))
        return "position " + Coordinates({p.x, p.y, p.z}) + " in its node's frame " +
               Coordinates({moved.x, moved.y, moved.z});
    *kind = 1;
    if (mesh.mNormals && !Finite(mesh.mNormals[v].x, mesh.mNormals[v].y, mesh.mNormals[v].z))
        return "normal " +
               Coordinates({mesh.mNormals[v].x, mesh.mNormals[v].y, mesh.mNormals[v].z});
    *kind = 2;
    if (uv && !Finite(uv[v].x, uv[v].y, 0.0f))
        return "texture coordinate " + Coordinates({uv[v].x, uv[v].y});
    return "";
}

// What the vertices of one input mesh take from its material: the texture coordinates that map
// its image, and their colours.
struct VertexLook {
    bool              plain = false;          // a plain colour: every vertex at its texel's middle
    const aiVector3D* uv = nullptr;           // the image's texture coordinates, or null
    const double (*uvTransform)[3] = nullptr; // applied to uv, or null
    bool             colours = false;  // the target mesh has colours (this input mesh or another)
    const aiColor4D* given = nullptr;  // this input mesh's colours, or null
    bool             opaque = false;   // every alpha of given is 0: read as 1
    const float*     factor = nullptr; // what each colour is multiplied by; a vertex without
                                       // a colour takes it as its colour
};

// s and t through the texture transform's rows; a coordinate that the transform takes past a
// float's range becomes 0.
void Transform(const double (*rows)[3], float* s, float* t) {
    double u = *s, v = *t;
    float  mapped[2];
    for (int i = 0; i < 2; ++i) {
        mapped[i] = float(rows[i][0] * u + rows[i][1] * v + rows[i][2]);
        if (!std::isfinite(mapped[i]))
            mapped[i] = 0.0f;
    }
    *s = mapped[0], *t = mapped[1];
}

// A colour channel from 0 to 1 as a byte; NaN gives 0.
uint32_t Channel(float value) {
    return uint32_t(std::lround(255.0f * (value > 0.0f ? std::min(value, 1.0f) : 0.0f)));
}

// Vertex v's colour, red in the lowest byte (MesMesh::colours).
uint32_t VertexColour(const VertexLook& look, unsigned v) {
    aiColor4D c(1, 1, 1, 1);
    if (look.given) {
        c = look.given[v];
        if (look.opaque)
            c.a = 1.0f;
    }
    const float* f = look.factor;
    return Channel(c.r * f[0]) | Channel(c.g * f[1]) << 8 | Channel(c.b * f[2]) << 16 |
           Channel(c.a * f[3]) << 24;
}

// Each usable vertex of the input mesh into target, and where each goes (offset by target's
// vertices so far), or -1 for a vertex dropped because it holds a non-finite number and no
// triangle or line uses it (each drop is noted), or because it is such a point (a mesh's dropped
// points are noted once). first counts the node's input vertices before this mesh,
// so that vertices are named as they come in. False, with the problem naming the mesh and the
// vertex, when a triangle uses such a vertex. With a plain texture every vertex takes the middle
// of its one texel: the engine clamps texture coordinates to the edge, where filtering would blend
// the texel with the border.
bool AddVertices(const aiMesh& mesh, const Placement& place, const VertexLook& look,
                 const std::string& meshName, size_t first, std::vector<int32_t>* slot,
                 MesMesh* target, ConvertedScene* out, std::string* problem) {
    slot->assign(mesh.mNumVertices, -1);
    std::vector<bool> used; // which vertices a triangle uses; made at the first non-finite one
    std::string       worst;
    int               worstKind = 3;
    size_t            refused = 0, next = target->vertices.size();
    const aiVector3D* uv = look.uv;
    bool              points = KindOf(mesh) == Kind::Points;
    size_t            droppedPoints = 0;
    std::string       firstDropped;
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
        const aiVector3D& q = mesh.mVertices[v];
        int32_t           binding = place.binding[v];
        Vector3           p = AffinePoint(place.transforms[binding], {q.x, q.y, q.z});
        bool              finite = Finite(q.x, q.y, q.z) && Finite(p.x, p.y, p.z) &&
                      (!mesh.mNormals ||
                       Finite(mesh.mNormals[v].x, mesh.mNormals[v].y, mesh.mNormals[v].z)) &&
                      (!uv || Finite(uv[v].x, uv[v].y, 0.0f));
        if (!finite) {
            if (used.empty()) {
                used.assign(mesh.mNumVertices, false);
                unsigned corners = Corners(KindOf(mesh));
                for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
                    if (UsableFace(mesh, mesh.mFaces[f], corners)) {
                        for (unsigned i = 0; i < corners; ++i)
                            used[mesh.mFaces[f].mIndices[i]] = true;
                    }
                }
            }
            int         kind = 0;
            std::string what = NonFinite(mesh, place, uv, v, &kind);
            std::string name = "mesh \"" + meshName + "\" vertex " + std::to_string(first + v);
            if (points) { // a point cloud's unmeasured points: dropped with their points
                if (droppedPoints++ == 0)
                    firstDropped = name + ": its " + what + " is not finite";
                ++out->droppedVertices;
            } else if (!used[v]) {
                out->notes.push_back(name + ": dropped: its " + what + " is not finite and no " +
                                     FaceWord(mesh) + " uses it");
                ++out->droppedVertices;
            } else {
                ++refused;
                if (kind < worstKind)
                    worst = name + " has a non-finite " + what + " and a " + FaceWord(mesh) +
                            " uses it";
                worstKind = std::min(worstKind, kind);
            }
            continue;
        }
        (*slot)[v] = static_cast<int32_t>(next++);
        if (refused > 0)
            continue; // the conversion fails; only the count of such vertices is still wanted
        int32_t node = place.nodes[binding];
        Vector3 n = {0, 0, 0};
        if (mesh.mNormals)
            n = TransformNormal(place.normals[binding],
                                {mesh.mNormals[v].x, mesh.mNormals[v].y, mesh.mNormals[v].z});
        float s = 0, t = 0;
        if (look.plain)
            s = t = 0.5f;
        else if (uv)
            s = uv[v].x, t = uv[v].y;
        if (uv && look.uvTransform)
            Transform(look.uvTransform, &s, &t);
        target->vertices.push_back(MeshVertex{s, t, n.x, n.y, n.z, p.x, p.y, p.z});
        target->vertexNodes.push_back(node);
        if (look.colours)
            target->colours.push_back(VertexColour(look, v));
        out->nodes[node].hasVertices = true;
        ++out->vertexCount;
    }
    if (droppedPoints > 0)
        out->notes.push_back(
            firstDropped + "; dropped with its point" +
            (droppedPoints > 1 ? " (" + std::to_string(droppedPoints) + " such points in this mesh)"
                               : std::string()));
    if (refused == 0)
        return true;
    *problem = worst;
    if (refused > 1)
        *problem += " (" + std::to_string(refused) + " such vertices in this mesh)";
    return false;
}

// True when the triangle a, b, c turns counter-clockwise about all three of its vertex normals,
// so that its stored order would hide the side the normals show.
bool AgainstNormals(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c) {
    float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    for (const MeshVertex* v : {&a, &b, &c}) {
        if (!(nx * v->nx + ny * v->ny + nz * v->nz > 0.0f))
            return false;
    }
    return true;
}

// The input's triangle a, b, c (counter-clockwise for its visible side) is wound against all
// three of its input normals.
bool AgainstInputNormals(const aiMesh& mesh, unsigned a, unsigned b, unsigned c) {
    if (!mesh.mNormals)
        return false;
    aiVector3D cross =
        (mesh.mVertices[b] - mesh.mVertices[a]) ^ (mesh.mVertices[c] - mesh.mVertices[a]);
    for (unsigned v : {a, b, c}) {
        if (!(cross * mesh.mNormals[v] < 0.0f))
            return false;
    }
    return true;
}

// The mesh's triangles, offset by base, into the group's one face: clockwise for the visible side,
// which is the input's front side unless all three vertex normals say the input wound it the
// wrong way round (then the normals win, and the triangle is counted in turned).
void AddTriangles(const aiMesh& mesh, const Placement& place, const MesMesh& target,
                  const std::vector<int32_t>& slot, std::vector<int32_t>* face, size_t* turned,
                  ConvertedScene* out) {
    std::vector<bool> mirrored;
    for (const Affine& transform : place.transforms)
        mirrored.push_back(AffineDeterminant(transform) < 0.0);
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& source = mesh.mFaces[f];
        if (!UsableFace(mesh, source))
            continue;
        unsigned a = source.mIndices[0], b = source.mIndices[1], c = source.mIndices[2];
        bool     reverse = !mirrored[place.binding[a]];
        bool oneNode = place.binding[a] == place.binding[b] && place.binding[a] == place.binding[c];
        if (!oneNode && AgainstInputNormals(mesh, a, b, c))
            reverse = !reverse, ++*turned;
        if (reverse)
            std::swap(b, c);
        // Where all three corners share a frame, judge the stored triangle itself.
        const std::vector<MeshVertex>& v = target.vertices;
        if (oneNode && AgainstNormals(v[slot[a]], v[slot[b]], v[slot[c]]))
            std::swap(b, c), ++*turned;
        face->insert(face->end(), {slot[a], slot[b], slot[c]});
        ++out->triangleCount;
    }
}

// The mesh's vertex colours, or null when it has none or every one is 0, 0, 0, 0: some of the
// importer's readers (AMF's) give every mesh such a set when the file holds no colour at all.
const aiColor4D* GivenColours(const aiMesh& mesh) {
    const aiColor4D* given = mesh.mColors[0];
    for (unsigned v = 0; given && v < mesh.mNumVertices; ++v)
        if (given[v].r != 0.0f || given[v].g != 0.0f || given[v].b != 0.0f || given[v].a != 0.0f)
            return given;
    return nullptr;
}

// How the mesh's vertices take its material; colours when the target mesh has them.
VertexLook Look(const aiMesh& mesh, const UsedMaterial& material, bool colours) {
    VertexLook look;
    look.plain = material.plain;
    if (!material.plain) {
        // A set the mesh does not have falls back to the first, as the importer's own steps do.
        unsigned set = mesh.mTextureCoords[material.look.uvSet] ? material.look.uvSet : 0;
        look.uv = mesh.mTextureCoords[set];
        if (material.look.uvTransformed)
            look.uvTransform = material.look.uvTransform;
    }
    look.colours = colours;
    look.given = GivenColours(mesh);
    look.factor = material.look.colourFactor;
    // A colour set whose every alpha is 0 says nothing of alpha: the importer reads the colours
    // of some formats (glTF's three-component ones among them) so.
    look.opaque = look.given != nullptr;
    for (unsigned v = 0; look.given && v < mesh.mNumVertices && look.opaque; ++v)
        look.opaque = look.given[v].a == 0.0f;
    return look;
}

// The mesh's points or lines, as indices of the vertices kept, into indices.
// The segment from vertex a to vertex b, unless it has no length (it would draw nothing).
void AddSegment(const aiMesh& mesh, unsigned a, unsigned b, const std::vector<int32_t>& slot,
                std::vector<int32_t>* indices) {
    if (a >= mesh.mNumVertices || b >= mesh.mNumVertices || slot[a] < 0 || slot[b] < 0 ||
        mesh.mVertices[a] == mesh.mVertices[b])
        return;
    indices->push_back(slot[a]);
    indices->push_back(slot[b]);
}

void AddPrimitives(const aiMesh& mesh, unsigned corners, const std::vector<int32_t>& slot,
                   std::vector<int32_t>* indices) {
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        if (corners == 2 && face.mNumIndices > 2) { // a polyline: a segment per two neighbours
            for (unsigned i = 0; i + 1 < face.mNumIndices; ++i)
                AddSegment(mesh, face.mIndices[i], face.mIndices[i + 1], slot, indices);
            continue;
        }
        if (!UsableFace(mesh, face, corners))
            continue;
        if (corners == 2) {
            AddSegment(mesh, face.mIndices[0], face.mIndices[1], slot, indices);
            continue;
        }
        if (corners == 1 && slot[face.mIndices[0]] < 0)
            continue; // a point dropped for its non-finite position
        for (unsigned i = 0; i < corners; ++i)
            indices->push_back(slot[face.mIndices[i]]);
    }
}

// Which of a node's input meshes go into one .MES mesh: all its triangle meshes, or its meshes of
// points or of lines in one material (a PRIM record holds one kind in one material).
struct MeshPart {
    Kind     kind = Kind::Triangles;
    unsigned material = 0; // for points and lines
};

bool InPart(const aiScene& input, unsigned m, const MeshPart& part) {
    if (m >= input.mNumMeshes || !input.mMeshes[m])
        return false;
    const aiMesh& mesh = *input.mMeshes[m];
    Kind          kind = KindOf(mesh);
    return kind == part.kind && (kind == Kind::Triangles || mesh.mMaterialIndex == part.material);
}

// The parts of a node's meshes in the order their first mesh comes: its triangles, then each kind
// and material of points and lines.
std::vector<MeshPart> PartsOf(const aiScene& input, const aiNode& node) {
    std::vector<MeshPart> parts = {MeshPart{}};
    for (unsigned i = 0; i < node.mNumMeshes; ++i) {
        if (node.mMeshes[i] >= input.mNumMeshes || !input.mMeshes[node.mMeshes[i]])
            continue;
        const aiMesh& mesh = *input.mMeshes[node.mMeshes[i]];
        MeshPart      part{KindOf(mesh), mesh.mMaterialIndex};
        if (part.kind != Kind::Lines && part.kind != Kind::Points)
            continue;
        if (std::none_of(parts.begin(), parts.end(), [&](const MeshPart& p) {
                return p.kind == part.kind && p.material == part.material;
            }))
            parts.push_back(part);
    }
    return parts;
}

// The skin of one .MES mesh as it is gathered from its input meshes: joints shared by equal
// node and bind matrix.
struct SkinGather {
    MesSkin skin;
    bool    tooMany = false; // more joints than a record holds: the mesh stays rigid

    uint16_t Joint(int32_t node, const Affine& bind) {
        MesSkinJoint joint{node, {}};
        for (int i = 0; i < 12; ++i)
            joint.bind[i] = float(bind.m[i / 4][i % 4]);
        for (size_t j = 0; j < skin.joints.size(); ++j) {
            if (skin.joints[j].node == node &&
                std::memcmp(skin.joints[j].bind, joint.bind, sizeof joint.bind) == 0)
                return uint16_t(j);
        }
        if (skin.joints.size() >= size_t(mesMaxSkinJoints)) {
            tooMany = true;
            return 0;
        }
        skin.joints.push_back(joint);
        return uint16_t(skin.joints.size() - 1);
    }
};

// The skin coordinates (the input mesh's own) and influences of each vertex kept.
void AddSkin(const aiMesh& mesh, const Placement& place, const std::vector<int32_t>& slot,
             SkinGather* gather) {
    std::vector<int32_t> joints(place.transforms.size(), -1); // made on first use
    auto                 joint = [&](int32_t binding) {
        if (joints[binding] < 0)
            joints[binding] = gather->Joint(place.nodes[binding], place.transforms[binding]);
        return uint16_t(joints[binding]);
    };
    MesSkin& skin = gather->skin;
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
        if (slot[v] < 0)
            continue;
        const aiVector3D& p = mesh.mVertices[v];
        skin.positions.push_back({p.x, p.y, p.z});
        aiVector3D n = mesh.mNormals ? mesh.mNormals[v] : aiVector3D();
        skin.normals.push_back({n.x, n.y, n.z});
        MesInfluence influence{};
        if (place.influences.empty()) { // a mesh without bones in a skinned one: its holder
            influence.joints[0] = joint(0), influence.weights[0] = 1.0f;
        } else {
            const Placement::Influence& from = place.influences[v];
            for (int i = 0; i < 4; ++i) {
                influence.joints[i] = from.weight[i] > 0.0f ? joint(from.binding[i]) : 0;
                influence.weights[i] = from.weight[i];
            }
        }
        skin.influences.push_back(influence);
    }
}

Vector3 Finite3(float x, float y, float z) {
    return Finite(x, y, z) ? Vector3{x, y, z} : Vector3{0, 0, 0};
}

// The morph targets of one .MES mesh as they are gathered, target by target.
struct MorphGather {
    std::vector<float>                weights;
    std::vector<std::vector<Vector3>> positions, normals; // per target; normals may stay empty
};

// Each kept vertex's offset in each target: in the input mesh's coordinates for a skinned mesh,
// otherwise in its node's (through the vertex's transform).
void AddMorphs(const aiMesh& mesh, const Placement& place, const std::vector<int32_t>& slot,
               bool skinned, MorphGather* gather) {
    size_t targets = gather->positions.size();
    if (gather->weights.empty() && mesh.mNumAnimMeshes > 0) {
        for (size_t t = 0; t < targets; ++t)
            gather->weights.push_back(t < mesh.mNumAnimMeshes && mesh.mAnimMeshes[t] &&
                                              std::isfinite(mesh.mAnimMeshes[t]->mWeight)
                                          ? mesh.mAnimMeshes[t]->mWeight
                                          : 0.0f);
    }
    for (size_t t = 0; t < targets; ++t) {
        const aiAnimMesh* target = t < mesh.mNumAnimMeshes ? mesh.mAnimMeshes[t] : nullptr;
        if (target && target->mNumVertices != mesh.mNumVertices)
            target = nullptr;
        bool normals = !gather->normals[t].empty() || (target && target->mNormals);
        for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
            if (slot[v] < 0)
                continue;
            Vector3 d{0, 0, 0}, e{0, 0, 0};
            int32_t b = place.binding[v];
            if (target && target->mVertices) {
                aiVector3D delta = target->mVertices[v] - mesh.mVertices[v];
                d = Finite3(delta.x, delta.y, delta.z);
                if (!skinned) {
                    Affine linear = place.transforms[b];
                    linear.m[0][3] = linear.m[1][3] = linear.m[2][3] = 0.0;
                    d = AffinePoint(linear, d);
                }
            }
            if (target && target->mNormals && mesh.mNormals) {
                const aiVector3D &n = mesh.mNormals[v], m = target->mNormals[v];
                if (skinned) {
                    e = Finite3(m.x - n.x, m.y - n.y, m.z - n.z);
                } else {
                    Vector3 a = TransformNormal(place.normals[b], {n.x, n.y, n.z});
                    Vector3 c = TransformNormal(place.normals[b], {m.x, m.y, m.z});
                    e = Finite3(c.x - a.x, c.y - a.y, c.z - a.z);
                }
            }
            gather->positions[t].push_back(d);
            if (normals)
                gather->normals[t].push_back(e);
        }
    }
}

// The gathered targets as the MORF record; normals filled with zeros where some target has them
// and others do not.
void StoreMorphs(MorphGather* gather, size_t vertices, MesMorphs* out) {
    bool normals = false;
    for (const std::vector<Vector3>& list : gather->normals)
        normals = normals || !list.empty();
    out->weights = gather->weights;
    out->weights.resize(gather->positions.size(), 0.0f);
    for (size_t t = 0; t < gather->positions.size(); ++t) {
        std::vector<Vector3>& moved = gather->positions[t];
        moved.resize(vertices, Vector3{0, 0, 0});
        out->positions.insert(out->positions.end(), moved.begin(), moved.end());
        if (!normals)
            continue;
        std::vector<Vector3>& turned = gather->normals[t];
        // A target whose normals began after some vertices: zeros before them.
        if (turned.size() < vertices)
            turned.insert(turned.begin(), vertices - turned.size(), Vector3{0, 0, 0});
        out->normals.insert(out->normals.end(), turned.begin(), turned.end());
    }
}

bool AddMesh(const aiScene& input, int32_t holder, const MeshPart& part,
             const std::map<const aiNode*, int32_t>& index, MaterialTable* materials,
             size_t* turned, ConvertedScene* out, std::string* problem) {
    const aiNode&         node = *out->nodes[holder].source;
    MesMesh               target{out->nodes[holder].name, {}, {}, {}, {}, {}, {}, {}};
    size_t                inputVertices = 0; // of the part's meshes so far, dropped ones included
    size_t                allVertices = 0, targets = 0;
    bool                  colours = false, skinned = false;
    std::vector<unsigned> meshes;
    for (unsigned i = 0; i < node.mNumMeshes; ++i) {
        if (InPart(input, node.mMeshes[i], part)) {
            const aiMesh& mesh = *input.mMeshes[node.mMeshes[i]];
            meshes.push_back(node.mMeshes[i]);
            allVertices += mesh.mNumVertices;
            colours = colours || GivenColours(mesh);
            targets = std::max<size_t>(targets, mesh.mNumAnimMeshes);
        }
    }
    if (allVertices <= static_cast<size_t>(INT32_MAX)) {
        target.vertices.reserve(allVertices);
        target.vertexNodes.reserve(allVertices);
        target.colours.reserve(colours ? allVertices : 0);
    }
    std::vector<Placement> places;
    for (unsigned m : meshes) {
        places.push_back(Place(*input.mMeshes[m], holder, index, *input.mRootNode, out));
        skinned = skinned || places.back().blended;
    }
    SkinGather  skin;
    MorphGather morphs;
    morphs.positions.resize(targets);
    morphs.normals.resize(targets);
    for (size_t i = 0; i < meshes.size(); ++i) {
        const aiMesh& mesh = *input.mMeshes[meshes[i]];
        if (target.vertices.size() + mesh.mNumVertices > static_cast<size_t>(INT32_MAX)) {
            *problem = "node \"" + target.name + "\" holds more than 2^31 - 1 vertices";
            return false;
        }
        const UsedMaterial&  material = materials->Use(mesh.mMaterialIndex);
        const Placement&     place = places[i];
        std::vector<int32_t> slot;
        if (!AddVertices(mesh, place, Look(mesh, material, colours), target.name, inputVertices,
                         &slot, &target, out, problem))
            return false;
        inputVertices += mesh.mNumVertices;
        if (skinned)
            AddSkin(mesh, place, slot, &skin);
        if (targets > 0)
            AddMorphs(mesh, place, slot, skinned, &morphs);
        if (part.kind != Kind::Triangles) {
            target.primitives.kind =
                part.kind == Kind::Points ? mesPrimitivePoints : mesPrimitiveLines;
            target.primitives.material = material.index;
            AddPrimitives(mesh, Corners(part.kind), slot, &target.primitives.indices);
            continue;
        }
        auto group =
            std::find_if(target.faceGroups.begin(), target.faceGroups.end(),
                         [&](const MesFaceGroup& g) { return g.material == material.name; });
        if (group == target.faceGroups.end())
            group = target.faceGroups.insert(target.faceGroups.end(),
                                             MesFaceGroup{material.name, {{}}});
        std::vector<int32_t>& face = group->faces[0];
        size_t                need = face.size() + 3 * size_t(mesh.mNumFaces);
        if (need > face.capacity()) // doubling at least, so that many small meshes copy little
            face.reserve(std::max(need, 2 * face.capacity()));
        AddTriangles(mesh, place, target, slot, &face, turned, out);
    }
    if (target.vertices.empty())
        return true;
    if (skin.tooMany)
        out->notes.push_back("mesh \"" + target.name + "\" follows more than " +
                             std::to_string(mesMaxSkinJoints) +
                             " joints; each vertex follows its heaviest one only");
    else if (skinned)
        target.skin = std::move(skin.skin);
    if (targets > 0)
        StoreMorphs(&morphs, target.vertices.size(), &target.morphs);
    if (targets > 0 || !target.skin.joints.empty())
        out->deformed.push_back(ConvertDeformed{int32_t(out->scene.meshes.size()), holder,
                                                int32_t(targets), !target.skin.joints.empty()});
    if (target.primitives.kind == mesPrimitiveLines)
        out->lineCount += target.primitives.indices.size() / 2;
    else
        out->pointCount += target.primitives.indices.size();
    out->scene.meshes.push_back(std::move(target));
    return true;
}

// ---- placing the scene ----

// The scene's bounds at the rest pose, in double: each vertex through its node's frame.
void RestBounds(const ConvertedScene& scene, double low[3], double high[3]) {
    bool first = true;
    for (const MesMesh& mesh : scene.scene.meshes) {
        for (size_t v = 0; v < mesh.vertices.size(); ++v) {
            const Affine&     f = scene.nodes[mesh.vertexNodes[v]].frame;
            const MeshVertex& p = mesh.vertices[v];
            for (int r = 0; r < 3; ++r) {
                double w = f.m[r][0] * p.x + f.m[r][1] * p.y + f.m[r][2] * p.z + f.m[r][3];
                low[r] = first ? w : std::min(low[r], w);
                high[r] = first ? w : std::max(high[r], w);
            }
            first = false;
        }
    }
}

// Moves a scene that lies far from the origin for its size (its middle more than farRatio times
// its largest side away on some axis) so that its bounds' middle is the origin: the nodes' frames
// move, the vertices in them stay. A scene near the origin keeps its place. Sets the bounds.
void Recentre(ConvertedScene* out) {
    const double farRatio = 1024.0; // a float then still resolves 1/8192 of the scene's size
    double       low[3] = {}, high[3] = {}, middle[3], side = 0.0, distance = 0.0;
    RestBounds(*out, low, high);
    for (int r = 0; r < 3; ++r) {
        middle[r] = 0.5 * (low[r] + high[r]);
        side = std::max(side, high[r] - low[r]);
        distance = std::max(distance, std::fabs(middle[r]));
    }
    if (side > 0.0 && distance > farRatio * side) { // a single point shows nothing to tear
        for (int r = 0; r < 3; ++r) {
            out->recentred[r] = middle[r];
            low[r] -= middle[r], high[r] -= middle[r];
        }
        for (ConvertNode& node : out->nodes) {
            for (int r = 0; r < 3; ++r)
                node.world.m[r][3] -= middle[r], node.frame.m[r][3] -= middle[r];
        }
        out->scene.nodes.clear();
        WriteNodes(out);
    }
    out->boundsMin = {float(low[0]), float(low[1]), float(low[2])};
    out->boundsMax = {float(high[0]), float(high[1]), float(high[2])};
}

} // namespace

unsigned ConvertImportFlags() {
    return aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_FlipUVs |
           aiProcess_ValidateDataStructure;
}

bool BuildScene(const aiScene& input, const std::string& baseName, const std::string& modelFolder,
                ConvertedScene* out, std::string* problem) {
    if (!input.mRootNode) {
        *problem = "the model holds no triangle meshes";
        return false;
    }
    AddNodes(input.mRootNode, out);
    WriteNodes(out);
    // Parents come first, so the first node named is the one whose own transform is at fault.
    for (size_t i = 0; i < out->nodes.size(); ++i) {
        if (!AffineFinite(out->nodes[i].world) || !PoseFinite(out->scene.nodes[i].pose)) {
            *problem = "node \"" + out->nodes[i].name + "\": its rest pose is not finite " +
                       "(its transform " +
                       AffineText(FromAssimp(out->nodes[i].source->mTransformation)) + ")";
            return false;
        }
    }
    std::map<const aiNode*, int32_t> index;
    for (size_t i = 0; i < out->nodes.size(); ++i)
        index.emplace(out->nodes[i].source, static_cast<int32_t>(i));
    MaterialTable materials(input, baseName, modelFolder, out);
    size_t        turned = 0;
    for (size_t i = 0; i < out->nodes.size(); ++i) {
        for (const MeshPart& part : PartsOf(input, *out->nodes[i].source)) {
            if (!AddMesh(input, static_cast<int32_t>(i), part, index, &materials, &turned, out,
                         problem))
                return false;
        }
    }
    Recentre(out);
    const Vector3 &low = out->boundsMin, &high = out->boundsMax;
    if (!std::isfinite(high.x - low.x) || !std::isfinite(high.y - low.y) ||
        !std::isfinite(high.z - low.z)) {
        *problem = "the model spreads beyond what a float holds (from " +
                   Coordinates({low.x, low.y, low.z}) + " to " +
                   Coordinates({high.x, high.y, high.z}) + ")";
        return false;
    }
    if (out->pointCount == 0 && low.x == high.x && low.y == high.y && low.z == high.z) {
        *problem = "every vertex of the model lies at " + Coordinates({low.x, low.y, low.z}) +
                   ": its triangles and lines have no size to draw";
        return false;
    }
    if (turned > 0)
        out->notes.push_back(std::to_string(turned) +
                             " triangles were wound against all three of their vertex normals; "
                             "they face the way the normals point");
    if (out->triangleCount == 0 && out->pointCount == 0 && out->lineCount == 0) {
        *problem = "the model holds no triangle meshes";
        return false;
    }
    return true;
}
