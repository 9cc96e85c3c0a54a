// CKernel: the registry's two chains, filling them from material lists and texture files, and
// their release.
#include "resource/Kernel.h"

#include "io/FileStream.h"
#include "io/TGAImage.h"
#include "resource/Material.h"
#include "resource/Texture.h"

#include <cstdio>
#include <cstring>
#include <new>

CMaterial* CKernel::materialList = nullptr;
CTexture*  CKernel::textureList = nullptr;

namespace {

const size_t fileNameSize = 80;   // "<name>.TGA" and its terminating zero
const size_t maxTextureName = 75; // fileNameSize less ".TGA" and the zero

// A texture name names a file in the working directory: one with a folder separator or a drive
// would let a scene file reach any file on the machine, so such names are refused.
bool IsPlainFileName(const char* name) {
    return std::strpbrk(name, "/\\:") == nullptr;
}

// Links object at the end of a chain whose head is head, or makes it the head.
template <typename T> void AppendTo(T*& head, T* object) {
    if (head)
        head->Append(object);
    else
        head = object;
}

} // namespace

CKernel::CKernel() {
    className = "CKernel";
}

CKernel::~CKernel() {
    ReleaseResources();
}

void CKernel::ReleaseResources() {
    // Materials go first: they point into the texture chain, never the other way round.
    if (materialList) {
        delete materialList;
        materialList = nullptr;
    }
    if (textureList) {
        delete textureList;
        textureList = nullptr;
    }
}

bool CKernel::LoadMaterials(CFileStream* stream) {
    int32_t count = 0;
    if (stream->Read(&count, sizeof count, 1) != 1)
        return false;
    // Every record is read before the next is made, so a count larger than the file can back
    // ends at the first record cut short; nothing is allocated ahead of its bytes.
    for (int32_t i = 0; i < count; ++i) {
        CMaterial* material = new (std::nothrow) CMaterial;
        if (!material)
            return false;
        bool loaded = material->Load(stream);
        AppendTo(materialList, material);
        if (!loaded)
            return false; // the stream is inside the record: what follows cannot be read
    }
    return true;
}

CMaterial* CKernel::FindMaterial(const char* name) {
    if (!materialList)
        return nullptr;
    return static_cast<CMaterial*>(materialList->FindByName(name));
}

CTexture* CKernel::GetTexture(const char* name) {
    if (!name)
        return nullptr;
    if (textureList) {
        if (CUnknown* found = textureList->FindByName(name))
            return static_cast<CTexture*>(found);
    }
    if (std::strlen(name) > maxTextureName || !IsPlainFileName(name))
        return nullptr;
    char fileName[fileNameSize];
    std::snprintf(fileName, sizeof fileName, "%s.TGA", name);

    CTGAImage* image = new (std::nothrow) CTGAImage;
    if (!image || !image->Load(fileName)) {
        delete image;
        return nullptr;
    }
    CTexture* texture = new (std::nothrow) CTexture;
    if (!texture || !texture->SetName(name)) {
        delete texture;
        delete image;
        return nullptr;
    }
    texture->Upload(image);
    delete image;
    AppendTo(textureList, texture);
    return texture;
}
