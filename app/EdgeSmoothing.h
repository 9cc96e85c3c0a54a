// Smoothing the edges of a picture read back from OpenGL, on the CPU: stair-stepped edges found by
// their contrast get colours between the two sides. It makes no OpenGL call and reads no file.
#pragma once

#include <cstdint>

// Smooths the edges of width x height RGBA pixels in place. A pixel whose brightness differs from
// a neighbour's by enough lies on an edge; the edge is followed both ways along the row pair (or
// column pair) it lies on to where its step ends, and the pixel takes up to half of its neighbour
// across the edge, the more the nearer it lies to the step that crosses it, so a slanted edge
// gains intermediate colours. A straight edge along the pixel grid, a line one pixel wide along
// it, and flat areas are left exactly as they are. The rows may run either way. False, with the
// pixels untouched, when there is no memory for the brightness table.
bool SmoothEdges(uint8_t* pixels, int32_t width, int32_t height);
