#pragma once

// The name legalizer of the USD encoder and its options validator. Entities (the kinds of
// gnrx::NamePreparator): 0 material, 1 mesh, 2 shape, 3 prim, 4 texture file, 5 file (the base
// name), 6 initial shape, 7 relative file path; 8 and above are left alone.

#include "gnrx/NamePreparator.h"

#include <array>
#include <cstdint>
#include <string>

namespace usd {

// The characters a legal name keeps; every other becomes "_".
class CharacterSet {
public:
    CharacterSet() = default;
    // This set with the characters of `more` added.
    CharacterSet with(std::wstring_view more) const;
    bool contains(wchar_t c) const {
        return c >= 0 && static_cast<std::size_t>(c) < ASCII && mAllowed[static_cast<std::size_t>(c)];
    }

private:
    static constexpr std::size_t ASCII = 128;
    std::array<bool, ASCII> mAllowed{};
};

// The ASCII letters, lower case first, and the digits; built on first use.
const std::wstring& letters();
const std::wstring& digits();
// "_", the letters and the digits (built from those accessors): entities 0 to 3 and 6.
const CharacterSet& identifierCharacters();
// Those and "." and "-": entities 4 and 5.
const CharacterSet& fileNameCharacters();
// Those and ":" and "/": entity 7.
const CharacterSet& pathCharacters();

inline constexpr std::uint32_t NAME_ENTITY_COUNT = 8;
// The name an empty name of the entity becomes.
inline constexpr std::array<const wchar_t*, NAME_ENTITY_COUNT> DEFAULT_NAMES{
    L"material", L"mesh", L"shape", L"unknown", L"texture", L"file", L"initial_shape", L"path"};

} // namespace usd

class USDNamePreparator : public gnrx::AsciiFileNamePreparator {
public:
    USDNamePreparator();
    ~USDNamePreparator() override;

    // Entity 8 and above: unchanged. An empty name (also one that was only a "."): the entity's
    // default name. Otherwise one trailing "." goes, every character outside the entity's set
    // becomes "_", and a leading digit gets "_" in front.
    void legalize(std::wstring& name, std::uint32_t entity) override;
};
