// CMeshFace: a face group: the faces of one mesh that share a material, with all their indices
// in one block in face order so that the group draws with one call. It owns its faces and that
// block, each face's indices lying in it, not its material (that belongs to the registry); it
// does not check its indices against the mesh's vertices (the mesh does, after loading).
#pragma once

#include "core/Unknown.h"

#include <cstdint>

class CFace;
class CFileStream;
class CMaterial;

class CMeshFace : public CUnknown {
public:
    CMeshFace();
    ~CMeshFace() override;

    void Release() override; // frees the indices, then the faces; the destructor frees the rest

    // Reads one face-group record at the stream's position: the material name, found in the
    // registry, then the faces. False when the name is longer than 79 characters or cut short,
    // no material of that name is registered (nothing after the name is read then), the face
    // count is negative or larger than the file can still hold, a face fails, or memory runs out.
    virtual bool Load(CFileStream* stream);
    // Applies the material if there is one, with its texture repeating or clamped as
    // repeatTexture says, then draws all indices as triangles with one call. A group whose
    // material has no texture draws untextured in the diffuse colour; the state the material
    // changes (CMaterial::ChangedState: enable and current colour state for an untextured one,
    // more for one with extras) is saved around it, so what is drawn next finds it as it was.
    virtual void Render();
    // Whether its material blends: its frame draws it after every other group (CMeshFrame).
    bool Blended() const;

    CMaterial* material; // not owned (it lives in CKernel::materialList), or null
    int32_t    faceCount;
    CFace*     faces;      // owned array of faceCount faces, or null
    uint32_t*  indices;    // owned block of indexCount indices, the faces' in face order, or null
    int32_t    indexCount; // the sum of the faces' index counts
    bool repeatTexture;    // whether texture coordinates of its vertices leave 0..1 (set by CMesh)
};
