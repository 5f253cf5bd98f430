/*
 * Exercises one attribute store through its public and extension interfaces, for reading as well
 * as writing. The public side reports failure through a status, the extension side by throwing,
 * and the tests check that both describe the same content. A table of writers supplies two values
 * for each of eight types, and two probe functions tell which getters answer a key. Later tests
 * cover absent keys, empty arrays, illegal input, copies, the key list that is kept once built,
 * and removal of a key.
 */
#include "attributes/AttributablePayload.h"
#include "attributes/AttributeUtils.h"
#include "attributes/EmptyAttributes.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using PT = gnr::Attributable::PrimitiveType;

// Both sides of one store, as callers see them.
struct Store {
    // The four references below bind to this member, so it has to come first. A copied Store would
    // keep references to the original's payload, which is why each test builds its stores in
    // place.
    core::AttributablePayload payload;
    gnr::Attributable& pub = payload;
    gnr::AttributableSetter& pubSet = payload;
    gnrx::Attributable& ext = payload;
    gnrx::AttributableSetter& extSet = payload;
};

// The strings are copied into a set, so the result is independent of listing order and stays valid
// after the store is gone. An empty store yields a null list with count 0, and the loop then reads
// nothing.
std::set<std::wstring> keySet(const gnr::Attributable& a) {
    std::size_t count = 0;
    const wchar_t* const* keys = a.getKeys(&count);
    std::set<std::wstring> result;
    for (std::size_t i = 0; i < count; ++i)
        result.insert(keys[i]);
    return result;
}

