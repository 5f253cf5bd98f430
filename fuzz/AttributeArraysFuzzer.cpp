// The JNI bridge's attribute-array reader and the write-back of validated options over any
// arrays: the input's first 18 words give the lengths of the string table, the offsets, each
// type's keys, values and ranges and the four attribute counts; the rest fills the arrays. What
// was read is written back, with its first string lengthened so that the table is rebuilt.
// Indices outside their arrays must end in std::out_of_range, never in a read or write outside an
// array.
#include "qnjni/AttributeArrays.h"
#include "src/InfoSupport.h"

#include "gnr/AttributeMap.h"
#include "gnr/AttributeMapBuilder.h"

#include "gnr/AttributableSetter.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Setter for the first pass over the arrays: it stores no values, but walks each string to its
// terminator and loads each array element, so a bad pointer or length handed over by the reader
// shows up as a bad read here.
class DiscardingSetter : public gnr::AttributableSetter {
public:
    ~DiscardingSetter() override = default;
    gnr::Status setBool(const wchar_t* key, bool) override { return touch(key); }
    gnr::Status setInt(const wchar_t* key, std::int32_t) override { return touch(key); }
    gnr::Status setFloat(const wchar_t* key, double) override { return touch(key); }
    gnr::Status setString(const wchar_t* key, const wchar_t* value) override { return touch(key, value); }
    gnr::Status setBoolArray(const wchar_t* key, const bool* v, std::size_t n) override { return each(key, v, n); }
    gnr::Status setIntArray(const wchar_t* key, const std::int32_t* v, std::size_t n) override {
        return each(key, v, n);
    }
    gnr::Status setFloatArray(const wchar_t* key, const double* v, std::size_t n) override { return each(key, v, n); }
    gnr::Status setStringArray(const wchar_t* key, const wchar_t* const* v, std::size_t n) override {
        for (std::size_t i = 0; i < n; ++i)
            touch(key, v[i]);
        return gnr::STATUS_OK;
    }
    // Running total fed by the reads, so that they have a result and are not dead code.
    std::size_t sum = 0;

private:
    gnr::Status touch(const wchar_t* key, const wchar_t* value = L"") {
        sum += std::wcslen(key) + std::wcslen(value);
        return gnr::STATUS_OK;
    }
    template <class T> gnr::Status each(const wchar_t* key, const T* values, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            sum += values[i] ? 1 : 0; // reads every element
        return touch(key);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Up to three trailing bytes are dropped. Copying into words also avoids reading the input
    // through a misaligned pointer.
    std::vector<std::int32_t> words(size / 4);
    if (!words.empty())
        std::memcpy(words.data(), data, words.size() * 4);
    // Words 0 to 17 hold lengths and counts, so array contents start at 18. The fills share this
    // cursor, so their order decides which input words land in which array.
    std::size_t next = 18;
    // Reading past the input gives 0, so a short input still yields full-length arrays, padded
    // with zeros.
    const auto word = [&](std::size_t i) { return i < words.size() ? words[i] : 0; };
    // The unsigned cast comes before the remainder, so a negative word cannot give a negative
    // length: -1 becomes 4294967295, and modulo 64 that is 63.
    const auto length = [&](std::size_t i) {
        return static_cast<std::size_t>(static_cast<std::uint32_t>(word(i)) % 64);
    };
    const auto fill = [&](auto& v, std::size_t n) {
        v.resize(n);
        for (auto& x : v)
            x = static_cast<std::remove_reference_t<decltype(x)>>(word(next++));
    };
    std::vector<std::uint16_t> chars;
    std::vector<std::int32_t> offsets;
    fill(chars, length(0));
    fill(offsets, length(1));
    std::vector<std::int32_t> keys[4], ranges[4], ints[4];
    std::vector<std::uint8_t> bits;
    std::vector<double> doubles;
    qnjni::AttributeArrays arrays;
    arrays.chars = {chars.data(), chars.size()};
    arrays.offsets = {offsets.data(), offsets.size()};
    // Type t takes its lengths from words 2 + 3t (keys), 3 + 3t (values) and 4 + 3t (ranges); for
    // t = 3 these are 11, 12 and 13. The views point into the vectors, so each vector is filled
    // before its view is taken and not resized afterwards.
    for (int t = 0; t < 4; ++t) {
        fill(keys[t], length(2 + 3 * t));
        fill(ranges[t], length(4 + 3 * t));
        auto& g = arrays.groups[t];
        g.keys = {keys[t].data(), keys[t].size()};
        g.ranges = {ranges[t].data(), ranges[t].size()};
        // The count is drawn independently of the array lengths, so it can exceed them; the reader
        // has to notice.
        g.count = length(14 + t);
        if (t == qnjni::AttributeArrays::BOOL) {
            fill(bits, length(3));
            g.values = {bits.data(), bits.size()};
        } else if (t == qnjni::AttributeArrays::FLOAT) {
            fill(doubles, length(3 + 3 * t));
            g.values = {doubles.data(), doubles.size()};
        } else {
            fill(ints[t], length(3 + 3 * t));
            g.values = {ints[t].data(), ints[t].size()};
        }
    }
    DiscardingSetter setter;
    try {
        qnjni::readAttributes(arrays, setter);
    } catch (const std::out_of_range&) {
        return 0;
    }
    gnr::AttributeMapBuilder* builder = gnr::AttributeMapBuilder::create();
    // Outside the try: these arrays have just been read without an exception, so one thrown now
    // would escape and stop the run.
    qnjni::readAttributes(arrays, *builder);
    if (arrays.groups[3].count > 0) {
        // A positive count and a completed read mean there is a first string key. Its entry is an
        // index into the string table, not the text itself.
        builder->setString(qnjni::tableString(arrays.chars, arrays.offsets, keys[3][0], "keys").c_str(), L"lengthened");
    }
    const gnr::AttributeMap* map = builder->createAttributeMap();
    builder->destroy();
    qnbridge::WritableValues values;
    // These point at the same storage the views in arrays read, so the write-back changes its own
    // input arrays in place.
    values.bools = bits.data();
    values.ints = ints[1].data();
    values.floats = doubles.data();
    values.offsets = offsets.data();
    std::optional<std::u16string> newChars;
    try {
        qnbridge::writeBackAttributes(*map, arrays, values, newChars);
    } catch (const std::out_of_range&) {
    }
    map->destroy();
    return 0;
}
