#pragma once

// Name legalisation of the Datasmith encoder: the default preparator ("_" and "_") whose
// legalising step uses the scene SDK's sanitisers. Kinds: 0 material elements, 1 actors and
// meshes, 2 root and landscape actors, 4 texture elements (3 and 6 unused) through
// FDatasmithUtils::SanitizeObjectName; 5 texture files through the file rule below; 7 and up the
// base's rule (unchanged).

#include "gnrx/NamePreparator.h"

#include <cstdint>
#include <string>

namespace unreal {

inline constexpr std::uint32_t NAME_KIND_MATERIAL = 0;
inline constexpr std::uint32_t NAME_KIND_ACTOR = 1;
inline constexpr std::uint32_t NAME_KIND_ROOT_ACTOR = 2;
inline constexpr std::uint32_t NAME_KIND_TEXTURE = 4;
inline constexpr std::uint32_t NAME_KIND_FILE = 5;

class UnrealNamePreparator : public gnrx::DefaultNamePreparator {
public:
    UnrealNamePreparator();
    ~UnrealNamePreparator() override;

    // Kind 5: folders ("/"-separated; a backslash is a file-name character) are dropped; the stem
    // (the last component without its last "." and what follows) is taken as UTF-8, every byte of
    // 0x80 and above becomes "?" (FGenericPlatformString::LogBogusChars gets the bytes once), then
    // FDatasmithUtils::SanitizeFileName; the extension follows unchanged.
    // Kind 1 names also name the mesh files, whose names the SDK cuts to
    // datasmith::FILE_NAME_BYTES: legalizing cuts them to that length first.
    void legalize(std::wstring& name, std::uint32_t kind) override;
    // Kind 1: a counter that would take a name past the SDK's file-name length shortens the name
    // before it instead, so a unique name stays unique as a file name.
    void uniquify(std::wstring& name, std::uint32_t kind, const NamespaceInfoPtr& ns) override;
    using gnrx::DefaultNamePreparator::legalized;
    using gnrx::DefaultNamePreparator::uniquified;
};

} // namespace unreal
