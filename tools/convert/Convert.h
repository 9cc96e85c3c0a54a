// The model converter (vorn_convert): models read by the Open Asset Import Library become a .MES
// scene (ConvertScene.cpp), a .KNX animation sampled at a fixed rate (ConvertAnimation.cpp) and
// TGA textures (ConvertTexture.cpp); tools/Convert.cpp holds the command. Nothing here draws.
#pragma once

#include "tools/content/KnxWriter.h"
#include "tools/content/MesData.h"
#include "tools/convert/ConvertMath.h"
#include "tools/convert/ModelRecord.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class StagedFiles;
struct aiAnimation;
struct aiMaterial;
struct aiMesh;
struct aiNode;
struct aiScene;

// Frees an imported scene. The scenes made by SceneFromRecord keep each mesh's triangle indices in
// one block instead of one allocation per face, so their faces are handed back to the block's owner
// first (blockFaces).
struct SceneDeleter {
    bool blockFaces = false;
    void operator()(aiScene* scene) const;
};
using ScenePointer = std::unique_ptr<aiScene, SceneDeleter>;

// Frees a mesh of the importer's (blockFaces false) or of SceneFromRecord's.
void DeleteMesh(aiMesh* mesh, bool blockFaces);

// The post-processing asked of the importer: polygons made triangles and each mesh holding one
// kind of primitive (triangles, lines or points), texture t running down the image (as the engine's
// textures do), and the imported data checked. The tests read models the same way, then call
// FinishMeshes.
unsigned ConvertImportFlags();

// Gives each mesh without normals smooth ones (per exact position, weighted by triangle area),
// then joins the vertices of each mesh that are equal in every attribute, keeping the first of
// each in order.
void FinishMeshes(aiScene* scene);
// FinishMeshes for one mesh; a joined mesh (no two vertices equal in every attribute) only gets
// its normals, since there is nothing to join.
void FinishMesh(aiMesh* mesh, bool joined);

// The importer's scene for a record of our own readers, finished (FinishMesh, taking each mesh's
// joined at its word), as the importer's own reading of the same model would be after
// ConvertImportFlags. The record's lists are emptied on the way. Null when the record does not
// hold together (an index past its list, an attribute, skin or target list of another length than
// the positions, a parent after its child, a channel whose values do not fit its keys, or weights
// animated on a node without targets).
ScenePointer SceneFromRecord(ModelRecord record);

// One input node, in output order: parents before children (a depth-first walk), so its index is
// its index in the .MES and the .KNX.
struct ConvertNode {
    const aiNode* source;
    int32_t       parent;      // an earlier node's index, or -1 for the root
    std::string   name;        // as written: control characters replaced, at most 79 characters
    Affine        world;       // the input's world transform at the rest pose
    Affine        frame;       // its rigid part: where the node's coordinate system lies
    Affine        residual;    // frame^-1 world: the scale, shear or mirroring baked into vertices
    bool          hasVertices; // some vertex follows this node
};

// How one material of the input is drawn, in the engine's terms, for a white headlight and a scene
// ambient of 0.25 (render/Lighting.cpp): a lit surface stays below white but for its highlight, a
// specular colour without a usable exponent is left out, and the importer's stand-in for "no
// material" becomes a light grey one. A glTF material takes the file's alpha mode; any other is
// drawn see-through where its opacity (the diffuse colour's alpha) is below 1.
struct MaterialLook {
    MesMaterial material; // colours, shininess and extras; its name and texture are the caller's
    std::string image;    // the reference of the image it shows: its diffuse or base colour
                          // texture, or without one (and when it glows) its emissive texture
    unsigned uvSet = 0;   // the input mesh's texture coordinates that map the image
    // The image's texture transform: s' = row 0 . (s, t, 1), t' = row 1 . (s, t, 1).
    bool   uvTransformed = false;
    double uvTransform[2][3] = {{1, 0, 0}, {0, 1, 0}};
    // What a vertex colour is multiplied by (red, green, blue, alpha): the diffuse colour, made
    // small enough that a colour standing in for the diffuse and ambient colours (as vertex
    // colours do) stays below white too.
    float       colourFactor[4] = {1, 1, 1, 1};
    std::string note; // what the material cannot say as the file means it, or empty
};

// What the converter makes of a material of the input. Its glTF texture transform is the exact
// one that SceneFromRecord gives (uvMatrixKey), otherwise the importer's aiUVTransform; emissive is
// the emissive colour times its intensity; unlit is the shading model aiShadingMode_Unlit;
// one-sided is a glTF material's doubleSided false, as the importer reports it (the
// AI_MATKEY_TWOSIDED of other formats is too seldom meant to cull).
MaterialLook LookOf(const aiMaterial& source);

