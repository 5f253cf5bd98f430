// The reports accumulator's condensed sets and the instance transform.
#include "unreal/InstanceTransform.h"
#include "unreal/UnrealReportsAccumulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using Reports = gnrx::Reports;

// Checks how the reports of several shapes are condensed into one set and how a 4x4 matrix is
// split into rotation, translation and scale. Report names and texts are held by shared pointer,
// so small helpers build them for the input and copy the results back into plain values that can
// be compared. Each reports case adds its sets under one id, finishes the accumulator and reads
// the condensed set from the collection. The matrix cases are a fixed table, followed by seeded
// random rotations.
Reports::Key key(const std::wstring& name) {
    return std::make_shared<const std::wstring>(name);
}
std::shared_ptr<const std::wstring> text(const std::wstring& value) {
    return std::make_shared<const std::wstring>(value);
}

// Copies the texts out, since comparing the pairs directly would compare pointers. The order is
// kept, so the comparison also checks the sorting.
std::vector<std::pair<std::wstring, std::wstring>> strings(const Reports& r) {
    std::vector<std::pair<std::wstring, std::wstring>> result;
    for (const auto& [name, value] : r.strings)
        result.emplace_back(*name, *value);
    return result;
}

std::vector<std::pair<std::wstring, double>> floats(const Reports& r) {
    std::vector<std::pair<std::wstring, double>> result;
    for (const auto& [name, value] : r.floats)
        result.emplace_back(*name, value);
    return result;
}

