// Smooth normals and vertex joining: linear passes over each mesh with a hash table keyed by the
// exact bits of the vertex, where the importer's own steps sort and search by distance.
#include "tools/convert/Convert.h"

#include "tools/convert/VertexTable.h"

#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

uint64_t Mix(uint64_t hash, const aiVector3D& v) {
    return HashMix(HashMix(HashMix(hash, HashBits(v.x)), HashBits(v.y)), HashBits(v.z));
}

bool Same(const aiVector3D& a, const aiVector3D& b) {
    return HashBits(a.x) == HashBits(b.x) && HashBits(a.y) == HashBits(b.y) &&
           HashBits(a.z) == HashBits(b.z);
}

bool Same(const aiColor4D& a, const aiColor4D& b) {
    return HashBits(a.r) == HashBits(b.r) && HashBits(a.g) == HashBits(b.g) &&
           HashBits(a.b) == HashBits(b.b) && HashBits(a.a) == HashBits(b.a);
}

// The table size to expect for a mesh's distinct vertices: every vertex when its triangles share
// them, half when each corner has its own (then most are repeats).
size_t ExpectedDistinct(const aiMesh& mesh) {
    return std::min<size_t>(mesh.mNumVertices, 3 * size_t(mesh.mNumFaces) / 2);
}

bool Triangle(const aiMesh& mesh, const aiFace& face) {
    return face.mNumIndices == 3 && face.mIndices[0] < mesh.mNumVertices &&
           face.mIndices[1] < mesh.mNumVertices && face.mIndices[2] < mesh.mNumVertices;
}

// Each vertex's normal: the sum of the triangles' normals around its position, each as long as
// twice the triangle's area, made unit length (zero where they cancel or there are none).
// Gives back, per vertex, the first vertex at the same position.
std::vector<uint32_t> SmoothNormals(aiMesh* mesh) {
    unsigned              count = mesh->mNumVertices;
    std::vector<uint32_t> position(count);
    IndexTable            table(ExpectedDistinct(*mesh));
    HashesAhead           hashes(table, count,
                                 [mesh](uint32_t v) { return Mix(hashSeed, mesh->mVertices[v]); });
    for (uint32_t v = 0; v < count; ++v) {
        const aiVector3D& p = mesh->mVertices[v];
        position[v] =
            table.Find(hashes.Take(v), v, [&](uint32_t o) { return Same(mesh->mVertices[o], p); });
    }
    std::unique_ptr<aiVector3D[]> normals(new aiVector3D[count]); // zero
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        const aiFace& face = mesh->mFaces[f];
        if (!Triangle(*mesh, face))
            continue;
        const aiVector3D* p = mesh->mVertices;
        unsigned          a = face.mIndices[0], b = face.mIndices[1], c = face.mIndices[2];
        aiVector3D        n = (p[b] - p[a]) ^ (p[c] - p[a]);
        if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z))
            continue;
        for (unsigned corner : {a, b, c})
            normals[position[corner]] += n;
    }
    // A position's first vertex comes before the others, so theirs copy its finished normal.
    for (uint32_t v = 0; v < count; ++v) {
        if (position[v] != v) {
            normals[v] = normals[position[v]];
            continue;
        }
        float length = normals[v].Length();
        normals[v] = length > 0.0f && std::isfinite(length) ? normals[v] / length : aiVector3D();
    }
    mesh->mNormals = normals.release();
    return position;
}

// Each vertex's bone weights, as (bone, weight) runs in bone order.
struct Weights {
    std::vector<uint32_t>                   start; // per vertex, then one past the last
    std::vector<std::pair<uint32_t, float>> entries;
    bool                                    Same(uint32_t a, uint32_t b) const {
                                           uint32_t length = start[a + 1] - start[a];
                                           if (length != start[b + 1] - start[b])
            return false;
        for (uint32_t i = 0; i < length; ++i) {
                                               auto x = entries[start[a] + i], y = entries[start[b] + i];
                                               if (x.first != y.first || HashBits(x.second) != HashBits(y.second))
                return false;
        }
                                           return true;
    }
};

Weights WeightsOf(const aiMesh& mesh) {
    Weights weights;
    weights.start.assign(mesh.mNumVertices + 1, 0);
    for (unsigned b = 0; b < mesh.mNumBones; ++b)
        for (unsigned w = 0; w < mesh.mBones[b]->mNumWeights; ++w)
            if (mesh.mBones[b]->mWeights[w].mVertexId < mesh.mNumVertices)
                ++weights.start[mesh.mBones[b]->mWeights[w].mVertexId + 1];
    for (unsigned v = 0; v < mesh.mNumVertices; ++v)
        weights.start[v + 1] += weights.start[v];
    weights.entries.resize(weights.start.back());
    std::vector<uint32_t> next(weights.start.begin(), weights.start.end() - 1);
    for (unsigned b = 0; b < mesh.mNumBones; ++b)
        for (unsigned w = 0; w < mesh.mBones[b]->mNumWeights; ++w) {
            const aiVertexWeight& weight = mesh.mBones[b]->mWeights[w];
            if (weight.mVertexId < mesh.mNumVertices)
                weights.entries[next[weight.mVertexId]++] = {b, weight.mWeight};
        }
    return weights;
}

