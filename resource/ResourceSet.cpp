// ResourceSet: taking the registry's chains and freeing them.
#include "resource/ResourceSet.h"

#include "resource/Material.h"
#include "resource/Texture.h"

#include <cstring>
#include <utility>

ResourceSet::~ResourceSet() {
    Free();
}

ResourceSet::ResourceSet(ResourceSet&& other) noexcept
    : materials(other.materials), textures(other.textures), problems(std::move(other.problems)) {
    other.materials = nullptr, other.textures = nullptr;
    other.problems.clear();
}

ResourceSet& ResourceSet::operator=(ResourceSet&& other) noexcept {
    if (this != &other) {
        Free();
        std::swap(materials, other.materials);
        std::swap(textures, other.textures);
        problems.swap(other.problems);
    }
    return *this;
}

ResourceSet ResourceSet::Take() {
    ResourceSet set;
    set.materials = CKernel::materialList, set.textures = CKernel::textureList;
    set.problems.swap(CKernel::textureProblems);
    CKernel::materialList = nullptr, CKernel::textureList = nullptr;
    CKernel::textureProblems.clear();
    return set;
}

// Materials go first: they point into the texture chain, never the other way round. A chain's
// head owns the whole chain.
void ResourceSet::Free() {
    delete materials;
    materials = nullptr;
    delete textures;
    textures = nullptr;
    problems.clear();
}

CTexture* ResourceSet::FindTexture(const char* name) const {
    for (CUnknown* texture = textures; texture && name; texture = texture->GetNext())
        if (texture->GetName() && std::strcmp(texture->GetName(), name) == 0)
            return static_cast<CTexture*>(texture);
    return nullptr;
}
