// Math routines: slerp branches, the quaternion and Euler conversions in both conventions,
// matrix products and transforms, vector helpers and angle wrapping.
#include "math/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const float pi = 3.14159265f;
const float eps = 1e-6f;

float At(const Matrix34& m, int r, int c) {
    return m.m[4 * r + c];
}

void ExpectQuaternion(const Quaternion& q, float x, float y, float z, float w, float tol = eps) {
    EXPECT_NEAR(q.x, x, tol);
    EXPECT_NEAR(q.y, y, tol);
    EXPECT_NEAR(q.z, z, tol);
    EXPECT_NEAR(q.w, w, tol);
}

void ExpectVector(const Vector3& v, float x, float y, float z, float tol = eps) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

void ExpectMatrixNear(const Matrix34& a, const Matrix34& b, float tol = 1e-6f) {
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

TEST(Slerp, OppositeSignsOfOneRotationBlendLinearly) {
    Quaternion a{0, 0, 0, 1}, b{0, 0, 0, -1}, out;
    for (float t : {0.0f, 0.3f, 1.0f}) {
        QuaternionSlerp(&a, &b, t, &out);
        ExpectQuaternion(out, 0, 0, 0, 1);
    }
}

TEST(Slerp, HalfWayToNinetyDegreesIsFortyFive) {
    float      h = pi / 4;
    Quaternion a{0, 0, 0, 1}, b{0, 0, std::sin(h), std::cos(h)}, out;
    QuaternionSlerp(&a, &b, 0.5f, &out);
    ExpectQuaternion(out, 0, 0, std::sin(pi / 8), std::cos(pi / 8));
    QuaternionSlerp(&a, &b, 0.0f, &out);
    ExpectQuaternion(out, 0, 0, 0, 1);
    QuaternionSlerp(&a, &b, 1.0f, &out);
    ExpectQuaternion(out, b.x, b.y, b.z, b.w);
}

TEST(Slerp, TakesTheShorterArcAndLeavesTheInputs) {
    // b is the 90-degree z rotation with its sign flipped: the result must still be 45 degrees.
    float      h = pi / 4;
    Quaternion a{0, 0, 0, 1}, b{0, 0, -std::sin(h), -std::cos(h)}, out;
    QuaternionSlerp(&a, &b, 0.5f, &out);
    ExpectQuaternion(out, 0, 0, std::sin(pi / 8), std::cos(pi / 8));
    EXPECT_EQ(b.z, -std::sin(h));
    EXPECT_EQ(b.w, -std::cos(h));
}

TEST(Slerp, DotOfPoint995BlendsLinearlyWithoutRenormalising) {
    // Two unit quaternions with dot product 0.995: the blend at t = 0.5 is the plain average,
    // slightly shorter than one.
    float      angle = std::acos(0.995f);
    Quaternion a{0, 0, 0, 1}, b{std::sin(angle), 0, 0, std::cos(angle)}, out;
    QuaternionSlerp(&a, &b, 0.5f, &out);
    ExpectQuaternion(out, b.x / 2, 0, 0, (1 + b.w) / 2);
    EXPECT_LT(std::sqrt(out.x * out.x + out.w * out.w), 0.9999f);
}

TEST(Slerp, DotOfPoint985StillFollowsTheArc) {
    // Just below the 0.99 threshold of the linear blend: the half-way rotation is the true
    // slerp, of unit length, not the shorter plain average.
    float      angle = std::acos(0.985f);
    Quaternion a{0, 0, 0, 1}, b{std::sin(angle), 0, 0, std::cos(angle)}, out;
    QuaternionSlerp(&a, &b, 0.5f, &out);
    ExpectQuaternion(out, std::sin(angle / 2), 0, 0, std::cos(angle / 2));
    EXPECT_NEAR(std::sqrt(out.x * out.x + out.w * out.w), 1.0f, 1e-6f);
}

TEST(Slerp, OutputMayBeEitherInput) {
    float      h = pi / 4;
    Quaternion a{0, 0, 0, 1}, b{0, 0, -std::sin(h), -std::cos(h)};
    Quaternion intoB = b;
    QuaternionSlerp(&a, &intoB, 0.5f, &intoB);
    ExpectQuaternion(intoB, 0, 0, std::sin(pi / 8), std::cos(pi / 8));
    Quaternion intoA = a;
    QuaternionSlerp(&intoA, &b, 0.5f, &intoA);
    ExpectQuaternion(intoA, 0, 0, std::sin(pi / 8), std::cos(pi / 8));
}

TEST(QuaternionToMatrix, WritesOnlyTheRotationPart) {
    Matrix34 m;
    for (int i = 0; i < 12; ++i)
        m.m[i] = 7.0f + i;
    Quaternion identity{0, 0, 0, 1};
    QuaternionToMatrix(&identity, &m);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(At(m, r, c), r == c ? 1.0f : 0.0f);
        EXPECT_EQ(At(m, r, 3), 7.0f + 4 * r + 3);
    }
}