// Keeps the vertices listed in keep (in that order) of array, which holds count of them.
template <typename T> void Keep(T** array, const std::vector<uint32_t>& keep) {
    if (!*array)
        return;
    T* kept = new T[keep.size()];
    for (size_t i = 0; i < keep.size(); ++i)
        kept[i] = (*array)[keep[i]];
    delete[] * array;
    *array = kept;
}

// Joins vertices equal in every attribute the mesh holds (bone weights included), keeping the
// first of each in input order; the faces and bones then refer to the kept ones. position, when
// not empty, gives each vertex the first at its position: most vertices equal that one, and only
// the others need the table.
void JoinVertices(aiMesh* mesh, const std::vector<uint32_t>& position) {
    unsigned count = mesh->mNumVertices;
    Weights  weights;
    if (mesh->mNumBones > 0)
        weights = WeightsOf(*mesh);
    auto hashOf = [&](uint32_t v) {
        uint64_t hash = Mix(hashSeed, mesh->mVertices[v]);
        if (mesh->mNormals)
            hash = Mix(hash, mesh->mNormals[v]);
        if (mesh->mTextureCoords[0])
            hash = Mix(hash, mesh->mTextureCoords[0][v]);
        return hash;
    };
    auto same = [&](uint32_t a, uint32_t b) {
        if (!Same(mesh->mVertices[a], mesh->mVertices[b]))
            return false;
        for (const aiVector3D* array : {mesh->mNormals, mesh->mTangents, mesh->mBitangents})
            if (array && !Same(array[a], array[b]))
                return false;
        for (unsigned c = 0; c < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++c)
            if (mesh->mTextureCoords[c] &&
                !Same(mesh->mTextureCoords[c][a], mesh->mTextureCoords[c][b]))
                return false;
        for (unsigned c = 0; c < AI_MAX_NUMBER_OF_COLOR_SETS; ++c)
            if (mesh->mColors[c] && !Same(mesh->mColors[c][a], mesh->mColors[c][b]))
                return false;
        return mesh->mNumBones == 0 || weights.Same(a, b);
    };
    std::vector<uint32_t> remap(count), keep;
    keep.reserve(count);
    auto place = [&](uint32_t v, uint32_t first) {
        if (first == v) {
            remap[v] = uint32_t(keep.size());
            keep.push_back(v);
        } else {
            remap[v] = remap[first];
        }
    };
    if (position.empty()) {
        // Every vertex is looked up, so each one's slot is asked for ahead.
        IndexTable  table(ExpectedDistinct(*mesh));
        HashesAhead hashes(table, count, hashOf);
        for (uint32_t v = 0; v < count; ++v)
            place(v, table.Find(hashes.Take(v), v, [&](uint32_t o) { return same(o, v); }));
    } else {
        IndexTable table;
        for (uint32_t v = 0; v < count; ++v) {
            bool byPosition = position[v] == v || same(position[v], v);
            place(v, byPosition ? position[v]
                                : table.Find(hashOf(v), v, [&](uint32_t o) { return same(o, v); }));
        }
    }
    if (keep.size() == count)
        return;
    Keep(&mesh->mVertices, keep);
    Keep(&mesh->mNormals, keep);
    Keep(&mesh->mTangents, keep);
    Keep(&mesh->mBitangents, keep);
    for (unsigned c = 0; c < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++c)
        Keep(&mesh->mTextureCoords[c], keep);
    for (unsigned c = 0; c < AI_MAX_NUMBER_OF_COLOR_SETS; ++c)
        Keep(&mesh->mColors[c], keep);
    mesh->mNumVertices = unsigned(keep.size());
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        aiFace& face = mesh->mFaces[f];
        for (unsigned i = 0; i < face.mNumIndices; ++i)
            face.mIndices[i] =
                face.mIndices[i] < count ? remap[face.mIndices[i]] : mesh->mNumVertices;
    }
    // A joined vertex carries the same weights as the one kept, so only the kept one's stay.
    for (unsigned b = 0; b < mesh->mNumBones; ++b) {
        aiBone*  bone = mesh->mBones[b];
        unsigned kept = 0;
        for (unsigned w = 0; w < bone->mNumWeights; ++w) {
            aiVertexWeight weight = bone->mWeights[w];
            if (weight.mVertexId < count && keep[remap[weight.mVertexId]] == weight.mVertexId)
                bone->mWeights[kept++] = {remap[weight.mVertexId], weight.mWeight};
        }
        bone->mNumWeights = kept;
    }
}

} // namespace

void FinishMeshes(aiScene* scene) {
    for (unsigned m = 0; m < scene->mNumMeshes; ++m)
        FinishMesh(scene->mMeshes[m], false);
}

void FinishMesh(aiMesh* mesh, bool joined) {
    if (!mesh || mesh->mNumVertices == 0 || !mesh->mVertices)
        return;
    std::vector<uint32_t> position;
    if (!mesh->mNormals)
        position = SmoothNormals(mesh);
    // Morph targets list every vertex of their mesh, so such a mesh keeps its vertices.
    if (mesh->mNumAnimMeshes == 0 && !joined)
        JoinVertices(mesh, position);
}
