// The extras block's framing: header, chunk headers, bounded payload reads.
#include "io/ExtrasBlock.h"

#include "io/FileStream.h"
#include "io/MesFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// In pieces of at most 1 GiB, so that each count fits the stream's 32-bit reads.
bool ChunkPayload::Take(void* out, int64_t bytes) {
    if (bytes < 0 || bytes > left)
        return false;
    left -= bytes;
    for (char* at = static_cast<char*>(out); bytes > 0;) {
        int32_t piece = static_cast<int32_t>(std::min<int64_t>(bytes, int64_t{1} << 30));
        if (stream->Read(at, piece, 1) != 1)
            return false;
        at += piece, bytes -= piece;
    }
    return true;
}

bool ReadExtrasHeader(CFileStream* stream, int32_t* chunkCount) {
    uint8_t length = 0;
    char    tag[mesExtrasTagLength];
    int32_t version = 0;
    if (stream->Read(&length, 1, 1) != 1 || length != mesExtrasTagLength ||
        stream->Read(tag, mesExtrasTagLength, 1) != 1 ||
        std::memcmp(tag, mesExtrasTag, mesExtrasTagLength) != 0 ||
        stream->Read(&version, sizeof version, 1) != 1 || version != mesExtrasVersion ||
        stream->Read(chunkCount, sizeof *chunkCount, 1) != 1 || *chunkCount < 0)
        return false;
    int64_t left = BytesLeft(stream);
    return left >= 0 && *chunkCount * mesChunkHeaderBytes <= left;
}

bool ReadChunkHeader(CFileStream* stream, char id[4], uint32_t* size) {
    if (stream->Read(id, mesChunkIdLength, 1) != 1 || stream->Read(size, sizeof *size, 1) != 1)
        return false;
    int64_t left = BytesLeft(stream);
    return left >= 0 && int64_t{*size} <= left;
}

bool SkipBytes(CFileStream* stream, int64_t bytes) {
    while (bytes > 0) {
        int32_t step = static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX));
        if (stream->Seek(step, 1) != 0)
            return false;
        bytes -= step;
    }
    return true;
}

bool AllFinite(const float* values, int64_t count) {
    bool finite = true;
    for (int64_t i = 0; i < count; ++i)
        finite &= std::isfinite(values[i]);
    return finite;
}
