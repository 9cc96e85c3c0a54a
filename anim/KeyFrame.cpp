// CKeyFrame: reading .KNX files and the playback clock.
#include "anim/KeyFrame.h"

#include "anim/NodeKey.h"
#include "io/FileStream.h"
#include "io/KnxFormat.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

bool ReadWord(CFileStream* stream, void* word) {
    return stream->Read(word, 4, 1) == 1;
}

} // namespace

CKeyFrame::CKeyFrame()
    : nodeCount(0), tracks(nullptr), frameCount(0), reserved(0), currentFrame(0.0f),
      framesPerSecond(30.0f), tracksEnd(-1), morphTrackCount(0), morphTracks(nullptr) {
    className = "CKeyFrame";
}

CKeyFrame::~CKeyFrame() {
    CKeyFrame::Release();
}

void CKeyFrame::Release() {
    if (tracks) {
        delete[] tracks;
        tracks = nullptr;
    }
    ReleaseMorphWeights(this);
    tracksEnd = -1;
    CUnknown::Release();
}

bool CKeyFrame::CheckHeader(CFileStream* stream) {
    char    tag[256];
    int32_t version = 0;
    stream->ReadString(tag);
    if (std::strncmp(tag, knxTag, knxTagLength) != 0)
        return false;
    return ReadWord(stream, &version) && version == knxVersion;
}

bool CKeyFrame::Load(const char* fileName) {
    if (!SetName(fileName))
        return false;
    CFileStream stream;
    if (!stream.Open(fileName, FileModeRead))
        return false;
    if (!CheckHeader(&stream))
        return false;
    if (!ReadWord(&stream, &nodeCount) || nodeCount < 0)
        return false;

    // Every count is checked against the bytes still in the file before anything is allocated:
    // a track takes at least knxMinTrackBytes and knxKeyBytes more per frame. The header's words
    // after the node count are still to be read.
    int64_t left = BytesLeft(&stream) - (knxHeaderWords - 1 - knxNodeCountWord) * knxWordBytes;
    if (left < 0 || nodeCount * knxMinTrackBytes > left)
        return false;
    tracks = new (std::nothrow) CNodeKey[nodeCount];
    if (!tracks)
        return false;
    if (!ReadWord(&stream, &reserved) || !ReadWord(&stream, &frameCount))
        return false;
    if (nodeCount > 0 && knxMinTrackBytes + knxKeyBytes * frameCount > left / nodeCount)
        return false;

    for (int32_t i = 0; i < nodeCount; ++i) {
        if (!tracks[i].Load(&stream, frameCount))
            return false;
        if (tracks[i].parent < -1 || tracks[i].parent >= i)
            return false;
    }
    tracksEnd = stream.Tell();
    return true;
}

void ReleaseMorphWeights(CKeyFrame* animation) {
    for (int32_t i = 0; i < animation->morphTrackCount; ++i)
        delete[] animation->morphTracks[i].weights;
    delete[] animation->morphTracks;
    animation->morphTracks = nullptr;
    animation->morphTrackCount = 0;
}

void CKeyFrame::Advance(float elapsed) {
    if (elapsed > 0.1f)
        elapsed = 0.1f;
    currentFrame = currentFrame + elapsed * framesPerSecond;
    if (frameCount > 1) {
        float n = static_cast<float>(frameCount - 1);
        float q = std::trunc(currentFrame / n);
        currentFrame = currentFrame - q * n;
        // A negative elapsed time runs the clock backwards and still wraps into [0, n); a value
        // that is not a number starts the clock again.
        if (currentFrame < 0.0f)
            currentFrame += n;
        if (!(currentFrame >= 0.0f && currentFrame < n))
            currentFrame = 0.0f;
    } else {
        currentFrame = 0.0f;
    }
}
