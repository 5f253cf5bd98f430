/*
 * Writes the values of a local edit through a target, after checking each name against the
 * attribute store. The check tries the alternatives of a name in turn and hands back the one that
 * matched, and the setter then uses that one instead of the edit's own key. A refused value costs
 * a warning and the remaining values are still applied.
 */
#include "localedits/LocalEditApply.h"

#include "constants/RuntimeConstants.h"
#include "derivation/LocalEditKeys.h"
#include "shapeattributes/AttributeStore.h"

#include <optional>

namespace core {

bool checkLocalEditType(const AttributeStore& store, const std::wstring& name, std::int32_t type,
                        const util::Version& compilerVersion, LocalEditTarget& target, std::wstring* resolvedName) {
    // A name found with another type refuses at once; an absent one passes to the next alternative.
    const std::optional<bool> accepted = constants::lookUpAttributeWithFallback(
        name, compilerVersion, [&](const std::wstring& candidate) -> std::optional<bool> {
            const std::int32_t found = store.getType(candidate);
            // An empty optional means "try the next name", while false ends the search, so a
            // wrongly typed match hides later alternatives.
            if (found == AttributeStore::NONE)
                return std::nullopt;
            if (found == type && resolvedName != nullptr)
                *resolvedName = candidate;
            return found == type;
        });
    // A name found under no alternative counts as refused too and gets the same warning as a wrong
    // type.
    if (accepted.value_or(false))
        return true;
    target.addSRLWarning(L"local edits attribute '" + name + L"' has wrong type, ignoring local edit.");
    return false;
}

void applyLocalEdits(const AttributeStore& store, const util::Version& compilerVersion, const LocalEditValues& values,
                     LocalEditTarget& target) {
    // An edit sets the attribute its name was found as (a style-free or short name included).
    std::wstring name;
    // `name` is written only on a match, so it must not be read after a refused check.
    for (const auto& [key, value] : values.bools) {
        if (checkLocalEditType(store, key, AttributeStore::BOOL, compilerVersion, target, &name))
            target.setBool(name, value);
    }
    for (const auto& [key, value] : values.floats) {
        if (checkLocalEditType(store, key, AttributeStore::FLOAT, compilerVersion, target, &name))
            target.setFloat(name, value);
    }
    for (const auto& [key, value] : values.strings) {
        if (checkLocalEditType(store, key, AttributeStore::STRING, compilerVersion, target, &name))
            target.setString(name, value);
    }
}

} // namespace core
