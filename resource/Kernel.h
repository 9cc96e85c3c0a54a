// CKernel: the class the application derives from, carrying the process-wide resource registry:
// the owning chains of every material and every texture, the operations that fill and search
// them (material lists, texture loading by name) and the one that empties both. Nothing removes a
// single entry, and the registry never forgets a failed texture: a later request tries again.
#pragma once

#include "core/Unknown.h"

class CFileStream;
class CMaterial;
class CTexture;

class CKernel : public CUnknown {
public:
    CKernel();
    ~CKernel() override; // ReleaseResources, then the CUnknown destructor

    // Deletes the material chain, then the texture chain (each texture deletes its OpenGL
    // texture object, so the rendering context must still be current), and leaves both empty.
    // An empty registry makes it do nothing, so it may run any number of times.
    static void ReleaseResources();

    // Reads a material list at the stream's position (a count, then that many records) and
    // appends each material to materialList in file order. A count of 0 or less reads nothing
    // more and succeeds. False when the count cannot be read, a material cannot be allocated or
    // a record fails to load (too long a name, a record cut short by the end of the file); the
    // materials made so far, the failed one included, stay registered.
    static bool LoadMaterials(CFileStream* stream);
    // The first registered material whose name equals name byte for byte, or null.
    static CMaterial* FindMaterial(const char* name);
    // The texture of that name: the registered one if there is one (no file is touched), else a
    // new one read from the file "<name>.TGA" in the working directory, uploaded and registered.
    // Null, leaving textureList as it was, when the file is missing or unreadable, the image
    // kind is refused, the name is longer than 75 characters (the file name must fit in 80) or
    // memory runs out. Issues OpenGL calls: the rendering context must be current.
    static CTexture* GetTexture(const char* name);

    // The registry: class-level, shared by the whole process, independent of any CKernel object.
    static CMaterial* materialList; // owned head of the material chain, or null
    static CTexture*  textureList;  // owned head of the texture chain, or null
};
