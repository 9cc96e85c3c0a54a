// DetachPlainTextures: by the texture's name alone.
#include "viewer/PlainTextures.h"

#include "resource/Kernel.h"
#include "resource/Material.h"
#include "resource/Texture.h"
#include "tools/content/PlainTexture.h"

void DetachPlainTextures() {
    for (CUnknown* object = CKernel::materialList; object; object = object->GetNext()) {
        CMaterial* material = static_cast<CMaterial*>(object);
        if (material->texture && IsPlainTextureName(material->texture->GetName()))
            material->texture = nullptr;
    }
}
