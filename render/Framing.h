// Framing: where the orbit camera goes so that a box shows whole, and the clipping planes that
// keep it; the demo's fitted view and the viewer's framed views share it. It reads no scene (the
// caller gives the box) and makes no OpenGL call.
#pragma once

#include <cstdint>

class CCamera;
class CRasterizer;

// Sets the camera's pan and distance and the rasterizer's clipping planes for a box lo..hi given
// as the camera sees it before its move: already turned by the camera's rotation about the orbit
// centre, which is the origin. The camera looks down -z: the box is centred and its larger
// projected side covers two thirds of a view that is 45 degrees across the shorter side of
// width x height, at the box's front face. The near plane lies halfway to that face; the far
// plane twice as far as any point of the box can be once the camera turns about the centre. A
// flat box keeps the planes apart; a single point is seen from 2 units.
void FrameBox(const double lo[3], const double hi[3], int32_t width, int32_t height,
              CCamera* camera, CRasterizer* rasterizer);
