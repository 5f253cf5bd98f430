// A forwarding extension handle passes every read, with the caller's own key object, to its store
// and hands back the store's answer (the same object for answers by reference).
#include "attributes/ForwardingExtAttributable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the last call and answers with values tied to it.
class RecordingStore final : public gnrx::Attributable {
public:
    RecordingStore() = default;
    ~RecordingStore() override = default;

    mutable std::string call;
    // Address of the key object that the caller passed. A forwarder that builds a new std::wstring
    // with the same text would leave a different address here.
    mutable const std::wstring* key = nullptr;

    // Returns the same vector as getStringArray, so the recorded name is what tells a mix-up of
    // the two apart.
    const std::vector<std::wstring>& getKeys() const override { return record("getKeys", nullptr), strings; }
    bool hasKey(const std::wstring& k) const override { return record("hasKey", &k), true; }
    gnr::Attributable::PrimitiveType getType(const std::wstring& k) const override {
        return record("getType", &k), gnr::Attributable::PT_INT_ARRAY;
    }
    bool getBool(const std::wstring& k) const override { return record("getBool", &k), true; }
    std::int32_t getInt(const std::wstring& k) const override { return record("getInt", &k), -7; }
    double getFloat(const std::wstring& k) const override { return record("getFloat", &k), 2.5; }
    const std::wstring& getString(const std::wstring& k) const override { return record("getString", &k), text; }
    // The flags are held as bytes in a real vector, so the method can hand out a reference to it
    // like the other array reads.
    const std::vector<std::uint8_t>& getBoolArray(const std::wstring& k) const override {
        return record("getBoolArray", &k), bools;
    }
    const std::vector<std::int32_t>& getIntArray(const std::wstring& k) const override {
        return record("getIntArray", &k), ints;
    }
    const std::vector<double>& getFloatArray(const std::wstring& k) const override {
        return record("getFloatArray", &k), floats;
    }
    const std::vector<std::wstring>& getStringArray(const std::wstring& k) const override {
        return record("getStringArray", &k), strings;
    }
    void* getBlindData(const std::wstring& k) const override { return record("getBlindData", &k), blind; }

    // The reads return references to these members, so the answers live as long as the store.
    // Being const, they stay the same for the whole test.
    const std::wstring text = L"t";
    const std::vector<std::uint8_t> bools{1};
    const std::vector<std::int32_t> ints{3};
    const std::vector<double> floats{1.5};
    const std::vector<std::wstring> strings{L"k"};
    // Points at text in the same store, which gives the test a unique non-null address to expect.
    // The cast only removes const to fit void*; nothing writes through the pointer. A copied store
    // would still point into the original.
    void* const blind = const_cast<std::wstring*>(&text);

private:
    // Notes name and key address before the answer is returned. The members are mutable, so this
    // works from the const reads.
    void record(const char* name, const std::wstring* k) const {
        call = name;
        key = k;
    }
};

class Handle final : public core::ForwardingExtAttributable<Handle, gnrx::Attributable> {
public:
    // Returns a reference, because a store returned by value would record the call in a temporary
    // and answer with references into it.
    const RecordingStore& attributes() const { return store; }
    RecordingStore store;
};

// Checks each answer together with the key object that reached the store. Answers by value are
// compared by value, those by reference by address.
TEST(ForwardingExtAttributable, EveryReadReachesTheStoreUnchanged) {
    const Handle handle;
    // The calls go through the interface, so they reach the overrides that the base template
    // supplies.
    const gnrx::Attributable& view = handle;
    const RecordingStore& store = handle.store;
    const std::wstring key = L"some.key";

    // Compares the address of the key, not its text. It must follow each read directly, since one
    // record serves all of them.
    const auto expectCall = [&](const char* name, bool withKey) {
        EXPECT_EQ(store.call, name);
        EXPECT_EQ(store.key, withKey ? &key : nullptr) << name;
    };
    // Taking the address on both sides shows that no copy was made on the way; comparing the
    // vectors would also accept an equal copy.
    EXPECT_EQ(&view.getKeys(), &store.strings);
    expectCall("getKeys", false);
    EXPECT_TRUE(view.hasKey(key));
    expectCall("hasKey", true);
    EXPECT_EQ(view.getType(key), gnr::Attributable::PT_INT_ARRAY);
    expectCall("getType", true);
    EXPECT_TRUE(view.getBool(key));
    expectCall("getBool", true);
    EXPECT_EQ(view.getInt(key), -7);
    expectCall("getInt", true);
    EXPECT_EQ(view.getFloat(key), 2.5);
    expectCall("getFloat", true);
    EXPECT_EQ(&view.getString(key), &store.text);
    expectCall("getString", true);
    EXPECT_EQ(&view.getBoolArray(key), &store.bools);
    expectCall("getBoolArray", true);
    EXPECT_EQ(&view.getIntArray(key), &store.ints);
    expectCall("getIntArray", true);
    EXPECT_EQ(&view.getFloatArray(key), &store.floats);
    expectCall("getFloatArray", true);
    EXPECT_EQ(&view.getStringArray(key), &store.strings);
    expectCall("getStringArray", true);
    // Blind data is a plain pointer, so the pointer itself is compared without taking an address.
    EXPECT_EQ(view.getBlindData(key), store.blind);
    expectCall("getBlindData", true);
}

} // namespace
