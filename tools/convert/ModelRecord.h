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
    // The texture's coordinate set (0 or 1) and its transform, applied to the set's coordinates
    // as glTF's KHR_texture_transform does: scaled, then turned by rotation (radians), then
    // moved by offset. Absent: none.
    uint32_t uvSet = 0;
    struct TextureTransform {
        float offset[2] = {0, 0};
        float rotation = 0;
        float scale[2] = {1, 1};
    };
    std::optional<TextureTransform> textureTransform;
    // How the texture wraps beyond 0 to 1 along s and t, as glTF's sampler says it (10497
    // repeat, 33071 clamp to edge, 33648 mirrored repeat).
    uint32_t wrapS = 10497, wrapT = 10497;
};

// An image the model holds inside itself (a GLB buffer view, a data URI): a material names it as
// "*" and its index in the record's images, as the importer names embedded textures.
struct ModelImage {
    std::vector<unsigned char> bytes;    // the encoded image (PNG, JPEG, WebP, ...)
    std::string                mimeType; // as the file gives it ("image/png"), or ""
};

// What a mesh's index list holds.
enum class ModelPrimitive : uint8_t {
    Triangles, // three vertex indices each, counter-clockwise seen from the front
    Lines,     // two vertex indices each, one segment
    Points,    // one vertex index each
};

// One morph target of a mesh: what it adds to each vertex at weight 1, in the mesh's own
// coordinates. Each list is empty (the target does not move it) or holds one value per position.
struct ModelMorph {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
};

// The joints a skinned mesh follows: nodes of the record, each with the matrix that takes the
// mesh's coordinates to the joint's own at the bind pose (glTF's inverse bind matrix).
struct ModelSkin {
    std::string                        name;
    std::vector<uint32_t>              joints;      // record node indices
    std::vector<std::array<float, 16>> inverseBind; // one per joint, row-major like ModelNode's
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
    // The second coordinate set (glTF's TEXCOORD_1), as textureCoordinates; a material's uvSet 1
    // names it.
    std::vector<Vector3> textureCoordinates2;
    // The vertex indices of the mesh's primitives, as primitive says: for triangles, three each,
    // counter-clockwise seen from the front.
    ModelPrimitive        primitive = ModelPrimitive::Triangles;
    std::vector<uint32_t> triangles;
    // Skinning: the skin's index in the record (-1: none) and, per position, four indices into
    // that skin's joints with their weights (weights of 0 for the unused ones; they sum to 1).
    int32_t                              skin = -1;
    std::vector<std::array<uint16_t, 4>> joints;
    std::vector<std::array<float, 4>>    weights;
    // Morph targets, and the weight of each as the file gives it when nothing animates it.
    std::vector<ModelMorph> morphs;
    std::vector<float>      morphWeights; // empty, or one per target
    // No two vertices are equal in every attribute (the reader joined them as it read), so the
    // converter does not look for such vertices again.
    bool joined = false;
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
// One animated property of a node over time. times are in seconds, rising. values hold per key
// the value's components (3 for translation and scale, 4 for rotation as x, y, z, w, and the
// mesh's target count for weights); for CubicSpline each key holds an in-tangent, the value and
// an out-tangent, in that order.
struct ModelChannel {
    enum Path : uint8_t { Translation, Rotation, Scale, Weights };
    enum Interpolation : uint8_t { Linear, Step, CubicSpline };
    uint32_t           node = 0; // record node index; Weights: the morph weights of its meshes
    Path               path = Translation;
    Interpolation      interpolation = Linear;
    std::vector<float> times;
    std::vector<float> values;
};

struct ModelAnimation {
    std::string               name;
    std::vector<ModelChannel> channels;
};

struct ModelRecord {
    std::vector<ModelMaterial>  materials;
    std::vector<ModelMesh>      meshes;
    std::vector<ModelNode>      nodes;
    std::vector<ModelImage>     images;
    std::vector<ModelSkin>      skins;
    std::vector<ModelAnimation> animations;
    std::vector<std::string>    notes; // what the reader left out of the file, one line each
};
