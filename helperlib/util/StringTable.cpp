/*
 * Finds texts by number, first in the installed localized table and then in the built-in one, and
 * fills numbers into them. Localized tables are parsed from JSON and handed to the caller;
 * setResourceInstance only publishes a pointer for resourceText to read.
 */
#include "StringTable.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <charconv>
#include <fstream>
#include <sstream>

namespace helperlib {

namespace {

struct BuiltinText {
    UINT id;
    const char16_t* text;
};

constexpr BuiltinText BUILTIN_TEXTS[] = {
#define HELPERLIB_TEXT(number, text) {number, text},
#include "StringTable.def"
#undef HELPERLIB_TEXT
};

// Not owned: whoever installs a table must keep it alive while lookups can run, and withdraw it
// before freeing it.
std::atomic<LocalizedTable*> gResourceInstance{nullptr};

} // namespace

std::unique_ptr<LocalizedTable> readLocalizedTable(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return nullptr;
    std::stringstream text;
    text << in.rdbuf();
    return parseLocalizedTable(text.str());
}

std::unique_ptr<LocalizedTable> parseLocalizedTable(std::string_view text) {
    // Parsing with exceptions off yields a discarded value for malformed text, which the next test
    // catches.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return nullptr;
    auto table = std::make_unique<LocalizedTable>();
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& key = it.key();
        UINT id = 0;
        const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), id);
        // The whole name must be a number that fits a UINT; "12a", "-1" and an empty name are
        // skipped.
        if (ec != std::errc() || end != key.data() + key.size() || !it->is_string())
            continue;
        table->texts[id] = win32compat::toUTF16(it->get<std::string>());
    }
    return table;
}

std::u16string builtinText(UINT id) {
    for (const BuiltinText& t : BUILTIN_TEXTS) {
        if (t.id == id)
            return t.text;
    }
    return {};
}

std::u16string resourceText(UINT id) {
    // A number the localized table lacks falls through to the built-in text, so a partial
    // translation works.
    if (LocalizedTable* table = gResourceInstance.load()) {
        if (auto it = table->texts.find(id); it != table->texts.end())
            return it->second;
    }
    return builtinText(id);
}

void setResourceInstance(LocalizedTable* table) {
    gResourceInstance.store(table);
}

LocalizedTable* resourceInstance() {
    return gResourceInstance.load();
}

// Numbers are used strictly in order: "%ld of %d%%" with 3 and 10 gives "3 of 10%".
std::u16string formatText(std::u16string_view text, std::initializer_list<long> numbers) {
    std::u16string out;
    auto next = numbers.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'%' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        if (text[i + 1] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        std::size_t width = 0;
        if (text.substr(i + 1, 2) == u"ld")
            width = 3;
        else if (text[i + 1] == u'd')
            width = 2;
        // An unknown placeholder, or one with no number left, stays in the text as it is.
        if (width == 0 || next == numbers.end()) {
            out += text[i];
            continue;
        }
        for (char c : std::to_string(*next++))
            out += static_cast<char16_t>(c);
        // The loop's own step adds the last character of the placeholder.
        i += width - 1;
    }
    return out;
}

} // namespace helperlib