TEST(QuaternionToMatrix, TurnsCounterClockwise) {
    // 90 degrees about z takes x to y (column vectors).
    float      h = pi / 4;
    Quaternion q{0, 0, std::sin(h), std::cos(h)};
    Matrix34   m;
    MatrixIdentity(&m);
    QuaternionToMatrix(&q, &m);
    Vector3 p{1, 0, 0}, out;
    VectorTransform(&p, &m, &out);
    ExpectVector(out, 0, 1, 0);
}

TEST(MatrixToQuaternion, IdentityAndTheConjugateOfEachBranch) {
    Matrix34 identity;
    MatrixIdentity(&identity);
    Quaternion q;
    MatrixToQuaternion(&identity, &q);
    ExpectQuaternion(q, 0, 0, 0, 1);

    // Positive trace, then each largest-diagonal case of the other branch (180-degree turns and
    // near-half turns about x, y and z).
    const Quaternion cases[] = {
        {0.1f, 0.2f, 0.3f, 0.927362f},
        {1, 0, 0, 0},
        {0, 1, 0, 0},
        {0, 0, 1, 0},
        {0.9f, 0.2f, 0.1f, 0.374166f},
        {0.1f, 0.9f, -0.2f, 0.374166f},
        {-0.2f, 0.1f, 0.9f, 0.374166f},
    };
    for (const Quaternion& source : cases) {
        Matrix34 m;
        MatrixIdentity(&m);
        QuaternionToMatrix(&source, &m);
        MatrixToQuaternion(&m, &q);
        // Equal up to the sign of the whole quaternion.
        float sign = (q.w * source.w + q.x * -source.x + q.y * -source.y + q.z * -source.z) < 0
                         ? -1.0f
                         : 1.0f;
        ExpectQuaternion(q, -source.x * sign, -source.y * sign, -source.z * sign, source.w * sign,
                         1e-5f);
    }
}

TEST(Euler, QuaternionAndMatrixAgreeAndTheTransposedIsTheInverse) {
    Vector3    degrees{30, -45, 60};
    Vector3    radians{degrees.x * pi / 180, degrees.y * pi / 180, degrees.z * pi / 180};
    Quaternion q;
    QuaternionFromEuler(&radians, &q);
    Matrix34 fromQuaternion, fromEuler, transposed;
    MatrixIdentity(&fromQuaternion);
    QuaternionToMatrix(&q, &fromQuaternion);
    MatrixFromEuler(&degrees, &fromEuler);
    ExpectMatrixNear(fromEuler, fromQuaternion, 1e-5f);

    MatrixFromEulerTransposed(&degrees, &transposed);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(At(transposed, r, c), At(fromEuler, c, r));
        EXPECT_EQ(At(transposed, r, 3), 0.0f);
        EXPECT_EQ(At(fromEuler, r, 3), 0.0f);
    }
    Matrix34 product, identity;
    MatrixMultiply(&fromEuler, &transposed, &product);
    MatrixIdentity(&identity);
    ExpectMatrixNear(product, identity, 1e-6f);
}

