// A mesh scene as the tools see it: plain records in file order, one field per field of the .MES
// format, and what the extras block after it adds (docs/mes-extras.md). It is what MesWriter
// writes and what MesCheck reads back; it owns no engine object, loads no texture and draws
// nothing.
#pragma once

#include "math/Types.h"

#include <cstdint>
#include <string>
#include <vector>

// How a material's alpha is used (the extras block, docs/mes-extras.md).
enum MesAlphaMode : uint8_t {
    MesAlphaOpaque = 0, // alpha ignored
    MesAlphaMask = 1,   // fragments below the cutoff are not drawn
    MesAlphaBlend = 2,  // drawn see-through, after what is opaque
};

// What a material says beyond the material record: written in the extras block only when some
// field differs from its default.
struct MesMaterialExtras {
    MesAlphaMode alphaMode = MesAlphaOpaque;
    float        alphaCutoff = 0.5f;
    float        emissive[3] = {0.0f, 0.0f, 0.0f}; // colour times strength, 0 or more
    bool         unlit = false;                    // drawn in its colours, never lit
    bool         oneSided = false;                 // back faces are not drawn

    bool IsDefault() const {
        return alphaMode == MesAlphaOpaque && alphaCutoff == 0.5f && emissive[0] == 0.0f &&
               emissive[1] == 0.0f && emissive[2] == 0.0f && !unlit && !oneSided;
    }
};

struct MesMaterial {
    std::string       name;
    float             ambient[4]; // red, green, blue, alpha
    float             diffuse[4];
    float             specular[4];
    float             shininess;
    std::string       texture; // without extension; empty for none
    MesMaterialExtras extras;  // the extras block's record, when not the default
};

struct MesNode {
    std::string name;
    int32_t     parent; // an earlier node's index, or -1 for a root
    PoseKey     pose;   // rest pose relative to the parent
};

// The SKIN chunk's record of a mesh (docs/mes-extras.md): empty joints for none.
struct MesSkinJoint {
    int32_t node;
    float bind[12]; // the first three rows of the skin-to-node matrix at the bind pose, row by row
};
struct MesInfluence {
    uint16_t joints[4];  // indices into the skin's joints
    float    weights[4]; // together 1; 0 for the unused ones
};
struct MesSkin {
    std::vector<MesSkinJoint> joints;
    std::vector<Vector3>      positions; // per vertex, in the skin's coordinates
    std::vector<Vector3>      normals;
    std::vector<MesInfluence> influences; // per vertex
};

// The MORF chunk's record of a mesh: empty weights for none. The offsets are target by target,
// one per vertex; normals is empty when the targets move no normal.
struct MesMorphs {
    std::vector<float>   weights; // per target, when nothing animates it
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
};

// The PRIM chunk's record of a mesh: kind 0 for none.
struct MesPrimitives {
    uint8_t              kind = 0; // mesPrimitivePoints or mesPrimitiveLines
    int32_t              material = 0;
    std::vector<int32_t> indices; // one per point, two per line
};

// A face is a list of vertex indices, three per triangle.
struct MesFaceGroup {
    std::string                       material; // the name of a material of the scene
    std::vector<std::vector<int32_t>> faces;
};

struct MesMesh {
    std::string               name;
    std::vector<MeshVertex>   vertices;    // positions in the coordinate system of their node
    std::vector<int32_t>      vertexNodes; // one node index per vertex
    std::vector<MesFaceGroup> faceGroups;
    // The extras block's vertex colours: one per vertex, red in the lowest byte, then green,
    // blue, alpha (0 to 255 each); empty for none.
    std::vector<uint32_t> colours;
    MesSkin               skin;
    MesMorphs             morphs;
    MesPrimitives         primitives;
};

// The extras block as the checker found it. The writer does not look at it: it writes a block
// exactly when a material's extras or a mesh's colours, skin, morph targets or primitives call for
// one.
struct MesExtrasBlock {
    bool                     present = false; // the file has a block that a reader takes
    std::vector<std::string> chunks;          // their ids in file order, unknown ones included
};

struct MesScene {
    std::vector<MesMaterial> materials;
    std::vector<MesNode>     nodes;
    std::vector<MesMesh>     meshes;
    MesExtrasBlock           extras;
};
