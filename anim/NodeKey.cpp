// CNodeKey: a track record of a keyframe file.
#include "anim/NodeKey.h"

#include "io/FileStream.h"
#include "io/KnxFormat.h"

#include <new>

CNodeKey::CNodeKey() : parent(-1), keys(nullptr) {
    className = "CNodeKey";
}

CNodeKey::~CNodeKey() {
    CNodeKey::Release();
}

void CNodeKey::Release() {
    if (keys) {
        delete[] keys;
        keys = nullptr;
    }
    CUnknown::Release();
}

bool CNodeKey::Load(CFileStream* stream, uint32_t frameCount) {
    // The name is read into a buffer that holds any length byte, then refused when it is longer
    // than the format allows; a length whose characters are not all in the file is refused too.
    char    text[256];
    int32_t start = stream->Tell();
    int32_t length = stream->ReadString(text);
    if (start < 0 || stream->Tell() != start + 1 + length || length > knxMaxNameLength)
        return false;
    if (!SetName(text))
        return false;
    if (stream->Read(&parent, sizeof parent, 1) != 1)
        return false;
    if (frameCount > static_cast<uint32_t>(INT32_MAX / sizeof(PoseKey)))
        return false;
    keys = new (std::nothrow) PoseKey[frameCount];
    if (!keys)
        return false;
    static_assert(sizeof(PoseKey) == knxKeyBytes, "keys are read as they lie in the file");
    int32_t count = static_cast<int32_t>(frameCount);
    return count == 0 || stream->Read(keys, sizeof(PoseKey), count) == count;
}
