// Textures that are only a colour: a material whose texture is a plain-colour one (what the
// converter writes for a model material without an image, named as tools/content/PlainTexture.h
// says) would have that colour applied twice when lit, once by the light and once by the texture.
// It does not touch the registry's textures and makes no OpenGL call.
#pragma once

// Detaches from every registered material a texture whose name is a plain-colour one. The group
// then draws untextured: unlit in its diffuse colour (which the texture holds), lit in the lit
// diffuse colour.
void DetachPlainTextures();