// Turns an exception into its text so that a test can compare it in one line. The text is copied
// before the exception object dies. If f returns normally, the marker string makes the comparison
// fail visibly.
template <typename F> std::string thrownText(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

// One writer per type on each side; `variant` picks one of two distinct values.
struct Writer {
    // The type both functions below are expected to leave on the key.
    PT type;
    // Hands back the setter's status, because a public setter reports a refusal that way. The
    // extension counterpart returns nothing, and its refusal arrives as an exception.
    std::function<gnr::Status(gnr::AttributableSetter&, const wchar_t*, int)> pub;
    std::function<void(gnrx::AttributableSetter&, const std::wstring&, int)> ext;
};

// Built on first use and shared by all loops. The arrays are static, so the lambdas can use them
// without a capture. For scalars the variant changes the value, for example int 7 or 8. For arrays
// it changes the length to 1 or 2, and the elements differ between the two sides, so just the
// length is comparable across them.
const std::vector<Writer>& writers() {
    static const bool bools[] = {true, false};
    static const std::int32_t ints[] = {7, 8};
    static const double doubles[] = {1.5, 2.5};
    static const wchar_t* strings[] = {L"x", L"y"};
    static const std::vector<Writer> w = {
        {PT::PT_BOOL, [](auto& s, auto k, int v) { return s.setBool(k, v == 0); },
         [](auto& s, auto& k, int v) { s.setBool(k, v == 0); }},
        {PT::PT_INT, [](auto& s, auto k, int v) { return s.setInt(k, 7 + v); },
         [](auto& s, auto& k, int v) { s.setInt(k, 7 + v); }},
        {PT::PT_FLOAT, [](auto& s, auto k, int v) { return s.setFloat(k, v + 0.5); },
         [](auto& s, auto& k, int v) { s.setFloat(k, v + 0.5); }},
        {PT::PT_STRING, [](auto& s, auto k, int v) { return s.setString(k, v ? L"b" : L"a"); },
         [](auto& s, auto& k, int v) { s.setString(k, v ? L"b" : L"a"); }},
        {PT::PT_BOOL_ARRAY, [](auto& s, auto k, int v) { return s.setBoolArray(k, bools, 1 + v); },
         [](auto& s, auto& k, int v) { s.setBoolArray(k, std::vector<std::uint8_t>(1 + v, 1)); }},
        {PT::PT_INT_ARRAY, [](auto& s, auto k, int v) { return s.setIntArray(k, ints, 1 + v); },
         [](auto& s, auto& k, int v) { s.setIntArray(k, std::vector<std::int32_t>(1 + v, 3)); }},
        {PT::PT_FLOAT_ARRAY, [](auto& s, auto k, int v) { return s.setFloatArray(k, doubles, 1 + v); },
         [](auto& s, auto& k, int v) { s.setFloatArray(k, std::vector<double>(1 + v, 0.25)); }},
        {PT::PT_STRING_ARRAY, [](auto& s, auto k, int v) { return s.setStringArray(k, strings, 1 + v); },
         [](auto& s, auto& k, int v) { s.setStringArray(k, std::vector<std::wstring>(1 + v, L"s")); }},
    };
    return w;
}

// The public getter of each type answers 0 exactly for the type it reads.
gnr::Status readStatus(const gnr::Attributable& a, PT type, const wchar_t* key) {
    gnr::Status st = gnr::STATUS_OK;
    std::size_t n = 0;
    // The value read is dropped because the status alone tells whether the getter accepted the
    // key's type.
    switch (type) {
    case PT::PT_BOOL:
        a.getBool(key, &st);
        break;
    case PT::PT_INT:
        a.getInt(key, &st);
        break;
    case PT::PT_FLOAT:
        a.getFloat(key, &st);
        break;
    case PT::PT_STRING:
        a.getString(key, &st);
        break;
    case PT::PT_BOOL_ARRAY:
        a.getBoolArray(key, &n, &st);
        break;
    case PT::PT_INT_ARRAY:
        a.getIntArray(key, &n, &st);
        break;
    case PT::PT_FLOAT_ARRAY:
        a.getFloatArray(key, &n, &st);
        break;
    case PT::PT_STRING_ARRAY:
        a.getStringArray(key, &n, &st);
        break;
    // A type without a getter here fails the test, since the initial OK status would otherwise
    // pass for a successful read.
    default:
        ADD_FAILURE();
        break;
    }
    return st;
}

// The extension getter of each type: whether it answers (true) or throws "unknown key".
bool extensionReads(const gnrx::Attributable& a, PT type, const std::wstring& key) {
    // Just the invalid_argument exception counts as a refusal. An exception of another type leaves
    // the function and fails the calling test.
    try {
        switch (type) {
        case PT::PT_BOOL:
            a.getBool(key);
            break;
        case PT::PT_INT:
            a.getInt(key);
            break;
        case PT::PT_FLOAT:
            a.getFloat(key);
            break;
        case PT::PT_STRING:
            a.getString(key);
            break;
        case PT::PT_BOOL_ARRAY:
            a.getBoolArray(key);
            break;
        case PT::PT_INT_ARRAY:
            a.getIntArray(key);
            break;
        case PT::PT_FLOAT_ARRAY:
            a.getFloatArray(key);
            break;
        case PT::PT_STRING_ARRAY:
            a.getStringArray(key);
            break;
        default:
            ADD_FAILURE();
            break;
        }
        return true;
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ("unknown key", e.what());
        return false;
    }
}

} // namespace

