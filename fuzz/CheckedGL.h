// The recording fake driver with a driver's reads added: the calls that hand the driver memory
// (texture images, colour tables, materials, vertex, colour and index arrays) read every byte that
// a real driver would read, so the sanitizers see an engine array that is too short, and an indexed
// draw checks each index against the vertex array in use. It draws nothing.
#pragma once

class CMeshFrame;

// Installs the recording fake driver in every slot, then the checking slots over it; the largest
// texture is 1024 pixels and the GL_EXT_paletted_texture path is not offered. Nothing the engine
// does while loading or drawing changes the slots, so a target installs them once.
void InstallCheckedGL();
// Whether the GL_EXT_paletted_texture path is offered, with its checking slot.
void OfferPalettedTextures(bool paletted);
// Forgets the recorded calls (they would grow without end over a fuzzing run).
void ClearCheckedGL();
// The scene whose meshes the draws must come from: glInterleavedArrays must name the vertices of
// one of its meshes, and glDrawElements may only index that mesh's vertices. Null: any draw fails.
void CheckDrawsOf(const CMeshFrame* frame);
