// SceneFromRecord: the one adapter from our own readers' ModelRecord to the importer's scene types
// (meshes of triangles, lines or points with their bones and anim meshes, materials, embedded
// images, nodes and animations), and the deleter that frees such scenes. Each mesh's triangle
// indices go into one block rather than one allocation per face (AttachTriangles); the deleter
// hands those faces back to the block's owner first. It reads no file and makes no decision a
// reader should make.
#include "tools/convert/Convert.h"

#include "tools/convert/ModelRecord.h"

#include <assimp/GltfMaterial.h>
#include <assimp/anim.h>
#include <assimp/material.h>
#include <assimp/scene.h>
#include <assimp/texture.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Gives mesh count faces of corners indices each, face f's from block[corners f] on; block was
// allocated with new[] and belongs to the first face from here on.
void AttachFaces(aiMesh* mesh, unsigned* block, unsigned count, unsigned corners) {
    if (count == 0)
        delete[] block; // no face to own it
    mesh->mFaces = new aiFace[count];
    mesh->mNumFaces = count;
    for (unsigned f = 0; f < count; ++f) {
        mesh->mFaces[f].mNumIndices = corners;
        mesh->mFaces[f].mIndices = block + corners * size_t(f);
    }
}

unsigned Corners(ModelPrimitive primitive) {
    return primitive == ModelPrimitive::Triangles ? 3 : primitive == ModelPrimitive::Lines ? 2 : 1;
}

// The number of values each key of a channel holds for its path: the target count for weights
// (of the node's first mesh), -1 when the node has no mesh with targets.
int Components(const ModelRecord& record, const ModelChannel& channel) {
    switch (channel.path) {
    case ModelChannel::Translation:
        return 3;
    case ModelChannel::Scale:
        return 3;
    case ModelChannel::Rotation:
        return 4;
    case ModelChannel::Weights:
        break;
    }
    const ModelNode& node = record.nodes[channel.node];
    if (node.meshes.empty() || record.meshes[node.meshes[0]].morphs.empty())
        return -1;
    return int(record.meshes[node.meshes[0]].morphs.size());
}

template <typename List> bool PerVertex(const List& list, size_t count) {
    return list.empty() || list.size() == count;
}

bool SkinConsistent(const ModelMesh& mesh, const ModelRecord& record) {
    size_t count = mesh.positions.size();
    if (mesh.skin < 0)
        return mesh.joints.empty() && mesh.weights.empty();
    if (size_t(mesh.skin) >= record.skins.size() || mesh.joints.size() != count ||
        mesh.weights.size() != count)
        return false;
    size_t joints = record.skins[size_t(mesh.skin)].joints.size();
    for (const std::array<uint16_t, 4>& four : mesh.joints) {
        for (uint16_t joint : four) {
            if (joint >= joints)
                return false;
        }
    }
    return true;
}

bool MeshConsistent(const ModelMesh& mesh, const ModelRecord& record) {
    size_t count = mesh.positions.size();
    if (count > UINT_MAX || mesh.triangles.size() % Corners(mesh.primitive) != 0 ||
        mesh.triangles.size() > UINT_MAX || mesh.material >= record.materials.size() ||
        !PerVertex(mesh.normals, count) || !PerVertex(mesh.textureCoordinates, count) ||
        !PerVertex(mesh.textureCoordinates2, count) || !PerVertex(mesh.colours, count) ||
        !SkinConsistent(mesh, record) ||
        (!mesh.morphWeights.empty() && mesh.morphWeights.size() != mesh.morphs.size()))
        return false;
    for (const ModelMorph& morph : mesh.morphs) {
        if (!PerVertex(morph.positions, count) || !PerVertex(morph.normals, count))
            return false;
    }
    for (uint32_t index : mesh.triangles) {
        if (index >= count)
            return false;
    }
    return true;
}

bool SkinsConsistent(const ModelRecord& record) {
    for (const ModelSkin& skin : record.skins) {
        if (skin.inverseBind.size() != skin.joints.size())
            return false;
        for (uint32_t joint : skin.joints) {
            if (joint >= record.nodes.size())
                return false;
        }
    }
    return true;
}