TEST(UnrealReportsAccumulator, FinishCondensesEachNameToOneEntry) {
    struct Case {
        const char* name;
        std::vector<Reports> shapes; // one set per visited shape
        // Expected sums, one per name: 10.0 and 5.5 under "area" give 15.5. These values are exact
        // in binary, so they can be compared with ==.
        std::vector<std::pair<std::wstring, double>> floats;
        // Expected texts. Bools end up here as "True" or "False", and several values of one name
        // are joined with ";" in visit order. A bool and a string of one name are not joined but
        // stay two entries, the bool first.
        std::vector<std::pair<std::wstring, std::wstring>> strings;
    };
    const Case cases[] = {
        {"floats sum up",
         {Reports({}, {{key(L"area"), 10.0}}, {}), Reports({}, {{key(L"area"), 5.5}}, {})},
         {{L"area", 15.5}},
         {}},
        {"bools join in visit order",
         {Reports({{key(L"ok"), true}, {key(L"ok"), false}}, {}, {}), Reports({{key(L"ok"), true}}, {}, {})},
         {},
         {{L"ok", L"True;False;True"}}},
        {"strings join, one stays as it is",
         {Reports({}, {}, {{key(L"part"), text(L"wall")}, {key(L"one"), text(L"x")}}),
          Reports({}, {}, {{key(L"part"), text(L"roof")}})},
         {},
         {{L"one", L"x"}, {L"part", L"wall;roof"}}},
        {"two empty values give one separator",
         {Reports({}, {}, {{key(L"e"), text(L"")}, {key(L"e"), text(L"")}})},
         {},
         {{L"e", L";"}}},
        {"one empty value gives an empty text", {Reports({}, {}, {{key(L"e"), text(L"")}})}, {}, {{L"e", L""}}},
        {"a bool and a string of one name: the bool first",
         {Reports({{key(L"n"), false}}, {}, {{key(L"n"), text(L"s")}})},
         {},
         {{L"n", L"False"}, {L"n", L"s"}}},
        {"names sorted per list",
         {Reports({{key(L"b"), true}, {key(L"a"), true}}, {{key(L"z"), 1.0}, {key(L"y"), 2.0}},
                  {{key(L"d"), text(L"1")}, {key(L"c"), text(L"2")}})},
         {{L"y", 2.0}, {L"z", 1.0}},
         {{L"a", L"True"}, {L"b", L"True"}, {L"c", L"2"}, {L"d", L"1"}}},
        {"no reports", {Reports()}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto accumulator = unreal::UnrealReportsAccumulator::create();
        gnrx::ReportsMap collection;
        // Keeps a hold on the sets handed to the accumulator, so that they can be inspected after
        // finish.
        std::vector<std::shared_ptr<Reports>> sets;
        for (const Reports& r : c.shapes) {
            sets.push_back(std::make_shared<Reports>(r));
            // All shapes of a case go under id 0, so the collection must have one entry, even for
            // the case whose only set is empty.
            accumulator->add(collection, 0, sets.back());
        }
        accumulator->finish(collection);
        ASSERT_EQ(collection.size(), 1u);
        const Reports& condensed = *collection.at(0);
        // The condensed set has no bools left, because they have been turned into strings.
        EXPECT_TRUE(condensed.bools.empty());
        EXPECT_EQ(floats(condensed), c.floats);
        EXPECT_EQ(strings(condensed), c.strings);
        // The shapes' own sets are unchanged.
        for (std::size_t k = 0; k < sets.size(); ++k)
            EXPECT_EQ(sets[k]->bools.size() + sets[k]->floats.size() + sets[k]->strings.size(),
                      c.shapes[k].bools.size() + c.shapes[k].floats.size() + c.shapes[k].strings.size());
    }
}

TEST(UnrealReportsAccumulator, NamesOrderByUTF16CodeUnits) {
    // U+1F600 is a surrogate pair (0xD83D ...) and orders before U+FF01 in UTF-16.
    const Reports r({}, {{key(L"\uFF01"), 1.0}, {key(L"\U0001F600"), 2.0}}, {});
    // Where wchar_t has 32 bits, a plain comparison would put U+FF01 first, as 0xFF01 is less than
    // 0x1F600. By UTF-16 units 0xD83D is less than 0xFF01, which reverses the two.
    const auto condensed = unreal::condenseReports(r);
    ASSERT_EQ(condensed->floats.size(), 2u);
    EXPECT_EQ(*condensed->floats[0].first, L"\U0001F600");
}

using Matrix = std::vector<double>;

// Lays the axes out column by column: x in elements 0 to 2, y in 4 to 6, z in 8 to 10, the
// translation in 12 to 14 and a 1 at the end.
Matrix matrix(const std::array<double, 3>& x, const std::array<double, 3>& y, const std::array<double, 3>& z,
              const std::array<double, 3>& t = {0, 0, 0}) {
    return {x[0], x[1], x[2], 0, y[0], y[1], y[2], 0, z[0], z[1], z[2], 0, t[0], t[1], t[2], 1};
}

TEST(InstanceTransform, RotationTranslationAndScaleInTheScenesFrame) {
    struct Case {
        const char* name;
        Matrix m;
        // The scalar part comes last, so no rotation is {0, 0, 0, 1}.
        std::array<float, 4> rotation;
        std::array<float, 3> translation, scale;
    };
    // Lengths grow by 100 and y and z change places, so (1, 2, 3) becomes (100, 300, 200). A
    // mirrored matrix gets a negative scale on all three axes and a rotation that makes up for it:
    // -1 times a half turn about x again mirrors only x. A matrix without volume gives scale 0 and
    // the fixed rotation {0, 0.5, 0, 0}, which is not of unit length. The exchange also turns a
    // positive quarter turn about y into a negative one about z, hence -sin 45°.
    const Case cases[] = {
        {"identity", matrix({1, 0, 0}, {0, 1, 0}, {0, 0, 1}), {0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1}},
        {"translation in centimetres, y and z exchanged",
         matrix({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}),
         {0, 0, 0, 1},
         {100, 300, 200},
         {1, 1, 1}},
        {"y scaled by 2", matrix({1, 0, 0}, {0, 2, 0}, {0, 0, 1}), {0, 0, 0, 1}, {0, 0, 0}, {1, 1, 2}},
        {"mirrored x", matrix({-1, 0, 0}, {0, 1, 0}, {0, 0, 1}), {1, 0, 0, 0}, {0, 0, 0}, {-1, -1, -1}},
        {"singular with three non-zero axes",
         matrix({1, 0, 0}, {1, 0, 0}, {0, 0, 1}),
         {0, 0.5f, 0, 0},
         {0, 0, 0},
         {0, 0, 0}},
        {"a quarter turn about y",
         matrix({0, 0, -1}, {0, 1, 0}, {1, 0, 0}),
         {0, 0, -0.70710678f, 0.70710678f},
         {0, 0, 0},
         {1, 1, 1}},
        {"a zero-length axis", matrix({1, 0, 0}, {0, 0, 0}, {0, 0, 1}), {0, 0.5f, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const unreal::InstanceTransform t = unreal::toInstanceTransform(c.m);
        for (int k = 0; k < 4; ++k) {
            // A zero-length axis cannot be normalized, and its division must not reach the
            // rotation as NaN.
            EXPECT_FALSE(std::isnan(t.rotation[k]));
            // Compares component by component, so the sign counts, although a quaternion and its
            // negative describe the same rotation.
            EXPECT_NEAR(t.rotation[k], c.rotation[k], 1e-6) << k;
        }
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(t.translation[k], c.translation[k]) << k;
            EXPECT_FLOAT_EQ(t.scale[k], c.scale[k]) << k;
        }
    }
}

// Seeded random proper rotations times positive scales: a unit quaternion, and the axis lengths
// as the scale with y and z exchanged.
TEST(InstanceTransform, ProperRotationsGiveUnitQuaternionsAndTheAxisLengthsProperty) {
    // A fixed seed makes each run draw the same sequence, so a failing n can be reproduced.
    std::mt19937 random(7);
    // Lengths start at 0.1, which keeps the matrices away from the singular case and its zero
    // scale.
    std::uniform_real_distribution<double> angle(-M_PI, M_PI), length(0.1, 10.0), unit(-1.0, 1.0);
    for (int n = 0; n < 500; ++n) {
        // A rotation about a random axis (Rodrigues), columns scaled.
        double ax = unit(random), ay = unit(random), az = unit(random);
        const double norm = std::sqrt(ax * ax + ay * ay + az * az);
        // Too short an axis cannot be normalized reliably, so this sample is skipped and the loop
        // may check fewer than 500 matrices.
        if (norm < 1e-3)
            continue;
        ax /= norm, ay /= norm, az /= norm;
        const double a = angle(random), c = std::cos(a), s = std::sin(a), C = 1 - c;
        const double r[3][3] = {{c + ax * ax * C, ax * ay * C - az * s, ax * az * C + ay * s},
                                {ay * ax * C + az * s, c + ay * ay * C, ay * az * C - ax * s},
                                {az * ax * C - ay * s, az * ay * C + ax * s, c + az * az * C}};
        // One factor per source axis, in the order x, y, z.
        const double k[3] = {length(random), length(random), length(random)};
        Matrix m(16, 0.0);
        // Scales whole columns, so that each axis gets the length k[col]. The index runs down the
        // columns: row 1 of column 2 goes to element 9.
        for (int col = 0; col < 3; ++col)
            for (int row = 0; row < 3; ++row)
                m[static_cast<std::size_t>(4 * col + row)] = r[row][col] * k[col];
        m[15] = 1;
        const unreal::InstanceTransform t = unreal::toInstanceTransform(m);
        const auto& q = t.rotation;
        EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0, 1e-6) << n;
        // The tolerance grows with the length, because a fixed one would be too strict for 10 or
        // too loose for 0.1. No sign is needed, as a proper rotation with positive factors mirrors
        // nothing.
        EXPECT_NEAR(t.scale[0], k[0], 1e-5 * k[0]) << n;
        // From here the indices cross: the scene's y scale is the length of the source z axis, and
        // its z scale that of the source y axis.
        EXPECT_NEAR(t.scale[1], k[2], 1e-5 * k[2]) << n;
        EXPECT_NEAR(t.scale[2], k[1], 1e-5 * k[1]) << n;
    }
}

} // namespace
