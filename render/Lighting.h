// The lighting state of a lit frame: one white directional light fixed to the camera (a
// headlight), the materials' colours (set by each face group) lit by it, textures modulating the
// lit colour. It draws nothing and leaves the colour-material tracking off, so that the current
// colour never replaces a material's.
#pragma once

// Turns lighting on for what is drawn next: light 0 white, shining from just above the eye along
// the view, placed in eye space whatever the model-view matrix holds (which it leaves as it
// was); normals renormalised; with twoSided, back faces lit as fronts with their normals turned.
void BeginLighting(bool twoSided);
// Turns lighting, the light and normalisation off again, and one-sided lighting back on, as the
// default state has them; the overlay is drawn after it.
void EndLighting();
