#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace srb {

// The selector types of the rule language: maps a type name (simple class name, e.g.
// "AreaSelector") and a value name (e.g. "object$front") to the value's number within its type.
// Names are compared exactly. One table per process, built on first use, read without locks.
class SRLEnums {
public:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
    };
    using ValueMap = std::unordered_map<std::string, std::int32_t, NameHash, std::equal_to<>>;
    using TypeMap = std::map<std::string, ValueMap, std::less<>>;

    static const SRLEnums& instance();

    // An empty table; instance() is the filled one.
    SRLEnums() = default;

    // Number of `value` in `type`, or -1 when the type has no such value. Throws
    // util::RuntimeErrorST when there is no type of that name.
    std::int32_t getValue(std::string_view type, std::string_view value) const;

    // Sets the number of a value name, creating the type on its first mention.
    void addValue(std::string_view type, std::string_view value, std::int32_t number);

    // The (value name, number) entries of a type, in no particular order; nullptr for an unknown
    // type. There is no reverse index: to name a number, visit the entries.
    const ValueMap* values(std::string_view type) const noexcept;

    // All types, ordered by name.
    const TypeMap& types() const noexcept { return mTypes; }

    std::size_t valueCount() const noexcept;

    // How often the process-wide table has been built (once at most); for diagnostics.
    static int buildCount() noexcept;

private:
    void fill();

    TypeMap mTypes;
};

} // namespace srb
