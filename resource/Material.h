// CMaterial: how a face group is shaded: ambient, diffuse and specular colours, a shininess and
// an optional texture that it shares with other materials and does not own, and what a scene's
// extras block adds (alpha mode, emissive colour, unlit, one-sided). It reads its own record of a
// mesh file and sets the OpenGL material state; only a material without texture or with extras
// touches other state, and ChangedState names it for the caller to save. It does not read the
// extras block (scene/SceneExtras.h sets those fields).
#pragma once

#include "core/Unknown.h"

#include <cstdint>

class CFileStream;
class CTexture;

class CMaterial : public CUnknown {
public:
    CMaterial(); // texture none, extras off; the colours and the shininess are unset until loaded

    // Release is CUnknown's: the material owns nothing beyond its name.

    // Reads one material record (name, three colours, shininess, texture name) and takes its
    // texture from the registry; a texture that cannot be loaded is no failure. False for a name
    // that cannot be stored or is too long (79 characters, 75 for a texture) or a record cut short.
    virtual bool Load(CFileStream* stream);
    // Binds the texture if there is one; without one, disables 2D texturing and makes the diffuse
    // colour the current colour. Then sets the front-and-back colours and the shininess exactly as
    // read, and the extras: the emission, the alpha test (mask) or blending with depth writes off
    // (blend), lighting off (unlit), back faces culled (one-sided); a textured material that is
    // unlit makes the diffuse colour current, one that masks or blends white with the diffuse
    // alpha. The caller saves ChangedState() around it and the drawing (CMeshFace::Render).
    virtual void Apply();
    // The attribute groups (glPushAttrib bits) whose state Apply changes beyond the material
    // colours: 0 for a textured material without extras.
    uint32_t ChangedState() const;
    // Whether an extras field differs from its default.
    bool HasExtras() const;

    float     ambient[4];  // ambient reflectance: red, green, blue, alpha, as read
    float     diffuse[4];  // diffuse reflectance; its alpha is the material's own
    float     specular[4]; // specular reflectance
    float     shininess;   // specular exponent
    CTexture* texture;     // not owned (it lives in CKernel::textureList), or null

    // The extras block's fields (docs/mes-extras.md), off until it is read.
    uint8_t alphaMode;   // mesAlphaOpaque (the default), mesAlphaMask or mesAlphaBlend
    float   alphaCutoff; // mask: fragments whose alpha is below it are not drawn; 0 to 1
    float   emissive[4]; // red, green, blue from 0 to 1 (clamped as GL does), alpha 1; black: none
    bool    unlit;       // drawn with lighting off, in its colour times the texture
    bool    oneSided;    // back faces culled, also where the view draws both sides
};
