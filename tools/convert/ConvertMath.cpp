// Affine helpers of the converter, in double precision.
#include "tools/convert/ConvertMath.h"

#include <cmath>
#include <cstdio>

namespace {

struct Column {
    double x, y, z;
};

Column Get(const Affine& a, int c) {
    return {a.m[0][c], a.m[1][c], a.m[2][c]};
}

void Set(Affine* a, int c, Column v) {
    a->m[0][c] = v.x, a->m[1][c] = v.y, a->m[2][c] = v.z;
}

double Dot(Column a, Column b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Column Cross(Column a, Column b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Column Minus(Column a, Column b, double k) {
    return {a.x - k * b.x, a.y - k * b.y, a.z - k * b.z};
}

// Unit length, or false when the vector is too short (or not finite) to give a direction.
bool Normalize(Column* v) {
    double length = std::sqrt(Dot(*v, *v));
    // The negated test also turns down a NaN length, which fails any comparison; when it returns
    // false, v is left as it was.
    if (!(length > 1e-12) || !std::isfinite(length))
        return false;
    v->x /= length, v->y /= length, v->z /= length;
    return true;
}

// A unit vector perpendicular to the unit vector x.
Column Perpendicular(Column x) {
    // Takes the x axis unless x lies close to it (|x.x| of 0.9 or more), in which case it takes
    // the y axis. The axis left over after removing x's part then has a length of at least about
    // 0.44, so the Normalize below always succeeds for a unit x. For example, x = (1, 0, 0) takes
    // (0, 1, 0) and returns it unchanged.
    Column axis = std::fabs(x.x) < 0.9 ? Column{1, 0, 0} : Column{0, 1, 0};
    Column y = Minus(axis, x, Dot(axis, x));
    Normalize(&y);
    return y;
}

} // namespace

Affine AffineIdentity() {
    return Affine{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
}

Affine AffineMultiply(const Affine& a, const Affine& b) {
    Affine out;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Only the translation column starts from a's translation, so the result's translation
            // is A times b's translation plus a's translation.
            double sum = c == 3 ? a.m[r][3] : 0.0;
            for (int k = 0; k < 3; ++k)
                sum += a.m[r][k] * b.m[k][c];
            out.m[r][c] = sum;
        }
    }
    return out;
}

Affine AffineInverseRigid(const Affine& rigid) {
    Affine out;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            out.m[r][c] = rigid.m[c][r];
        // The translation is -Rᵀt, where R is the 3x3 block. For example, the identity block with
        // t = (1, 2, 3) gives (-1, -2, -3).
        out.m[r][3] = -(rigid.m[0][r] * rigid.m[0][3] + rigid.m[1][r] * rigid.m[1][3] +
                        rigid.m[2][r] * rigid.m[2][3]);
    }
    return out;
}

double AffineDeterminant(const Affine& a) {
    // This is the scalar triple product of the columns, x · (y × z). A negative value means the
    // block mirrors.
    return Dot(Get(a, 0), Cross(Get(a, 1), Get(a, 2)));
}

Affine AffineRigidPart(const Affine& a) {
    Column x = Get(a, 0), y = Get(a, 1), z = Get(a, 2);
    bool   hasY = Normalize(&y);
    // A degenerate x is rebuilt from y where y gives a direction, so that y's direction survives
    // into the frame.
    if (!Normalize(&x))
        x = hasY ? Perpendicular(y) : Column{1, 0, 0};
    // This Gram-Schmidt step removes x's part from y. It relies on x already being unit length.
    y = Minus(y, x, Dot(y, x));
    if (!hasY || !Normalize(&y)) {
        // This is reached when y was degenerate or parallel to x. Taking z × x keeps the frame as
        // close as it can to a's z.
        y = Cross(z, x); // right-handed: y = z x
        if (!Normalize(&y))
            y = Perpendicular(x);
    }
    // Copying a keeps its translation column, which the three Set calls below leave alone.
    Affine out = a;
    Set(&out, 0, x);
    Set(&out, 1, y);
    // z is rebuilt as x × y, which drops a's own z and its sign. For example, diag(1, 1, -1) gives
    // the identity block.
    Set(&out, 2, Cross(x, y));
    return out;
}

PoseKey AffineToPose(const Affine& r) {
    const double(*m)[4] = r.m;
    double trace = m[0][0] + m[1][1] + m[2][2];
    double x, y, z, w;
    // Each branch divides by s built from the largest of the four components, so s stays well away
    // from zero. For example, the identity matrix has trace 3, giving s = 4, w = 1 and x = y = z =
    // 0.
    if (trace > 0.0) {
        double s = 2.0 * std::sqrt(trace + 1.0);
        w = 0.25 * s, x = (m[2][1] - m[1][2]) / s, y = (m[0][2] - m[2][0]) / s,
        z = (m[1][0] - m[0][1]) / s;
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        double s = 2.0 * std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]);
        w = (m[2][1] - m[1][2]) / s, x = 0.25 * s, y = (m[0][1] + m[1][0]) / s,
        z = (m[0][2] + m[2][0]) / s;
    } else if (m[1][1] > m[2][2]) {
        double s = 2.0 * std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]);
        w = (m[0][2] - m[2][0]) / s, x = (m[0][1] + m[1][0]) / s, y = 0.25 * s,
        z = (m[1][2] + m[2][1]) / s;
    } else {
        double s = 2.0 * std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]);
        w = (m[1][0] - m[0][1]) / s, x = (m[0][2] + m[2][0]) / s, y = (m[1][2] + m[2][1]) / s,
        z = 0.25 * s;
    }
    double length = std::sqrt(x * x + y * y + z * z + w * w);
    // A zero or NaN length falls back to the identity rotation.
    if (!(length > 0.0))
        x = y = z = 0.0, w = length = 1.0;
    PoseKey pose;
    pose.position = {static_cast<float>(m[0][3]), static_cast<float>(m[1][3]),
                     static_cast<float>(m[2][3])};
    pose.rotation = {static_cast<float>(x / length), static_cast<float>(y / length),
                     static_cast<float>(z / length), static_cast<float>(w / length)};
    return pose;
}

