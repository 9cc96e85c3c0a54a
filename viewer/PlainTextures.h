// Textures that are only a colour: a material whose texture is one texel of its own diffuse
// colour (what the converter writes for a model material without an image) would have that
// colour applied twice when lit, once by the light and once by the texture. It does not touch
// the registry's textures.
#pragma once

// Detaches from every registered material a texture of one texel that equals its diffuse colour
// (each channel 255 times the colour clamped to 0..1, rounded). The group then draws untextured:
// unlit in that same colour, lit in the lit diffuse colour. Needs the rendering context; leaves
// the last texture checked bound.
void DetachPlainTextures();
