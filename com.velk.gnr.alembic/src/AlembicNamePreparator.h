#pragma once

// The name legalizer of the Alembic encoder and its options validator. Kinds (those of
// gnrx::NamePreparator): 0 material, 1 mesh, 2 shape, 3 group, 4 texture, 5 file, 6 initial shape.

#include "gnrx/NamePreparator.h"

#include <array>
#include <cstdint>
#include <string>

namespace alembic {

// The characters names and property names in the archive keep: "_", a-z, A-Z, 0-9.
inline constexpr const wchar_t* NAME_CHARACTERS = L"_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// True for a character of NAME_CHARACTERS.
constexpr bool isNameCharacter(wchar_t c) {
    return c == L'_' || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

// The name an empty name of kinds 0 to 4 becomes.
inline constexpr std::array<const wchar_t*, 5> DEFAULT_NAMES{L"material", L"mesh", L"shape", L"group", L"texture"};

} // namespace alembic

class AlembicNamePreparator : public gnrx::AsciiFileNamePreparator {
public:
    AlembicNamePreparator();
    ~AlembicNamePreparator() override;

    // Kinds 0 to 4: an empty name becomes the kind's default name; otherwise, after the base
    // legalization, one final "." goes and every character outside alembic::NAME_CHARACTERS
    // becomes "_" (a name left empty by the "." becomes the default name too). Other kinds get
    // the base legalization only.
    void legalize(std::wstring& name, std::uint32_t kind) override;
};