bool AnimationsConsistent(const ModelRecord& record) {
    for (const ModelAnimation& animation : record.animations) {
        for (const ModelChannel& channel : animation.channels) {
            if (channel.node >= record.nodes.size())
                return false;
            int    components = Components(record, channel);
            size_t perKey =
                size_t(components) * (channel.interpolation == ModelChannel::CubicSpline ? 3 : 1);
            if (components < 0 || channel.values.size() != channel.times.size() * perKey)
                return false;
        }
    }
    return true;
}

// Every list agrees with the others: attributes per position, indices within their lists,
// parents before their children.
bool Consistent(const ModelRecord& record) {
    for (const ModelMesh& mesh : record.meshes) {
        if (!MeshConsistent(mesh, record))
            return false;
    }
    if (record.nodes.empty() || record.nodes[0].parent != -1)
        return false;
    for (size_t i = 0; i < record.nodes.size(); ++i) {
        const ModelNode& node = record.nodes[i];
        if (i > 0 && (node.parent < 0 || size_t(node.parent) >= i))
            return false;
        for (uint32_t mesh : node.meshes) {
            if (mesh >= record.meshes.size())
                return false;
        }
    }
    return SkinsConsistent(record) && AnimationsConsistent(record);
}

aiColor4D Colour(const RecordColour& c) {
    return aiColor4D(c[0], c[1], c[2], c[3]);
}

aiTextureMapMode MapMode(uint32_t wrap) {
    return wrap == 33071   ? aiTextureMapMode_Clamp
           : wrap == 33648 ? aiTextureMapMode_Mirror
                           : aiTextureMapMode_Wrap;
}

// The diffuse texture with its coordinate set, wrap modes and transform: the importer's
// aiUVTransform, and the exact matrix as CompleteGltf gives it (uvMatrixKey).
void AddTexture(const ModelMaterial& from, aiMaterial* material) {
    aiString texture(from.texture);
    material->AddProperty(&texture, AI_MATKEY_TEXTURE_DIFFUSE(0));
    int set = int(from.uvSet);
    material->AddProperty(&set, 1, AI_MATKEY_UVWSRC_DIFFUSE(0));
    int wrapS = MapMode(from.wrapS), wrapT = MapMode(from.wrapT);
    material->AddProperty(&wrapS, 1, AI_MATKEY_MAPPINGMODE_U_DIFFUSE(0));
    material->AddProperty(&wrapT, 1, AI_MATKEY_MAPPINGMODE_V_DIFFUSE(0));
    if (!from.textureTransform)
        return;
    const ModelMaterial::TextureTransform& t = *from.textureTransform;
    aiUVTransform                          given;
    given.mTranslation = aiVector2D(t.offset[0], t.offset[1]);
    given.mScaling = aiVector2D(t.scale[0], t.scale[1]);
    given.mRotation = t.rotation;
    material->AddProperty(&given, 1, AI_MATKEY_UVTRANSFORM_DIFFUSE(0));
    double c = std::cos(double(t.rotation)), n = std::sin(double(t.rotation));
    float  rows[6] = {float(c * t.scale[0]),  float(n * t.scale[1]), t.offset[0],
                      float(-n * t.scale[0]), float(c * t.scale[1]), t.offset[1]};
    material->AddProperty(rows, 6, uvMatrixKey, aiTextureType_DIFFUSE, 0);
}

