/*
 * Checks matrix inversion, the conversion between Euler angles in degrees and rotation matrices,
 * angles between vectors, and two small helpers. The rotation tests go from angles to a matrix,
 * back to angles and to a matrix again, and compare matrices first, because different angle
 * triples can describe one rotation. Where angles are compared directly, wrapDifference removes
 * full turns.
 */
#include "util/IndexList.h"
#include "util/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

using util::Matrixf;
using util::Vector3f;

// Fills the diagonal elements 0, 5 and 10; element 15 keeps the 1 of the identity, so the
// determinant is x * y * z.
Matrixf scale(float x, float y, float z) {
    Matrixf m = Matrixf::identity();
    m[0] = x;
    m[5] = y;
    m[10] = z;
    return m;
}

TEST(MatrixInverseTest, InverseOfTranslationRotationAndScale) {
    Matrixf r;
    Matrixf::fromEulerAngles(r, 30.0f, 40.0f, 50.0f);
    Matrixf m = Matrixf::identity();
    Matrixf::translateXYZ(m, 1, 2, 3);
    Matrixf::multiplyInPlace(m, r);
    Matrixf::multiplyInPlace(m, scale(2, 3, 4));
    // m is translation * rotation * scale, so the inverse has to undo all three together.
    // Multiplying back and comparing with the identity needs no inverse worked out by hand.
    const Matrixf inv = Matrixf::invertOrThrow(m);
    Matrixf product;
    Matrixf::multiply(product, m, inv);
    const Matrixf id = Matrixf::identity();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(product[i], id[i], 1e-5f) << i;
    EXPECT_EQ(Matrixf::invertOrThrow(id), id);
}

TEST(MatrixInverseTest, SingularBandAndMessage) {
    // The determinant of a scale is the product of its factors.
    EXPECT_THROW(Matrixf::invertOrThrow(scale(1e-26f, 1, 1)), Matrixf::SingularMatrixException);
    // Together with the case above, this places the limit for the determinant between 1e-26 and
    // 1e-24.
    EXPECT_NO_THROW(Matrixf::invertOrThrow(scale(1e-24f, 1, 1)));
    try {
        Matrixf::invertOrThrow(scale(1, 0, 1));
        // Reached only when nothing was thrown. The handler takes std::runtime_error, so the
        // exception must also be catchable by that base type.
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Matrix is singular, operation not possible.");
    }
    EXPECT_THROW(util::Matrixd::invertOrThrow(util::Matrixd{}), util::Matrixd::SingularMatrixException);
    // A NaN determinant does not throw.
    const Matrixf nan = Matrixf::invertOrThrow(scale(std::nanf(""), 1, 1));
    EXPECT_TRUE(std::isnan(nan[0]));
}

