// CKernel: the class the application derives from, carrying the process-wide resource registry:
// the owning chains of every material and every texture, and the operation that empties both.
// Filling and searching the chains (material lists, texture loading) is not part of this file yet.
#pragma once

#include "core/Unknown.h"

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

    // The registry: class-level, shared by the whole process, independent of any CKernel object.
    static CMaterial* materialList; // owned head of the material chain, or null
    static CTexture*  textureList;  // owned head of the texture chain, or null
};
