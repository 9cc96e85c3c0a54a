// CKernel: the registry's two chains and their release.
#include "resource/Kernel.h"

#include "resource/Material.h"
#include "resource/Texture.h"

CMaterial* CKernel::materialList = nullptr;
CTexture*  CKernel::textureList = nullptr;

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
