// The .KNX keyframe animation format, stated once for the engine's loader, the tools' checker and
// writer and the tests' builders: the header, the name limit and the key size. It reads and
// writes nothing.
//
// A file is little-endian with 32-bit integers and IEEE floats and no padding; a string is one
// length byte and that many characters. The header is the tag (a string) and four words: the
// version, the node count, a reserved word and the frame count. One track per node follows: its
// name, its parent (-1 for a root, otherwise an earlier track) and one key per frame.
#pragma once

#include <cstddef>
#include <cstdint>

// A tag whose first knxTagLength characters are these is taken: "RIFF" and "RIFFX" alike.
constexpr char    knxTag[] = "RIFF";
constexpr size_t  knxTagLength = sizeof knxTag - 1;
constexpr int32_t knxVersion = 100;

// The header's words after the tag, in file order, each 4 bytes.
enum KnxHeaderWord { knxVersionWord, knxNodeCountWord, knxReservedWord, knxFrameCountWord };
constexpr int64_t knxHeaderWords = 4;
constexpr int64_t knxWordBytes = 4;
// The whole header when the tag is the four characters of knxTag.
constexpr int64_t knxHeaderSize = 1 + knxTagLength + knxHeaderWords * knxWordBytes;

// Track names are held in 80-byte buffers by the format's readers.
constexpr int32_t knxMaxNameLength = 79;
constexpr int64_t knxKeyBytes = 28;     // position x, y, z; rotation quaternion x, y, z, w
constexpr int64_t knxMinTrackBytes = 5; // an empty name and the parent index

// The extras block that may follow the last track (docs/mes-extras.md): the .MES block's tag,
// version and chunk layout (io/MesFormat.h), holding these chunks. The engine's keyframe loader
// stops before it.
constexpr char knxChunkMorphWeights[] = "MWGT"; // morph weights per frame
// An MWGT record: mesh index, target count, frame count, then frames x targets weights.
constexpr int64_t knxMinMorphWeightsBytes = 4 + 4 + 4;
