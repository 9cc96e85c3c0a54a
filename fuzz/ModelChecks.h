// What a successful load promises, checked over the whole loaded model: counts that match their
// arrays, parents before children, node, vertex and face indices in range, face groups tied to
// registered materials, and the extras block's fields in range. Each array is read end to end, so a
// block shorter than its count shows up under the address sanitizer. Any broken promise aborts
// (FUZZ_CHECK).
#pragma once

class CImage;
class CKeyFrame;
class CMeshFrame;

void CheckLoadedFrame(const CMeshFrame& frame);
// After the extras block was read (taken: LoadSceneExtras's answer): the scene's materials hold
// extras in range, and none unless taken; colours cover their meshes' vertices; the blended list
// names exactly the groups whose material blends.
void CheckLoadedExtras(const CMeshFrame& frame, bool taken);
void CheckLoadedAnimation(const CKeyFrame& animation);
void CheckLoadedImage(const CImage& image);
// Every material and texture in the registry: names present, textures of registered materials
// only, each texture's name at most 75 characters.
void CheckRegistry();
