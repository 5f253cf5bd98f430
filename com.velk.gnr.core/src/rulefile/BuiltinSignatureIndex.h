#pragma once

#include "constants/RuleFileConstants.h"
#include "rulefile/BuiltinTable.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace srb {

// Maps a built-in's signature (method name immediately followed by its descriptor) to its id.
// Holds the signature of every row of the built-in table plus the older spellings in which
// arrays are class-file arrays. One index per process, built on first use, read without locks.
class BuiltinSignatures {
public:
    // The older signatures still accepted, in the order in which they are added.
    static constexpr const auto& plainArraySignatures = constants::LEGACY_BUILTIN_SIGNATURES;

    static const BuiltinSignatures& instance();

    // Id of the built-in whose signature is name + descriptor, or -1. Only the joined text
    // counts, so the two may be split anywhere. Never throws.
    BuiltinId findId(std::string_view name, std::string_view descriptor) const noexcept;

    std::size_t size() const noexcept { return mIds.size(); }

    // How often the process-wide index has been built (once at most); for diagnostics.
    static int buildCount() noexcept;

private:
    BuiltinSignatures();

    // Looks a signature up in two pieces without joining them into a new string.
    struct Split {
        std::string_view head;
        std::string_view tail;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept;
        std::size_t operator()(const Split& text) const noexcept;
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
        bool operator()(const Split& a, std::string_view b) const noexcept;
        bool operator()(std::string_view a, const Split& b) const noexcept { return (*this)(b, a); }
    };

    std::unordered_map<std::string, BuiltinId, Hash, Equal> mIds;
};

} // namespace srb
