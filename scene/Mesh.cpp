// CMesh: reading a mesh record, deforming its vertices and drawing it.
#include "scene/Mesh.h"

#include "gl/EntryPoints.h"
#include "io/FileStream.h"
#include "io/MesFormat.h"
#include "scene/MeshFace.h"
#include "scene/MeshMorph.h"
#include "scene/MeshPrimitives.h"
#include "scene/MeshSkin.h"
#include "scene/SceneFile.h"

#include <algorithm>
#include <new>

namespace {

// Whether every index of the group names one of vertexCount vertices (a negative index reads as
// a large unsigned one). Eight indices at a time are checked without branches, so the compiler
// can check them side by side.
bool IndicesInRange(const CMeshFace& group, int32_t vertexCount) {
    const uint32_t* index = group.indices;
    uint32_t        limit = static_cast<uint32_t>(vertexCount), outside = 0;
    int32_t         i = 0;
    for (; i + 8 <= group.indexCount; i += 8) {
        uint32_t lanes = 0;
        for (int32_t k = 0; k < 8; ++k)
            lanes |= index[i + k] >= limit;
        outside |= lanes;
    }
    for (; i < group.indexCount; ++i)
        outside |= index[i] >= limit;
    return !outside;
}

bool OutsideUnitSquare(const MeshVertex& v) {
    return (v.s < 0.0f) | (v.s > 1.0f) | (v.t < 0.0f) | (v.t > 1.0f);
}

// Whether a texture coordinate of a vertex that the group uses lies outside 0..1, so that its
// texture has to repeat. The indices are known to be in range.
bool LeavesUnitSquare(const CMeshFace& group, const MeshVertex* vertices) {
    for (int32_t i = 0; i < group.indexCount; ++i) {
        if (OutsideUnitSquare(vertices[group.indices[i]]))
            return true;
    }
    return false;
}

} // namespace

CMesh::CMesh()
    : restPositions(nullptr), restNormals(nullptr), vertexCount(0), vertices(nullptr),
      vertexNodes(nullptr), faceGroupCount(0), faceGroups(nullptr), nodeMatrices(nullptr),
      turnNormals(false), colours(nullptr), skin(nullptr), morph(nullptr), primitives(nullptr) {
    className = "CMesh";
}

CMesh::~CMesh() {
    CMesh::Release();
}

void CMesh::Release() {
    if (restPositions) {
        delete[] restPositions;
        restPositions = nullptr;
    }
    if (restNormals) {
        delete[] restNormals;
        restNormals = nullptr;
    }
    if (vertexNodes) {
        delete[] vertexNodes;
        vertexNodes = nullptr;
    }
    if (vertices) {
        delete[] vertices;
        vertices = nullptr;
    }
    if (colours) {
        delete[] colours;
        colours = nullptr;
    }
    if (skin) {
        delete skin;
        skin = nullptr;
    }
    if (morph) {
        delete morph;
        morph = nullptr;
    }
    if (primitives) {
        delete primitives;
        primitives = nullptr;
    }
    if (faceGroups) {
        delete[] faceGroups;
        faceGroups = nullptr;
    }
    CUnknown::Release();
}

bool CMesh::Load(CFileStream* stream) {
    static_assert(sizeof(MeshVertex) == mesVertexBytes, "a vertex is read as it lies in the file");
    char text[256];
    if (!ReadName(stream, text, mesMaxNameLength) || !SetName(text))
        return false;

    if (!ReadCount(stream, &vertexCount, mesVertexBytes + mesVertexNodeBytes))
        return false;
    vertices = new (std::nothrow) MeshVertex[vertexCount];
    if (!vertices)
        return false;
    if (vertexCount > 0 && stream->Read(vertices, sizeof(MeshVertex), vertexCount) != vertexCount)
        return false;
    vertexNodes = new (std::nothrow) int32_t[vertexCount];
    if (!vertexNodes)
        return false;
    if (vertexCount > 0 && stream->Read(vertexNodes, sizeof(int32_t), vertexCount) != vertexCount)
        return false;
    restPositions = new (std::nothrow) Vector3[vertexCount];
    if (!restPositions)
        return false;
    // When no vertex leaves 0..1, no group's texture repeats. A NaN is never outside, as in
    // OutsideUnitSquare: the minimum and maximum keep their value against it.
    float least = 0.0f, most = 1.0f;
    for (int32_t i = 0; i < vertexCount; ++i) {
        const MeshVertex& v = vertices[i];
        restPositions[i] = Vector3{v.x, v.y, v.z};
        least = std::min(std::min(least, v.s), v.t);
        most = std::max(std::max(most, v.s), v.t);
    }
    bool anyOutside = least < 0.0f || most > 1.0f;

    if (!ReadCount(stream, &faceGroupCount, mesMinFaceGroupBytes))
        return false;
    faceGroups = new (std::nothrow) CMeshFace[faceGroupCount];
    if (!faceGroups) {
        faceGroupCount = 0;
        return false;
    }
    for (int32_t i = 0; i < faceGroupCount; ++i) {
        if (!faceGroups[i].Load(stream) || !IndicesInRange(faceGroups[i], vertexCount))
            return false;
        faceGroups[i].repeatTexture = anyOutside && LeavesUnitSquare(faceGroups[i], vertices);
    }
    return true;
}

