// CKeyNode: one node of a mesh scene's hierarchy: its name, its parent's index and its rest pose
// relative to the parent. It computes no matrix; the mesh frame poses the nodes.
#pragma once

#include "core/Unknown.h"
#include "math/Types.h"

#include <cstdint>

class CFileStream;

class CKeyNode : public CUnknown {
public:
    CKeyNode(); // parent -1, pose unset until loaded

    // Reads one node record at the stream's position: name, parent index, rest pose. False when
    // the name cannot be stored or the record is cut short by the end of the file. The parent is
    // not checked here: only the frame knows the node's own index.
    virtual bool Load(CFileStream* stream);

    int32_t GetParent() const { return parent; }
    PoseKey GetPose() const { return pose; }

    int32_t parent; // index of the parent in the frame's nodes, or -1 for a root
    PoseKey pose;   // rest pose relative to the parent: position, then rotation
};
