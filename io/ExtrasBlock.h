// Reading an extras block (docs/mes-extras.md), shared by the scene's and the animation's: the
// header, each chunk's id and size, reads that never pass a chunk's end, and passing over a chunk.
// It knows no chunk's contents and allocates nothing.
#pragma once

#include <cstdint>

class CFileStream;

// A chunk's payload: reads that never pass its end.
struct ChunkPayload {
    CFileStream* stream;
    int64_t      left; // bytes of the payload not yet read

    // Reads bytes into out; false when they pass the payload's end or the file's.
    bool Take(void* out, int64_t bytes);
    bool Int(int32_t* value) { return Take(value, 4); }
    bool Byte(uint8_t* value) { return Take(value, 1); }
};

// Reads the block's tag and version and its chunk count; false unless the tag is exactly "VEXT",
// the version 1 and the count not negative nor more chunk headers than the file still holds.
bool ReadExtrasHeader(CFileStream* stream, int32_t* chunkCount);
// Reads a chunk's id (four characters, no zero) and size; false when they are cut short or the
// size runs past the end of the file.
bool ReadChunkHeader(CFileStream* stream, char id[4], uint32_t* size);
// Moves the stream past bytes that the file is known to hold.
bool SkipBytes(CFileStream* stream, int64_t bytes);
// Whether every one of count floats is finite.
bool AllFinite(const float* values, int64_t count);
