#pragma once

#include "gnrx/NamePreparator.h"

#include <cstdint>
#include <string>

// Names of an FBX export: empty names of materials, meshes, shapes, nodes and textures get a fixed
// name; in ASCII mode (text files) names of these kinds lose "%", tab, line feed, carriage
// return and both quotes, which the text form cannot hold. File names get the base rules only.
class FBXNamePreparator : public gnrx::DefaultNamePreparator {
public:
    FBXNamePreparator() : gnrx::DefaultNamePreparator(L"_", L"_") {}
    ~FBXNamePreparator() override = default;

    void legalize(std::wstring& name, std::uint32_t kind) override;

    void setAsciiMode(bool on) { mAsciiMode = on; }
    bool asciiMode() const { return mAsciiMode; }

private:
    bool mAsciiMode = false;
};
