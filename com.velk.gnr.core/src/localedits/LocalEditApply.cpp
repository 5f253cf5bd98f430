#include "builtins/AttributeBuiltins.h"
#include "constants/RuntimeConstants.h"
#include "derivation/DerivationContext.h"
#include "interpreter/Processor.h"
#include "derivation/LocalEditKeys.h"
#include "shapeattributes/AttributeStore.h"

#include <memory>
#include <optional>
#include <stdexcept>

namespace srb {

bool Processor::checkLocalEditType(const core::AttributeStore& store, const std::wstring& name, std::int32_t type,
                                   const util::Version& compilerVersion, std::wstring* resolvedName) {
    // A name found with another type refuses at once; an absent one passes to the next alternative.
    const std::optional<bool> accepted = constants::lookUpAttributeWithFallback(
        name, compilerVersion, [&](const std::wstring& candidate) -> std::optional<bool> {
            const std::int32_t found = store.getType(candidate);
            if (found == core::AttributeStore::NONE)
                return std::nullopt;
            if (found == type && resolvedName != nullptr)
                *resolvedName = candidate;
            return found == type;
        });
    if (accepted.value_or(false))
        return true;
    addSRLWarning(L"local edits attribute '" + name + L"' has wrong type, ignoring local edit.");
    return false;
}

void Processor::applyLocalEdits(const core::LocalEditValues& values) {
    if (!derivationContext)
        throw std::runtime_error("SPU: local edits without a derivation context");
    const core::AttributeStore& store = derivationContext->attributeStore;
    const util::Version version = srb != nullptr ? srb->compilerVersion() : constants::QUALIFIED_NAME_VERSION_BOUND;
    // An edit sets the attribute its name was found as (a style-free or short name included).
    std::wstring target;
    for (const auto& [name, value] : values.bools) {
        if (checkLocalEditType(store, name, core::AttributeStore::BOOL, version, &target))
            setBoolAttribute(*this, std::make_shared<const std::wstring>(target), value);
    }
    for (const auto& [name, value] : values.floats) {
        if (checkLocalEditType(store, name, core::AttributeStore::FLOAT, version, &target))
            setFloatAttribute(*this, std::make_shared<const std::wstring>(target), value);
    }
    for (const auto& [name, value] : values.strings) {
        if (checkLocalEditType(store, name, core::AttributeStore::STRING, version, &target))
            setStringAttribute(*this, std::make_shared<const std::wstring>(target),
                               std::make_shared<const std::wstring>(value));
    }
}

} // namespace srb
