// CMeshFrame: one loaded mesh scene (.MES): the node hierarchy with one world matrix per node,
// and the meshes. It poses the nodes (from an attached key frame or from the rest poses), moves
// every vertex with its node and draws the meshes. Materials and textures are not held here:
// they live in the CKernel registry. It writes no file.
#pragma once

#include "core/Unknown.h"
#include "math/Types.h"

#include <cstdint>

class CFileStream;
class CKeyFrame;
class CKeyNode;
class CMesh;

class CMeshFrame : public CUnknown {
public:
    CMeshFrame(); // no meshes, no nodes, no matrices, no key frame
    ~CMeshFrame() override;

    // Destroys the meshes, then the nodes, then frees the node matrices, then the name and chain.
    // The key frame is not owned and stays attached.
    void Release() override;

    // Loads the scene file and names the frame after it; meant for a freshly constructed frame.
    // The file's materials (and their textures, read beside the file first, then in the working
    // folder; the rendering context must be current) go into the registry. False when the name
    // cannot be stored, the file cannot be opened, its header is wrong, the material list fails,
    // the file is malformed (a count that is negative or larger than the file can hold, a parent
    // that is not -1 or an earlier node, a node, vertex or face index out of range, an index count
    // not a multiple of 3, a name too long for its buffer, a record cut short) or memory runs out.
    // What was read stays in the frame (and the registry) for Release; a frame whose Load failed
    // must not be animated or drawn.
    virtual bool Load(const char* fileName);
    // Writes every node's world matrix into nodeMatrices (from the key frame when one is
    // attached, else from the rest poses), then deforms every mesh.
    virtual void Animate();
    // Draws every mesh in file order; needs the rendering context and the frame's matrices.
    virtual void Render();

    // Reads the tag and version: true for a tag whose first four characters are "RIFF" followed
    // by version 100.
    bool CheckHeader(CFileStream* stream);
    // Attaches an animation (not owned) whose track i drives node i; null detaches. False, with
    // the attachment unchanged, for an animation without exactly one track per node or without
    // keys. The caller keeps it alive and unchanged while it is attached.
    bool SetKeyFrame(CKeyFrame* animation);
    // Whether Animate turns every mesh's normals with their nodes, as lighting needs; off after
    // Load, and turning it off puts the normals back as loaded.
    void SetTurnNormals(bool turn);

    int32_t    meshCount;    // number of meshes
    CMesh*     meshes;       // owned array of meshCount meshes, in file order, or null
    int32_t    nodeCount;    // number of nodes
    CKeyNode*  nodes;        // owned array of nodeCount nodes; the index is the node index
    Matrix34*  nodeMatrices; // owned: nodeCount world matrices, undefined until Animate
    CKeyFrame* keyFrame;     // the animation driving the nodes, or null; not owned
};
