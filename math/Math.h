// The math routines: vector arithmetic, Euler-angle conversions, quaternion interpolation and
// conversion, and affine 3x4 matrices, as free functions on the types of math/Types.h.
// Inputs come first and the output last; nothing allocates, fails or checks its pointers. Only
// MatrixMultiplyGL touches OpenGL (through the entry-point table).
//
// Two conventions live side by side. QuaternionToMatrix, QuaternionFromEuler and MatrixFromEuler
// use column vectors (a point p maps to R p + t; a positive angle turns counter-clockwise looking
// down its axis toward the origin). MatrixFromEulerTransposed, MatrixRotationX/Y/Z and
// MatrixToQuaternion produce or read the transposed form: for the same angle they give the
// inverse rotation.
#pragma once

#include "math/Types.h"

// Vectors. Add and Subtract may write into either input.
void VectorCopy(const Vector3* source, Vector3* destination);
void VectorAdd(const Vector3* a, const Vector3* b, Vector3* out);      // out = a + b
void VectorSubtract(const Vector3* a, const Vector3* b, Vector3* out); // out = a - b
// True when every component of a and b differs by at most 0.001.
bool VectorCompare(const Vector3* a, const Vector3* b);
// Scales v to unit length and returns the length it had; a zero vector stays zero and gives 0.
float VectorNormalize(Vector3* v);
float VectorDot(const Vector3* a, const Vector3* b);
// Brings each of three angles in radians into [-pi, pi) by whole turns. Infinite and NaN
// components are left as they are.
void VectorWrapAngles(Vector3* angles);
// out = R v + t. out must not be v.
void VectorTransform(const Vector3* v, const Matrix34* m, Vector3* out);

// Quaternions.
// The rotation about x, then y, then z, by the three angles in radians.
void QuaternionFromEuler(const Vector3* angles, Quaternion* out);
// Spherical interpolation from a (t = 0) to b (t = 1) along the shorter arc; nearly equal
// rotations (dot product of at least 0.99) blend linearly without renormalising. out may be a or b.
void QuaternionSlerp(const Quaternion* a, const Quaternion* b, float t, Quaternion* out);
// Writes the rotation part of out only; its translation column keeps what it held.
void QuaternionToMatrix(const Quaternion* q, Matrix34* out);
// Reads the rotation in the transposed convention: on a matrix made by QuaternionToMatrix(q) it
// gives the conjugate of q.
void MatrixToQuaternion(const Matrix34* m, Quaternion* out);

// Matrices. Each builder writes all twelve floats unless its note says otherwise.
// Rz Ry Rx from three angles in degrees; translation 0.
void MatrixFromEuler(const Vector3* angles, Matrix34* out);
// The transpose of MatrixFromEuler's rotation (the inverse rotation); translation 0.
void MatrixFromEulerTransposed(const Vector3* angles, Matrix34* out);
void MatrixCopy(const Matrix34* source, Matrix34* destination);
void MatrixIdentity(Matrix34* m);
void MatrixTranslation(const Vector3* v, Matrix34* out);
void MatrixScaling(const Vector3* v, Matrix34* out);
// Rotations by an angle in radians in the transposed convention (rows (0, c, s), (0, -s, c) for x).
void MatrixRotationX(float angle, Matrix34* out);
void MatrixRotationY(float angle, Matrix34* out);
void MatrixRotationZ(float angle, Matrix34* out);
// out = a b: the transform that applies b first, then a. out must be distinct from a and b.
void MatrixMultiply(const Matrix34* a, const Matrix34* b, Matrix34* out);
// Multiplies the current OpenGL matrix by m (expanded to 4x4, column-major) through
// glMultMatrixf; needs a current rendering context.
void MatrixMultiplyGL(const Matrix34* m);