aiMaterial* MakeMaterial(const ModelMaterial& from) {
    aiMaterial* material = new aiMaterial;
    if (!from.name.empty()) {
        aiString name(from.name);
        material->AddProperty(&name, AI_MATKEY_NAME);
    }
    aiColor4D diffuse = Colour(from.diffuse);
    if (from.ambient) {
        aiColor4D ambient = Colour(*from.ambient);
        material->AddProperty(&ambient, 1, AI_MATKEY_COLOR_AMBIENT);
    }
    material->AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
    if (from.specular) {
        aiColor4D specular = Colour(*from.specular);
        material->AddProperty(&specular, 1, AI_MATKEY_COLOR_SPECULAR);
    }
    material->AddProperty(&from.shininess, 1, AI_MATKEY_SHININESS);
    material->AddProperty(&from.opacity, 1, AI_MATKEY_OPACITY);
    if (!from.texture.empty())
        AddTexture(from, material);
    if (from.emissive) {
        aiColor4D emissive = Colour(*from.emissive);
        material->AddProperty(&emissive, 1, AI_MATKEY_COLOR_EMISSIVE);
    }
    if (from.unlit) {
        int shading = aiShadingMode_NoShading;
        material->AddProperty(&shading, 1, AI_MATKEY_SHADING_MODEL);
    }
    if (from.doubleSided) {
        int sides = *from.doubleSided ? 1 : 0;
        material->AddProperty(&sides, 1, AI_MATKEY_TWOSIDED);
    }
    if (!from.alphaMode.empty()) {
        aiString mode(from.alphaMode);
        material->AddProperty(&mode, AI_MATKEY_GLTF_ALPHAMODE);
        material->AddProperty(&from.alphaCutoff, 1, AI_MATKEY_GLTF_ALPHACUTOFF);
    }
    return material;
}

// The list as the importer's array, or null when it is empty; the list is emptied, so that a
// large mesh is never held three times over.
aiVector3D* TakeVectors(std::vector<Vector3>* list) {
    if (list->empty())
        return nullptr;
    aiVector3D* out = new aiVector3D[list->size()];
    for (size_t v = 0; v < list->size(); ++v)
        out[v] = aiVector3D((*list)[v].x, (*list)[v].y, (*list)[v].z);
    std::vector<Vector3>().swap(*list);
    return out;
}

aiColor4D* TakeColours(std::vector<RecordColour>* list) {
    if (list->empty())
        return nullptr;
    aiColor4D* out = new aiColor4D[list->size()];
    for (size_t v = 0; v < list->size(); ++v)
        out[v] = Colour((*list)[v]);
    std::vector<RecordColour>().swap(*list);
    return out;
}

// The targets as the importer's anim meshes: absolute positions and normals (the mesh's own plus
// the target's offsets), each weighted by its default weight.
void MakeMorphs(const ModelMesh& from, aiMesh* mesh) {
    if (from.morphs.empty())
        return;
    size_t count = from.positions.size();
    mesh->mAnimMeshes = new aiAnimMesh*[from.morphs.size()]();
    for (size_t t = 0; t < from.morphs.size(); ++t) {
        const ModelMorph& morph = from.morphs[t];
        aiAnimMesh*       target = mesh->mAnimMeshes[mesh->mNumAnimMeshes++] = new aiAnimMesh;
        target->mName = "target" + std::to_string(t);
        target->mNumVertices = unsigned(count);
        target->mWeight = from.morphWeights.empty() ? 0.0f : from.morphWeights[t];
        target->mVertices = new aiVector3D[count];
        for (size_t v = 0; v < count; ++v) {
            Vector3 p = from.positions[v];
            if (!morph.positions.empty())
                p = {p.x + morph.positions[v].x, p.y + morph.positions[v].y,
                     p.z + morph.positions[v].z};
            target->mVertices[v] = aiVector3D(p.x, p.y, p.z);
        }
        if (from.normals.empty())
            continue; // the mesh's normals are made from its positions
        target->mNormals = new aiVector3D[count];
        for (size_t v = 0; v < count; ++v) {
            Vector3 n = from.normals[v];
            if (!morph.normals.empty())
                n = {n.x + morph.normals[v].x, n.y + morph.normals[v].y, n.z + morph.normals[v].z};
            target->mNormals[v] = aiVector3D(n.x, n.y, n.z);
        }
    }
}

aiMatrix4x4 Matrix(const std::array<float, 16>& m) {
    return aiMatrix4x4(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11],
                       m[12], m[13], m[14], m[15]);
}

