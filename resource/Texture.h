// CTexture: one OpenGL texture object for two-dimensional texturing, named after its texture,
// with a single level, bilinear filtering and clamped coordinates unless a face group asks for
// repeating ones; a texture named while mipmapping is on gets every smaller level too, built on
// the CPU, and trilinear minification. It keeps no image and checks no OpenGL error; every call
// needs the rendering context to be current.
#pragma once

#include "core/Unknown.h"

#include <cstdint>

class CImage;

class CTexture : public CUnknown {
public:
    CTexture(); // textureId 0, no pixel bytes, clamped, not mipmapped
    ~CTexture() override;

    // Deletes the texture object if there is one, then frees the name and chain. A second call
    // makes no OpenGL call.
    void Release() override;
    // Stores the name, then creates the texture object, binds it, sets an unpack alignment of 1
    // (global pixel-store state, kept for every later upload) and clamp and linear filtering, and
    // takes mipmapped from mipmapping. False, with no texture object, when the name cannot be
    // stored.
    bool SetName(const char* text) override;

    // Makes this the current 2D texture and sets the texture environment to modulate (state of
    // the texture unit, so it is set on every bind).
    virtual void Bind();
    // Defines level 0 from the image's pixels; keeps no reference to the image. An indexed image
    // goes through the shared palette where the driver has paletted textures and is otherwise
    // expanded to RGB; a compressed image without the compressed-texture entry point, or an
    // unknown format, uploads nothing. A mipmapped texture also defines each smaller level down
    // to 1x1 (sides halved, at least 1), each pixel the mean of the block of the level above that
    // it covers; an indexed image is then always expanded to RGB. Its minification is trilinear
    // once every level is defined, and stays bilinear for a compressed image or when memory for
    // the levels runs out.
    virtual void Upload(const CImage* image);
    // Sets both wrap modes of this texture, which must be bound, to repeat or to clamp; makes no
    // call when they are that already. A new texture clamps.
    virtual void SetRepeat(bool repeat);

    uint32_t textureId;  // the OpenGL texture object name; 0 when there is none
    int64_t  pixelBytes; // the size of the image it was made from, counted against the budget
    bool     repeats;    // whether the wrap modes are GL_REPEAT rather than GL_CLAMP
    bool     mipmapped;  // named while mipmapping was on: each upload defines every level

    // Textures named from now on are mipmapped; off unless set. The viewer sets it while it loads
    // a scene converted from a model file, so that .MES scenes keep their single level.
    static bool mipmapping;
};