TEST(Euler, SingleAxesFollowTheRightHandRule) {
    // x by 90 degrees takes y to z; y by 90 takes z to x; z by 90 takes x to y.
    struct Case {
        Vector3 degrees, point, expected;
    } cases[] = {
        {{90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        Matrix34 m;
        MatrixFromEuler(&c.degrees, &m);
        Vector3 out;
        VectorTransform(&c.point, &m, &out);
        ExpectVector(out, c.expected.x, c.expected.y, c.expected.z);
    }
}

TEST(MatrixRotation, AxisRotationsAreTheTransposedConvention) {
    // MatrixRotationZ(a) is the inverse of the column-vector rotation by a: it takes y to x.
    Matrix34 x, y, z;
    MatrixRotationX(pi / 2, &x);
    MatrixRotationY(pi / 2, &y);
    MatrixRotationZ(pi / 2, &z);
    Vector3 out, ex{1, 0, 0}, ey{0, 1, 0}, ez{0, 0, 1};
    VectorTransform(&ez, &x, &out);
    ExpectVector(out, 0, 1, 0);
    VectorTransform(&ex, &y, &out);
    ExpectVector(out, 0, 0, 1);
    VectorTransform(&ey, &z, &out);
    ExpectVector(out, 1, 0, 0);
    for (const Matrix34* m : {&x, &y, &z})
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(At(*m, r, 3), 0.0f);
}

TEST(MatrixMultiply, AppliesTheRightOperandFirst) {
    Vector3  shift{1, 2, 3};
    Matrix34 translation, rotation, product;
    MatrixTranslation(&shift, &translation);
    MatrixRotationZ(pi / 2, &rotation);
    MatrixMultiply(&translation, &rotation, &product);
    Vector3 point{1, 0, 0}, out;
    VectorTransform(&point, &product, &out);
    ExpectVector(out, 1, 1, 3);

    // The translation column of the product carries both translations.
    Vector3  other{10, 20, 30};
    Matrix34 second, chained;
    MatrixTranslation(&other, &second);
    MatrixMultiply(&product, &second, &chained);
    EXPECT_NEAR(At(chained, 0, 3), 1 + 20, eps);
    EXPECT_NEAR(At(chained, 1, 3), 2 - 10, eps);
    EXPECT_NEAR(At(chained, 2, 3), 3 + 30, eps);
}

TEST(MatrixBuilders, IdentityScalingTranslationAndCopy) {
    Matrix34 m;
    for (float& e : m.m)
        e = 9;
    MatrixIdentity(&m);
    const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(m.m[i], identity[i]);

    Vector3 v{2, 3, 4};
    MatrixScaling(&v, &m);
    const float scaling[12] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(m.m[i], scaling[i]);

    MatrixTranslation(&v, &m);
    const float translation[12] = {1, 0, 0, 2, 0, 1, 0, 3, 0, 0, 1, 4};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(m.m[i], translation[i]);

    Matrix34 copy;
    MatrixCopy(&m, &copy);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(copy.m[i], m.m[i]);
}

TEST(Vector, ArithmeticDotAndCopy) {
    Vector3 a{1, 2, 3}, b{4, -5, 6}, out;
    VectorAdd(&a, &b, &out);
    ExpectVector(out, 5, -3, 9, 0);
    VectorSubtract(&a, &b, &a); // the output may be an input
    ExpectVector(a, -3, 7, -3, 0);
    EXPECT_EQ(VectorDot(&a, &b), -12 - 35 - 18);
    VectorCopy(&b, &out);
    ExpectVector(out, 4, -5, 6, 0);
}

TEST(Vector, Normalize) {
    Vector3 zero{0, 0, 0}, v{3, 0, 4};
    EXPECT_EQ(VectorNormalize(&zero), 0.0f);
    ExpectVector(zero, 0, 0, 0, 0);
    EXPECT_EQ(VectorNormalize(&v), 5.0f);
    ExpectVector(v, 0.6f, 0, 0.8f);
}

TEST(Vector, CompareToleratesAThousandth) {
    Vector3 a{1, 2, 3};
    for (int axis = 0; axis < 3; ++axis) {
        Vector3 close = a, far = a;
        (&close.x)[axis] += 0.0005f;
        (&far.x)[axis] -= 0.002f;
        EXPECT_TRUE(VectorCompare(&a, &close)) << axis;
        EXPECT_FALSE(VectorCompare(&a, &far)) << axis;
    }
}

TEST(Vector, WrapAngles) {
    const float fpi = 3.1415927f, twoPi = 6.2831855f;
    Vector3     v{7.0f, -fpi, fpi - 0.001f};
    VectorWrapAngles(&v);
    EXPECT_EQ(v.x, 7.0f - twoPi);
    EXPECT_EQ(v.y, -fpi);
    EXPECT_EQ(v.z, fpi - 0.001f);

    Vector3 edges{fpi, -7.0f, 3 * twoPi + 1.0f};
    VectorWrapAngles(&edges);
    EXPECT_EQ(edges.x, fpi - twoPi); // pi itself wraps to -pi
    EXPECT_EQ(edges.y, -7.0f + twoPi);
    EXPECT_NEAR(edges.z, 1.0f, 1e-5f);
}

TEST(Vector, WrapAnglesEndsOnHugeAndInfiniteAngles) {
    const float inf = std::numeric_limits<float>::infinity();
    Vector3     v{1e30f, -3.0e9f, 123456.7f};
    VectorWrapAngles(&v);
    for (float angle : {v.x, v.y, v.z}) {
        EXPECT_GE(angle, -3.1415927f);
        EXPECT_LT(angle, 3.1415927f);
    }
    // 123456.7 is 19648.7... turns: the remainder matches double arithmetic.
    double expected = std::remainder(static_cast<double>(123456.7f), 2 * 3.14159265358979);
    EXPECT_NEAR(v.z, expected, 1e-2);

    Vector3 infinite{inf, -inf, std::nanf("")};
    VectorWrapAngles(&infinite);
    EXPECT_EQ(infinite.x, inf);
    EXPECT_EQ(infinite.y, -inf);
    EXPECT_TRUE(std::isnan(infinite.z));
}

} // namespace
