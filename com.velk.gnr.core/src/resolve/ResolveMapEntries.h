#pragma once

#include "uri/InternedString.h"

#include <cstddef>
#include <functional>
#include <unordered_map>

namespace resolve {

using Interned = gnrx::uri::InternedString;

// Equal interned texts share one stored string, so its address identifies the text: tables hash
// and compare the handle, never the characters.
struct InternedHash {
    std::size_t operator()(const Interned& s) const noexcept { return std::hash<const void*>()(&s.get()); }
};
struct InternedEqual {
    bool operator()(const Interned& a, const Interned& b) const noexcept { return &a.get() == &b.get(); }
};

// Key to value (a URI text); each key once.
using EntryTable = std::unordered_map<Interned, Interned, InternedHash, InternedEqual>;
// Value to every key that holds it.
using ReverseIndex = std::unordered_multimap<Interned, Interned, InternedHash, InternedEqual>;

} // namespace resolve