// One bone per joint of the mesh's skin, named after its node, with the weights that the
// vertices give it (those of weight 0 left out).
void MakeBones(const ModelMesh& from, const ModelSkin& skin, const std::vector<std::string>& names,
               aiMesh* mesh) {
    size_t                joints = skin.joints.size();
    std::vector<unsigned> counts(joints, 0);
    for (size_t v = 0; v < from.joints.size(); ++v)
        for (int i = 0; i < 4; ++i)
            counts[from.joints[v][i]] += from.weights[v][i] > 0.0f;
    mesh->mBones = new aiBone*[joints]();
    for (size_t j = 0; j < joints; ++j) {
        aiBone* bone = mesh->mBones[mesh->mNumBones++] = new aiBone;
        bone->mName = names[skin.joints[j]];
        bone->mOffsetMatrix = Matrix(skin.inverseBind[j]);
        bone->mWeights = counts[j] > 0 ? new aiVertexWeight[counts[j]] : nullptr;
    }
    for (size_t v = 0; v < from.joints.size(); ++v) {
        for (int i = 0; i < 4; ++i) {
            if (!(from.weights[v][i] > 0.0f))
                continue;
            aiBone* bone = mesh->mBones[from.joints[v][i]];
            bone->mWeights[bone->mNumWeights++] = aiVertexWeight(unsigned(v), from.weights[v][i]);
        }
    }
}

// The mesh as the importer's, its lists emptied on the way.
aiMesh* TakeMesh(ModelMesh* from, const ModelRecord& record,
                 const std::vector<std::string>& names) {
    std::unique_ptr<aiMesh> mesh(new aiMesh);
    mesh->mName = from->name;
    mesh->mMaterialIndex = from->material;
    unsigned corners = Corners(from->primitive);
    mesh->mPrimitiveTypes = corners == 3   ? aiPrimitiveType_TRIANGLE
                            : corners == 2 ? aiPrimitiveType_LINE
                                           : aiPrimitiveType_POINT;
    mesh->mNumVertices = unsigned(from->positions.size());
    MakeMorphs(*from, mesh.get());
    std::vector<ModelMorph>().swap(from->morphs);
    if (from->skin >= 0)
        MakeBones(*from, record.skins[size_t(from->skin)], names, mesh.get());
    std::vector<std::array<uint16_t, 4>>().swap(from->joints);
    std::vector<std::array<float, 4>>().swap(from->weights);
    mesh->mVertices = TakeVectors(&from->positions);
    mesh->mNormals = TakeVectors(&from->normals);
    for (unsigned set = 0; set < 2; ++set) {
        std::vector<Vector3>* list =
            set == 0 ? &from->textureCoordinates : &from->textureCoordinates2;
        mesh->mTextureCoords[set] = TakeVectors(list);
        if (mesh->mTextureCoords[set])
            mesh->mNumUVComponents[set] = 2;
    }
    mesh->mColors[0] = TakeColours(&from->colours);
    size_t    indices = from->triangles.size();
    unsigned* block = new unsigned[indices];
    if (indices > 0)
        std::memcpy(block, from->triangles.data(), indices * sizeof(unsigned));
    std::vector<uint32_t>().swap(from->triangles);
    AttachFaces(mesh.get(), block, unsigned(indices / corners), corners);
    return mesh.release();
}

// The image as the importer's embedded texture: its bytes, compressed, with the format hint its
// MIME type gives ("png", "jpg", "webp", or none).
aiTexture* MakeImage(ModelImage* from) {
    aiTexture*  texture = new aiTexture;
    size_t      size = from->bytes.size();
    std::string hint = from->mimeType == "image/png"    ? "png"
                       : from->mimeType == "image/jpeg" ? "jpg"
                       : from->mimeType == "image/webp" ? "webp"
                                                        : "";
    std::strncpy(texture->achFormatHint, hint.c_str(), HINTMAXTEXTURELEN - 1);
    texture->mWidth = unsigned(size);
    texture->mHeight = 0;
    texture->pcData = new aiTexel[(size + sizeof(aiTexel) - 1) / sizeof(aiTexel) + 1];
    if (size > 0)
        std::memcpy(texture->pcData, from->bytes.data(), size);
    std::vector<unsigned char>().swap(from->bytes);
    return texture;
}

