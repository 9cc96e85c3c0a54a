// CNodeKey: one animation track: the node's name, its parent track and one pose key per frame.
// It does not store its key count; the owning CKeyFrame's frameCount is the count.
#pragma once

#include "core/Unknown.h"
#include "math/Types.h"

#include <cstdint>

class CFileStream;

class CNodeKey : public CUnknown {
public:
    CNodeKey();
    ~CNodeKey() override;

    void Release() override; // frees the keys, then the name and chain

    // Reads one track record at the stream's position: name, parent index, frameCount keys.
    // False on a name longer than 79 characters, a record cut short by the end of the file, or
    // a failed allocation; what was read stays owned until Release.
    virtual bool Load(CFileStream* stream, uint32_t frameCount);

    int32_t  GetParent() const { return parent; }
    PoseKey* GetKeys() const { return keys; }

    int32_t  parent; // index of the parent track, -1 for a root
    PoseKey* keys;   // owned block of frameCount keys, or null
};