// Every pair of types on both sides: the same type replaces, another type is refused and the
// key keeps its first type and value; only the getter of the key's own type answers it.
TEST(AttributablePayload, OneKeyHoldsExactlyOneType) {
    // Eight first types, eight second types and two sides give 128 combinations, and each is then
    // read with all eight getters on both interfaces.
    for (const Writer& first : writers()) {
        for (const Writer& second : writers()) {
            SCOPED_TRACE(testing::Message() << "first " << first.type << " second " << second.type);
            for (bool extension : {false, true}) {
                // A new store for each combination, because the key would otherwise still hold the
                // type written by the previous one.
                Store s;
                if (extension) {
                    first.ext(s.extSet, L"k", 0);
                    // With equal types the second write is called unguarded, so an unexpected
                    // exception ends the test as a failure.
                    if (first.type == second.type) {
                        second.ext(s.extSet, L"k", 1);
                    } else {
                        EXPECT_EQ("key already in use", thrownText([&] { second.ext(s.extSet, L"k", 1); }));
                    }
                } else {
                    EXPECT_EQ(gnr::STATUS_OK, first.pub(s.pubSet, L"k", 0));
                    EXPECT_EQ(first.type == second.type ? gnr::STATUS_OK : gnr::STATUS_KEY_ALREADY_TAKEN,
                              second.pub(s.pubSet, L"k", 1));
                }
                EXPECT_EQ(first.type, s.ext.getType(L"k"));
                // Starts as an error so that the OK checked below must have been written by
                // getType.
                gnr::Status st = gnr::STATUS_UNSPECIFIED_ERROR;
                EXPECT_EQ(first.type, s.pub.getType(L"k", &st));
                EXPECT_EQ(gnr::STATUS_OK, st);
                for (const Writer& reader : writers()) {
                    EXPECT_EQ(reader.type == first.type ? gnr::STATUS_OK : gnr::STATUS_KEY_NOT_FOUND,
                              readStatus(s.pub, reader.type, L"k"));
                    EXPECT_EQ(reader.type == first.type, extensionReads(s.ext, reader.type, L"k"));
                }
                // The value is the second one only when the types matched.
                const int expected = first.type == second.type ? 1 : 0;
                // Two types stand for the value check. A refused second write leaves int 7 and a
                // one-element float array, while an accepted one gives int 8 and two elements.
                if (first.type == PT::PT_INT) {
                    EXPECT_EQ(expected == 1 ? 8 : 7, s.pub.getInt(L"k"));
                } else if (first.type == PT::PT_FLOAT_ARRAY) {
                    EXPECT_EQ(1u + expected, s.ext.getFloatArray(L"k").size());
                }
            }
        }
    }
}

// A fixed sequence of the pair rule: int 1, then int 2 replaces it, then float 1.5 is refused, and
// 2 must remain.
TEST(AttributablePayload, IntThenFloatKeepsTheInt) {
    Store s;
    EXPECT_EQ(gnr::STATUS_OK, s.pubSet.setInt(L"a", 1));
    EXPECT_EQ(gnr::STATUS_OK, s.pubSet.setInt(L"a", 2));
    EXPECT_EQ(gnr::STATUS_KEY_ALREADY_TAKEN, s.pubSet.setFloat(L"a", 1.5));
    gnr::Status st = gnr::STATUS_OK;
    EXPECT_EQ(2, s.pub.getInt(L"a", &st));
    EXPECT_EQ(gnr::STATUS_OK, st);
    // Asking for the wrong type looks the same as asking for an absent key. The returned 0.0 could
    // also be a stored value, so a caller has to look at the status.
    EXPECT_EQ(0.0, s.pub.getFloat(L"a", &st));
    EXPECT_EQ(gnr::STATUS_KEY_NOT_FOUND, st);
    EXPECT_EQ(PT::PT_INT, s.pub.getType(L"a"));
    EXPECT_EQ("unknown key", thrownText([&] { s.ext.getFloat(L"a"); }));
}

