// CMesh: one mesh of a scene: its interleaved vertex array (the very array handed to OpenGL),
// the node each vertex follows, the positions and normals as loaded, its face groups, and what
// the scene's extras block adds when it has them: vertex colours, a skin, morph targets, points or
// lines. It owns all of these but not the node matrices it reads, which belong to its frame. It
// does not check its vertices' node indices (only the frame knows the node count), nor read the
// extras block (scene/SceneExtras.h does).
#pragma once

#include "core/Unknown.h"
#include "math/Types.h"

#include <cstdint>

class CFileStream;
class CMeshFace;
struct MeshMorph;
struct MeshPrimitives;
struct MeshSkin;

class CMesh : public CUnknown {
public:
    CMesh();
    ~CMesh() override;

    // Frees the rest positions and normals, the node indices, the vertices, the colours, the
    // skin, the morph targets, the points or lines and the face groups, then the name and chain.
    void Release() override;

    // Reads one mesh record at the stream's position: name, vertices and their node indices (one
    // read each), face groups. False when the name is longer than 79 characters or cannot be
    // stored, a count is negative or larger than the file can still hold, the record is cut short
    // by the end of the file, a face group fails or uses a vertex index outside the mesh, or
    // memory runs out.
    virtual bool Load(CFileStream* stream);
    // Rewrites every vertex position from its rest position and its node's matrix; with
    // turnNormals also every normal from its rest normal and the matrix's rotation. Texture
    // coordinates, and otherwise the normals, stay as loaded. Morph targets whose weight is not 0
    // add their offsets first; a skinned mesh's vertices are the weighted sums of their joints'
    // palette matrices (world x bind, made once per call) applied to their skin positions, and
    // lit, their normals likewise, made unit length again.
    virtual void Deform();
    // Hands the vertex array (and the colours) to OpenGL once, then draws each face group in
    // order but the blended ones, which its frame draws after every other group of the scene.
    // With colours, the current colour and lighting state are saved around the groups and the
    // colours stand for the ambient and diffuse colours (GL_COLOR_MATERIAL); a texture modulates
    // them. Then its points or lines (MeshPrimitives::Render), unlit.
    virtual void Render();
    // Draws face group index alone, with the arrays handed over as Render does.
    void RenderGroup(int32_t index);

    void SetNodeMatrices(Matrix34* matrices) { nodeMatrices = matrices; }
    // Whether Deform turns the normals (lighting needs them to follow their nodes); stays off for
    // a mesh whose Load failed. Turning it off puts the normals back as loaded.
    void SetTurnNormals(bool turn);

    Vector3*    restPositions; // owned: vertexCount positions as loaded, in node coordinates
    Vector3*    restNormals;   // owned: vertexCount normals as loaded, made when first turned
    int32_t     vertexCount;
    MeshVertex* vertices;    // owned: vertexCount vertices; positions rewritten by Deform
    int32_t*    vertexNodes; // owned: vertexCount node indices
    int32_t     faceGroupCount;
    CMeshFace*  faceGroups;   // owned array of faceGroupCount face groups, or null
    Matrix34*   nodeMatrices; // the frame's world matrices; not owned
    bool        turnNormals;  // Deform turns the normals too; false after construction
    uint8_t*    colours; // owned: red, green, blue, alpha of each vertex (4 x vertexCount), or null
    MeshSkin*   skin;    // owned: the joints its vertices follow instead of vertexNodes, or null
    MeshMorph*  morph;   // owned: its morph targets and their weights, or null
    MeshPrimitives* primitives; // owned: its points or lines, or null

private:
    void DeformPositions(const Vector3* from);
    void DeformWithNormals(const Vector3* from, const Vector3* fromNormals);
    void BeginArrays();
    void EndArrays();
};
