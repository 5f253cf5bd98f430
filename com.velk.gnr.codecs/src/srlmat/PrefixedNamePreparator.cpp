/*
 * Delegates naming to an inner preparator and adds the prefix only in the uniquify step.
 */
#include "srlmat/PrefixedNamePreparator.h"

#include <utility>

namespace srlmat {

PrefixedNamePreparator::PrefixedNamePreparator(std::wstring prefix, std::unique_ptr<gnrx::DefaultNamePreparator> inner)
    : mPrefix(std::move(prefix)), mInner(std::move(inner)) {}

PrefixedNamePreparator::~PrefixedNamePreparator() = default;

std::shared_ptr<gnrx::NamePreparator::NamespaceInfo> PrefixedNamePreparator::newNamespace() {
    return mInner->newNamespace();
}

void PrefixedNamePreparator::legalize(std::wstring& name, std::uint32_t kind) {
    mInner->legalize(name, kind);
}

void PrefixedNamePreparator::uniquify(std::wstring& name, std::uint32_t kind,
                                      const std::shared_ptr<NamespaceInfo>& ns) {
    // The inner preparator works on the bare name; the prefix follows, so "tex/" and a unique
    // "wood_1" give "tex/wood_1".
    mInner->uniquify(name, kind, ns);
    name.insert(0, mPrefix);
}

} // namespace srlmat
