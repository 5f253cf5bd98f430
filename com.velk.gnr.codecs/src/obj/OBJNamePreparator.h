#pragma once

#include "gnrx/NamePreparator.h"

#include <cstdint>
#include <string>

// Replaces the six ASCII white-space characters, double quote, number sign and apostrophe by
// "_": the characters that end or comment out a name in an OBJ or MTL statement.
void replaceOBJSpecialCharacters(std::wstring& name);

// Names of an OBJ export: empty names of materials, meshes, shapes, groups and textures get a
// fixed name; names of these kinds lose the characters OBJ statements cannot hold.
class OBJNamePreparator : public gnrx::AsciiFileNamePreparator {
public:
    OBJNamePreparator() : gnrx::AsciiFileNamePreparator(L"_", L"_") {}
    ~OBJNamePreparator() override = default;

    void legalize(std::wstring& name, std::uint32_t kind) override;
};
