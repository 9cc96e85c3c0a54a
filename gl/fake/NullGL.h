// A silent OpenGL for the tools: every slot of the entry-point table answers with a function of
// its exact type that does nothing and returns zero, so engine code that loads textures (the
// scene's materials) runs without a driver or a window. Nothing is drawn or uploaded.
#pragma once

// Fills every slot of the table with its no-op.
void InstallNullGL();
