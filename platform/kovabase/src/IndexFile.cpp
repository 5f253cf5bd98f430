/*
 * Loads a table's index list from a binary file into tab-joined strings. The whole file is read
 * into memory, then a bounds-checked cursor walks it: a count, then per record a length-prefixed
 * UTF-16 name, 12 skipped bytes, a length-prefixed expression and 2 skipped bytes. Every cursor
 * step refuses to pass the end, so a short file fails instead of being read beyond its bytes.
 */
#include "Impl.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace KovabaseAPI::detail {

namespace {

struct Reader {
    const std::string& bytes;
    size_t at = 0;

    bool u32(uint32_t& value) {
        if (bytes.size() - at < 4) {
            return false;
        }
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        value = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
        at += 4;
        return true;
    }
    bool skip(size_t n) {
        if (bytes.size() - at < n) {
            return false;
        }
        at += n;
        return true;
    }
    bool utf16(uint32_t units, std::string& out) {
        // Halving the bytes left, rather than doubling units, keeps the test free of overflow:
        // with 7 bytes left, 3 units fit and 4 do not.
        if (units > 1024 || (bytes.size() - at) / 2 < units) {
            return false;
        }
        WString text;
        for (uint32_t i = 0; i < units; ++i) {
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at + 2 * i);
            text += static_cast<char16_t>(p[0] | (p[1] << 8));
        }
        at += 2 * units;
        out = toUtf8(text);
        return true;
    }
};

} // namespace

int readIndexFile(const std::string& path, std::vector<std::string>& indexes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return S_OK;
    }
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() > 16u * 1024u * 1024u) {
        return E_GDAL_FAILURE;
    }
    Reader reader{bytes};
    uint32_t count = 0;
    if (!reader.u32(count) || count > bytes.size()) {
        return E_GDAL_FAILURE;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t nameUnits = 0, expressionUnits = 0;
        std::string name, expression;
        if (!reader.u32(nameUnits) || !reader.utf16(nameUnits, name) || !reader.skip(12) ||
            !reader.u32(expressionUnits) || !reader.utf16(expressionUnits, expression) || !reader.skip(2)) {
            return E_GDAL_FAILURE;
        }
        // Entries are appended, so those read before a later failure stay in the caller's vector.
        indexes.push_back(name + "\t" + expression);
    }
    return S_OK;
}

} // namespace KovabaseAPI::detail
