// CMeshFrame: loading a scene file, posing its nodes and deforming and drawing its meshes.
#include "scene/MeshFrame.h"

#include "anim/KeyFrame.h"
#include "anim/NodeKey.h"
#include "gl/EntryPoints.h"
#include "io/FileStream.h"
#include "io/MesFormat.h"
#include "math/Math.h"
#include "resource/Kernel.h"
#include "resource/Material.h"
#include "scene/KeyNode.h"
#include "scene/Mesh.h"
#include "scene/MeshFace.h"
#include "scene/MeshMorph.h"
#include "scene/MeshPrimitives.h"
#include "scene/SceneExtras.h"
#include "scene/SceneFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// The node list: nodes in index order, each parent -1 or an earlier node, then the matrices.
bool LoadNodes(CMeshFrame* frame, CFileStream* stream) {
    if (!ReadCount(stream, &frame->nodeCount, mesMinNodeBytes))
        return false;
    frame->nodes = new (std::nothrow) CKeyNode[frame->nodeCount];
    if (!frame->nodes) {
        frame->nodeCount = 0;
        return false;
    }
    for (int32_t i = 0; i < frame->nodeCount; ++i) {
        if (!frame->nodes[i].Load(stream))
            return false;
        int32_t parent = frame->nodes[i].GetParent();
        if (parent < -1 || parent >= i)
            return false;
    }
    frame->nodeMatrices = new (std::nothrow) Matrix34[frame->nodeCount];
    return frame->nodeMatrices != nullptr;
}

// Whether every vertex follows one of nodeCount nodes. Compared as unsigned, a negative node is
// out of range too; eight at a time without branches, so the compiler checks them side by side.
bool VertexNodesInRange(const CMesh& mesh, int32_t nodeCount) {
    const int32_t* node = mesh.vertexNodes;
    uint32_t       limit = static_cast<uint32_t>(nodeCount), outside = 0;
    int32_t        i = 0;
    for (; i + 8 <= mesh.vertexCount; i += 8) {
        uint32_t lanes = 0;
        for (int32_t k = 0; k < 8; ++k)
            lanes |= static_cast<uint32_t>(node[i + k]) >= limit;
        outside |= lanes;
    }
    for (; i < mesh.vertexCount; ++i)
        outside |= static_cast<uint32_t>(node[i]) >= limit;
    return !outside;
}

bool LoadMeshes(CMeshFrame* frame, CFileStream* stream) {
    if (!ReadCount(stream, &frame->meshCount, mesMinMeshBytes))
        return false;
    frame->meshes = new (std::nothrow) CMesh[frame->meshCount];
    if (!frame->meshes) {
        frame->meshCount = 0;
        return false;
    }
    for (int32_t i = 0; i < frame->meshCount; ++i) {
        CMesh& mesh = frame->meshes[i];
        mesh.SetNodeMatrices(frame->nodeMatrices);
        if (!mesh.Load(stream) || !VertexNodesInRange(mesh, frame->nodeCount))
            return false;
    }
    return true;
}

// The local matrix of a pose: rotation from the quaternion, translation from the position.
void PoseMatrix(const Quaternion& rotation, const Vector3& position, Matrix34* local) {
    QuaternionToMatrix(&rotation, local);
    local->m[3] = position.x;
    local->m[7] = position.y;
    local->m[11] = position.z;
}

// Element index of nodeMatrices: the local matrix itself for a root, else parent times local.
void SetWorld(Matrix34* matrices, int32_t index, int32_t parent, const Matrix34& local) {
    if (parent == -1)
        MatrixCopy(&local, &matrices[index]);
    else
        MatrixMultiply(&matrices[parent], &local, &matrices[index]);
}

// Whether the animation can drive a frame of nodeCount nodes: one track per node, each parent
// -1 or an earlier track, and at least one key.
bool Drives(const CKeyFrame* animation, int32_t nodeCount) {
    const CNodeKey* tracks = animation->GetTracks();
    if (animation->GetNodeCount() != nodeCount || animation->GetFrameCount() == 0 ||
        (nodeCount > 0 && !tracks))
        return false;
    for (int32_t i = 0; i < nodeCount; ++i) {
        if (tracks[i].GetParent() < -1 || tracks[i].GetParent() >= i || !tracks[i].GetKeys())
            return false;
    }
    return true;
}

// World matrices from the rest poses, in node order.
void PoseFromRest(const CKeyNode* nodes, int32_t nodeCount, Matrix34* matrices) {
    Matrix34 local;
    for (int32_t j = 0; j < nodeCount; ++j) {
        PoseKey pose = nodes[j].GetPose();
        PoseMatrix(pose.rotation, pose.position, &local);
        SetWorld(matrices, j, nodes[j].GetParent(), local);
    }
}

