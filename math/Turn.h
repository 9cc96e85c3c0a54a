// Turns in double precision: 3x3 rotation matrices as the viewer's framing needs them, with
// element (r, c) at m[r][c] and column vectors (a point p turns to m p). The engine's own
// transforms are the single-precision Matrix34 of math/Math.h; nothing here touches OpenGL.
#pragma once

// The rotation that glRotatef(degrees, axis) multiplies by, for the unit axis 0 (x), 1 (y) or 2
// (z): counter-clockwise looking down the axis toward the origin.
void TurnAboutAxis(double degrees, int axis, double m[3][3]);
// out = a b; out may not be a or b.
void TurnProduct(const double a[3][3], const double b[3][3], double out[3][3]);
// The identity.
void TurnIdentity(double m[3][3]);