// Writes on one side and reads on the other, so that the conversions between the two are covered:
// bool against byte, and C strings against std::wstring.
TEST(AttributablePayload, ValuesArriveOnBothSides) {
    Store s;
    const bool bools[] = {true, false, true};
    // Includes a negative number, zero and the largest 32-bit signed value.
    const std::int32_t ints[] = {-1, 0, 2147483647};
    const double doubles[] = {0.1, -2.5};
    // An empty string must remain an element of its own, and the emoji lies outside the basic
    // plane, so it needs two units where wchar_t has 16 bits.
    const wchar_t* strings[] = {L"", L"\u00e9t\u00e9 \U0001F600", L"z"};
    ASSERT_EQ(gnr::STATUS_OK, s.pubSet.setString(L"s", L"\u00fcber"));
    ASSERT_EQ(gnr::STATUS_OK, s.pubSet.setBoolArray(L"ba", bools, 3));
    ASSERT_EQ(gnr::STATUS_OK, s.pubSet.setIntArray(L"ia", ints, 3));
    ASSERT_EQ(gnr::STATUS_OK, s.pubSet.setFloatArray(L"fa", doubles, 2));
    ASSERT_EQ(gnr::STATUS_OK, s.pubSet.setStringArray(L"sa", strings, 3));
    s.extSet.setBoolArray(L"xba", {0, 5, 1}); // any non-zero byte is true
    s.extSet.setBool(L"b", true);

    EXPECT_EQ(L"\u00fcber", s.ext.getString(L"s"));
    // A public true becomes byte 1 and false becomes byte 0.
    EXPECT_EQ((std::vector<std::uint8_t>{1, 0, 1}), s.ext.getBoolArray(L"ba"));
    EXPECT_EQ((std::vector<std::int32_t>{-1, 0, 2147483647}), s.ext.getIntArray(L"ia"));
    EXPECT_EQ((std::vector<double>{0.1, -2.5}), s.ext.getFloatArray(L"fa"));
    EXPECT_EQ((std::vector<std::wstring>{L"", L"\u00e9t\u00e9 \U0001F600", L"z"}), s.ext.getStringArray(L"sa"));
    EXPECT_TRUE(s.pub.getBool(L"b"));

    std::size_t n = 0;
    gnr::Status st = gnr::STATUS_UNSPECIFIED_ERROR;
    const bool* xba = s.pub.getBoolArray(L"xba", &n, &st);
    // Stops the test on a wrong count, as the lines below index three elements.
    ASSERT_EQ(3u, n);
    EXPECT_EQ(gnr::STATUS_OK, st);
    EXPECT_FALSE(xba[0]);
    EXPECT_TRUE(xba[1]);
    EXPECT_TRUE(xba[2]);
    const wchar_t* const* sa = s.pub.getStringArray(L"sa", &n, &st);
    ASSERT_EQ(3u, n);
    EXPECT_STREQ(L"\u00e9t\u00e9 \U0001F600", sa[1]);
    // The pointer array is kept: a second request hands out the same one.
    EXPECT_EQ(sa, s.pub.getStringArray(L"sa", nullptr));
}

// Separates the ways in which absence is reported: hasKey, getType and the getters do not all
// answer with the same status.
TEST(AttributablePayload, AbsentKeys) {
    Store s;
    gnr::Status st = gnr::STATUS_UNSPECIFIED_ERROR;
    // A non-zero start value shows that the 0 checked below was written by getKeys.
    std::size_t n = 99;
    EXPECT_EQ(nullptr, s.pub.getKeys(&n, &st));
    EXPECT_EQ(0u, n);
    EXPECT_EQ(gnr::STATUS_OK, st);
    // Without a count pointer the length of the list cannot be returned, so this call is an error
    // even though the store is merely empty.
    EXPECT_EQ(nullptr, s.pub.getKeys(nullptr, &st));
    EXPECT_EQ(gnr::STATUS_UNSPECIFIED_ERROR, st);

    s.pubSet.setInt(L"Key", 1);
    // For hasKey an absent key is an ordinary answer, false with an OK status. getType below
    // reports the same absence as STATUS_KEY_NOT_FOUND.
    EXPECT_FALSE(s.pub.hasKey(L"key", &st));
    EXPECT_EQ(gnr::STATUS_OK, st);
    EXPECT_EQ(PT::PT_UNDEFINED, s.pub.getType(L"key", &st));
    EXPECT_EQ(gnr::STATUS_KEY_NOT_FOUND, st);
    EXPECT_EQ(PT::PT_UNDEFINED, s.ext.getType(L"key"));
    EXPECT_FALSE(s.ext.hasKey(L"key"));
    EXPECT_EQ(nullptr, s.pub.getString(L"key", &st));
    EXPECT_EQ(gnr::STATUS_KEY_NOT_FOUND, st);
    // Set to 5 so that the 0 below proves a failed array getter resets the count. A caller looping
    // up to n therefore does not touch the null pointer.
    n = 5;
    EXPECT_EQ(nullptr, s.pub.getIntArray(L"key", &n, &st));
    EXPECT_EQ(0u, n);
    EXPECT_EQ(gnr::STATUS_KEY_NOT_FOUND, st);
    EXPECT_EQ("unknown key", thrownText([&] { s.ext.getInt(L"key"); }));
    EXPECT_EQ("unknown key", thrownText([&] { s.ext.getStringArray(L"key"); }));

    // Keys differing in case are two keys.
    Store t;
    // The first store was already asked for its keys while empty, and a key list is kept once
    // built, so the listing is checked on a store not yet asked.
    t.pubSet.setInt(L"Key", 1);
    EXPECT_EQ(gnr::STATUS_OK, t.pubSet.setString(L"key", L"v"));
    EXPECT_EQ((std::set<std::wstring>{L"Key", L"key"}), keySet(t.pub));
}

