// CFace: one face of a face group: a list of vertex indices into its mesh, drawn as independent
// triangles. It does not check its indices against the mesh (the mesh does, after loading).
#pragma once

#include "core/Unknown.h"

#include <cstdint>

class CFileStream;

class CFace : public CUnknown {
public:
    CFace();
    ~CFace() override;

    void Release() override; // frees the indices if it owns them; the destructor frees the rest

    // Reads one face record at the stream's position: a count, then that many indices with one
    // read. False when the count is negative, not a multiple of 3 or larger than the file can
    // still hold, the indices are cut short by the end of the file, or memory runs out.
    virtual bool Load(CFileStream* stream);
    // Draws the indices as triangles from the vertex arrays currently defined; meaningful only
    // after its own mesh's arrays were set.
    virtual void Render();

    int32_t        GetIndexCount() const { return indexCount; }
    const int32_t* GetIndices() const { return indices; }

    int32_t  indexCount;
    bool     ownsIndices; // false when indices lie in its face group's block (the group loads so)
    int32_t* indices;     // indexCount indices, or null
};
