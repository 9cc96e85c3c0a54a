// ModelRecord: a model as the converter's own readers give it, in plain values of our own: named
// triangle meshes with one value of each attribute per vertex, nodes with their transforms and
// meshes, and materials as colours and a texture reference. SceneFromRecord (Convert.h) turns it
// into the importer's scene, which BuildScene reads. It knows no file format, checks nothing and
// holds no importer type; a new attribute is one more per-vertex list beside the others.
#pragma once

#include "math/Types.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using RecordColour = std::array<float, 4>; // red, green, blue, alpha

struct ModelMaterial {
    std::string                 name;    // empty: none given (the converter numbers it)
    std::optional<RecordColour> ambient; // absent: the converter's default
    RecordColour                diffuse = {1, 1, 1, 1};
    std::optional<RecordColour> specular;      // absent: the converter's default
    float                       shininess = 0; // specular exponent
    float                       opacity = 1;
    std::string                 texture; // the diffuse image's path from the model's folder, or ""
    std::string alphaMode;          // glTF's "OPAQUE", "MASK" or "BLEND"; empty for other formats
    float       alphaCutoff = 0.5f; // glTF's mask cutoff
    std::optional<RecordColour> emissive;      // absent: none given
    bool                        unlit = false; // drawn in its colours, never lit
    std::optional<bool>         doubleSided;   // absent: the format does not say
};

// Each attribute list is empty (not given) or holds one value per position.
struct ModelMesh {
    std::string          name;
    uint32_t             material = 0; // an index into the record's materials
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    // s, t with t running down the image (as the engine's textures do), and a third coordinate
    // that the converter does not store but that tells vertices apart when they are joined.
    std::vector<Vector3>      textureCoordinates;
    std::vector<RecordColour> colours; // each channel from 0 to 1
    // Three vertex indices each, counter-clockwise seen from the front.
    std::vector<uint32_t> triangles;
};

// A node's transform to its parent is matrix, then translation, rotation and scale, each where
// given: a point is scaled first and mapped by matrix last. None given is the identity.
struct ModelNode {
    std::string                          name;
    int32_t                              parent = -1; // an earlier node; -1 for node 0 alone
    std::vector<uint32_t>                meshes;      // indices into the record's meshes
    std::optional<std::array<float, 16>> matrix;      // row-major: element (r, c) is 4r + c
    std::optional<Vector3>               translation;
    std::optional<Quaternion>            rotation; // unit quaternion, w last
    std::optional<Vector3>               scale;
};

// Nodes are listed parents first, node 0 the root; a node's children are the nodes naming it as
// their parent, in the order listed.
struct ModelRecord {
    std::vector<ModelMaterial> materials;
    std::vector<ModelMesh>     meshes;
    std::vector<ModelNode>     nodes;
};