void CMesh::Deform() {
    if (!skin && !morph) {
        if (turnNormals)
            DeformWithNormals(restPositions, restNormals);
        else
            DeformPositions(restPositions);
        return;
    }
    // A skin's own positions and normals stand for the rest ones; morph targets add to either.
    const Vector3* from = skin ? skin->positions : restPositions;
    const Vector3* fromNormals = turnNormals ? (skin ? skin->normals : restNormals) : nullptr;
    if (morph && morph->Active())
        morph->Apply(from, fromNormals, vertexCount, !skin, &from, &fromNormals);
    if (skin) {
        skin->Pose(nodeMatrices);
        skin->Deform(from, fromNormals, vertices, vertexCount);
    } else if (fromNormals) {
        DeformWithNormals(from, fromNormals);
    } else {
        DeformPositions(from);
    }
}

// Each position is computed into locals before it is stored, so the stores cannot make the
// compiler reload the matrix or the rest position.
void CMesh::DeformPositions(const Vector3* from) {
    for (int32_t i = 0; i < vertexCount; ++i) {
        const float*   w = nodeMatrices[vertexNodes[i]].m;
        const Vector3& r = from[i];
        float          x = w[0] * r.x + w[1] * r.y + w[2] * r.z + w[3];
        float          y = w[4] * r.x + w[5] * r.y + w[6] * r.z + w[7];
        float          z = w[8] * r.x + w[9] * r.y + w[10] * r.z + w[11];
        MeshVertex&    v = vertices[i];
        v.x = x;
        v.y = y;
        v.z = z;
    }
}

// The node matrices are rigid (a rotation and a translation), so the rotation part turns a normal
// without a change of length.
void CMesh::DeformWithNormals(const Vector3* from, const Vector3* fromNormals) {
    for (int32_t i = 0; i < vertexCount; ++i) {
        const float*   w = nodeMatrices[vertexNodes[i]].m;
        const Vector3& r = from[i];
        const Vector3& n = fromNormals[i];
        float          x = w[0] * r.x + w[1] * r.y + w[2] * r.z + w[3];
        float          y = w[4] * r.x + w[5] * r.y + w[6] * r.z + w[7];
        float          z = w[8] * r.x + w[9] * r.y + w[10] * r.z + w[11];
        float          nx = w[0] * n.x + w[1] * n.y + w[2] * n.z;
        float          ny = w[4] * n.x + w[5] * n.y + w[6] * n.z;
        float          nz = w[8] * n.x + w[9] * n.y + w[10] * n.z;
        MeshVertex&    v = vertices[i];
        v.nx = nx;
        v.ny = ny;
        v.nz = nz;
        v.x = x;
        v.y = y;
        v.z = z;
    }
}

void CMesh::SetTurnNormals(bool turn) {
    // Until normals are first turned, the vertices hold them as loaded: the rest copy is made then,
    // once the vertices were read whole (restPositions is made right after them).
    if (turn && !restNormals && restPositions) {
        restNormals = new (std::nothrow) Vector3[vertexCount];
        for (int32_t i = 0; restNormals && i < vertexCount; ++i)
            restNormals[i] = Vector3{vertices[i].nx, vertices[i].ny, vertices[i].nz};
    }
    if (!turn && turnNormals && restNormals) {
        for (int32_t i = 0; i < vertexCount; ++i) {
            vertices[i].nx = restNormals[i].x;
            vertices[i].ny = restNormals[i].y;
            vertices[i].nz = restNormals[i].z;
        }
    }
    turnNormals = turn && restNormals;
}

void CMesh::Render() {
    BeginArrays();
    for (int32_t i = 0; i < faceGroupCount; ++i) {
        if (!faceGroups[i].Blended())
            faceGroups[i].Render();
    }
    if (primitives)
        primitives->Render(colours != nullptr);
    EndArrays();
}

void CMesh::RenderGroup(int32_t index) {
    BeginArrays();
    faceGroups[index].Render();
    EndArrays();
}

// The colour array and colour tracking are on only between BeginArrays and EndArrays; the
// groups' own saved state nests inside.
void CMesh::BeginArrays() {
    glInterleavedArrays(GL_T2F_N3F_V3F, 0, vertices);
    if (!colours)
        return;
    glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_LIGHTING_BIT);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
}

void CMesh::EndArrays() {
    if (!colours)
        return;
    glDisableClientState(GL_COLOR_ARRAY);
    glPopAttrib();
}
