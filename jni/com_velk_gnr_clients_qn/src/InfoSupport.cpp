/*
 * Fetches variable-length results from the runtime by calling it once with a fixed buffer and
 * again if it reports a larger size, and carries validated attribute values back into flat arrays.
 * For the write-back, one WriteBack object serves one call: run walks the options type by type,
 * and option fetches each value from the map and checks its length against the option's range.
 * Numbers go straight into the target arrays. Differing strings are only collected during the
 * walk, and the string table is rebuilt once at the end if there are some.
 */
#include "src/InfoSupport.h"

#include "gnr/AttributeMap.h"
#include "gnr/Object.h"

#include "util/base/StringConversion.h"
#include "util/base/UTF16.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace qnbridge {

std::wstring sizedIdList(const std::function<void(wchar_t*, std::size_t*)>& list) {
    // Filled with spaces, not NULs, so that a call which writes nothing and leaves the size alone
    // leaves no NUL for the search below to find.
    std::vector<wchar_t> buffer(ID_LIST_FIRST_SIZE, L' ');
    std::size_t size = buffer.size();
    list(buffer.data(), &size);
    // With 1,500 reported, the buffer grows from 1,024 to 1,500 and the list is fetched again;
    // with 40 it shrinks and the first call was enough.
    buffer.resize(size, L'\0');
    if (size > ID_LIST_FIRST_SIZE) {
        list(buffer.data(), &size);
        // The second call may report yet another size. Taking the smaller one means the buffer can
        // shrink here but never claims elements that call had no room for.
        buffer.resize(std::min(size, buffer.size()), L'\0');
    }
    const auto end = std::find(buffer.begin(), buffer.end(), L'\0');
    if (end == buffer.end()) {
        return {};
    }
    return std::wstring(buffer.begin(), end);
}

std::string sizedXMLDocument(const std::function<void(char*, std::size_t*, gnr::Status*)>& write, gnr::Status& status) {
    std::vector<char> buffer(XML_FIRST_SIZE, '\0');
    std::size_t size = buffer.size();
    status = gnr::STATUS_OK;
    write(buffer.data(), &size, &status);
    buffer.resize(size, '\0');
    if (size > XML_FIRST_SIZE) {
        write(buffer.data(), &size, &status);
        buffer.resize(std::min(size, buffer.size()), '\0');
    }
    // A reported size of 0 leaves no terminator to drop, and pop_back on an empty vector is
    // undefined.
    if (!buffer.empty()) {
        buffer.pop_back();
    }
    return std::string(buffer.begin(), buffer.end());
}

std::string documentOf(const gnr::Object& object, gnr::Status& status) {
    return sizedXMLDocument(
        [&object](char* buffer, std::size_t* size, gnr::Status* s) { object.toXMLDocument(buffer, size, s); }, status);
}

namespace {

const char* const GROUP_NAMES[4] = {"bool", "int", "float", "string"};

// Entry k of the original table, as code units.
std::u16string_view tableUnits(const qnjni::AttributeArrays& a, std::int64_t k) {
    if (k < 0 || k + 1 >= static_cast<std::int64_t>(a.offsets.size)) {
        throw std::out_of_range("attribute arrays: index outside the string values");
    }
    const std::int64_t begin = a.offsets.data[k];
    const std::int64_t end = a.offsets.data[k + 1];
    if (begin < 0 || end < begin || end > static_cast<std::int64_t>(a.chars.size)) {
        throw std::out_of_range("attribute arrays: index outside the string offsets");
    }
    return {reinterpret_cast<const char16_t*>(a.chars.data) + begin, static_cast<std::size_t>(end - begin)};
}

// Holds references to the map, the arrays and the target pointers, so all three must outlive the
// object.
class WriteBack {
public:
    WriteBack(const gnr::AttributeMap& map, const qnjni::AttributeArrays& a, const WritableValues& v)
        : mMap(map), mArrays(a), mValues(v) {}