Affine AffineFromPose(const PoseKey& pose) {
    double x = pose.rotation.x, y = pose.rotation.y, z = pose.rotation.z, w = pose.rotation.w;
    Affine out;
    // This is the rotation matrix of a unit quaternion. The quaternion is used as given, without
    // normalising it first.
    out.m[0][0] = 1 - 2 * (y * y + z * z), out.m[0][1] = 2 * (x * y - w * z),
    out.m[0][2] = 2 * (x * z + w * y);
    out.m[1][0] = 2 * (x * y + w * z), out.m[1][1] = 1 - 2 * (x * x + z * z),
    out.m[1][2] = 2 * (y * z - w * x);
    out.m[2][0] = 2 * (x * z - w * y), out.m[2][1] = 2 * (y * z + w * x),
    out.m[2][2] = 1 - 2 * (x * x + y * y);
    out.m[0][3] = pose.position.x, out.m[1][3] = pose.position.y, out.m[2][3] = pose.position.z;
    return out;
}

Vector3 AffinePoint(const Affine& a, const Vector3& p) {
    double out[3];
    for (int r = 0; r < 3; ++r)
        out[r] = a.m[r][0] * p.x + a.m[r][1] * p.y + a.m[r][2] * p.z + a.m[r][3];
    return {static_cast<float>(out[0]), static_cast<float>(out[1]), static_cast<float>(out[2])};
}

NormalTransform AffineNormalTransform(const Affine& a) {
    // Column c of the cofactor matrix is the cross product of the other two columns of A; the
    // cofactor matrix applied to n is the sum of those columns weighted by n.
    Column          c[3] = {Cross(Get(a, 1), Get(a, 2)), Cross(Get(a, 2), Get(a, 0)),
                            Cross(Get(a, 0), Get(a, 1))};
    NormalTransform t;
    for (int i = 0; i < 3; ++i)
        t.columns[i][0] = c[i].x, t.columns[i][1] = c[i].y, t.columns[i][2] = c[i].z;
    t.mirrors = AffineDeterminant(a) < 0.0;
    return t;
}

Vector3 TransformNormal(const NormalTransform& t, const Vector3& n) {
    const double(*c)[3] = t.columns;
    Column v = {c[0][0] * n.x + c[1][0] * n.y + c[2][0] * n.z,
                c[0][1] * n.x + c[1][1] * n.y + c[2][1] * n.z,
                c[0][2] * n.x + c[1][2] * n.y + c[2][2] * n.z};
    // The cofactor matrix is the determinant times the inverse transpose, so a negative
    // determinant reverses the normal. Negating restores its direction. For example, diag(1, 1,
    // -1) with n = (0, 0, 1) gives cofactors of diag(-1, -1, 1), so v = (0, 0, 1), and negating
    // gives (0, 0, -1).
    if (t.mirrors)
        v = {-v.x, -v.y, -v.z};
    // A singular block can collapse n to nothing. In that case zero is returned instead of a
    // direction.
    if (!Normalize(&v))
        return {0, 0, 0};
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

Vector3 AffineNormal(const Affine& a, const Vector3& n) {
    return TransformNormal(AffineNormalTransform(a), n);
}

Quaternion QuaternionNear(const Quaternion& q, const Quaternion& previous) {
    // The sign test treats a dot product of exactly zero as near, so q is kept in that case.
    float dot = q.x * previous.x + q.y * previous.y + q.z * previous.z + q.w * previous.w;
    if (dot >= 0.0f)
        return q;
    return {-q.x, -q.y, -q.z, -q.w};
}

bool AffineFinite(const Affine& a) {
    for (const auto& row : a.m) {
        for (double value : row) {
            if (!std::isfinite(value))
                return false;
        }
    }
    return true;
}

bool PoseFinite(const PoseKey& pose) {
    const float values[] = {pose.position.x, pose.position.y, pose.position.z, pose.rotation.x,
                            pose.rotation.y, pose.rotation.z, pose.rotation.w};
    for (float value : values) {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

std::string AffineText(const Affine& a) {
    std::string text = "[";
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            char number[32];
            std::snprintf(number, sizeof number, "%g", a.m[r][c]);
            // Numbers within a row are joined by a space, rows are joined by "; ", and nothing
            // comes before the first number.
            text += (c ? " " : r ? "; " : "") + std::string(number);
        }
    }
    return text + "]";
}
