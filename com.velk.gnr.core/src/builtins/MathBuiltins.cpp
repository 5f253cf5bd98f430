// Scalar mathematics of the rule language: the trigonometric functions in degrees, the domain
// checked functions with their warnings, rounding, the NaN, infinity and null tests (also of
// arrays) and the random numbers.

#include "builtins/BuiltinSupport.h"
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/Processor.h"

#include "derivation/DerivationContext.h"
#include "shape/Shape.h"
#include "values/ElementWise.h"

#include "util/Matrix.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>

namespace srb {

namespace {

using builtins::handle;

// Pi / 180 and its inverse 180 / pi: the rule language works in degrees, the standard library in
// radians.
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

// "%f": fixed notation, six decimals, whatever the locale.
std::wstring sixDecimals(double x) {
    // The largest double has 309 digits before the point; with sign, point and six decimals that
    // is 317 characters, so 400 always suffice and the error code needs no test.
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof(buffer), x, std::chars_format::fixed, 6);
    // to_chars writes no terminating zero, so the end comes from r.ptr. The characters are plain
    // ASCII and widen one by one.
    return std::wstring(buffer, r.ptr);
}

// Warns and yields the NaN for the caller to return. For sqrt(-4) the text is "Invalid argument:
// -4.000000. Returning NaN. Argument must not be negative."
double invalidArgument(Processor& p, double x, const wchar_t* condition) {
    p.addSRLWarning(L"Invalid argument: " + sixDecimals(x) + L". Returning NaN. " + condition);
    return std::numeric_limits<double>::quiet_NaN();
}

// The generator a draw of rand or p steps (see registerRandom).
core::ShapeRandom& drawGenerator(Processor& p) {
    core::Shape* shape = p.topShape();
    if (shape == nullptr)
        throw std::runtime_error("random number drawn without a current shape");
    // Besides choosing the shape's own generator, this return guards the code below, which reads
    // frameStack[1] and so needs at least two frames.
    if (p.derivationRunFlag != 0 || p.frameStack.size() < 2)
        return shape->random;
    if (p.srb == nullptr || !p.derivationContext)
        throw std::runtime_error("random number drawn outside a derivation");
    const SRB::MethodRecord* method = nullptr;
    {
        // The lock covers the search as well as the lazy building, since both use the set kept in
        // p.srb.
        std::lock_guard<std::mutex> lock(p.srb->initCallsMutex());
        std::unique_ptr<SRB::MethodSet>& calls = p.srb->initCalls();
        if (!calls) {
            // Filled as a local and moved in only when complete: if collectInitCalls throws, the
            // stored pointer stays null and the next draw builds the set afresh.
            auto built = std::make_unique<SRB::MethodSet>();
            p.srb->collectInitCalls(*built);
            calls = std::move(built);
        }
        // Walks from the innermost frame down to index 2. With five frames it looks at 4, 3 and 2;
        // with two frames the test 2 > 2 fails at once and the fallback below applies.
        for (std::size_t i = p.frameStack.size(); i-- > 2;) {
            if (calls->count(p.frameStack[i]->method) != 0) {
                method = p.frameStack[i]->method;
                break;
            }
        }
    }
    if (method == nullptr)
        method = p.frameStack[1]->method;
    // Only the seed of the shape's generator is read here; that generator itself is not stepped.
    // Method and seed together choose the stream.
    return p.derivationContext->getRandomStream(method, shape->random.seed);
}

double draw(Processor& p) {
    return static_cast<double>(drawGenerator(p).uniform());
}

void registerTrigonometry() {
    handle<builtinId("abs", "(D)D")>([](Processor&, double x) { return std::fabs(x); });
    handle<builtinId("abs", "(FA)FA")>([](Processor&, const GC::FloatArrayPtr& a) { return GC::absElements(*a); });
    // The scaled angle is rounded, so results can miss the exact value slightly: sin(180) gives
    // about 1.2e-16, not 0.
    handle<builtinId("sin", "(D)D")>([](Processor&, double x) { return std::sin(x * kDegToRad); });
    handle<builtinId("cos", "(D)D")>([](Processor&, double x) { return std::cos(x * kDegToRad); });
    handle<builtinId("tan", "(D)D")>([](Processor&, double x) { return std::tan(x * kDegToRad); });
    // The ordinate comes first: atan2(1, 0) gives 90.
    handle<builtinId("atan2", "(D,D)D")>([](Processor&, double y, double x) { return std::atan2(y, x) * kRadToDeg; });
}

void registerFunctions() {
    handle<builtinId("sqrt", "(D)D")>([](Processor& p, double x) {
        // NaN fails this comparison and passes through std::sqrt as NaN, without a warning.
        if (x < 0)
            return invalidArgument(p, x, L"Argument must not be negative.");
        return std::sqrt(x);
    });
    handle<builtinId("acos", "(D)D")>([](Processor& p, double x) {
        // Both bounds are allowed: 1 gives 0 and -1 gives 180. NaN fails both comparisons and
        // comes out as NaN without a warning.
        if (x < -1 || x > 1)
            return invalidArgument(p, x, L"Argument must be in [-1,1].");
        return std::acos(x) * kRadToDeg;
    });
    handle<builtinId("asin", "(D)D")>([](Processor& p, double x) {
        if (x < -1 || x > 1)
            return invalidArgument(p, x, L"Argument must be in [-1,1].");
        return std::asin(x) * kRadToDeg;
    });
    handle<builtinId("atan", "(D)D")>([](Processor&, double x) { return std::atan(x) * kRadToDeg; });
    // Unlike sqrt, the logarithms do not warn: 0 gives minus infinity and a negative argument NaN.
    handle<builtinId("ln", "(D)D")>([](Processor&, double x) { return std::log(x); });
    handle<builtinId("log10", "(D)D")>([](Processor&, double x) { return std::log10(x); });
    handle<builtinId("exp", "(D)D")>([](Processor&, double x) { return std::exp(x); });
    // No domain check here either: a negative base with a fractional exponent gives NaN silently.
    handle<builtinId("pow", "(D,D)D")>([](Processor&, double x, double y) { return std::pow(x, y); });
    handle<builtinId("ceil", "(D)D")>([](Processor&, double x) { return std::ceil(x); });
    handle<builtinId("floor", "(D)D")>([](Processor&, double x) { return std::floor(x); });
    // The default rounding mode: halfway cases to even.
    handle<builtinId("rint", "(D)D")>([](Processor&, double x) { return std::nearbyint(x); });
    handle<builtinId("ceil", "(FA)FA")>([](Processor&, const GC::FloatArrayPtr& a) { return GC::ceilElements(*a); });
    handle<builtinId("floor", "(FA)FA")>([](Processor&, const GC::FloatArrayPtr& a) { return GC::floorElements(*a); });
    handle<builtinId("rint", "(FA)FA")>([](Processor&, const GC::FloatArrayPtr& a) { return GC::rintElements(*a); });
}

void registerTests() {
    // Only NaN differs from itself. The same test serves isNull, so a null float and a NaN cannot
    // be told apart. Compiling with options that assume there are no NaNs would break it.
    constexpr auto isNaN = [](Processor&, double x) -> bool { return x != x; };
    handle<builtinId("isnan", "(D)Z")>(isNaN);
    handle<builtinId("isNull", "(D)Z")>(isNaN);
    handle<builtinId("isinf", "(D)Z")>([](Processor&, double x) -> bool { return std::isinf(x); });
    constexpr auto nanElements = [](Processor&, const GC::FloatArrayPtr& a) { return GC::isnanElements(*a); };
    handle<builtinId("isnan", "(FA)BA")>(nanElements);
    handle<builtinId("isNull", "(FA)BA")>(nanElements);
    handle<builtinId("isinf", "(FA)BA")>([](Processor&, const GC::FloatArrayPtr& a) { return GC::isinfElements(*a); });
    // A null pointer answers false; true needs an actual text that GC::isNullString accepts.
    handle<builtinId("isNull", "(S)Z")>(
        [](Processor&, const GC::RuleString& s) -> bool { return s && GC::isNullString(*s); });
    handle<builtinId("isNull", "(SA)BA")>(
        [](Processor&, const GC::StringArrayPtr& a) { return GC::isNullElements(*a); });
}

// Every draw steps one generator: the current shape's in derivation runs and in the attribute
// initialisation below two frames; otherwise the derivation context's stream of the innermost
// frame (index 2 up) whose method _$init calls directly, else of frame 1's method.
void registerRandom() {
    handle<builtinId("rand", "()D")>([](Processor& p) { return draw(p); });
    // The two-argument form with lower bound 0: a draw of 0.25 turns rand(10) into 2.5.
    handle<builtinId("rand", "(D)D")>([](Processor& p, double x) { return (x - 0.0) * draw(p) + 0.0; });
    // A draw of 0.25 turns rand(2, 6) into 3. The bounds may be reversed: rand(6, 2) then gives 5.
    handle<builtinId("rand", "(D,D)D")>([](Processor& p, double a, double b) { return (b - a) * draw(p) + a; });
    // The comparison is strict: p(0.3) is true for a draw of 0.2 and false for one equal to 0.3.
    // The generator advances whatever x is, NaN included, which gives false.
    handle<builtinId("p", "(D)Z")>([](Processor& p, double x) -> bool { return x > draw(p); });
}

} // namespace

void registerMathBuiltins() {
    registerTrigonometry();
    registerFunctions();
    registerTests();
    registerRandom();
}

} // namespace srb
