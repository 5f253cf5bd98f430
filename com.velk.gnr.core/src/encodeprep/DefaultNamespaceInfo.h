#pragma once

#include "gnrx/NamePreparator.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace core {

// The namespace of the default name preparators: every name handed out with the counter its
// next duplicate starts from. Names compare exactly.
class DefaultNamespaceInfo : public gnrx::NamePreparator::NamespaceInfo {
public:
    static constexpr int TYPE_TAG = 0;

    ~DefaultNamespaceInfo() override;
    void clear() override;
    int getTypeTag() const override;

    // The unique form of the candidate with the delimiter, recorded: "unnamed" for an empty
    // candidate, else the candidate, else the candidate, delimiter and the first free counter.
    std::wstring makeUnique(const std::wstring& candidate, const std::wstring& delimiter);

    std::unordered_map<std::wstring, std::uint32_t> names;
};

} // namespace core
