// CMaterial: how a face group is shaded: ambient, diffuse and specular colours, a shininess and
// an optional texture that it shares with other materials and does not own. It reads its own
// record of a mesh file and sets the OpenGL material state; only a material without texture
// touches enable state (it turns 2D texturing off).
#pragma once

#include "core/Unknown.h"

class CFileStream;
class CTexture;

class CMaterial : public CUnknown {
public:
    CMaterial(); // texture none; the colours and the shininess are left unset until loaded

    // Release is CUnknown's: the material owns nothing beyond its name.

    // Reads one material record (name, three colours, shininess, texture name) and takes its
    // texture from the registry; a texture that cannot be loaded is no failure. False for a name
    // that cannot be stored or is too long (79 characters, 75 for a texture) or a record cut short.
    virtual bool Load(CFileStream* stream);
    // Binds the texture if there is one; without one, disables 2D texturing and makes the diffuse
    // colour the current colour (the caller restores both after drawing, see CMeshFace::Render).
    // Then sets the front-and-back colours and the shininess exactly as read.
    virtual void Apply();

    float     ambient[4];  // ambient reflectance: red, green, blue, alpha, as read
    float     diffuse[4];  // diffuse reflectance
    float     specular[4]; // specular reflectance
    float     shininess;   // specular exponent
    CTexture* texture;     // not owned (it lives in CKernel::textureList), or null
};