// The nodes' names made unique, so that bones and channels find their node by name: an empty
// name becomes "node" and its index, a repeated one takes "_2", "_3", ... after it.
std::vector<std::string> UniqueNames(const ModelRecord& record) {
    std::vector<std::string> names;
    std::set<std::string>    used;
    for (size_t i = 0; i < record.nodes.size(); ++i) {
        std::string name =
            record.nodes[i].name.empty() ? "node" + std::to_string(i) : record.nodes[i].name;
        std::string candidate = name;
        for (int n = 2; used.count(candidate); ++n)
            candidate = name + "_" + std::to_string(n);
        used.insert(candidate);
        names.push_back(candidate);
    }
    return names;
}

// matrix · translation · rotation · scale, of the parts given, in the importer's arithmetic.
aiMatrix4x4 Transform(const ModelNode& node) {
    aiMatrix4x4 transform, step;
    if (node.matrix)
        transform = Matrix(*node.matrix);
    if (node.translation) {
        const Vector3& t = *node.translation;
        transform = transform * aiMatrix4x4::Translation(aiVector3D(t.x, t.y, t.z), step);
    }
    if (node.rotation) {
        const Quaternion& r = *node.rotation;
        transform = transform * aiMatrix4x4(aiQuaternion(r.w, r.x, r.y, r.z).GetMatrix());
    }
    if (node.scale) {
        const Vector3& s = *node.scale;
        transform = transform * aiMatrix4x4::Scaling(aiVector3D(s.x, s.y, s.z), step);
    }
    return transform;
}

// The node tree, made in one pass over the list: parents come first, so each child's parent
// already has its array of children.
aiNode* MakeNodes(const ModelRecord& record, const std::vector<std::string>& names) {
    std::vector<unsigned> children(record.nodes.size(), 0);
    for (size_t i = 1; i < record.nodes.size(); ++i)
        ++children[size_t(record.nodes[i].parent)];
    std::vector<aiNode*> made(record.nodes.size(), nullptr);
    for (size_t i = 0; i < record.nodes.size(); ++i) {
        const ModelNode& from = record.nodes[i];
        aiNode*          node = made[i] = new aiNode(names[i]);
        node->mTransformation = Transform(from);
        if (!from.meshes.empty()) {
            node->mNumMeshes = unsigned(from.meshes.size());
            node->mMeshes = new unsigned[node->mNumMeshes];
            std::memcpy(node->mMeshes, from.meshes.data(), from.meshes.size() * sizeof(unsigned));
        }
        if (children[i] > 0)
            node->mChildren = new aiNode*[children[i]];
        if (i > 0) {
            aiNode* parent = made[size_t(from.parent)];
            node->mParent = parent;
            parent->mChildren[parent->mNumChildren++] = node;
        }
    }
    return made[0];
}

// ---- animations ----

const double ticksPerSecond = 1000.0; // key times in milliseconds, as the importer's glTF reader
// A cubic spline becomes linear keys this many a second of its span (at least one per span), so
// that sampling the scene's frames between them follows the curve closely.
const double splineKeysPerSecond = 240.0;
const size_t splineKeysPerSpan = 256;

// A channel's keys as linear ones: times in ticks, components values each.
struct LinearKeys {
    std::vector<double> times;
    std::vector<float>  values;
};

// Component c of key k's value (a cubic spline's keys hold in-tangent, value, out-tangent).
float Value(const ModelChannel& channel, int components, size_t k, int part, int c) {
    bool cubic = channel.interpolation == ModelChannel::CubicSpline;
    return channel.values[(cubic ? 3 * k + part : k) * components + c];
}

// The Hermite curve between keys k and k + 1 at s (0 to 1), glTF's cubic spline.
void Spline(const ModelChannel& channel, int components, size_t k, double s, float* out) {
    double span = double(channel.times[k + 1]) - channel.times[k];
    double s2 = s * s, s3 = s2 * s;
    for (int c = 0; c < components; ++c) {
        double p0 = Value(channel, components, k, 1, c), m0 = Value(channel, components, k, 2, c);
        double p1 = Value(channel, components, k + 1, 1, c);
        double m1 = Value(channel, components, k + 1, 0, c);
        out[c] = float((2 * s3 - 3 * s2 + 1) * p0 + (s3 - 2 * s2 + s) * span * m0 +
                       (-2 * s3 + 3 * s2) * p1 + (s3 - s2) * span * m1);
    }
}

