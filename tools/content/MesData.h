// A mesh scene as the tools see it: plain records in file order, one field per field of the .MES
// format. It is what MesWriter writes and what MesCheck reads back; it owns no engine object,
// loads no texture and draws nothing.
#pragma once

#include "math/Types.h"

#include <cstdint>
#include <string>
#include <vector>

struct MesMaterial {
    std::string name;
    float       ambient[4]; // red, green, blue, alpha
    float       diffuse[4];
    float       specular[4];
    float       shininess;
    std::string texture; // without extension; empty for none
};

struct MesNode {
    std::string name;
    int32_t     parent; // an earlier node's index, or -1 for a root
    PoseKey     pose;   // rest pose relative to the parent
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
};

struct MesScene {
    std::vector<MesMaterial> materials;
    std::vector<MesNode>     nodes;
    std::vector<MesMesh>     meshes;
};
