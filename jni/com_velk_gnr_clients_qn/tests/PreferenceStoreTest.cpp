/*
 * Checks the preference store through its three outlets: typed getters and setters, render option
 * records, and attribute calls made on a setter. Values are written by name and then observed in
 * each outlet, with attention to defaults, to narrowing from 64 to 32 bits and to the changed
 * flag. Building a render options record clears that flag and a write sets it again, so the order
 * of these calls matters in the tests.
 */
#include "src/PreferenceStore.h"

#include "RecordingSetter.h"

#include "renderer/Renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

using qnbridge::PreferenceStore;
using qntest::RecordingSetter;

// Records go back through releaseRenderOptions instead of a plain delete.
struct RenderOptionsDeleter {
    void operator()(RenderOptions* o) const { qnbridge::releaseRenderOptions(o); }
};
using RenderOptionsPtr = std::unique_ptr<RenderOptions, RenderOptionsDeleter>;

RenderOptionsPtr renderOptions(PreferenceStore& store) {
    return RenderOptionsPtr(store.createRenderOptions());
}

// Runs the call and returns the text of the exception. Just std::invalid_argument is caught, so
// any other exception type escapes and fails the test.
std::string message(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

// Each name is closed by a semicolon, the last one included, so 29 semicolons mean 29 names. Byte
// order holds within a section: "float_check" after "print_shape_tree_dimensions" marks the start
// of a new one.
TEST(BridgePreferenceStore, KeysAreTheTwentyNineNamesSectionBySectionInByteOrder) {
    PreferenceStore store;
    const std::string& keys = store.keys();
    EXPECT_EQ(keys.size(), 558u);
    EXPECT_EQ(keys.rfind("3dview.show_trimplanes_normals;disable_gl_mipmaps;", 0), 0u);
    EXPECT_NE(keys.find("print_shape_tree_dimensions;float_check;"), std::string::npos);
    EXPECT_NE(keys.find("texmaxwidth;comp_edges_size;"), std::string::npos);
    EXPECT_EQ(keys.substr(keys.size() - 15), "trimplanessize;");
    EXPECT_EQ(std::count(keys.begin(), keys.end(), ';'), 29);
}

TEST(BridgePreferenceStore, DefaultsAreTheCurrentValuesAndEachNameHasOneType) {
    PreferenceStore store;
    EXPECT_TRUE(store.getBool("generate_trimplanes"));
    EXPECT_FALSE(store.getBool("print_lot_names"));
    EXPECT_EQ(store.getLong("max_vbo_size"), 32768);
    EXPECT_EQ(store.getDouble("pivot_line_width"), 2.0);
    EXPECT_EQ(store.getDouble("touches_maxdist"), 0.001);
    // A name is known to the query of its own type and to no other.
    EXPECT_TRUE(store.hasLong("texmaxwidth"));
    EXPECT_FALSE(store.hasDouble("texmaxwidth"));
    EXPECT_FALSE(store.hasBool("texmaxwidth"));
}

TEST(BridgePreferenceStore, UnknownNamesThrowTheirMessageAndChangeNothing) {
    PreferenceStore store;
    EXPECT_EQ(message([&] { store.getLong("nosuch"); }), "getValue(nosuch) : invalid name");
    // An existing name asked for with the wrong type counts as an invalid name, just like an
    // unknown one.
    EXPECT_EQ(message([&] { store.getDouble("texmaxwidth"); }), "getValue(texmaxwidth) : invalid name");
    EXPECT_EQ(message([&] { store.getBool("nosuch"); }), "getValue(nosuch) : invalid name");
    EXPECT_EQ(message([&] { store.setLong("nosuch", 5); }), "setValue(nosuch, 5) : invalid name");
    EXPECT_EQ(message([&] { store.setDouble("nosuch", 0.05); }), "setValue(nosuch, 0.05) : invalid name");
    // Numbers in the message have the short stream form: 2.0 appears as 2 and 0.0000001 as 1e-07.
    // Booleans appear as 1 and 0.
    EXPECT_EQ(message([&] { store.setDouble("nosuch", 2.0); }), "setValue(nosuch, 2) : invalid name");
    EXPECT_EQ(message([&] { store.setDouble("nosuch", 0.0000001); }), "setValue(nosuch, 1e-07) : invalid name");
    EXPECT_EQ(message([&] { store.setBool("nosuch", true); }), "setValue(nosuch, 1) : invalid name");
    EXPECT_EQ(message([&] { store.setBool("texmaxwidth", false); }), "setValue(texmaxwidth, 0) : invalid name");
    EXPECT_FALSE(store.hasLong("nosuch"));
    // Still the default after the refused setBool on the same name.
    EXPECT_EQ(store.getLong("texmaxwidth"), 2048);
}

// The flag tells that a write took place, not that a value differs.
TEST(BridgePreferenceStore, SetValuesReadBackAndEveryWriteMarksTheOptionsChanged) {
    PreferenceStore store;
    renderOptions(store); // clears the flag of the fresh store
    EXPECT_FALSE(store.optionsChanged());
    store.setDouble("touches_maxdist", 0.5);
    EXPECT_EQ(store.getDouble("touches_maxdist"), 0.5);
    EXPECT_TRUE(store.optionsChanged());
    renderOptions(store);
    store.setLong("texmaxwidth", 2048); // equal to its default
    EXPECT_TRUE(store.optionsChanged());
    store.setBool("print_lot_names", true);
    EXPECT_TRUE(store.getBool("print_lot_names"));
    EXPECT_TRUE(store.getBool("generate_trimplanes")); // its neighbour bit
    store.setBool("print_lot_names", false);
    EXPECT_FALSE(store.getBool("print_lot_names"));
}

TEST(BridgeRenderOptions, DefaultsAndChangesReachOnlyTheNextRecord) {
    PreferenceStore store;
    const RenderOptionsPtr first = renderOptions(store);
    EXPECT_EQ(first->minVboSize, 128);
    EXPECT_EQ(first->maxVboSize, 32768);
    EXPECT_EQ(first->maxNumberVerticesPreTransform, 48);
    EXPECT_FALSE(first->disableTextureCompression);
    EXPECT_FALSE(first->disableMipmaps);
    EXPECT_EQ(first->texMaxWidth, 2048);
    EXPECT_EQ(first->texMaxHeight, 2048);
    EXPECT_EQ(first->pivotLineWidth, 2.0f);
    EXPECT_EQ(first->scopeLineWidth, 1.0f);

    // 2^32 has 32 zero low bits, so the 32-bit field of the record becomes 0.
    store.setLong("texmaxwidth", 4294967296LL);
    store.setDouble("pivot_line_width", 0.1);
    store.setBool("disable_gl_mipmaps", true);
    const RenderOptionsPtr second = renderOptions(store);
    EXPECT_EQ(second->texMaxWidth, 0);
    // The stored double 0.1 is rounded to float, hence the comparison with 0.1f.
    EXPECT_EQ(second->pivotLineWidth, 0.1f);
    EXPECT_TRUE(second->disableMipmaps);
    EXPECT_EQ(first->texMaxWidth, 2048); // handed out before: unchanged
    EXPECT_EQ(first->pivotLineWidth, 2.0f);
    // No write lies between the second and third record, so the values must carry over even when
    // the flag is clear.
    const RenderOptionsPtr third = renderOptions(store);
    EXPECT_EQ(third->texMaxWidth, 0);
    EXPECT_TRUE(third->disableMipmaps);
}

// The calls come in the store's own order and not in the order of the writes: the depth is set
// first here, yet the boolean is reported first.
TEST(BridgePreferenceAttributes, OnlyEntriesWithAKeyAwayFromTheirDefault) {
    PreferenceStore store;
    RecordingSetter none;
    store.buildPreferenceAttributes(none);
    EXPECT_TRUE(none.calls.empty());

    store.setLong("max_derivation_depth", 5000);
    store.setBool("generate_trimplanes", false);
    store.setLong("texmaxwidth", 1); // no option key
    RecordingSetter some;
    store.buildPreferenceAttributes(some);
    EXPECT_EQ(some.calls, (std::vector<std::wstring>{L"bool /srlenv/generateTrimPlanes=0",
                                                     L"int /srlenv/maxDerivationDepth=5000"}));

    // Back at its default, the entry drops out of the next list. The earlier generate_trimplanes
    // write still stands and is reported again.
    store.setLong("max_derivation_depth", 1024);
    store.setLong("max_funccall_depth", 4294967296LL);
    store.setDouble("touches_maxdist", 0.5);
    // NaN compares unequal to everything, its default included, so it is passed on.
    store.setDouble("trimplanescomputesize", std::nan(""));
    RecordingSetter again;
    store.buildPreferenceAttributes(again);
    EXPECT_EQ(again.calls, (std::vector<std::wstring>{
                               L"bool /srlenv/generateTrimPlanes=0", L"int /srlenv/maxFuncCallDepth=0",
                               L"float /srlenv/touchesMaxDist=0.5", L"float /srlenv/trimPlanesComputeSize=nan"}));
}

// The stored 64-bit value differs from the default 1024 and is therefore reported, but setInt
// takes 32 bits and receives the low half, 0.
TEST(BridgePreferenceAttributes, TwoToTheThirtySecondReachesSetIntAsZero) {
    PreferenceStore store;
    store.setLong("max_derivation_depth", 4294967296LL);
    RecordingSetter setter;
    store.buildPreferenceAttributes(setter);
    EXPECT_EQ(setter.calls, (std::vector<std::wstring>{L"int /srlenv/maxDerivationDepth=0"}));
}

} // namespace