// Linear keys that follow the channel: its own for linear ones, each step held until just
// before the next key, each spline span sampled.
LinearKeys Linearised(const ModelChannel& channel, int components) {
    LinearKeys keys;
    size_t     count = channel.times.size();
    auto       add = [&](double time, const float* value) {
        keys.times.push_back(time * ticksPerSecond);
        keys.values.insert(keys.values.end(), value, value + components);
    };
    std::vector<float> value(size_t(components), 0.0f);
    for (size_t k = 0; k < count; ++k) {
        for (int c = 0; c < components; ++c)
            value[c] = Value(channel, components, k, 1, c);
        add(channel.times[k], value.data());
        if (k + 1 == count || !(channel.times[k + 1] > channel.times[k]))
            continue;
        if (channel.interpolation == ModelChannel::Step) {
            keys.times.push_back(std::nextafter(channel.times[k + 1] * ticksPerSecond, 0.0));
            keys.values.insert(keys.values.end(), value.begin(), value.end());
        } else if (channel.interpolation == ModelChannel::CubicSpline) {
            double span = double(channel.times[k + 1]) - channel.times[k];
            // Clamped as a double: a span of many seconds asks for more keys than a size holds.
            double wanted = std::ceil(span * splineKeysPerSecond);
            size_t steps = wanted >= double(splineKeysPerSpan) ? splineKeysPerSpan
                           : wanted > 1.0                      ? size_t(wanted)
                                                               : 1;
            for (size_t i = 1; i < steps; ++i) {
                Spline(channel, components, k, double(i) / double(steps), value.data());
                add(channel.times[k] + span * double(i) / double(steps), value.data());
            }
        }
    }
    return keys;
}

aiNodeAnim* NodeChannel(std::vector<aiNodeAnim*>* channels, std::vector<int>* byNode, uint32_t node,
                        const std::string& name) {
    if ((*byNode)[node] < 0) {
        (*byNode)[node] = int(channels->size());
        channels->push_back(new aiNodeAnim);
        channels->back()->mNodeName = name;
    }
    return (*channels)[size_t((*byNode)[node])];
}

void SetNodeKeys(const ModelChannel& channel, const LinearKeys& keys, aiNodeAnim* target) {
    unsigned count = unsigned(keys.times.size());
    if (channel.path == ModelChannel::Rotation) {
        delete[] target->mRotationKeys;
        target->mRotationKeys = new aiQuatKey[count];
        target->mNumRotationKeys = count;
        for (unsigned k = 0; k < count; ++k) {
            const float* q = &keys.values[4 * size_t(k)];
            target->mRotationKeys[k] =
                aiQuatKey(keys.times[k], aiQuaternion(q[3], q[0], q[1], q[2]).Normalize());
        }
        return;
    }
    aiVectorKey* made = new aiVectorKey[count];
    for (unsigned k = 0; k < count; ++k) {
        const float* v = &keys.values[3 * size_t(k)];
        made[k] = aiVectorKey(keys.times[k], aiVector3D(v[0], v[1], v[2]));
    }
    bool translation = channel.path == ModelChannel::Translation;
    delete[](translation ? target->mPositionKeys : target->mScalingKeys);
    (translation ? target->mPositionKeys : target->mScalingKeys) = made;
    (translation ? target->mNumPositionKeys : target->mNumScalingKeys) = count;
}

aiMeshMorphAnim* MorphChannel(const LinearKeys& keys, int targets, const std::string& name) {
    aiMeshMorphAnim* made = new aiMeshMorphAnim;
    made->mName = name;
    made->mNumKeys = unsigned(keys.times.size());
    made->mKeys = new aiMeshMorphKey[made->mNumKeys];
    for (unsigned k = 0; k < made->mNumKeys; ++k) {
        aiMeshMorphKey& key = made->mKeys[k];
        key.mTime = keys.times[k];
        key.mNumValuesAndWeights = unsigned(targets);
        key.mValues = new unsigned[size_t(targets)];
        key.mWeights = new double[size_t(targets)];
        for (int t = 0; t < targets; ++t)
            key.mValues[t] = unsigned(t), key.mWeights[t] = keys.values[size_t(k) * targets + t];
    }
    return made;
}

