// SceneFromRecord: the one adapter from our own readers' ModelRecord to the importer's scene types,
// and the deleter that frees such scenes. Each mesh's triangle indices go into one block rather
// than one allocation per face (AttachTriangles); the deleter hands those faces back to the block's
// owner first. It reads no file and makes no decision a reader should make.
#include "tools/convert/Convert.h"

#include "tools/convert/ModelRecord.h"

#include <assimp/GltfMaterial.h>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Gives mesh count triangles whose indices are block[3f], block[3f + 1], block[3f + 2]; block was
// allocated with new[] and belongs to the first face from here on.
void AttachTriangles(aiMesh* mesh, unsigned* block, unsigned count) {
    if (count == 0)
        delete[] block; // no face to own it
    mesh->mFaces = new aiFace[count];
    mesh->mNumFaces = count;
    for (unsigned f = 0; f < count; ++f) {
        mesh->mFaces[f].mNumIndices = 3;
        mesh->mFaces[f].mIndices = block + 3 * size_t(f);
    }
}

bool MeshConsistent(const ModelMesh& mesh, size_t materials) {
    size_t count = mesh.positions.size();
    if (mesh.primitive != ModelPrimitive::Triangles) // not made yet: the importer reads the file
        return false;
    if (count > UINT_MAX || mesh.triangles.size() % 3 != 0 || mesh.triangles.size() > UINT_MAX ||
        mesh.material >= materials || (!mesh.normals.empty() && mesh.normals.size() != count) ||
        (!mesh.textureCoordinates.empty() && mesh.textureCoordinates.size() != count) ||
        (!mesh.textureCoordinates2.empty() && mesh.textureCoordinates2.size() != count) ||
        (!mesh.colours.empty() && mesh.colours.size() != count))
        return false;
    for (uint32_t index : mesh.triangles) {
        if (index >= count)
            return false;
    }
    return true;
}

// Every list agrees with the others: attributes per position, indices within their lists,
// parents before their children.
bool Consistent(const ModelRecord& record) {
    for (const ModelMesh& mesh : record.meshes) {
        if (!MeshConsistent(mesh, record.materials.size()))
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
    return true;
}

aiColor4D Colour(const RecordColour& c) {
    return aiColor4D(c[0], c[1], c[2], c[3]);
}

// The transform as the rows of its matrix (scale, then rotation, then offset), the key LookOf
// reads.
void AddTextureTransform(const ModelMaterial::TextureTransform& t, aiMaterial* out) {
    double c = std::cos(double(t.rotation)), n = std::sin(double(t.rotation));
    float  rows[6] = {float(c * t.scale[0]),  float(n * t.scale[1]), t.offset[0],
                      float(-n * t.scale[0]), float(c * t.scale[1]), t.offset[1]};
    out->AddProperty(rows, 6, uvMatrixKey, aiTextureType_DIFFUSE, 0);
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
    if (!from.texture.empty()) {
        aiString texture(from.texture);
        material->AddProperty(&texture, AI_MATKEY_TEXTURE_DIFFUSE(0));
        int set = int(from.uvSet);
        if (set > 0)
            material->AddProperty(&set, 1, AI_MATKEY_UVWSRC(aiTextureType_DIFFUSE, 0));
        if (from.textureTransform)
            AddTextureTransform(*from.textureTransform, material);
    }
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

// The mesh as the importer's, its lists emptied on the way.
aiMesh* TakeMesh(ModelMesh* from) {
    std::unique_ptr<aiMesh> mesh(new aiMesh);
    mesh->mName = from->name;
    mesh->mMaterialIndex = from->material;
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = unsigned(from->positions.size());
    mesh->mVertices = TakeVectors(&from->positions);
    mesh->mNormals = TakeVectors(&from->normals);
    mesh->mTextureCoords[0] = TakeVectors(&from->textureCoordinates);
    if (mesh->mTextureCoords[0])
        mesh->mNumUVComponents[0] = 2;
    mesh->mTextureCoords[1] = TakeVectors(&from->textureCoordinates2);
    if (mesh->mTextureCoords[1])
        mesh->mNumUVComponents[1] = 2;
    mesh->mColors[0] = TakeColours(&from->colours);
    size_t    corners = from->triangles.size();
    unsigned* block = new unsigned[corners];
    if (corners > 0)
        std::memcpy(block, from->triangles.data(), corners * sizeof(unsigned));
    std::vector<uint32_t>().swap(from->triangles);
    AttachTriangles(mesh.get(), block, unsigned(corners / 3));
    return mesh.release();
}

// An image the model holds, as the importer's compressed embedded texture.
aiTexture* MakeTexture(ModelImage* from) {
    aiTexture*  texture = new aiTexture;
    std::string hint = from->mimeType.substr(from->mimeType.find('/') + 1);
    if (hint == "jpeg")
        hint = "jpg";
    std::strncpy(texture->achFormatHint, hint.c_str(), HINTMAXTEXTURELEN - 1);
    texture->mWidth = unsigned(from->bytes.size());
    texture->mHeight = 0;
    texture->pcData = new aiTexel[(from->bytes.size() + 3) / 4];
    if (!from->bytes.empty())
        std::memcpy(texture->pcData, from->bytes.data(), from->bytes.size());
    std::vector<unsigned char>().swap(from->bytes);
    return texture;
}

// matrix · translation · rotation · scale, of the parts given, in the importer's arithmetic.
aiMatrix4x4 Transform(const ModelNode& node) {
    aiMatrix4x4 transform, step;
    if (node.matrix) {
        const std::array<float, 16>& m = *node.matrix;
        transform = aiMatrix4x4(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10],
                                m[11], m[12], m[13], m[14], m[15]);
    }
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
aiNode* MakeNodes(const ModelRecord& record) {
    std::vector<unsigned> children(record.nodes.size(), 0);
    for (size_t i = 1; i < record.nodes.size(); ++i)
        ++children[size_t(record.nodes[i].parent)];
    std::vector<aiNode*> made(record.nodes.size(), nullptr);
    for (size_t i = 0; i < record.nodes.size(); ++i) {
        const ModelNode& from = record.nodes[i];
        aiNode*          node = made[i] = new aiNode(from.name);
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

} // namespace

ScenePointer SceneFromRecord(ModelRecord record) {
    if (!Consistent(record))
        return nullptr;
    ScenePointer scene(new aiScene, SceneDeleter{true});
    scene->mMeshes = new aiMesh*[record.meshes.size()]();
    for (ModelMesh& mesh : record.meshes)
        scene->mMeshes[scene->mNumMeshes++] = TakeMesh(&mesh);
    scene->mMaterials = new aiMaterial*[record.materials.size()]();
    for (const ModelMaterial& material : record.materials)
        scene->mMaterials[scene->mNumMaterials++] = MakeMaterial(material);
    if (!record.images.empty()) {
        scene->mTextures = new aiTexture*[record.images.size()]();
        for (ModelImage& image : record.images)
            scene->mTextures[scene->mNumTextures++] = MakeTexture(&image);
    }
    scene->mRootNode = MakeNodes(record);
    FinishMeshes(scene.get());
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
