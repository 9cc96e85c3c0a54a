// Matrix34 routines: Euler builders in both conventions, copy, identity, translation, scaling,
// axis rotations and the affine product. Element (r, c) is float 4r + c.
#include "math/Math.h"

#include <cmath>

namespace {

const float degreesToRadians = 0.017453292f;

float& At(Matrix34* m, int r, int c) {
    return m->m[4 * r + c];
}
float At(const Matrix34* m, int r, int c) {
    return m->m[4 * r + c];
}

// Rz Ry Rx from angles in degrees, into a 3x3 table r[row][column].
void EulerRotation(const Vector3* angles, float r[3][3]) {
    double x = angles->x * degreesToRadians, y = angles->y * degreesToRadians,
           z = angles->z * degreesToRadians;
    double sx = std::sin(x), cx = std::cos(x);
    double sy = std::sin(y), cy = std::cos(y);
    double sz = std::sin(z), cz = std::cos(z);
    r[0][0] = static_cast<float>(cy * cz);
    r[0][1] = static_cast<float>(sx * sy * cz - cx * sz);
    r[0][2] = static_cast<float>(cx * sy * cz + sx * sz);
    r[1][0] = static_cast<float>(cy * sz);
    r[1][1] = static_cast<float>(sx * sy * sz + cx * cz);
    r[1][2] = static_cast<float>(cx * sy * sz - sx * cz);
    r[2][0] = static_cast<float>(-sy);
    r[2][1] = static_cast<float>(sx * cy);
    r[2][2] = static_cast<float>(cx * cy);
}

// Writes the three rows (each a rotation row and a translation of 0).
void SetRows(Matrix34* out, float a0, float a1, float a2, float b0, float b1, float b2, float c0,
             float c1, float c2) {
    const float e[12] = {a0, a1, a2, 0.0f, b0, b1, b2, 0.0f, c0, c1, c2, 0.0f};
    for (int i = 0; i < 12; ++i)
        out->m[i] = e[i];
}

} // namespace

void MatrixFromEuler(const Vector3* angles, Matrix34* out) {
    float r[3][3];
    EulerRotation(angles, r);
    SetRows(out, r[0][0], r[0][1], r[0][2], r[1][0], r[1][1], r[1][2], r[2][0], r[2][1], r[2][2]);
}

void MatrixFromEulerTransposed(const Vector3* angles, Matrix34* out) {
    float r[3][3];
    EulerRotation(angles, r);
    SetRows(out, r[0][0], r[1][0], r[2][0], r[0][1], r[1][1], r[2][1], r[0][2], r[1][2], r[2][2]);
}

void MatrixCopy(const Matrix34* source, Matrix34* destination) {
    *destination = *source;
}

void MatrixIdentity(Matrix34* m) {
    SetRows(m, 1, 0, 0, 0, 1, 0, 0, 0, 1);
}

void MatrixTranslation(const Vector3* v, Matrix34* out) {
    MatrixIdentity(out);
    At(out, 0, 3) = v->x;
    At(out, 1, 3) = v->y;
    At(out, 2, 3) = v->z;
}

void MatrixScaling(const Vector3* v, Matrix34* out) {
    SetRows(out, v->x, 0, 0, 0, v->y, 0, 0, 0, v->z);
}

void MatrixRotationX(float angle, Matrix34* out) {
    float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    SetRows(out, 1, 0, 0, 0, c, s, 0, -s, c);
}

void MatrixRotationY(float angle, Matrix34* out) {
    float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    SetRows(out, c, 0, -s, 0, 1, 0, s, 0, c);
}

void MatrixRotationZ(float angle, Matrix34* out) {
    float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    SetRows(out, c, s, 0, -s, c, 0, 0, 0, 1);
}

void MatrixMultiply(const Matrix34* a, const Matrix34* b, Matrix34* out) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            At(out, r, c) =
                At(a, r, 0) * At(b, 0, c) + At(a, r, 1) * At(b, 1, c) + At(a, r, 2) * At(b, 2, c);
        }
        At(out, r, 3) += At(a, r, 3);
    }
}
