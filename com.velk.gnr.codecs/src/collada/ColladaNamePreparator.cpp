/*
 * Rewrites names in place so that each is unique in its namespace, whose map holds every name
 * given out and the next number to try for it.
 */
#include "collada/ColladaNamePreparator.h"

namespace {

bool isAsciiAlphanumeric(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

bool isDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

} // namespace

ColladaNamePreparator::NamespaceInfo::~NamespaceInfo() = default;

ColladaNamePreparator::~ColladaNamePreparator() = default;

void ColladaNamePreparator::uniquify(std::wstring& name, std::uint32_t kind,
                                     const std::shared_ptr<gnrx::NamePreparator::NamespaceInfo>& ns) {
    // The tag check makes the static_cast below valid; a null namespace or one of another type
    // goes to the base class.
    if (!ns || ns->getTypeTag() != TYPE_TAG) {
        gnrx::DefaultNamePreparator::uniquify(name, kind, ns);
        return;
    }
    auto& used = static_cast<NamespaceInfo&>(*ns).used;
    for (wchar_t& c : name) {
        if (!isAsciiAlphanumeric(c))
            c = L'_';
    }
    if (name.empty()) {
        name = L"unnamed";
    } else {
        // "wall12" becomes "wall", but "12" stays "12", as stripping it would leave no name.
        std::size_t end = name.size();
        while (end > 0 && isDigit(name[end - 1]))
            --end;
        if (end > 0)
            name.erase(end);
    }
    const auto found = used.find(name);
    if (found != used.end()) {
        std::uint32_t counter = found->second;
        std::wstring candidate;
        // With "1" and "11" in use, another "1" finds "11" taken, becomes "12" and stores 3 as its
        // next number.
        for (;; ++counter) {
            candidate = name + std::to_wstring(counter);
            if (used.find(candidate) == used.end())
                break;
        }
        found->second = counter + 1;
        name = std::move(candidate);
    }
    used.emplace(name, 1u);
}
