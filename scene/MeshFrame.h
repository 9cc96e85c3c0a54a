// CMeshFrame: one loaded mesh scene (.MES): the node hierarchy with one world matrix per node,
// and the meshes. It poses the nodes (from an attached key frame or from the rest poses), moves
// every vertex with its node and draws the meshes, the blended face groups last. Materials and
// textures are not held here: they live in the CKernel registry. Load stops after the last mesh
// record; the extras block after it is read apart (scene/SceneExtras.h). It writes no file.
#pragma once

#include "core/Unknown.h"
#include "math/Types.h"

#include <cstdint>

class CFileStream;
class CKeyFrame;
class CKeyNode;
class CMaterial;
class CMesh;

// A face group drawn see-through after every other group of its frame, far to near.
struct BlendedGroup {
    int32_t mesh;  // index into the frame's meshes
    int32_t group; // index into that mesh's face groups
    float   depth; // the eye-space z of its centre at the last Render (more negative: farther)
};

class CMeshFrame : public CUnknown {
public:
    CMeshFrame(); // no meshes, no nodes, no matrices, no key frame
    ~CMeshFrame() override;

    // Destroys the meshes, then the nodes, then frees the node matrices and the blended list,
    // then the name and chain. The key frame is not owned and stays attached.
    void Release() override;

    // Loads the scene file into a freshly constructed frame named after it; its materials and
    // textures go into the registry (the rendering context must be current). Reads nothing after
    // the last mesh record, and notes where it ended and which materials are the scene's. False
    // when the file cannot be opened or is malformed in any way, or memory runs out; what was read
    // stays for Release, and a frame whose Load failed must not be animated or drawn.
    virtual bool Load(const char* fileName);
    // Writes every node's world matrix into nodeMatrices (from the key frame when one is
    // attached, else from the rest poses) and every morphed mesh's weights (from the key frame's
    // morph weights when it has them and they fit, MorphWeightsFit, else the meshes' defaults),
    // then deforms every mesh.
    virtual void Animate();
    // Draws every mesh in file order, then the blended face groups sorted far to near by their
    // centres in eye space (the model-view matrix as it stands); needs the rendering context and
    // the frame's matrices. Points are sized for their number in the viewport (PointSizeFor).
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

    int32_t    meshCount;
    CMesh*     meshes; // owned array of meshCount meshes, in file order, or null
    int32_t    nodeCount;
    CKeyNode*  nodes;        // owned array of nodeCount nodes; the index is the node index
    Matrix34*  nodeMatrices; // owned: nodeCount world matrices, undefined until Animate
    CKeyFrame* keyFrame;     // the animation driving the nodes, or null; not owned

    int64_t       sceneEnd;      // the file offset after the last mesh record; -1 until loaded
    CMaterial*    firstMaterial; // the scene's first material in the registry's chain, or null
    int32_t       materialCount; // the scene's materials: this many from firstMaterial on
    int32_t       blendedCount;  // entries of blended
    BlendedGroup* blended;       // owned: the face groups whose material blends, or null
};
