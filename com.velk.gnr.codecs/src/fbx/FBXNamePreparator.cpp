/*
 * Replaces empty names by a fixed one per kind and, in ASCII mode, turns unwritable characters
 * into underscores.
 */
#include "fbx/FBXNamePreparator.h"

#include <array>

void FBXNamePreparator::legalize(std::wstring& name, std::uint32_t kind) {
    // The position is the entity kind, so the order matters: kind 2 gives "shape", kind 3 "node".
    static const std::array<const wchar_t*, 5> emptyNames = {L"material", L"mesh", L"shape", L"node", L"texture"};
    if (name.empty() && kind < emptyNames.size()) {
        name = emptyNames[kind];
        return;
    }
    gnrx::DefaultNamePreparator::legalize(name, kind);
    if (!mAsciiMode || kind >= emptyNames.size())
        return;
    for (wchar_t& c : name) {
        switch (c) {
        case L'%':
        case L'\t':
        case L'\n':
        case L'\r':
        case L'"':
        case L'\'':
            c = L'_';
            break;
        default:
            break;
        }
    }
}
