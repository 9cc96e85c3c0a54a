// Quaternion routines: from Euler angles, spherical interpolation, and the two conversions
// between quaternions and the rotation part of a Matrix34.
#include "math/Math.h"

#include <cmath>

namespace {

float& At(Matrix34* m, int r, int c) {
    return m->m[4 * r + c];
}
float At(const Matrix34* m, int r, int c) {
    return m->m[4 * r + c];
}

} // namespace

void QuaternionFromEuler(const Vector3* angles, Quaternion* out) {
    double hx = angles->x * 0.5, hy = angles->y * 0.5, hz = angles->z * 0.5;
    double sx = std::sin(hx), cx = std::cos(hx);
    double sy = std::sin(hy), cy = std::cos(hy);
    double sz = std::sin(hz), cz = std::cos(hz);
    out->x = static_cast<float>(sx * cy * cz - cx * sy * sz);
    out->y = static_cast<float>(cx * sy * cz + sx * cy * sz);
    out->z = static_cast<float>(cx * cy * sz - sx * sy * cz);
    out->w = static_cast<float>(cx * cy * cz + sx * sy * sz);
}

void QuaternionSlerp(const Quaternion* a, const Quaternion* b, float t, Quaternion* out) {
    float      d = a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
    Quaternion to = *b; // taken before out is written, so out may be a or b
    if (d < 0.0f) {
        d = -d;
        to.x = -to.x, to.y = -to.y, to.z = -to.z, to.w = -to.w;
    }
    double k0, k1;
    if (1.0 - d > 0.01) {
        double theta = std::acos(static_cast<double>(d));
        double s = std::sin(theta);
        k0 = std::sin((1.0 - t) * theta) / s;
        k1 = std::sin(t * theta) / s;
    } else {
        k0 = 1.0 - t;
        k1 = t;
    }
    out->x = static_cast<float>(k0 * a->x + k1 * to.x);
    out->y = static_cast<float>(k0 * a->y + k1 * to.y);
    out->z = static_cast<float>(k0 * a->z + k1 * to.z);
    out->w = static_cast<float>(k0 * a->w + k1 * to.w);
}

void QuaternionToMatrix(const Quaternion* q, Matrix34* out) {
    float x2 = q->x + q->x, y2 = q->y + q->y, z2 = q->z + q->z;
    float xx = q->x * x2, yy = q->y * y2, zz = q->z * z2;
    float xy = q->x * y2, xz = q->x * z2, yz = q->y * z2;
    float wx = q->w * x2, wy = q->w * y2, wz = q->w * z2;
    At(out, 0, 0) = 1.0f - (yy + zz);
    At(out, 0, 1) = xy - wz;
    At(out, 0, 2) = xz + wy;
    At(out, 1, 0) = xy + wz;
    At(out, 1, 1) = 1.0f - (xx + zz);
    At(out, 1, 2) = yz - wx;
    At(out, 2, 0) = xz - wy;
    At(out, 2, 1) = yz + wx;
    At(out, 2, 2) = 1.0f - (xx + yy);
}

void MatrixToQuaternion(const Matrix34* m, Quaternion* out) {
    float trace = At(m, 0, 0) + At(m, 1, 1) + At(m, 2, 2);
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f);
        out->w = s / 2.0f;
        s = 0.5f / s;
        out->x = (At(m, 1, 2) - At(m, 2, 1)) * s;
        out->y = (At(m, 2, 0) - At(m, 0, 2)) * s;
        out->z = (At(m, 0, 1) - At(m, 1, 0)) * s;
        return;
    }
    static const int next[3] = {1, 2, 0};
    int              i = 0;
    if (At(m, 1, 1) > At(m, 0, 0))
        i = 1;
    if (At(m, 2, 2) > At(m, i, i))
        i = 2;
    int   j = next[i], k = next[j];
    float s = std::sqrt(At(m, i, i) - (At(m, j, j) + At(m, k, k)) + 1.0f);
    float v[3];
    v[i] = s / 2.0f;
    if (s != 0.0f)
        s = 0.5f / s;
    out->w = (At(m, j, k) - At(m, k, j)) * s;
    v[j] = (At(m, i, j) + At(m, j, i)) * s;
    v[k] = (At(m, i, k) + At(m, k, i)) * s;
    out->x = v[0], out->y = v[1], out->z = v[2];
}