TEST(RotationAnglesTest, NormalizeEulerAngles) {
    struct Case {
        Vector3f in, out;
    };
    // A triple may be replaced by another one for the same rotation: half turns about x and z
    // together equal a half turn about y, so (180, 0, 180) becomes (0, 180, 0). Single angles are
    // wrapped by full turns, 270 to -90 and -190 to 170.
    const Case cases[] = {
        {{30, 40, 50}, {30, 40, 50}}, {{180, 0, 180}, {0, 180, 0}}, // (360, 180, 360) wraps to two zeros
        {{0, 0, 270}, {0, 0, -90}},   {{-190, 0, 0}, {170, 0, 0}},  {{360, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Vector3f v = c.in;
        util::normalizeEulerAngles(v.x, v.y, v.z);
        EXPECT_NEAR(v.x, c.out.x, 1e-4f);
        EXPECT_NEAR(v.y, c.out.y, 1e-4f);
        EXPECT_NEAR(v.z, c.out.z, 1e-4f);
    }
}

// Difference of two angles in degrees, brought into -180..180. For 179 and -179 fmod leaves 358,
// and subtracting 360 gives -2, the short way round.
float wrapDifference(float a, float b) {
    float d = std::fmod(a - b, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    if (d < -180.0f)
        d += 360.0f;
    return d;
}

// Every rotation of a grid, including y = +-90 where only x - z or x + z is fixed, comes back
// as an equal matrix; the angles themselves only where they are unique.
TEST(RotationAnglesTest, RoundTripOverAGrid) {
    const float values[] = {-179, -135, -90, -45, -10, 0, 10, 45, 90, 135, 179};
    for (float x : values) {
        for (float y : {-90.0f, -60.0f, -30.0f, 0.0f, 30.0f, 60.0f, 90.0f}) {
            for (float z : values) {
                Matrixf r;
                Matrixf::fromEulerAngles(r, x, y, z);
                const Vector3f a = Matrixf::getRotationAngles(r);
                // Goes through the overload that takes three packed floats, so both forms of
                // fromEulerAngles are covered.
                const float packed[3] = {a.x, a.y, a.z};
                Matrixf back;
                Matrixf::fromEulerAngles(back, packed);
                for (int i = 0; i < 16; ++i)
                    ASSERT_NEAR(back[i], r[i], 2e-5f) << x << " " << y << " " << z << " element " << i;
                // y = +-90 and x or z = +-179 are left out of the angle comparison; the matrix
                // comparison above covers them.
                if (std::fabs(y) < 90.0f && std::fabs(x) < 170.0f && std::fabs(z) < 170.0f) {
                    EXPECT_NEAR(wrapDifference(a.x, x), 0.0f, 2e-3f);
                    EXPECT_NEAR(wrapDifference(a.y, y), 0.0f, 2e-3f);
                    EXPECT_NEAR(wrapDifference(a.z, z), 0.0f, 2e-3f);
                }

                float ax, ay, az;
                // Elements 0-2, 4-6 and 8-10 are the images of the x, y and z axes under r. The
                // angles found from them must rebuild the same matrix, with a tolerance 100 times
                // wider than above.
                const Vector3f X{r[0], r[1], r[2]}, Y{r[4], r[5], r[6]}, Z{r[8], r[9], r[10]};
                Matrixf::anglesFromAxes(X, Y, Z, ax, ay, az);
                Matrixf fromAxes;
                Matrixf::fromEulerAngles(fromAxes, ax, ay, az);
                for (int i = 0; i < 16; ++i)
                    ASSERT_NEAR(fromAxes[i], r[i], 2e-3f) << x << " " << y << " " << z << " element " << i;
            }
        }
    }
}

TEST(RotationAnglesTest, GimbalLockKeepsTheDifference) {
    Matrixf r;
    Matrixf::fromEulerAngles(r, 30.0f, 90.0f, 50.0f);
    const Vector3f a = Matrixf::getRotationAngles(r);
    // y is still determined by the rotation and is checked alone, while x and z are checked only
    // through their difference.
    EXPECT_NEAR(a.y, 90.0f, 1e-3f);
    // Only x - z is fixed at y = 90: (30, 90, 50) and (-150, 90, -130) are the same rotation.
    EXPECT_NEAR(wrapDifference(a.x - a.z, -20.0f), 0.0f, 0.05f);
}

TEST(AngleBetweenTest, ChordFormula) {
    const Vector3f x{1, 0, 0};
    EXPECT_EQ(util::angleBetween(x, x), 0.0f);
    EXPECT_NEAR(util::angleBetween(x, Vector3f{-1, 0, 0}), 3.14159265f, 1e-6f);
    EXPECT_NEAR(util::angleBetween(x, Vector3f{0, 1, 0}), 1.57079633f, 1e-6f);
    // Makes {-h, h, 0} a unit vector at 135 degrees, which is 3 * pi / 4 in radians.
    const float h = std::sqrt(0.5f);
    EXPECT_NEAR(util::angleBetween(x, Vector3f{-h, h, 0}), 3.0f * 0.785398163f, 1e-6f);
    EXPECT_NEAR(util::angleBetweenUnitVectors(util::Vector3d{0, 0, 1}, util::Vector3d{0, 0, -1}), M_PI, 1e-12);
    EXPECT_NEAR(util::angleBetweenUnitVectors(util::Vector3d{0, 1, 0}, util::Vector3d{1, 0, 0}), M_PI / 2, 1e-12);
}

TEST(SmallHelpersTest, IsNonZeroAndIndexList) {
    EXPECT_FALSE(util::isNonZero(util::Vector3d{0, -0.0, 0}));
    // The square of 1e-300 underflows to 0 in a double, so a test by squared length would miss
    // this vector. The -0.0 above compares equal to 0 and counts as zero.
    EXPECT_TRUE(util::isNonZero(util::Vector3d{0, 1e-300, 0}));

    std::ostringstream empty;
    util::writeIndexList(empty, {});
    EXPECT_EQ(empty.str(), "(0) [ ]");
    std::ostringstream two;
    util::writeIndexList(two, std::vector<std::uint32_t>{4, 7});
    EXPECT_EQ(two.str(), "(2) [ 4, 7 ]");
}

} // namespace