    // A failing option returns at once. Numbers copied before it stay in the targets, while
    // newChars and the offsets are still untouched because rebuild runs last.
    gnr::Status run(std::optional<std::u16string>& newChars) {
        for (int type = 0; type < 4; ++type) {
            const qnjni::AttributeGroup& g = mArrays.groups[type];
            // Checked up front because the loop below indexes keys.data up to g.count without a
            // further test.
            if (g.count > g.keys.size) {
                throw std::out_of_range(std::string("attribute arrays: index outside the ") + GROUP_NAMES[type] +
                                        " keys");
            }
            const std::int64_t count = qnjni::valueCount(g, type);
            for (std::size_t i = 0; i < g.count; ++i) {
                const std::wstring key =
                    qnjni::tableString(mArrays.chars, mArrays.offsets, g.keys.data[i],
                                       (std::string("attribute arrays: ") + GROUP_NAMES[type] + " keys").c_str());
                const qnjni::ValueRange r = qnjni::valueRange(g, i, count, GROUP_NAMES[type]);
                // An option with an empty range has no slot to fill, so the map is not asked for
                // it.
                if (!r.single && r.begin == r.end) {
                    continue;
                }
                const gnr::Status status = option(type, g, key.c_str(), r);
                if (status != gnr::STATUS_OK) {
                    return status;
                }
            }
        }
        if (!mChanged.empty()) {
            rebuild(newChars);
        }
        return gnr::STATUS_OK;
    }

private:
    gnr::Status option(int type, const qnjni::AttributeGroup& g, const wchar_t* key, const qnjni::ValueRange& r) {
        gnr::Status status = gnr::STATUS_OK;
        std::size_t n = 0;
        const std::size_t expected = static_cast<std::size_t>(r.end - r.begin);
        switch (type) {
        case qnjni::AttributeArrays::BOOL: {
            bool single = false;
            const bool* values = &single;
            if (r.single) {
                single = mMap.getBool(key, &status);
                n = 1;
            } else {
                values = mMap.getBoolArray(key, &n, &status);
            }
            if (status != gnr::STATUS_OK) {
                return status;
            }
            // A single value counts as n = 1, so its range must span exactly one slot.
            if (n != expected) {
                return gnr::STATUS_UNSPECIFIED_ERROR;
            }
            for (std::size_t k = 0; k < n; ++k) {
                const std::int64_t bit = r.begin + static_cast<std::int64_t>(k);
                // Bits count from the high end of each byte. Bit 10 lies in byte 1, where 0x80 >>
                // 2 gives the mask 0x20; the other seven bits keep their values, since they can
                // belong to other options.
                const auto mask = static_cast<std::uint8_t>(0x80u >> (bit % 8));
                std::uint8_t& byte = mValues.bools[bit / 8];
                byte = values[k] ? static_cast<std::uint8_t>(byte | mask) : static_cast<std::uint8_t>(byte & ~mask);
            }
            return gnr::STATUS_OK;
        }
        case qnjni::AttributeArrays::INT:
            return copy(r, expected, mValues.ints, [&](std::size_t* count, gnr::Status* s) -> const std::int32_t* {
                if (r.single) {
                    // Stored in a member because copy reads through the returned pointer after
                    // this lambda has ended, when a local would be gone.
                    mInt = mMap.getInt(key, s);
                    *count = 1;
                    return &mInt;
                }
                return mMap.getIntArray(key, count, s);
            });
        case qnjni::AttributeArrays::FLOAT:
            return copy(r, expected, mValues.floats, [&](std::size_t* count, gnr::Status* s) -> const double* {
                if (r.single) {
                    mFloat = mMap.getFloat(key, s);
                    *count = 1;
                    return &mFloat;
                }
                return mMap.getFloatArray(key, count, s);
            });
        default: {
            const wchar_t* single = nullptr;
            const wchar_t* const* texts = &single;
            if (r.single) {
                single = mMap.getString(key, &status);
                n = 1;
            } else {
                texts = mMap.getStringArray(key, &n, &status);
            }
            if (status != gnr::STATUS_OK) {
                return status;
            }
            if (n != expected) {
                return gnr::STATUS_UNSPECIFIED_ERROR;
            }
            // A string range selects slots of the index array, and each slot names a table entry.
            // The indices themselves stay as they are; only the entry's text can change.
            const auto* indices = static_cast<const std::int32_t*>(g.values.data) + r.begin;
            for (std::size_t k = 0; k < n; ++k) {
                std::u16string text = util::toUTF16Units(texts[k] != nullptr ? texts[k] : L"");
                if (tableUnits(mArrays, indices[k]) != std::u16string_view(text)) {
                    mChanged[indices[k]] = std::move(text);
                }
            }
            return gnr::STATUS_OK;
        }
        }
    }

    // Shared by ints and floats: get supplies the pointer and the length, and nothing is written
    // until status, length and pointer have passed.
    template <class T, class Get>
    gnr::Status copy(const qnjni::ValueRange& r, std::size_t expected, T* target, Get&& get) {
        gnr::Status status = gnr::STATUS_OK;
        std::size_t n = 0;
        const T* values = get(&n, &status);
        if (status != gnr::STATUS_OK) {
            return status;
        }
        if (n != expected || (n > 0 && values == nullptr)) {
            return gnr::STATUS_UNSPECIFIED_ERROR;
        }
        std::copy(values, values + n, target + r.begin);
        return gnr::STATUS_OK;
    }

    // Entry count and order are kept, so the options' indices remain valid. If entry 0 of offsets
    // {0, 3, 5} gets a four-unit text, the offsets become {0, 4, 6}.
    void rebuild(std::optional<std::u16string>& newChars) {
        std::u16string chars;
        const std::size_t entries = mArrays.offsets.size > 0 ? mArrays.offsets.size - 1 : 0;
        std::vector<std::int32_t> offsets(mArrays.offsets.size, 0);
        for (std::size_t k = 0; k < entries; ++k) {
            const auto changed = mChanged.find(static_cast<std::int64_t>(k));
            if (changed != mChanged.end()) {
                chars += changed->second;
            } else {
                chars += tableUnits(mArrays, static_cast<std::int64_t>(k));
            }
            // Offsets are 32-bit, so the running length is tested before it is narrowed below.
            if (chars.size() > static_cast<std::size_t>(INT32_MAX)) {
                throw std::length_error("validated string table exceeds a Java array");
            }
            offsets[k + 1] = static_cast<std::int32_t>(chars.size());
        }
        // Written only after the loop, because tableUnits needs the old offsets until the last
        // entry is read. A length error thrown above therefore leaves the target offsets
        // unchanged.
        std::copy(offsets.begin(), offsets.end(), mValues.offsets);
        newChars = std::move(chars);
    }

    const gnr::AttributeMap& mMap;
    const qnjni::AttributeArrays& mArrays;
    const WritableValues& mValues;
    std::map<std::int64_t, std::u16string> mChanged;
    std::int32_t mInt = 0;
    double mFloat = 0.0;
};

} // namespace

gnr::Status writeBackAttributes(const gnr::AttributeMap& map, const qnjni::AttributeArrays& arrays,
                                const WritableValues& values, std::optional<std::u16string>& newChars) {
    return WriteBack(map, arrays, values).run(newChars);
}

std::string logText(const std::wstring& text) {
    return util::toUTF8FromUTF16(text);
}

} // namespace qnbridge
