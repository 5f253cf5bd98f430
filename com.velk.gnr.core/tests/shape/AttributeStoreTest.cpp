/*
 * Checks a store that keeps attribute values while unchanging index sets say which value each name
 * has. A setter takes one set and returns another, so calls are chained by passing the result on,
 * and lookup turns a set and a name into an index for the typed getters. Smaller cases cover the
 * map builder and the operand stack, and the last one runs setters on one store from eight
 * threads.
 */
#include "shapeattributes/AttributeStore.h"
#include "shapeattributes/MapAttributeStore.h"
#include "values/GCArray.h"
#include "values/OperandStack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <thread>

namespace {

using SetPtr = core::AttributeStore::SetPtr;

TEST(AttributeStoreTest, EarlierSetsKeepTheirValues) {
    core::AttributeStore store;
    const SetPtr empty = std::make_shared<const core::AttributeStore::AttrIndexSet>();
    EXPECT_EQ(store.lookup(empty, L"height"), -1);
    const SetPtr first = store.setFloat(empty, L"height", 10.0);
    const SetPtr second = store.setFloat(first, L"height", 20.0);
    std::uint32_t handle = 0;
    const std::int32_t i1 = store.lookup(first, L"height", &handle);
    EXPECT_EQ(handle, 1u);
    EXPECT_EQ(store.getFloatValue(i1), 10.0);
    EXPECT_EQ(store.getFloatValue(store.lookup(second, L"height")), 20.0);
    EXPECT_EQ(store.lookup(empty, L"height"), -1);

    // A set made before "width" had a column is shorter than the column count: -1.
    const SetPtr other = store.setFloat(empty, L"width", 3.0);
    EXPECT_EQ(store.lookup(second, L"width"), -1);
    EXPECT_EQ(store.getFloatValue(store.lookup(other, L"width")), 3.0);
    // "height" was registered before "width", so this set has a slot for it; the slot must hold -1
    // rather than a value from another set.
    EXPECT_EQ(store.lookup(other, L"height"), -1);

    const SetPtr named = store.setString(second, L"name", std::make_shared<const std::wstring>(L"a"));
    EXPECT_EQ(*store.getStringValue(store.lookup(named, L"name")), L"a");
    EXPECT_EQ(store.getFloatValue(store.lookup(named, L"height")), 20.0);
    const SetPtr flagged = store.setBool(named, L"flag", true);
    EXPECT_TRUE(store.getBoolValue(store.lookup(flagged, L"flag")));
    const SetPtr arrays = store.setFloatArray(flagged, L"list", nullptr);
    // A null array still takes a row: index 0 means a value is present, where -1 would mean none
    // was set.
    EXPECT_EQ(store.lookup(arrays, L"list"), 0);
    EXPECT_THROW(store.getFloatValue(99), std::out_of_range);
}

TEST(AttributeStoreTest, FirstRegistrationFixesTheType) {
    core::AttributeStore store;
    const SetPtr a = store.setFloat(nullptr, L"x", 1.0);
    const SetPtr b = store.setString(a, L"x", std::make_shared<const std::wstring>(L"s"));
    std::uint32_t h1 = 0, h2 = 0;
    EXPECT_EQ(store.getFloatValue(store.lookup(b, L"x", &h1)), 1.0); // the float table is consulted
    store.lookup(a, L"x", &h2);
    // The handle goes with the name, not with the set or the value.
    EXPECT_EQ(h1, h2);
    // The string does enter the set's string list, although lookup by name goes to the float
    // table. Types count from 1 and the lists from 0, hence the - 1.
    EXPECT_EQ(b->indices[core::AttributeStore::STRING - 1].size(), 1u);
}

TEST(AttributeStoreTest, TypeNamesTypesAndArraySizes) {
    EXPECT_EQ(core::AttributeStore::typeName(1), L"BOOL");
    EXPECT_EQ(core::AttributeStore::typeName(6), L"STRINGARRAY");
    EXPECT_EQ(core::AttributeStore::typeName(7), L"NONE");
    EXPECT_EQ(core::AttributeStore::typeName(-1), L"NONE");

    // A name keeps the type of its first registration.
    core::AttributeStore store;
    auto set = store.setFloat(nullptr, L"f", 1.0);
    set = store.setString(set, L"s", std::make_shared<const std::wstring>(L"x"));
    set = store.setFloatArray(set, L"fa", GC::emptyFloatArray());
    set = store.setString(set, L"f", std::make_shared<const std::wstring>(L"y"));
    EXPECT_EQ(store.getType(L"f"), core::AttributeStore::FLOAT);
    EXPECT_EQ(store.getType(L"s"), core::AttributeStore::STRING);
    EXPECT_EQ(store.getType(L"fa"), core::AttributeStore::FLOATARRAY);
    EXPECT_EQ(store.getType(L"missing"), core::AttributeStore::NONE);

    // The maximum itself is allowed: 100000 passes and 100001 is the first size that throws.
    EXPECT_NO_THROW(GC::checkArraySize(100000, 100000));
    try {
        GC::checkArraySize(100001, 100000);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Array size 100001 exceeds maximum size 100000");
    }
}

TEST(AttributeStoreTest, MapStoreBuilderSkipsNaN) {
    core::MapAttributeStoreBuilder builder;
    builder.setFloat(1, 0.0, std::nan(""));
    EXPECT_TRUE(builder.floatValues.empty());
    EXPECT_TRUE(builder.floatEntries.empty());
    builder.setFloat(1, 2.0, 5.0);
    builder.setFloat(1, 2.0, 6.0);
    // Values are appended, not overwritten: setting key 2.0 twice keeps both 5.0 and 6.0, and the
    // entry then points to index 1, the later one.
    EXPECT_EQ(builder.floatValues, (std::vector<double>{5.0, 6.0}));
    EXPECT_EQ(builder.floatEntries.at(1).at(2.0), 1);
    EXPECT_EQ(builder.nextNumber, 1);
}

TEST(OperandStackTest, AppendKeepsTheFourLists) {
    srb::OperandStack pending;
    pending.pushInt(3);
    pending.pushReference(srb::RefKind::String, std::make_shared<std::wstring>(L"s"));
    srb::OperandStack stack;
    stack.pushFloat(1.5);
    pending.appendTo(stack);
    // The float's tag 1 stays first and the pending tags 0 and 2 follow in push order, while each
    // value goes to the list of its own kind.
    EXPECT_EQ(stack.tags, (std::vector<std::int32_t>{1, 0, 2}));
    EXPECT_EQ(stack.ints, (std::vector<std::int32_t>{3}));
    EXPECT_EQ(*static_cast<std::wstring*>(stack.references[0].ptr.get()), L"s");
}

TEST(AttributeStoreConcurrency, SettersOnManyThreadsSeeTheirOwnValues) {
    core::AttributeStore store;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&store, &wrong, t] {
            SetPtr set = std::make_shared<const core::AttributeStore::AttrIndexSet>();
            for (int i = 0; i < 200; ++i) {
                // Threads never use the same value: i stays below 200, so thread 3 has 3000 to
                // 3199. Reading another thread's value would therefore count as wrong.
                const double value = t * 1000 + i;
                set = store.setFloat(set, L"shared", value);
                set = store.setFloat(set, L"own" + std::to_wstring(t), -value);
                if (store.getFloatValue(store.lookup(set, L"shared")) != value ||
                    store.getFloatValue(store.lookup(set, L"own" + std::to_wstring(t))) != -value)
                    ++wrong;
            }
        });
    }
    // The threads hold references to store and wrong, so they must end before the count is read
    // and the locals go away.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
