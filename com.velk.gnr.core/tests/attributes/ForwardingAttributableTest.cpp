// A forwarding handle passes every read unchanged to its store and hands back the store's answer.
#include "attributes/ForwardingAttributable.h"

#include "gnr/AttributeMap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Records the last call and answers with values tied to it.
class RecordingStore final : public gnr::Attributable {
public:
    // The record is mutable because the reads that fill it are const. Each read overwrites it, so
    // it describes the latest call only.
    mutable std::string call;
    // The pointers are kept as they came and are not followed, so a test can tell the caller's own
    // key, count and status from equal copies.
    mutable const wchar_t* key = nullptr;
    mutable const std::size_t* count = nullptr;
    mutable const gnr::Status* status = nullptr;

    // This read takes no key and records null for it. The count is noted but not written, so the
    // caller's variable keeps its value.
    const wchar_t* const* getKeys(std::size_t* c, gnr::Status* s) const override {
        record("getKeys", nullptr, c, s);
        return &kKey;
    }
    // The comma operator runs record first and then yields the value on its right as the result.
    // The other one-line reads work the same way.
    bool hasKey(const wchar_t* k, gnr::Status* s) const override { return record("hasKey", k, nullptr, s), true; }
    PrimitiveType getType(const wchar_t* k, gnr::Status* s) const override {
        return record("getType", k, nullptr, s), PT_INT_ARRAY;
    }
    bool getBool(const wchar_t* k, gnr::Status* s) const override { return record("getBool", k, nullptr, s), true; }
    std::int32_t getInt(const wchar_t* k, gnr::Status* s) const override { return record("getInt", k, nullptr, s), -7; }
    double getFloat(const wchar_t* k, gnr::Status* s) const override { return record("getFloat", k, nullptr, s), 2.5; }
    const wchar_t* getString(const wchar_t* k, gnr::Status* s) const override {
        return record("getString", k, nullptr, s), kKey;
    }
    const bool* getBoolArray(const wchar_t* k, std::size_t* c, gnr::Status* s) const override {
        return record("getBoolArray", k, c, s), &kBool;
    }
    const std::int32_t* getIntArray(const wchar_t* k, std::size_t* c, gnr::Status* s) const override {
        return record("getIntArray", k, c, s), &kInt;
    }
    const double* getFloatArray(const wchar_t* k, std::size_t* c, gnr::Status* s) const override {
        return record("getFloatArray", k, c, s), &kDouble;
    }
    const wchar_t* const* getStringArray(const wchar_t* k, std::size_t* c, gnr::Status* s) const override {
        return record("getStringArray", k, c, s), &kKey;
    }

    // Static constants have one address for the whole program, which the test can compare with the
    // returned pointer. They also outlive the call that returns a pointer to them.
    static constexpr const wchar_t* kKey = L"k";
    static constexpr bool kBool = true;
    static constexpr std::int32_t kInt = 3;
    static constexpr double kDouble = 1.5;

private:
    void record(const char* name, const wchar_t* k, const std::size_t* c, const gnr::Status* s) const {
        call = name;
        key = k;
        count = c;
        status = s;
    }
};

// Passes its own type to the base template and offers the store through attributes(). The
// forwarded reads themselves are not written here; they come from the base.
class Handle final : public core::ForwardingAttributable<Handle, gnr::AttributeMap> {
public:
    const gnr::Attributable& attributes() const { return store; }
    // toXML is not one of the forwarded reads. It returns the buffer untouched and records nothing
    // in the store.
    const char* toXML(char* buffer, std::size_t*, gnr::Status*) const override { return buffer; }
    RecordingStore store;
};

// Calls each read once and checks first the answer, then the arguments that the store saw.
TEST(ForwardingAttributable, EveryReadReachesTheStoreUnchanged) {
    const Handle handle;
    // Reading through the AttributeMap interface makes the calls virtual, as for a caller that
    // does not know Handle.
    const gnr::AttributeMap& map = handle;
    const wchar_t* key = L"some.key";
    std::size_t count = 0;
    gnr::Status status = gnr::STATUS_OK;

    // Has to run right after the read it checks, as the next read replaces the record. For reads
    // without a key or count it expects null, and the status pointer must arrive in each case.
    const auto expectCall = [&](const char* name, bool withKey, bool withCount) {
        EXPECT_EQ(handle.store.call, name);
        EXPECT_EQ(handle.store.key, withKey ? key : nullptr) << name;
        EXPECT_EQ(handle.store.count, withCount ? &count : nullptr) << name;
        EXPECT_EQ(handle.store.status, &status) << name;
    };
    // Compares addresses, so an array with the same content at another place would fail.
    EXPECT_EQ(map.getKeys(&count, &status), &RecordingStore::kKey);
    expectCall("getKeys", false, true);
    EXPECT_TRUE(map.hasKey(key, &status));
    expectCall("hasKey", true, false);
    EXPECT_EQ(map.getType(key, &status), gnr::Attributable::PT_INT_ARRAY);
    expectCall("getType", true, false);
    EXPECT_TRUE(map.getBool(key, &status));
    expectCall("getBool", true, false);
    EXPECT_EQ(map.getInt(key, &status), -7);
    expectCall("getInt", true, false);
    EXPECT_EQ(map.getFloat(key, &status), 2.5);
    expectCall("getFloat", true, false);
    // EXPECT_EQ on two wide character pointers compares the pointers and not the text, which is
    // what is wanted here.
    EXPECT_EQ(map.getString(key, &status), RecordingStore::kKey);
    expectCall("getString", true, false);
    EXPECT_EQ(map.getBoolArray(key, &count, &status), &RecordingStore::kBool);
    expectCall("getBoolArray", true, true);
    EXPECT_EQ(map.getIntArray(key, &count, &status), &RecordingStore::kInt);
    expectCall("getIntArray", true, true);
    EXPECT_EQ(map.getFloatArray(key, &count, &status), &RecordingStore::kDouble);
    expectCall("getFloatArray", true, true);
    EXPECT_EQ(map.getStringArray(key, &count, &status), &RecordingStore::kKey);
    expectCall("getStringArray", true, true);
}

} // namespace