// Setting and getting both throw a text of their own, distinct from "unknown key", and the refused
// set must leave no key behind.
TEST(AttributablePayload, BlindDataIsNeverStored) {
    Store s;
    int x = 0;
    EXPECT_EQ("blind data not supported", thrownText([&] { s.extSet.setBlindData(L"b", &x); }));
    EXPECT_EQ("blind data not supported", thrownText([&] { s.ext.getBlindData(L"b"); }));
    EXPECT_FALSE(s.ext.hasKey(L"b"));
}

// An empty array is a null pointer with count 0 on the public side, in both directions.
TEST(AttributablePayload, EmptyArraysOfEveryKind) {
    Store s;
    EXPECT_EQ(gnr::STATUS_OK, s.pubSet.setBoolArray(L"b", nullptr, 0));
    EXPECT_EQ(gnr::STATUS_OK, s.pubSet.setIntArray(L"i", nullptr, 0));
    EXPECT_EQ(gnr::STATUS_OK, s.pubSet.setFloatArray(L"f", nullptr, 0));
    EXPECT_EQ(gnr::STATUS_OK, s.pubSet.setStringArray(L"s", nullptr, 0));

    // Collects the four copied attributes one by one, and each is read back right after its copy.
    core::AttributablePayload copy;
    const struct {
        const wchar_t* key;
        PT type;
    } cases[] = {
        {L"b", PT::PT_BOOL_ARRAY}, {L"i", PT::PT_INT_ARRAY}, {L"f", PT::PT_FLOAT_ARRAY}, {L"s", PT::PT_STRING_ARRAY}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type);
        EXPECT_EQ(c.type, s.pub.getType(c.key));
        EXPECT_EQ(gnr::STATUS_OK, readStatus(s.pub, c.type, c.key));
        // Copying has to carry the type along with the empty content, since a null pointer and a
        // count of 0 alone do not tell which kind of array it was.
        EXPECT_EQ(gnr::STATUS_OK, util::copyAttribute(c.key, s.pub, copy));
        // Reading through this reference selects the public getters. The extension view of the
        // same object is taken after the loop.
        const gnr::Attributable& target = copy;
        EXPECT_EQ(c.type, target.getType(c.key));
        // The status and the count both start with wrong values, so the checks after the switch
        // pass only if the getter wrote them.
        gnr::Status st = gnr::STATUS_UNSPECIFIED_ERROR;
        std::size_t n = 7;
        const void* p = nullptr;
        switch (c.type) {
        case PT::PT_BOOL_ARRAY:
            p = target.getBoolArray(c.key, &n, &st);
            break;
        case PT::PT_INT_ARRAY:
            p = target.getIntArray(c.key, &n, &st);
            break;
        case PT::PT_FLOAT_ARRAY:
            p = target.getFloatArray(c.key, &n, &st);
            break;
        // Stands for the string array, the one type in the table that has no case above.
        default:
            p = target.getStringArray(c.key, &n, &st);
            break;
        }
        EXPECT_EQ(nullptr, p);
        EXPECT_EQ(0u, n);
        EXPECT_EQ(gnr::STATUS_OK, st);
    }
    const gnrx::Attributable& copied = copy;
    EXPECT_TRUE(copied.getStringArray(L"s").empty());
}

