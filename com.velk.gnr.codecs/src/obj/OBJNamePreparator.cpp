/*
 * Gives an empty name a fixed one, and passes any other through the base class's rules before
 * replacing what OBJ statements cannot hold.
 */
#include "obj/OBJNamePreparator.h"

#include <array>

void replaceOBJSpecialCharacters(std::wstring& name) {
    for (wchar_t& c : name) {
        switch (c) {
        case L' ':
        case L'\t':
        case L'\n':
        case L'\v':
        case L'\f':
        case L'\r':
        case L'"':
        case L'#':
        case L'\'':
            c = L'_';
            break;
        default:
            break;
        }
    }
}

void OBJNamePreparator::legalize(std::wstring& name, std::uint32_t kind) {
    // Indexed by kind: 0 gives "material", 3 gives "group". Kinds from 5 up get the base class's
    // treatment alone.
    static const std::array<const wchar_t*, 5> emptyNames = {L"material", L"mesh", L"shape", L"group", L"texture"};
    if (name.empty() && kind < emptyNames.size()) {
        name = emptyNames[kind];
        return;
    }
    gnrx::AsciiFileNamePreparator::legalize(name, kind);
    if (kind < emptyNames.size())
        replaceOBJSpecialCharacters(name);
}
