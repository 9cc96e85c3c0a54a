// CKeyFrame: a loaded keyframe animation (.KNX): one CNodeKey track per scene node, the morph
// weights of its extras block when they have been read (anim/KeyFrameExtras.h) and a playback
// clock in frames. It does not evaluate poses; the mesh frame interpolates the keys and weights.
#pragma once

#include "core/Unknown.h"

#include <cstdint>

class CFileStream;
class CNodeKey;

// The morph weights of one mesh at every frame (the extras block's MWGT record): weights holds
// frameCount x targetCount floats, frame by frame. The mesh index is not checked against any
// scene here; the scene checks it before following the weights.
struct MorphWeightTrack {
    int32_t mesh;
    int32_t targetCount;
    float*  weights; // owned
};

class CKeyFrame : public CUnknown {
public:
    CKeyFrame();
    ~CKeyFrame() override;

    // Destroys the track array and the morph weights, then the name and chain.
    void Release() override;

    // Loads the animation file and names the object after it. False when the file cannot be
    // opened, its header is wrong, it is malformed (a negative node count, counts that do not fit
    // in the file, a parent that is not -1 or an earlier track, a long name, an early end) or
    // memory runs out; what was read stays owned until Release.
    virtual bool Load(const char* fileName);
    // Moves the clock by the elapsed seconds (at most 0.1 s a call) and wraps it over
    // [0, frameCount - 1); with fewer than two frames the clock stays at 0.
    virtual void Advance(float elapsed);

    // Reads the tag and version: true for a tag whose first four characters are "RIFF" and
    // version 100.
    bool CheckHeader(CFileStream* stream);

    int32_t   GetNodeCount() const { return nodeCount; }
    CNodeKey* GetTracks() const { return tracks; }
    uint32_t  GetFrameCount() const { return frameCount; }
    float     GetCurrentFrame() const { return currentFrame; }

    int32_t   nodeCount;       // tracks read from the file
    CNodeKey* tracks;          // owned array of nodeCount tracks, or null
    uint32_t  frameCount;      // keys in every track
    uint32_t  reserved;        // header word between the two counts; kept, never interpreted
    float     currentFrame;    // playback position in frames
    float     framesPerSecond; // playback rate, 30

    int64_t           tracksEnd;       // the file offset after the last track; -1 until loaded
    int32_t           morphTrackCount; // entries of morphTracks
    MorphWeightTrack* morphTracks;     // owned: in mesh order, or null
};

// Frees the animation's morph weights and leaves it with none.
void ReleaseMorphWeights(CKeyFrame* animation);
