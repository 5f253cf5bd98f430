/*
 * Turns arbitrary names into ones that USD prims and files accept, using one lookup table per
 * group of entities. The tables build on each other, from identifiers to file names to paths, and
 * each is made once on first use. legalize picks the table by entity and rewrites the name in
 * place.
 */
#include "encoder/USDNamePreparator.h"

#include "util/base/TestSeam.h"

#include <stdexcept>

namespace testseams {
// True to make a build of the letters throw.
GNR_TEST_SEAM bool failFirstLettersBuild();
} // namespace testseams

namespace usd {

const std::wstring& letters() {
    // If the build throws, the static stays uninitialized and the next call tries again; this
    // holds for the sets built from it too.
    static const std::wstring text = [] {
        if (testseams::failFirstLettersBuild && testseams::failFirstLettersBuild())
            throw std::runtime_error("letters not built");
        return std::wstring(L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    }();
    return text;
}

const std::wstring& digits() {
    static const std::wstring text = L"0123456789";
    return text;
}

CharacterSet CharacterSet::with(std::wstring_view more) const {
    CharacterSet result = *this;
    // Characters outside ASCII are skipped, so they can never become allowed.
    for (const wchar_t c : more)
        if (c >= 0 && static_cast<std::size_t>(c) < ASCII)
            result.mAllowed[static_cast<std::size_t>(c)] = true;
    return result;
}

const CharacterSet& identifierCharacters() {
    static const CharacterSet set = [] {
        const std::wstring& d = digits();
        const std::wstring& l = letters();
        return CharacterSet().with(L"_" + l + d);
    }();
    return set;
}

const CharacterSet& fileNameCharacters() {
    static const CharacterSet set = identifierCharacters().with(L".-");
    return set;
}

const CharacterSet& pathCharacters() {
    static const CharacterSet set = fileNameCharacters().with(L":/");
    return set;
}

namespace {

const CharacterSet& charactersOf(std::uint32_t entity) {
    switch (entity) {
    case 4:
    case 5:
        return fileNameCharacters();
    case 7:
        return pathCharacters();
    default:
        return identifierCharacters();
    }
}

} // namespace

} // namespace usd

USDNamePreparator::USDNamePreparator() : gnrx::AsciiFileNamePreparator(L"_", L"_") {}

USDNamePreparator::~USDNamePreparator() = default;

void USDNamePreparator::legalize(std::wstring& name, std::uint32_t entity) {
    if (entity >= usd::NAME_ENTITY_COUNT)
        return;
    // Only one dot goes: for a material, "a.." becomes "a." here and "a_" after the replacement.
    if (!name.empty() && name.back() == L'.')
        name.pop_back();
    // A name of a lone "." would be left empty, which names no prim and no file.
    if (name.empty()) {
        name = usd::DEFAULT_NAMES[entity];
        return;
    }
    const usd::CharacterSet& allowed = usd::charactersOf(entity);
    for (wchar_t& c : name)
        if (!allowed.contains(c))
            c = L'_';
    // Done last, on a name known not to be empty: "3d model" as a material becomes "3d_model",
    // then "_3d_model".
    if (name.front() >= L'0' && name.front() <= L'9')
        name.insert(name.begin(), L'_');
}