// A key of the importer's material that SceneFromRecord adds for a texture (its type, index 0)
// from a record material's texture transform: the six numbers of the glTF texture transform's
// matrix, MaterialLook::uvTransform's rows.
constexpr const char* uvMatrixKey = "$vorn.uvmatrix";

// A texture to write: the material's reference to it and the name it is written under. A
// material without a texture gets a plain one of its diffuse colour instead (as does one whose
// image cannot be had): the engine draws an untextured face group with whatever texture was bound
// last.
struct ConvertTexture {
    std::string reference;  // "*N" for the input's embedded texture N, otherwise a file path
    std::string name;       // the .MES texture name, under 75 characters (a plain one's as
                            // PlainTextureName makes it); the file is NAME.TGA
    bool    plain = false;  // one pixel of colour, not an image of the input
    uint8_t colour[4] = {}; // red, green, blue, alpha: the first material's diffuse colour
};

// A .MES mesh whose vertices a skin blends or morph targets move.
struct ConvertDeformed {
    int32_t mesh;    // in the scene's mesh list
    int32_t node;    // the node holding it
    int32_t targets; // its morph targets' count, or 0
    bool    skinned; // it has a SKIN record
};

struct ConvertedScene {
    std::vector<ConvertNode>     nodes;
    MesScene                     scene;
    std::vector<ConvertTexture>  textures;
    size_t                       vertexCount = 0;
    size_t                       droppedVertices = 0; // non-finite and used by no triangle
    size_t                       triangleCount = 0;
    size_t                       pointCount = 0;
    size_t                       lineCount = 0;
    size_t                       skinnedVertices = 0;     // vertices that follow a bone
    size_t                       multiWeightVertices = 0; // ... with more than one weight >= 0.01
    std::vector<ConvertDeformed> deformed;                // in mesh order
    Vector3                      boundsMin = {0, 0, 0};   // world positions at the rest pose
    Vector3                      boundsMax = {0, 0, 0};
    // What was taken from every world position, the rest pose's and the animation's: the middle
    // of a scene that lies far from the origin for its size (BuildScene), otherwise zero.
    double                   recentred[3] = {0, 0, 0};
    std::vector<std::string> notes; // what the output cannot say exactly, one line each
};

// The nodes, materials (with their texture names) and meshes of an imported scene. Each node that
// holds meshes gives one .MES mesh named after it, with one face group per material; a vertex of
// a skinned mesh follows its heaviest bone. Positions are worked out in double through the node
// hierarchy, and a scene far from the origin for its size is moved to the origin (recentred)
// before they become floats. A vertex with a non-finite position, normal or
// texture coordinate is dropped (and noted) when no triangle uses it. False, with the problem,
// when the scene has no triangles, a mesh would hold more vertices than a 32-bit count, a
// triangle uses such a vertex or a rest pose is not finite.
bool BuildScene(const aiScene& input, const std::string& baseName, const std::string& modelFolder,
                ConvertedScene* out, std::string* problem);

// Samples the animation at fps frames per second from its first to its last key, one key per node
// per frame, into one track per node with the nodes' parents. Nodes without a channel keep their
// rest pose. The morph weights of each mesh with targets whose node a morph channel names are
// sampled at the same frames (out's morphWeights). Notes name the nodes whose animated scale or
// shear differs from the rest pose (the vertices keep the rest pose's). False, with the problem,
// when the samples would not fit in memory or a key is not finite (naming the node and the frame).
bool SampleAnimation(const aiAnimation& animation, double fps, ConvertedScene* scene,
                     KnxAnimation* out, std::string* problem);

// True when the texture's image is there to be read: embedded in the model, or a file found as
// WriteConvertedTexture looks for it.
bool TextureFound(const aiScene& input, const std::string& modelFolder,
                  const std::string& reference);

// How a texture was written.
struct TextureResult {
    int  width = 0, height = 0;             // as written
    int  sourceWidth = 0, sourceHeight = 0; // as decoded
    bool alpha = false;                     // written with an alpha channel
    bool notWritten = false;                // the image was had but its file failed
};

// Decodes the texture (an embedded one, or a file found from the model's folder; or the one pixel
// of a plain texture) and writes it as a run-length TGA at path. Sides that are not powers of two
// are resized to the nearest power of two, at most 2048, for drivers that take nothing else. A
// fully see-through pixel takes the colour of the visible ones nearest it, which filtering then
// blends into their edges in place of a colour the image hides. False, with the problem, when the
// image cannot be found, decoded or written. The file goes into files, which moves it into place on
// Commit.
bool WriteConvertedTexture(const aiScene& input, const std::string& modelFolder,
                           const ConvertTexture& texture, const std::string& path,
                           StagedFiles* files, TextureResult* result, std::string* problem);
