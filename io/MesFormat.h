// The .MES mesh scene format, stated once for the engine's loaders, the tools' checkers and
// writers, the converter and the tests' builders: the header, the name limits and the sizes of
// the fixed records. It reads and writes nothing.
//
// A file is little-endian with 32-bit integers and IEEE floats and no padding; a string is one
// length byte and that many characters. In order: the tag (a string), the version, the material
// list, the node list and the mesh list, each list a count and its records:
//   material   name, ambient[4], diffuse[4], specular[4], shininess, texture name ("" for none)
//   node       name, parent (-1 or an earlier node), rest pose (position x, y, z; rotation x, y,
//              z, w)
//   mesh       name, vertex count, the vertices, one node index per vertex, face-group count,
//              the face groups
//   face group material name, face count, the faces
//   face       index count (a multiple of 3), that many vertex indices
#pragma once

#include <cstddef>
#include <cstdint>

// A tag whose first mesTagLength characters are these is taken: "RIFF" and "RIFFX" alike.
constexpr char    mesTag[] = "RIFF";
constexpr size_t  mesTagLength = sizeof mesTag - 1;
constexpr int32_t mesVersion = 100;

// Name limits in characters. Material, mesh and face-group material names are held in 80-character
// buffers; a texture name is looked up as "<name>.TGA", which with a zero fits the same 80; a
// node name may use a length byte's whole range.
constexpr int32_t mesMaxNameLength = 79;
constexpr int32_t mesMaxTextureNameLength = 75;
constexpr int32_t mesMaxNodeNameLength = 255;

// Record sizes in bytes: the fixed ones, and the least that a record with empty names and zero
// counts takes.
constexpr int64_t mesPoseBytes = 28;      // position x, y, z; rotation quaternion x, y, z, w
constexpr int64_t mesVertexBytes = 32;    // s, t, normal x, y, z, position x, y, z
constexpr int64_t mesVertexNodeBytes = 4; // a vertex's node index
constexpr int64_t mesIndexBytes = 4;      // a face's vertex index
constexpr int64_t mesMinNodeBytes = 1 + 4 + mesPoseBytes; // name, parent, rest pose
constexpr int64_t mesMinMeshBytes = 1 + 4 + 4;            // name, vertex and face-group counts
constexpr int64_t mesMinFaceGroupBytes = 1 + 4;           // material name, face count
constexpr int64_t mesMinFaceBytes = 4;                    // index count

// The extras block that may follow the last mesh record (docs/mes-extras.md): the tag (a string of
// exactly these four characters), the version, a chunk count, then the chunks, each a
// four-character id, a payload size (unsigned) and the payload. The engine's scene loader stops
// before it; the viewer and the tools read it.
constexpr char    mesExtrasTag[] = "VEXT";
constexpr int32_t mesExtrasTagLength = sizeof mesExtrasTag - 1;
constexpr int32_t mesExtrasVersion = 1;
constexpr char    mesChunkMaterials[] = "MATL";  // material extras
constexpr char    mesChunkColours[] = "VCOL";    // vertex colours
constexpr char    mesChunkSkins[] = "SKIN";      // vertices that follow several joints
constexpr char    mesChunkMorphs[] = "MORF";     // morph targets
constexpr char    mesChunkPrimitives[] = "PRIM"; // points and lines
constexpr int32_t mesChunkIdLength = 4;

constexpr int64_t mesChunkHeaderBytes = mesChunkIdLength + 4; // id, payload size
// A MATL record: material index, alpha mode, alpha cutoff, emissive red, green, blue, flags.
constexpr int64_t mesMaterialExtrasBytes = 4 + 1 + 4 + 3 * 4 + 1;
constexpr int64_t mesMinColoursBytes = 4 + 4; // a VCOL record: mesh index, vertex count, colours
constexpr int64_t mesColourBytes = 4;         // red, green, blue, alpha of one vertex
// A SKIN record: mesh index, vertex count, joint count, then per joint its node index and the
// bind matrix's three rows, per vertex its position and normal, per vertex four joints (uint16)
// and four weights.
constexpr int64_t mesMinSkinBytes = 4 + 4 + 4;
constexpr int64_t mesSkinJointBytes = 4 + 12 * 4;
constexpr int64_t mesSkinVertexBytes = 6 * 4 + 4 * 2 + 4 * 4;
constexpr int32_t mesMaxSkinJoints = 65535;
constexpr int     mesSkinInfluences = 4;
// A MORF record: mesh index, vertex count, target count, then per target its weight, the flags
// byte, and the offsets (three floats per vertex per target, positions then normals).
constexpr int64_t mesMinMorphBytes = 4 + 4 + 4 + 1;
constexpr uint8_t mesMorphFlagNormals = 1; // normal offsets follow the position offsets
// A PRIM record: mesh index, kind, material index, index count, the indices.
constexpr int64_t mesMinPrimitivesBytes = 4 + 1 + 4 + 4;
constexpr uint8_t mesPrimitivePoints = 1;
constexpr uint8_t mesPrimitiveLines = 2;
// Weights of a vertex sum to 1 within this.
constexpr float mesWeightSumTolerance = 0.001f;

// A material's alpha modes, and the bits of its flags byte (the others are 0).
constexpr uint8_t mesAlphaOpaque = 0;  // alpha ignored
constexpr uint8_t mesAlphaMask = 1;    // a fragment whose alpha is below the cutoff is not drawn
constexpr uint8_t mesAlphaBlend = 2;   // drawn see-through, after what is opaque
constexpr uint8_t mesFlagUnlit = 1;    // drawn in its colours as they are, never lit
constexpr uint8_t mesFlagOneSided = 2; // back faces are not drawn