// Four setters are refused for different reasons: a null key, a null string, a null array with a
// count, and a null element inside an array.
TEST(AttributablePayload, IllegalPublicInputStoresNothing) {
    Store s;
    const wchar_t* withNull[] = {L"a", nullptr};
    EXPECT_EQ(gnr::STATUS_ILLEGAL_VALUE, s.pubSet.setInt(nullptr, 1));
    EXPECT_EQ(gnr::STATUS_ILLEGAL_VALUE, s.pubSet.setString(L"s", nullptr));
    // A null array is illegal here because the count is 2. With count 0 the same pointer means an
    // empty array and is accepted.
    EXPECT_EQ(gnr::STATUS_ILLEGAL_VALUE, s.pubSet.setFloatArray(L"f", nullptr, 2));
    // The first element is valid and the second is null, so the whole array must be refused and
    // not stored up to the bad element.
    EXPECT_EQ(gnr::STATUS_ILLEGAL_VALUE, s.pubSet.setStringArray(L"sa", withNull, 2));
    EXPECT_TRUE(keySet(s.pub).empty());

    gnr::Status st = gnr::STATUS_OK;
    std::size_t n = 3;
    EXPECT_FALSE(s.pub.hasKey(nullptr, &st));
    // A null key is reported as an illegal value, which keeps it apart from a valid key that is
    // absent.
    EXPECT_EQ(gnr::STATUS_ILLEGAL_VALUE, st);
    EXPECT_EQ(PT::PT_UNDEFINED, s.pub.getType(nullptr, &st));
    EXPECT_EQ(gnr::STATUS_ILLEGAL_VALUE, st);
    EXPECT_EQ(0, s.pub.getInt(nullptr, &st));
    EXPECT_EQ(gnr::STATUS_ILLEGAL_VALUE, st);
    EXPECT_EQ(nullptr, s.pub.getStringArray(nullptr, &n, &st));
    EXPECT_EQ(0u, n);
    EXPECT_EQ(gnr::STATUS_ILLEGAL_VALUE, st);
}

TEST(AttributablePayload, CopyHasSameContentAndItsOwnKeyList) {
    // Held by pointer so that it can be destroyed before the copy is read.
    auto original = std::make_unique<core::AttributablePayload>();
    original->setInt(L"i", 4);
    original->setString(L"s", std::wstring(L"text"));
    original->setStringArray(L"sa", std::vector<std::wstring>{L"p", L"q"});
    const gnr::Attributable& o = *original;
    const std::set<std::wstring> keys = keySet(o); // builds the original's list first
    std::size_t n = 0;
    // Asks for the string pointers before copying, so the original already holds an array that
    // points into its own strings.
    o.getStringArray(L"sa", &n);

    core::AttributablePayload copy(*original);
    original.reset(); // the copy shares nothing with it
    const gnr::Attributable& c = copy;
    // The expected keys are strings of their own, so comparing them after the original's end is
    // valid.
    EXPECT_EQ(keys, keySet(c));
    EXPECT_EQ(4, c.getInt(L"i"));
    EXPECT_STREQ(L"text", c.getString(L"s"));
    const wchar_t* const* sa = c.getStringArray(L"sa", &n);
    ASSERT_EQ(2u, n);
    // Reads the characters behind the pointer. A copy that had taken over the original's pointer
    // array would read freed memory here.
    EXPECT_STREQ(L"q", sa[1]);
    EXPECT_EQ(PT::PT_STRING_ARRAY, c.getType(L"sa"));
}

