#include <TervixFileHelperLibEx/JsonReaders.h>

#include <TervixFileHelperLibEx/Utilities.h>

#include "helperlib/util/Text.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <limits>

namespace TervixFileHelperLibEx {

namespace {

using nlohmann::json;

// The first complete top-level value of the document; bytes after it are ignored. Null when the
// text breaks inside that value.
json load(LPCWSTR document) {
    std::string text;
    if (FileExists(document)) {
        std::ifstream in(helperlib::toPath(helperlib::view(document)), std::ios::binary);
        if (!in)
            return nullptr;
        text.assign(std::istreambuf_iterator<char>(in), {});
    } else {
        text = win32compat::toUTF8(helperlib::view(document));
    }
    json result;
    nlohmann::detail::json_sax_dom_parser<json> sax(result, false);
    if (!json::sax_parse(text, &sax, json::input_format_t::json, false) || sax.is_errored())
        return nullptr;
    return result;
}

const json* member(const json& object, LPCWSTR name) {
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(win32compat::toUTF8(helperlib::view(name)));
    return it == object.end() ? nullptr : &*it;
}

const json* member(const json& object, const char* name) {
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

// The string's text up to its first NUL.
std::u16string text(const json& value) {
    std::u16string t = win32compat::toUTF16(value.get_ref<const std::string&>());
    if (const std::size_t nul = t.find(u'\0'); nul != std::u16string::npos)
        t.resize(nul);
    return t;
}

bool store(BSTR* out, const std::u16string& value) {
    BSTR fresh = helperlib::newBSTR(value);
    if (fresh == nullptr)
        return false;
    *out = fresh;
    return true;
}

// A non-empty string member stored in `out`.
bool nonEmptyString(const json* value, BSTR* out) {
    if (value == nullptr || !value->is_string())
        return false;
    const std::u16string t = text(*value);
    return !t.empty() && store(out, t);
}

// A JSON integer from `low` to `high`; a number beyond them (2^64-1 read as unsigned, say) is
// refused rather than wrapped.
bool integerIn(const json& value, std::int64_t low, std::int64_t high, std::int64_t& out) {
    if (value.is_number_unsigned()) {
        const std::uint64_t u = value.get<std::uint64_t>();
        if (high < 0 || u > static_cast<std::uint64_t>(high))
            return false;
        out = static_cast<std::int64_t>(u);
        return true;
    }
    if (!value.is_number_integer())
        return false;
    const std::int64_t i = value.get<std::int64_t>();
    if (i < low || i > high)
        return false;
    out = i;
    return true;
}

} // namespace

bool ReadStringFromJSON(LPCWSTR document, LPCWSTR name, BSTR* value) {
    try {
        return nonEmptyString(member(load(document), name), value);
    } catch (...) {
        return false;
    }
}

bool ReadBoolFromJSON(LPCWSTR document, LPCWSTR name, bool* value) {
    try {
        const json doc = load(document);
        const json* m = member(doc, name);
        if (m == nullptr || !m->is_boolean())
            return false;
        *value = m->get<bool>();
        return true;
    } catch (...) {
        return false;
    }
}

bool ReadInt64FromJSON(LPCWSTR document, LPCWSTR name, std::int64_t* value) {
    try {
        const json doc = load(document);
        const json* m = member(doc, name);
        std::int64_t read = 0;
        if (m == nullptr ||
            !integerIn(*m, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), read))
            return false;
        *value = read;
        return true;
    } catch (...) {
        return false;
    }
}

bool FindUserInfoFromJSON(LPCWSTR document, LPCWSTR name, BSTR* value) {
    try {
        const json doc = load(document);
        const json* user = member(doc, "user");
        if (user == nullptr || !user->is_object())
            return false;
        return nonEmptyString(member(*user, name), value);
    } catch (...) {
        return false;
    }
}

bool ReadErrorFromJSON(LPCWSTR document, int* code, BSTR* message, BSTR* details) {
    try {
        const json doc = load(document);
        const json* error = member(doc, "error");
        if (error == nullptr || !error->is_object())
            return false;
        const json* m = member(*error, "message");
        if (m == nullptr || !m->is_string() || !store(message, text(*m)))
            return false;
        std::u16string joined;
        if (const json* d = member(*error, "details"); d != nullptr && d->is_array()) {
            bool first = true;
            for (const json& entry : *d) {
                if (!entry.is_string())
                    continue;
                if (!first)
                    joined += u"\r\n";
                joined += text(entry);
                first = false;
            }
        }
        if (!store(details, joined))
            return false;
        const json* c = member(*error, "code");
        std::int64_t read = 0;
        if (c == nullptr || !integerIn(*c, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), read))
            return false;
        *code = static_cast<int>(read);
        return true;
    } catch (...) {
        return false;
    }
}

bool ReadItemIDFromJSON(LPCWSTR document, LPCWSTR item, BSTR* id) {
    try {
        const json doc = load(document);
        const json* items = member(doc, "items");
        if (items == nullptr || !items->is_array())
            return false;
        for (const json& entry : *items) {
            if (!entry.is_object())
                return false;
            const json* name = member(entry, "item");
            if (name == nullptr || !name->is_string())
                return false;
            if (!helperlib::equalsIgnoreCase(text(*name), helperlib::view(item)))
                continue;
            return nonEmptyString(member(entry, "id"), id);
        }
        return false;
    } catch (...) {
        return false;
    }
}

bool DoesItemExistInJSON(LPCWSTR document, LPCWSTR name, LPCWSTR type, BSTR* id) {
    try {
        const json doc = load(document);
        const json* items = member(doc, "items");
        if (items == nullptr || !items->is_array())
            return false;
        for (const json& entry : *items) {
            if (!entry.is_object())
                return false;
            const json* n = member(entry, "name");
            if (n == nullptr || !n->is_string() || !helperlib::equalsIgnoreCase(text(*n), helperlib::view(name)))
                continue;
            const json* t = member(entry, "type");
            if (t == nullptr || !t->is_string())
                return false;
            if (!helperlib::equalsIgnoreCase(text(*t), helperlib::view(type)))
                continue;
            return nonEmptyString(member(entry, "id"), id);
        }
        return false;
    } catch (...) {
        return false;
    }
}

} // namespace TervixFileHelperLibEx
