// The extras block after a scene's last mesh record (docs/mes-extras.md), read into a loaded
// frame: vertex colours, skins, morph targets, points and lines into its meshes; alpha mode and
// cutoff, emissive colour, unlit and one-sided into the scene's materials; the blended face groups
// into the frame's list. And whether an animation's morph weights fit the frame. The demo
// never reads it (its scenes draw as the mesh records alone say); the viewer does. It draws
// nothing and prints nothing.
#pragma once

class CKeyFrame;
class CMeshFrame;

// Reads the block of fileName, the file frame's Load read, from where the scene ended. True when
// the file ends there (no block, nothing changed) or the block is taken whole: the frame's earlier
// extras are dropped and the block's stored. False, with the frame and its materials as they
// were, when the frame was not loaded, the file cannot be read, or the block is refused: a tag or
// version that differ, a count that is negative or larger than its chunk can hold, a chunk that
// runs past the end of the file or whose records do not fill it exactly, a known chunk twice, an
// index that names no material or mesh or does not follow the one before it, a vertex count that
// is not the mesh's, an alpha mode that is not 0, 1 or 2, a kind that is not 1 or 2, a joint count
// outside 1 to 65535, a joint node that is not the frame's, an influence's joint that is not below
// the joint count, weights outside 0 to 1 or whose sum is not 1 (within 0.001), a target count
// below 1, an odd count of line indices, a vertex index outside the mesh, a flag bit that is not
// known, a number that is not finite, bytes after the last chunk, or memory running out. Nothing
// is allocated beyond what the file still holds.
bool LoadSceneExtras(CMeshFrame* frame, const char* fileName);
// Whether every morph weight track of the animation (anim/KeyFrameExtras.h) names a mesh of the
// frame with morph targets, as many as the track's. True for an animation without tracks.
bool MorphWeightsFit(const CMeshFrame& frame, const CKeyFrame& animation);
