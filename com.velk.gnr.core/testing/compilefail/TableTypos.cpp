// Compile-fail cases of the compile-time tables: each GNR_CASE but 0 must not compile, and fails
// with the message its CTest entry expects (com.velk.gnr.core/CMakeLists.txt). Case 0 uses the
// same names spelled right and must compile, so that a fixture broken otherwise cannot pass.

#include "interpreter/BuiltinSignature.h"
#include "rulefile/Selector.h"

namespace {

using srb::builtinId;
namespace sel = srb::sel;

[[maybe_unused]] void axisHandler(srb::Processor&, sel::Selector<"UpAxisSelector">, double, double) {}

#if GNR_CASE == 0
static_assert(builtinId("alignScopeToGeometry", "(UpAxisSelector,D,D)V") == 6);
static_assert(sel::value("AxisWorld", "world$up") == 6);
static_assert(sel::Selector<"AxisWorld">::of("world$up") == sel::value("AxisWorld", "world$up"));
[[maybe_unused]] constexpr srb::BuiltinFn<builtinId("alignScopeToGeometry", "(UpAxisSelector,D,D)V")> kHandler =
    &axisHandler;
#elif GNR_CASE == 1 // a built-in name misspelt
constexpr auto kId = builtinId("alignScopeToGeometri", "(UpAxisSelector,D,D)V");
#elif GNR_CASE == 2 // a built-in signature misspelt
constexpr auto kId = builtinId("alignScopeToGeometry", "(UpAxisSelectr,D,D)V");
#elif GNR_CASE == 3 // a selector type misspelt
constexpr auto kValue = sel::value("AxisWrld", "world$up");
#elif GNR_CASE == 4 // a selector value misspelt
constexpr auto kValue = sel::value("AxisWorld", "world.up");
#elif GNR_CASE == 5 // a selector type misspelt in a handler's parameter
[[maybe_unused]] void typo(sel::Selector<"UpAxisSelektor">) {}
#elif GNR_CASE == 6 // a value of another selector type
constexpr auto kSelector = sel::Selector<"AxisWorld">::of("zUp");
#elif GNR_CASE == 7 // a handler whose selector type is not the descriptor's
[[maybe_unused]] void otherAxis(srb::Processor&, sel::Selector<"AxisWorld">, double, double) {}
[[maybe_unused]] constexpr srb::BuiltinFn<builtinId("alignScopeToGeometry", "(UpAxisSelector,D,D)V")> kHandler =
    &otherAxis;
#elif GNR_CASE == 8 // selectors of two types compared
static_assert(sel::Selector<"AxisWorld">(1) != sel::Selector<"UpAxisSelector">(1));
#endif

} // namespace
