// ResourceSet: the materials and textures of one loaded scene, held apart from the CKernel
// registry. A scene's resources enter the registry while it loads; Take moves them out, so that
// a program showing one scene at a time can load the next into an empty registry and keep or
// drop either set whole. It loads nothing and draws nothing.
#pragma once

#include "resource/Kernel.h"

#include <string>
#include <vector>

class CMaterial;
class CTexture;

class ResourceSet {
public:
    ResourceSet() = default;
    ~ResourceSet(); // Free
    ResourceSet(ResourceSet&& other) noexcept;
    ResourceSet& operator=(ResourceSet&& other) noexcept; // frees what this held first
    ResourceSet(const ResourceSet&) = delete;
    ResourceSet& operator=(const ResourceSet&) = delete;

    // Moves everything the registry holds (both chains and the texture problems) into a new set;
    // the registry is empty afterwards.
    static ResourceSet Take();
    // Deletes the materials, then the textures (each deletes its OpenGL texture object, so the
    // rendering context must still be current); the set is empty afterwards. Any number of calls.
    void Free();

    bool Empty() const { return !materials && !textures; }
    // The texture of that name in this set, or null.
    CTexture*                          FindTexture(const char* name) const;
    const CTexture*                    Textures() const { return textures; } // the chain's head
    const std::vector<TextureProblem>& Problems() const { return problems; }

private:
    CMaterial*                  materials = nullptr; // owned chain, as in the registry
    CTexture*                   textures = nullptr;  // owned chain
    std::vector<TextureProblem> problems;
};
