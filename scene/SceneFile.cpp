// Count checks shared by the scene's record loaders.
#include "scene/SceneFile.h"

#include "io/FileStream.h"

bool HoldsBytes(CFileStream* stream, int64_t bytes) {
    int64_t left = BytesLeft(stream);
    return left >= 0 && bytes <= left;
}

bool ReadCount(CFileStream* stream, int32_t* count, int64_t recordBytes) {
    if (stream->Read(count, sizeof *count, 1) == 1 && FitsInFile(stream, *count, recordBytes))
        return true;
    *count = 0;
    return false;
}

bool ReadName(CFileStream* stream, char* text, int32_t maxLength) {
    uint8_t length = 0;
    text[0] = 0;
    if (stream->Read(&length, 1, 1) != 1 || length > maxLength)
        return false;
    if (length > 0 && stream->Read(text, 1, length) != length)
        return false;
    text[length] = 0;
    return true;
}
