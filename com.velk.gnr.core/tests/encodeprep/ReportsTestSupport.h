/*
 * Turns plain vectors of names and values into Reports and back, so that a test can state lists as
 * literals and compare contents instead of key pointers. make wraps each string in a shared
 * object, texts dereferences them again into a Texts, and PrintTo shows such a Texts when a
 * GoogleTest check fails.
 */
#pragma once

// Reports written and compared as plain texts and values.
#include "gnrx/Reports.h"

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace reportstest {

using Bools = std::vector<std::pair<std::wstring, bool>>;
using Floats = std::vector<std::pair<std::wstring, double>>;
using Strings = std::vector<std::pair<std::wstring, std::wstring>>;

struct Texts {
    Bools bools;
    Floats floats;
    Strings strings;
    bool operator==(const Texts&) const = default;
};

inline gnrx::Reports::Key text(const std::wstring& value) {
    return std::make_shared<const std::wstring>(value);
}

// Every key and value a string object of its own.
inline std::shared_ptr<gnrx::Reports> make(const Bools& bools, const Floats& floats = {}, const Strings& strings = {}) {
    auto out = std::make_shared<gnrx::Reports>();
    for (const auto& [k, v] : bools)
        out->bools.emplace_back(text(k), v);
    for (const auto& [k, v] : floats)
        out->floats.emplace_back(text(k), v);
    for (const auto& [k, v] : strings)
        out->strings.emplace_back(text(k), text(v));
    return out;
}

// Dereferences every key and string value, so none of them may be null; order and duplicates carry
// over.
inline Texts texts(const gnrx::Reports& reports) {
    Texts out;
    for (const auto& [k, v] : reports.bools)
        out.bools.emplace_back(*k, v);
    for (const auto& [k, v] : reports.floats)
        out.floats.emplace_back(*k, v);
    for (const auto& [k, v] : reports.strings)
        out.strings.emplace_back(*k, *v);
    return out;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Texts.
inline void PrintTo(const Texts& t, std::ostream* out) {
    // Narrows character by character, which keeps ASCII readable; equality is decided on the wide
    // strings, not on this output.
    const auto narrow = [](const std::wstring& w) { return std::string(w.begin(), w.end()); };
    *out << "bools [";
    for (const auto& [k, v] : t.bools)
        *out << " (" << narrow(k) << ", " << (v ? "true" : "false") << ")";
    *out << " ] floats [";
    for (const auto& [k, v] : t.floats)
        *out << " (" << narrow(k) << ", " << v << ")";
    *out << " ] strings [";
    for (const auto& [k, v] : t.strings)
        *out << " (" << narrow(k) << ", '" << narrow(v) << "')";
    *out << " ]";
}

} // namespace reportstest