// The animation as the importer's: one node channel per animated node, one morph channel per
// node whose weights it animates.
aiAnimation* MakeAnimation(const ModelAnimation& from, const ModelRecord& record,
                           const std::vector<std::string>& names) {
    std::unique_ptr<aiAnimation>  animation(new aiAnimation);
    std::vector<aiNodeAnim*>      channels;
    std::vector<aiMeshMorphAnim*> morphs;
    std::vector<int>              byNode(record.nodes.size(), -1);
    double                        last = 0.0;
    animation->mName = from.name;
    animation->mTicksPerSecond = ticksPerSecond;
    for (const ModelChannel& channel : from.channels) {
        int        components = Components(record, channel);
        LinearKeys keys = Linearised(channel, components);
        if (keys.times.empty())
            continue;
        last = std::max(last, keys.times.back());
        const std::string& name = names[channel.node];
        if (channel.path == ModelChannel::Weights)
            morphs.push_back(MorphChannel(keys, components, name));
        else
            SetNodeKeys(channel, keys, NodeChannel(&channels, &byNode, channel.node, name));
    }
    animation->mDuration = last;
    animation->mNumChannels = unsigned(channels.size());
    animation->mChannels = channels.empty() ? nullptr : new aiNodeAnim*[channels.size()];
    std::copy(channels.begin(), channels.end(), animation->mChannels);
    animation->mNumMorphMeshChannels = unsigned(morphs.size());
    animation->mMorphMeshChannels = morphs.empty() ? nullptr : new aiMeshMorphAnim*[morphs.size()];
    std::copy(morphs.begin(), morphs.end(), animation->mMorphMeshChannels);
    return animation.release();
}

} // namespace

ScenePointer SceneFromRecord(ModelRecord record) {
    if (!Consistent(record))
        return nullptr;
    ScenePointer             scene(new aiScene, SceneDeleter{true});
    std::vector<std::string> names = UniqueNames(record);
    // Before the meshes give up their lists: a weights channel counts its mesh's targets.
    if (!record.animations.empty()) {
        scene->mAnimations = new aiAnimation*[record.animations.size()]();
        for (const ModelAnimation& animation : record.animations)
            scene->mAnimations[scene->mNumAnimations++] = MakeAnimation(animation, record, names);
    }
    scene->mMeshes = new aiMesh*[record.meshes.size()]();
    for (ModelMesh& mesh : record.meshes)
        scene->mMeshes[scene->mNumMeshes++] = TakeMesh(&mesh, record, names);
    scene->mMaterials = new aiMaterial*[record.materials.size()]();
    for (const ModelMaterial& material : record.materials)
        scene->mMaterials[scene->mNumMaterials++] = MakeMaterial(material);
    if (!record.images.empty()) {
        scene->mTextures = new aiTexture*[record.images.size()]();
        for (ModelImage& image : record.images)
            scene->mTextures[scene->mNumTextures++] = MakeImage(&image);
    }
    scene->mRootNode = MakeNodes(record, names);
    for (unsigned m = 0; m < scene->mNumMeshes; ++m)
        FinishMesh(scene->mMeshes[m], record.meshes[m].joined);
    return scene;
}

void DeleteMesh(aiMesh* mesh, bool blockFaces) {
    if (mesh && blockFaces && mesh->mFaces) {
        for (unsigned f = 1; f < mesh->mNumFaces; ++f)
            mesh->mFaces[f].mIndices = nullptr; // the first face frees the whole block
    }
    delete mesh;
}

void SceneDeleter::operator()(aiScene* scene) const {
    if (!scene)
        return;
    for (unsigned m = 0; m < scene->mNumMeshes && scene->mMeshes; ++m) {
        DeleteMesh(scene->mMeshes[m], blockFaces);
        scene->mMeshes[m] = nullptr;
    }
    delete scene;
}
