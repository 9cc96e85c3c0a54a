// The converter's affine arithmetic, in double precision: input transforms (which may scale,
// shear or mirror) are split into the rigid frames that the scene format stores and the residual
// that is baked into vertices. It knows nothing of the Open Asset Import Library's types.
#pragma once

#include "math/Types.h"

#include <string>

// Three rows of four doubles, row-major, like Matrix34: a point p maps to A p + t, where A is the
// left 3x3 block and t the fourth column.
struct Affine {
    double m[3][4];
};

Affine AffineIdentity();
// a b: applies b first, then a.
Affine AffineMultiply(const Affine& a, const Affine& b);
// The inverse of a rotation-and-translation frame (its 3x3 block must be orthonormal).
Affine AffineInverseRigid(const Affine& rigid);
double AffineDeterminant(const Affine& a);

// A rigid frame for a: a's 3x3 block with its columns made orthonormal in the order x, y (z then
// follows from them, so the result is a proper rotation and any mirroring stays in the residual),
// and a's translation. Columns too short to give a direction fall back to perpendicular axes.
Affine AffineRigidPart(const Affine& a);

// Translation and rotation of a rigid frame as a pose (unit quaternion, w last), and back.
PoseKey AffineToPose(const Affine& rigid);
Affine  AffineFromPose(const PoseKey& pose);

Vector3 AffinePoint(const Affine& a, const Vector3& p); // A p + t
// A direction transformed as a surface normal: by the inverse transpose of A (computed from the
// cofactors, so a singular A still gives what direction it can), normalised. A zero result stays
// zero.
Vector3 AffineNormal(const Affine& a, const Vector3& n);

// AffineNormal split in two, for many normals under one transform: the cofactors and whether A
// mirrors, worked out once, then applied to each normal with the same result as AffineNormal.
struct NormalTransform {
    double columns[3][3]; // the cofactor matrix's columns
    bool   mirrors;       // the determinant is negative
};
NormalTransform AffineNormalTransform(const Affine& a);
Vector3         TransformNormal(const NormalTransform& t, const Vector3& n);

// Whether every number is finite.
bool AffineFinite(const Affine& a);
bool PoseFinite(const PoseKey& pose);
// "[m00 m01 m02 m03; m10 ...; m20 ... m23]", for messages.
std::string AffineText(const Affine& a);

// q or -q, whichever lies on the same side as previous (dot product not negative), so that
// interpolating from previous to the result takes the short way.
Quaternion QuaternionNear(const Quaternion& q, const Quaternion& previous);
