/*
 * Runs math built-ins through a fixture's processor, each picked at compile time by name and
 * signature, and compares the returned values along with the warnings collected in the fixture's
 * messages. Message counts add up within a test, so the order of calls matters where they are
 * checked. The random test writes the top shape's generator state directly to force known draws.
 * The last test calls the Euler angle helper without a processor.
 */
#include "BuiltinTestSupport.h"

#include "shape/Shape.h"
#include "util/EulerAngleDifference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace builtintest;
using srb::builtinId;

constexpr double kInf = std::numeric_limits<double>::infinity();

// The length test has to come first: with a shorter text the unsigned subtraction would wrap and
// compare would throw std::out_of_range.
bool endsWith(const std::wstring& text, const std::wstring& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(MathBuiltins, DomainChecksWarnAndReturnNaN) {
    builtintest::DecimalCommaLocale comma; // the number in the warning keeps its point
    ProcessorFixture f;
    srb::Processor& p = f.processor();
    EXPECT_TRUE(std::isnan(call<builtinId("sqrt", "(D)D")>(p, -4.0)));
    ASSERT_EQ(f.messages().size(), 1u);
    EXPECT_TRUE(
        endsWith(f.messages()[0], L"Invalid argument: -4.000000. Returning NaN. Argument must not be negative."))
        << narrow(f.messages()[0]);
    EXPECT_EQ(p.out().record.srlErrors[0]->level, 1); // a warning

    // Negative zero is not below zero, so it passes the check without a warning. Since -0.0 ==
    // 0.0, the equality alone can't see the sign and signbit has to.
    const double negativeZero = call<builtinId("sqrt", "(D)D")>(p, -0.0);
    EXPECT_EQ(negativeZero, 0.0);
    EXPECT_TRUE(std::signbit(negativeZero));
    EXPECT_EQ(f.messages().size(), 1u);

    // The warning prints six decimals, so 1.0000001 shows up as 1.000000 even though it lies
    // outside the range.
    EXPECT_TRUE(std::isnan(call<builtinId("acos", "(D)D")>(p, 1.0000001)));
    ASSERT_EQ(f.messages().size(), 2u);
    EXPECT_TRUE(endsWith(f.messages()[1], L"Invalid argument: 1.000000. Returning NaN. Argument must be in [-1,1]."));
    EXPECT_TRUE(std::isnan(call<builtinId("asin", "(D)D")>(p, -kInf)));
    EXPECT_EQ(f.messages().size(), 3u);
    // A NaN argument passes without a warning.
    EXPECT_TRUE(std::isnan(call<builtinId("sqrt", "(D)D")>(p, std::nan(""))));
    EXPECT_EQ(f.messages().size(), 3u);
}

TEST(MathBuiltins, ValuesInDegreesAndRounding) {
    ProcessorFixture f;
    srb::Processor& p = f.processor();
    EXPECT_EQ(call<builtinId("acos", "(D)D")>(p, -1.0), 180.0);
    EXPECT_EQ(call<builtinId("asin", "(D)D")>(p, 1.0), 90.0);
    EXPECT_EQ(call<builtinId("atan", "(D)D")>(p, 1.0), 45.0);
    // The first argument is y: y = 1, x = -1 lies in the second quadrant at 135 degrees; swapped
    // arguments would give -45.
    EXPECT_EQ(call<builtinId("atan2", "(D,D)D")>(p, 1.0, -1.0), 135.0);
    EXPECT_EQ(call<builtinId("atan2", "(D,D)D")>(p, 1.0, 1.0), 45.0);
    EXPECT_NEAR(call<builtinId("sin", "(D)D")>(p, 30.0), 0.5, 1e-15);
    EXPECT_NEAR(call<builtinId("cos", "(D)D")>(p, 60.0), 0.5, 1e-15);
    EXPECT_NEAR(call<builtinId("tan", "(D)D")>(p, 45.0), 1.0, 1e-15);
    EXPECT_EQ(call<builtinId("abs", "(D)D")>(p, -2.0), 2.0);
    EXPECT_EQ(*call<builtinId("abs", "(FA)FA")>(p, floats({-1, 2}))->toString(), L"(2)[1,2]");
    // Halves go to the even neighbour: 2.5 gives 2 while 3.5 gives 4.
    for (const auto& [x, r] : {std::pair{2.5, 2.0}, {3.5, 4.0}, {-2.5, -2.0}, {0.4, 0.0}})
        EXPECT_EQ(call<builtinId("rint", "(D)D")>(p, x), r) << x;
    EXPECT_EQ(call<builtinId("rint", "(FA)FA")>(p, floats({2.5, 3.5, -2.5}))->elements(),
              (std::vector<double>{2, 4, -2}));
    EXPECT_EQ(call<builtinId("ceil", "(D)D")>(p, 1.2), 2.0);
    EXPECT_EQ(call<builtinId("floor", "(FA)FA")>(p, floats({1.7}, 1))->elements(), (std::vector<double>{1}));
    // Unlike sqrt and acos, ln reports nothing for arguments outside its domain; the empty message
    // list at the end covers these two calls as well.
    EXPECT_EQ(call<builtinId("ln", "(D)D")>(p, 0.0), -kInf);
    EXPECT_TRUE(std::isnan(call<builtinId("ln", "(D)D")>(p, -1.0)));
    EXPECT_EQ(call<builtinId("log10", "(D)D")>(p, 1000.0), 3.0);
    EXPECT_NEAR(call<builtinId("exp", "(D)D")>(p, 1.0), 2.718281828459045, 1e-15);
    EXPECT_EQ(call<builtinId("pow", "(D,D)D")>(p, 2.0, 10.0), 1024.0);
    EXPECT_TRUE(f.messages().empty());
}

TEST(MathBuiltins, Tests) {
    ProcessorFixture f;
    srb::Processor& p = f.processor();
    EXPECT_TRUE(call<builtinId("isinf", "(D)Z")>(p, -kInf));
    EXPECT_FALSE(call<builtinId("isnan", "(D)Z")>(p, kInf));
    EXPECT_TRUE(call<builtinId("isNull", "(D)Z")>(p, std::nan("")));
    // A string counts as null when it is exactly the one character U+E000; with more text after
    // it, or when empty, it is an ordinary value.
    EXPECT_TRUE(call<builtinId("isNull", "(S)Z")>(p, str(L"\xE000")));
    EXPECT_FALSE(call<builtinId("isNull", "(S)Z")>(p, str(L"\xE000x")));
    EXPECT_FALSE(call<builtinId("isNull", "(S)Z")>(p, str(L"")));
    EXPECT_EQ(call<builtinId("isNull", "(SA)BA")>(p, strings({L"\xE000", L""}))->elements(),
              (std::vector<unsigned char>{1, 0}));
    EXPECT_EQ(call<builtinId("isNull", "(FA)BA")>(p, floats({std::nan(""), 1}))->elements(),
              (std::vector<unsigned char>{1, 0}));
    EXPECT_EQ(call<builtinId("isinf", "(FA)BA")>(p, floats({kInf, 1}))->elements(), (std::vector<unsigned char>{1, 0}));
    EXPECT_EQ(call<builtinId("isnan", "(FA)BA")>(p, floats({kInf, std::nan("")}))->elements(),
              (std::vector<unsigned char>{0, 1}));
}

TEST(MathBuiltins, RandomNumbersStepTheShapeGenerator) {
    ProcessorFixture f;
    srb::Processor& p = f.processor();
    p.derivationRunFlag = 1;
    core::Shape& shape = *p.topShape();
    // 4096 * 238785 + 150889 = 714024 (mod 714025): r is exactly 1.
    shape.random.state = 238785;
    EXPECT_EQ(call<builtinId("rand", "()D")>(p), 1.0);
    shape.random.state = 238785;
    // With the draw forced to 1, p(1) is still false, as a strict draw < 1 gives.
    EXPECT_FALSE(call<builtinId("p", "(D)Z")>(p, 1.0));
    shape.random.state = 238785;
    // 2 + 1 * (5 - 2) = 5, so the upper bound can itself be returned.
    EXPECT_EQ(call<builtinId("rand", "(D,D)D")>(p, 2.0, 5.0), 5.0);
    shape.random.state = 238785;
    EXPECT_EQ(call<builtinId("rand", "(D)D")>(p, 4.0), 4.0);
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(call<builtinId("p", "(D)Z")>(p, 0.0));

    // Two draws continue one sequence: the second is the generator's next uniform value.
    core::ShapeRandom expected = shape.random;
    // Drawn from the copy, so the shape's own state stays put until the built-ins run. The values
    // are floats, and widening them to double is exact, which permits EXPECT_EQ.
    const float first = expected.uniform();
    const float second = expected.uniform();
    EXPECT_EQ(call<builtinId("rand", "()D")>(p), static_cast<double>(first));
    EXPECT_EQ(call<builtinId("rand", "()D")>(p), static_cast<double>(second));
    EXPECT_EQ(shape.random.state, expected.state);
}

TEST(EulerAngleDifference, NearestEquivalentRotation) {
    const util::Vector3f a = util::eulerAngleDifference({0, 0, 0}, {0, 0, 350});
    EXPECT_NEAR(a.x, 0.0f, 1e-3f);
    EXPECT_NEAR(a.y, 0.0f, 1e-3f);
    EXPECT_NEAR(a.z, -10.0f, 1e-3f);
    const util::Vector3f b = util::eulerAngleDifference({170, 0, 0}, {-170, 0, 0});
    // The x angles are 20 degrees apart modulo 360. Half turns about y and z together equal a half
    // turn about x, so (-160, 180, 180) is that same rotation: 180 - 160 = 20.
    EXPECT_NEAR(b.x, -160.0f, 1e-3f);
    EXPECT_NEAR(b.y, 180.0f, 1e-3f);
    EXPECT_NEAR(b.z, 180.0f, 1e-3f);
    const util::Vector3f c = util::eulerAngleDifference({10, 20, 30}, {10, 20, 30});
    EXPECT_NEAR(c.x, 0.0f, 1e-4f);
    EXPECT_NEAR(c.y, 0.0f, 1e-4f);
    EXPECT_NEAR(c.z, 0.0f, 1e-4f);
}

} // namespace
