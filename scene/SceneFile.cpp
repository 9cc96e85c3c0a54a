// Count checks shared by the scene's record loaders.
#include "scene/SceneFile.h"

#include "io/FileStream.h"

namespace {

const int64_t trustedBytes = int64_t{1} << 16;

} // namespace

bool FitsInFile(CFileStream* stream, int32_t count, int64_t recordBytes) {
    if (count < 0)
        return false;
    int64_t bytes = count * recordBytes;
    if (bytes <= trustedBytes)
        return true;
    int64_t left = BytesLeft(stream);
    return left >= 0 && bytes <= left;
}

bool ReadCount(CFileStream* stream, int32_t* count, int64_t recordBytes) {
    if (stream->Read(count, sizeof *count, 1) == 1 && FitsInFile(stream, *count, recordBytes))
        return true;
    *count = 0;
    return false;
}
