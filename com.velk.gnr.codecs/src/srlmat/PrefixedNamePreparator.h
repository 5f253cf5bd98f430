#pragma once

// A name preparator that puts a fixed prefix (a folder) in front of every uniquified name; the
// legal names and the name spaces are those of an inner default preparator.

#include "gnrx/NamePreparator.h"

#include <memory>
#include <string>

namespace srlmat {

class PrefixedNamePreparator : public gnrx::NamePreparator {
public:
    PrefixedNamePreparator(std::wstring prefix, std::unique_ptr<gnrx::DefaultNamePreparator> inner);
    ~PrefixedNamePreparator() override;

    std::shared_ptr<NamespaceInfo> newNamespace() override;
    void legalize(std::wstring& name, std::uint32_t kind) override;
    // The inner preparator's unique name, with the prefix in front.
    void uniquify(std::wstring& name, std::uint32_t kind, const std::shared_ptr<NamespaceInfo>& ns) override;
    using NamePreparator::legalized;
    using NamePreparator::uniquified;

    const std::wstring& prefix() const { return mPrefix; }

private:
    std::wstring mPrefix;
    std::unique_ptr<gnrx::DefaultNamePreparator> mInner;
};

} // namespace srlmat