// The two keys around the clock's position and how far it is from the first to the second.
struct KeyPair {
    uint32_t first, second;
    float    t;
};

KeyPair KeysAt(const CKeyFrame& animation) {
    // The clock keeps the position in [0, frameCount); one outside it (or not a number) is held
    // at the nearest end key instead of reading past the keys. Doubles hold every frame index
    // exactly.
    uint32_t frames = animation.GetFrameCount();
    double   last = static_cast<double>(frames) - 1.0;
    double   f = animation.GetCurrentFrame();
    if (!(f >= 0.0))
        f = 0.0;
    if (f >= static_cast<double>(frames))
        f = last;
    uint32_t k = static_cast<uint32_t>(f);
    float    t = static_cast<float>(f - k);
    if (t < 0.0f)
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;
    // The next key is taken only below the last frame: from there on the last key is held, and
    // nothing wraps round to key 0.
    return KeyPair{k, last > f ? k + 1 : k, t};
}

// World matrices from the two keys around the clock's position, in track order: rotations
// slerped, positions blended linearly, each track under its own parent.
void PoseFromKeys(const CKeyFrame& animation, Matrix34* matrices) {
    KeyPair         at = KeysAt(animation);
    float           t = at.t, s = 1.0f - t;
    const CNodeKey* tracks = animation.GetTracks();
    Matrix34        local;
    for (int32_t i = 0; i < animation.GetNodeCount(); ++i) {
        const PoseKey& key0 = tracks[i].GetKeys()[at.first];
        const PoseKey& key1 = tracks[i].GetKeys()[at.second];
        Quaternion     q;
        QuaternionSlerp(&key0.rotation, &key1.rotation, t, &q);
        Vector3 p = {s * key0.position.x + t * key1.position.x,
                     s * key0.position.y + t * key1.position.y,
                     s * key0.position.z + t * key1.position.z};
        PoseMatrix(q, p, &local);
        SetWorld(matrices, i, tracks[i].GetParent(), local);
    }
}

// Every morphed mesh's weights: its defaults, then where the animation (when it drives the frame
// and its weights fit) has a track for it, blended linearly between the two keys as the positions
// are.
void SetMorphWeights(CMeshFrame* frame, const CKeyFrame* animation) {
    for (int32_t i = 0; i < frame->meshCount; ++i) {
        MeshMorph* morph = frame->meshes[i].morph;
        if (morph)
            std::copy(morph->defaultWeights, morph->defaultWeights + morph->targetCount,
                      morph->weights);
    }
    if (!animation || animation->morphTrackCount == 0 || !MorphWeightsFit(*frame, *animation))
        return;
    KeyPair at = KeysAt(*animation);
    float   t = at.t, s = 1.0f - t;
    for (int32_t i = 0; i < animation->morphTrackCount; ++i) {
        const MorphWeightTrack& track = animation->morphTracks[i];
        const float*            w0 = track.weights + int64_t{at.first} * track.targetCount;
        const float*            w1 = track.weights + int64_t{at.second} * track.targetCount;
        float*                  weights = frame->meshes[track.mesh].morph->weights;
        for (int32_t k = 0; k < track.targetCount; ++k)
            weights[k] = s * w0[k] + t * w1[k];
    }
}

// The eye-space z of the centre of the box about the vertices that the group uses; 0 for a group
// without triangles or one whose box is not a number, so that every depth compares.
float GroupDepth(const CMesh& mesh, const CMeshFace& group, const float* view) {
    if (group.indexCount == 0)
        return 0.0f;
    const MeshVertex& first = mesh.vertices[group.indices[0]];
    float             lo[3] = {first.x, first.y, first.z}, hi[3] = {first.x, first.y, first.z};
    for (int32_t i = 1; i < group.indexCount; ++i) {
        const MeshVertex& v = mesh.vertices[group.indices[i]];
        lo[0] = std::min(lo[0], v.x), hi[0] = std::max(hi[0], v.x);
        lo[1] = std::min(lo[1], v.y), hi[1] = std::max(hi[1], v.y);
        lo[2] = std::min(lo[2], v.z), hi[2] = std::max(hi[2], v.z);
    }
    float c[3] = {0.5f * (lo[0] + hi[0]), 0.5f * (lo[1] + hi[1]), 0.5f * (lo[2] + hi[2])};
    float z = view[2] * c[0] + view[6] * c[1] + view[10] * c[2] + view[14];
    return std::isnan(z) ? 0.0f : z;
}

// Farther first; equal depths keep file order.
bool DrawsBefore(const BlendedGroup& a, const BlendedGroup& b) {
    if (a.depth != b.depth)
        return a.depth < b.depth;
    return a.mesh != b.mesh ? a.mesh < b.mesh : a.group < b.group;
}

