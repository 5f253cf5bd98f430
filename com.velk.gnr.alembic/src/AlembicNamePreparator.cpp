/*
 * Turns names into ones made of the archive's permitted characters, with fallbacks for empty ones.
 */
#include "AlembicNamePreparator.h"

AlembicNamePreparator::AlembicNamePreparator() : gnrx::AsciiFileNamePreparator(L"_", L"_") {}

AlembicNamePreparator::~AlembicNamePreparator() = default;

void AlembicNamePreparator::legalize(std::wstring& name, std::uint32_t kind) {
    const bool named = kind < alembic::DEFAULT_NAMES.size();
    if (named && name.empty()) {
        name = alembic::DEFAULT_NAMES[kind];
        return;
    }
    gnrx::AsciiFileNamePreparator::legalize(name, kind);
    if (!named)
        return;
    // This must precede the replacement below, which would turn the final "." into "_": "a.b."
    // becomes "a.b" here, then "a_b".
    if (!name.empty() && name.back() == L'.')
        name.pop_back();
    // A lone "." would leave no name, which the archive refuses for an object.
    if (name.empty()) {
        name = alembic::DEFAULT_NAMES[kind];
        return;
    }
    for (wchar_t& c : name)
        if (!alembic::isNameCharacter(c))
            c = L'_';
}
