/*
 * Pins the conventions of Matrixf with small cases that can be worked by hand: translation sits in
 * elements 12 to 14, a product applies its right operand first, and Euler angles turn about x,
 * then y, then z. Most tests build a matrix and send a point through transformPoint, choosing
 * numbers for which the opposite order would give another result. The last test covers
 * normalization, cross and dot product of Vector3f.
 */
#include "util/Matrix.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using util::Matrixf;
using util::Vector3f;

// Allows 1e-6 per component, since the sine and cosine of 90 degrees in float are not exactly 1
// and 0.
void expectNear(const Vector3f& actual, const Vector3f& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6f);
    EXPECT_NEAR(actual.y, expected.y, 1e-6f);
    EXPECT_NEAR(actual.z, expected.z, 1e-6f);
}

TEST(MatrixTest, EulerAnglesRotateAboutXThenYThenZ) {
    struct Case {
        Vector3f angles, in, out;
    };
    const Case cases[] = {
        {{90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
        {{0, 90, 0}, {1, 0, 0}, {0, 0, -1}},
        // X first, then Z: y goes to z under X, and z stays under Z.
        {{90, 0, 90}, {0, 1, 0}, {0, 0, 1}},
        {{90, 0, 90}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        Matrixf m;
        Matrixf::fromEulerAngles(m, c.angles.x, c.angles.y, c.angles.z);
        Vector3f out;
        Matrixf::transformPoint(m, c.in, out);
        expectNear(out, c.out);
        // The conversion has to fill the whole matrix, not just the rotation part: 1 in the corner
        // and no translation.
        EXPECT_EQ(m[15], 1.0f);
        EXPECT_EQ(m[12], 0.0f);
    }
}

TEST(MatrixTest, CofactorsOfAScale) {
    Matrixf s;
    // Only the diagonal is set, here and in expected; the test counts on a default-constructed
    // matrix holding zeros elsewhere.
    s[0] = s[5] = s[10] = 2;
    s[15] = 1;
    Matrixf c;
    Matrixf::cofactors(s, c);
    Matrixf expected;
    // Each of the first three cofactors is 2 * 2 * 1 = 4, and the last one is 2 * 2 * 2 = 8.
    expected[0] = expected[5] = expected[10] = 4;
    expected[15] = 8;
    EXPECT_EQ(c, expected);
}

TEST(MatrixTest, CofactorsAreDeterminantTimesInverseTranspose) {
    // Translation by (1, 2, 3): its inverse transpose moves the translation into the last row.
    Matrixf t = Matrixf::identity();
    Matrixf::translateXYZ(t, 1, 2, 3);
    Matrixf c;
    Matrixf::cofactors(t, c);
    Matrixf expected = Matrixf::identity();
    // The determinant is 1, so only the inverse transpose remains. The inverse holds -1, -2, -3 in
    // elements 12, 13, 14, and transposing moves them to 3, 7, 11.
    expected[3] = -1;
    expected[7] = -2;
    expected[11] = -3;
    EXPECT_EQ(c, expected);
}

TEST(MatrixTest, ZeroRotationLeavesMatrixBitForBit) {
    Matrixf m;
    for (int i = 0; i < 16; ++i)
        m[i] = 0.1f * float(i) + 0.3f;
    const Matrixf before = m;
    Matrixf::rotateEuler(m, Vector3f{0, 0, 0});
    // Compares bytes and not values, so even a rounding in the last bit from multiplying by an
    // identity would show.
    EXPECT_EQ(std::memcmp(&m, &before, sizeof m), 0);
}

TEST(MatrixTest, TranslatePostMultiplies) {
    // Scale by 2 first, then translate by (1, 2, 3) in the scaled frame: the translation doubles.
    Matrixf m;
    m[0] = m[5] = m[10] = 2;
    m[15] = 1;
    Matrixf::translate(m, Vector3f{1, 2, 3});
    EXPECT_EQ(m[12], 2.0f);
    EXPECT_EQ(m[13], 4.0f);
    EXPECT_EQ(m[14], 6.0f);
    EXPECT_EQ(m[15], 1.0f);
    Vector3f p;
    Matrixf::transformPoint(m, Vector3f{1, 1, 1}, p);
    // (1, 1, 1) is first moved to (2, 3, 4) and then doubled.
    EXPECT_EQ(p, (Vector3f{4, 6, 8}));
}

TEST(MatrixTest, FromTranslationRotationAppliesRotationFirst) {
    // Three translation values come first, then three angles in degrees. The point (1, 0, 0) turns
    // to (0, 1, 0) and then moves to (10, 1, 0); moving first would give (0, 11, 0).
    const float values[6] = {10, 0, 0, 0, 0, 90};
    Matrixf m;
    Matrixf::fromTranslationRotation(m, values);
    Vector3f p;
    Matrixf::transformPoint(m, Vector3f{1, 0, 0}, p);
    expectNear(p, Vector3f{10, 1, 0});
}

TEST(MatrixTest, MultiplyAppliesRightOperandFirst) {
    Matrixf t = Matrixf::identity();
    Matrixf::translateXYZ(t, 1, 0, 0);
    Matrixf s;
    s[0] = s[5] = s[10] = 3;
    s[15] = 1;
    Matrixf ts;
    Matrixf::multiply(ts, t, s);
    Vector3f p;
    Matrixf::transformPoint(ts, Vector3f{1, 1, 1}, p);
    // Scaling first gives (3, 3, 3) and then (4, 3, 3). The other order would give (6, 3, 3).
    EXPECT_EQ(p, (Vector3f{4, 3, 3}));
}

TEST(Vector3Test, NormalizeGetLength) {
    Vector3f zero{0, 0, 0};
    // Starts at a value no length can have, so the 0 expected below must have been written by the
    // call.
    float length = -1;
    EXPECT_FALSE(Vector3f::normalizeGetLength(zero, length));
    EXPECT_EQ(length, 0.0f);
    // A zero vector has no direction: the call returns false and puts the y axis in its place, so
    // the caller still holds a unit vector.
    EXPECT_EQ(zero, (Vector3f{0, 1, 0}));

    Vector3f v{3, 0, 4};
    EXPECT_TRUE(Vector3f::normalizeGetLength(v, length));
    EXPECT_EQ(length, 5.0f);
    expectNear(v, Vector3f{0.6f, 0, 0.8f});

    Vector3f c;
    Vector3f::cross(c, Vector3f{1, 0, 0}, Vector3f{0, 1, 0});
    EXPECT_EQ(c, (Vector3f{0, 0, 1}));
    EXPECT_EQ(Vector3f::dot(Vector3f{1, 2, 3}, Vector3f{4, 5, 6}), 32.0f);
}

} // namespace