// Gives every mesh's points the size that suits their count in the view (PointSizeFor): the
// viewport is asked only when the frame has points.
void SizePoints(CMeshFrame* frame) {
    int64_t points = 0;
    for (int32_t i = 0; i < frame->meshCount; ++i) {
        const MeshPrimitives* p = frame->meshes[i].primitives;
        if (p && p->kind == mesPrimitivePoints)
            points += p->indexCount;
    }
    if (points == 0)
        return;
    GLint view[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, view);
    float size = PointSizeFor(points, view[2], view[3]);
    for (int32_t i = 0; i < frame->meshCount; ++i) {
        if (frame->meshes[i].primitives)
            frame->meshes[i].primitives->pointSize = size;
    }
}

// How many materials the registry's chain holds from material on.
int32_t ChainLength(CUnknown* material) {
    int32_t count = 0;
    for (; material; material = material->GetNext())
        ++count;
    return count;
}

} // namespace

CMeshFrame::CMeshFrame()
    : meshCount(0), meshes(nullptr), nodeCount(0), nodes(nullptr), nodeMatrices(nullptr),
      keyFrame(nullptr), sceneEnd(-1), firstMaterial(nullptr), materialCount(0), blendedCount(0),
      blended(nullptr) {
    className = "CMeshFrame";
}

CMeshFrame::~CMeshFrame() {
    CMeshFrame::Release();
}

void CMeshFrame::Release() {
    // The meshes point at the matrices, so they go first.
    if (meshes) {
        delete[] meshes;
        meshes = nullptr;
    }
    if (nodes) {
        delete[] nodes;
        nodes = nullptr;
    }
    if (nodeMatrices) {
        delete[] nodeMatrices;
        nodeMatrices = nullptr;
    }
    if (blended) {
        delete[] blended;
        blended = nullptr;
    }
    blendedCount = 0;
    sceneEnd = -1;
    firstMaterial = nullptr;
    materialCount = 0;
    CUnknown::Release();
}

bool CMeshFrame::CheckHeader(CFileStream* stream) {
    char    tag[256] = {}; // a tag cut short by the end of the file leaves zeros, never stale bytes
    int32_t version = 0;
    stream->ReadString(tag);
    if (std::strncmp(tag, mesTag, mesTagLength) != 0)
        return false;
    return stream->Read(&version, sizeof version, 1) == 1 && version == mesVersion;
}

bool CMeshFrame::Load(const char* fileName) {
    if (!SetName(fileName))
        return false;
    CFileStream stream;
    if (!stream.Open(fileName, FileModeRead))
        return false;
    // Textures are looked for beside the scene file first, then in the working folder. The
    // scene's materials are the ones its list appends to the registry's chain.
    CUnknown* before = CKernel::materialList ? CKernel::materialList->GetLast() : nullptr;
    CKernel::SetSceneFile(fileName);
    bool materials = CheckHeader(&stream) && CKernel::LoadMaterials(&stream);
    CKernel::SetSceneFile(nullptr);
    CUnknown* first = before ? before->GetNext() : CKernel::materialList;
    firstMaterial = static_cast<CMaterial*>(first);
    materialCount = ChainLength(first);
    if (!materials || !LoadNodes(this, &stream) || !LoadMeshes(this, &stream))
        return false;
    sceneEnd = stream.Tell();
    return true;
}

bool CMeshFrame::SetKeyFrame(CKeyFrame* animation) {
    if (animation && !Drives(animation, nodeCount))
        return false;
    keyFrame = animation;
    return true;
}

void CMeshFrame::Animate() {
    // An animation changed since it was attached so that it no longer fits is not followed.
    bool driven = keyFrame && Drives(keyFrame, nodeCount);
    if (driven)
        PoseFromKeys(*keyFrame, nodeMatrices);
    else
        PoseFromRest(nodes, nodeCount, nodeMatrices);
    SetMorphWeights(this, driven ? keyFrame : nullptr);
    for (int32_t i = 0; i < meshCount; ++i)
        meshes[i].Deform();
}

void CMeshFrame::SetTurnNormals(bool turn) {
    for (int32_t i = 0; i < meshCount; ++i)
        meshes[i].SetTurnNormals(turn);
}

void CMeshFrame::Render() {
    SizePoints(this);
    for (int32_t i = 0; i < meshCount; ++i)
        meshes[i].Render();
    if (blendedCount == 0)
        return;
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glGetFloatv(GL_MODELVIEW_MATRIX, view);
    for (int32_t i = 0; i < blendedCount; ++i) {
        BlendedGroup& entry = blended[i];
        entry.depth =
            GroupDepth(meshes[entry.mesh], meshes[entry.mesh].faceGroups[entry.group], view);
    }
    std::sort(blended, blended + blendedCount, DrawsBefore);
    for (int32_t i = 0; i < blendedCount; ++i)
        meshes[blended[i].mesh].RenderGroup(blended[i].group);
}
