// CMaterial: how a face group is shaded: ambient, diffuse and specular colours, a shininess and
// an optional texture that it shares with other materials and does not own. It holds the data
// only; reading a material record and applying it to the OpenGL state are not here yet.
#pragma once

#include "core/Unknown.h"

class CTexture;

class CMaterial : public CUnknown {
public:
    CMaterial(); // texture none; the colours and the shininess are left unset until loaded

    // Release is CUnknown's: the material owns nothing beyond its name.

    float     ambient[4];  // ambient reflectance: red, green, blue, alpha, as read
    float     diffuse[4];  // diffuse reflectance
    float     specular[4]; // specular reflectance
    float     shininess;   // specular exponent
    CTexture* texture;     // not owned (it lives in CKernel::textureList), or null
};
