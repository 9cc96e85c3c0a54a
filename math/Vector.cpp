// Vector routines: copy, arithmetic, comparison, normalising, angle wrapping and transforming.
#include "math/Math.h"

#include <cmath>

namespace {

const float pi = 3.1415927f;
const float twoPi = 6.2831855f;
// Beyond this many radians a component is first reduced by one exact remainder, so that the
// stepping below never runs long and never stalls where a float cannot move by 2 pi.
const float stepLimit = 64.0f * twoPi;

float WrapAngle(float angle) {
    if (!std::isfinite(angle))
        return angle;
    if (std::fabs(angle) >= stepLimit)
        angle =
            static_cast<float>(std::fmod(static_cast<double>(angle), static_cast<double>(twoPi)));
    while (angle >= pi)
        angle -= twoPi;
    while (angle < -pi)
        angle += twoPi;
    return angle;
}

} // namespace

void VectorCopy(const Vector3* source, Vector3* destination) {
    *destination = *source;
}

void VectorAdd(const Vector3* a, const Vector3* b, Vector3* out) {
    out->x = a->x + b->x;
    out->y = a->y + b->y;
    out->z = a->z + b->z;
}

void VectorSubtract(const Vector3* a, const Vector3* b, Vector3* out) {
    out->x = a->x - b->x;
    out->y = a->y - b->y;
    out->z = a->z - b->z;
}

bool VectorCompare(const Vector3* a, const Vector3* b) {
    const double tolerance = 0.001;
    if (std::fabs(static_cast<double>(a->x - b->x)) > tolerance)
        return false;
    if (std::fabs(static_cast<double>(a->y - b->y)) > tolerance)
        return false;
    if (std::fabs(static_cast<double>(a->z - b->z)) > tolerance)
        return false;
    return true;
}

float VectorNormalize(Vector3* v) {
    double squared = static_cast<double>(v->x) * v->x + static_cast<double>(v->y) * v->y +
                     static_cast<double>(v->z) * v->z;
    float length = static_cast<float>(std::sqrt(squared));
    if (length == 0.0f)
        return 0.0f;
    v->x /= length;
    v->y /= length;
    v->z /= length;
    return length;
}

float VectorDot(const Vector3* a, const Vector3* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

void VectorWrapAngles(Vector3* angles) {
    angles->x = WrapAngle(angles->x);
    angles->y = WrapAngle(angles->y);
    angles->z = WrapAngle(angles->z);
}

void VectorTransform(const Vector3* v, const Matrix34* m, Vector3* out) {
    const float* e = m->m;
    out->x = e[0] * v->x + e[1] * v->y + e[2] * v->z + e[3];
    out->y = e[4] * v->x + e[5] * v->y + e[6] * v->z + e[7];
    out->z = e[8] * v->x + e[9] * v->y + e[10] * v->z + e[11];
}
