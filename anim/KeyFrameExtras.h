// The extras block after an animation's last track (docs/mes-extras.md): the morph weights per
// frame of its MWGT chunk, read into a loaded CKeyFrame. The demo never reads it (its animations
// play their node tracks alone); the viewer does. It checks the records against the animation,
// not against a scene (scene/SceneExtras.h, MorphWeightsFit), and prints nothing.
#pragma once

class CKeyFrame;

// Reads the block of fileName, the file animation's Load read, from where its tracks ended. True
// when the file ends there (no block, nothing changed) or the block is taken whole: the
// animation's earlier weights are dropped and the block's stored. False, with the animation as it
// was, when it was not loaded, the file cannot be read, or the block is refused: a tag or version
// that differ, a count that is negative or larger than its chunk can hold, a chunk that runs past
// the end of the file or whose records do not fill it exactly, a known chunk twice, a mesh index
// that is negative or does not follow the one before it, a target count below 1, a frame count
// that is not the animation's, a weight that is not finite, bytes after the last chunk, or memory
// running out. Nothing is allocated beyond what the file still holds.
bool LoadKeyFrameExtras(CKeyFrame* animation, const char* fileName);