// The rule for callers is to set all keys before the first getKeys, because the list does not
// follow later additions.
TEST(AttributablePayload, KeyListIsBuiltOnceAndKept) {
    Store s;
    s.pubSet.setInt(L"a", 1);
    std::size_t n = 0;
    const wchar_t* const* first = s.pub.getKeys(&n);
    ASSERT_EQ(1u, n);
    s.pubSet.setInt(L"b", 2); // a key added later is not listed
    // The same pointer with count 1 comes back although two keys are now stored. Lists handed out
    // earlier therefore stay valid.
    EXPECT_EQ(first, s.pub.getKeys(&n));
    EXPECT_EQ(1u, n);
    EXPECT_STREQ(L"a", first[0]);
    // The extension side answers from the same kept list, so it also reports one key instead of
    // two.
    EXPECT_EQ(1u, s.ext.getKeys().size());
}

// Without the removal, the float written at the end would be refused, because the key would still
// hold a string array.
TEST(AttributablePayload, RemoveKeyFreesTheKeyForAnotherType) {
    Store s;
    s.extSet.setStringArray(L"k", {L"a"});
    // The caller passes the type together with the key, and it matches the type stored one line
    // above.
    s.payload.removeKey(L"k", PT::PT_STRING_ARRAY);
    EXPECT_FALSE(s.ext.hasKey(L"k"));
    EXPECT_EQ("unknown key", thrownText([&] { s.ext.getStringArray(L"k"); }));
    EXPECT_EQ(gnr::STATUS_OK, s.pubSet.setFloat(L"k", 2.0));
    EXPECT_EQ(2.0, s.pub.getFloat(L"k"));
}

TEST(AttributablePayload, CopyAttributeRefusesAbsentKeys) {
    Store source;
    Store target;
    // A key missing in the source gives the unspecified error, not STATUS_KEY_NOT_FOUND as a
    // getter would.
    EXPECT_EQ(gnr::STATUS_UNSPECIFIED_ERROR, util::copyAttribute(L"none", source.pub, target.pubSet));
    source.pubSet.setFloat(L"f", 0.5);
    target.pubSet.setInt(L"f", 1);
    // The source holds a float and the target an int under the same key. The target's refusal
    // reaches the caller, and its value 1 stays.
    EXPECT_EQ(gnr::STATUS_KEY_ALREADY_TAKEN, util::copyAttribute(L"f", source.pub, target.pubSet));
    EXPECT_EQ(1, target.pub.getInt(L"f"));
}

// The shared store must answer on both sides just as a new empty payload does.
TEST(EmptyAttributes, IsOneSharedStoreWithoutKeys) {
    const auto& empty = core::emptyAttributes();
    ASSERT_NE(nullptr, empty);
    // Two calls must give the same object, so callers share one store instead of getting one each.
    EXPECT_EQ(empty.get(), core::emptyAttributes().get());
    const gnr::Attributable& pub = *empty;
    const gnrx::Attributable& ext = *empty;
    std::size_t n = 1;
    gnr::Status st = gnr::STATUS_UNSPECIFIED_ERROR;
    EXPECT_EQ(nullptr, pub.getKeys(&n, &st));
    EXPECT_EQ(0u, n);
    EXPECT_TRUE(ext.getKeys().empty());
    EXPECT_FALSE(ext.hasKey(L"a"));
    EXPECT_EQ(PT::PT_UNDEFINED, ext.getType(L"a"));
    EXPECT_EQ("unknown key", thrownText([&] { ext.getBool(L"a"); }));
    EXPECT_EQ(nullptr, pub.getString(L"a", &st));
    EXPECT_EQ(gnr::STATUS_KEY_NOT_FOUND, st);
}
