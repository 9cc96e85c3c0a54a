// What the viewer adds around a scene's drawing: the background (a clear colour, or a vertical
// gradient drawn behind everything), the scene placed about its orbit centre and turned upright,
// both sides of faces drawn, and the headlight. The demo's own frame uses none of it. It draws no
// scene itself.
#pragma once

// The colour the frame is cleared to from the next frame on (red, green, blue from 0 to 1).
void SetClearColour(const float rgb[3]);
// A quad over the whole view behind everything, its colour running from bottom to top; leaves
// the projection and model-view matrices, depth test, texturing and culling as it found them in
// the default state, and the current colour white.
void DrawGradient(const float top[3], const float bottom[3]);

struct SceneView {
    double centre[3] = {0.0, 0.0, 0.0}; // the orbit centre in the upright scene
    bool   upZ = false;                 // the scene's up axis is z: turned -90 degrees about x
    bool   twoSided = false;            // both sides of every face drawn (and lit)
    bool   lit = false;                 // lit by the headlight (render/Lighting.h)
};

// After the camera: moves the orbit centre to the origin and turns the scene upright (the turn
// applies to vertices first), turns culling off for two-sided views and the headlight on for lit
// ones. EndSceneView undoes the culling and lighting; the model-view matrix is left to the
// frame's end.
void BeginSceneView(const SceneView& view);
void EndSceneView(const SceneView& view);
