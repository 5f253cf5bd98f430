#pragma once

// Writing USDZ packages: a ZIP archive of stored (uncompressed, unencrypted) members, each with
// its CRC-32 and sizes in the local header and its data starting at a multiple of 64 bytes, so
// that a reader can map every layer in place. No Zip64: a member or a package of 4 GiB or more is
// refused. The package is written under a temporary name beside the target and renamed over it
// by Save, so the target name never holds a partial package.

#include <cstdint>
#include <memory>
#include <string>

namespace usdl {

class UsdZipFileWriter {
public:
    // Invalid.
    UsdZipFileWriter();
    UsdZipFileWriter(UsdZipFileWriter&&) noexcept;
    UsdZipFileWriter& operator=(UsdZipFileWriter&&) noexcept;
    // Without Save, the temporary file goes and the target stays as it was.
    ~UsdZipFileWriter();

    // A writer of a new package at `path`; invalid when its temporary file cannot be created in the
    // target's folder.
    static UsdZipFileWriter CreateNew(const std::string& path);

    explicit operator bool() const { return mImpl != nullptr; }

    // Adds the file under `pathInArchive` (a relative "/"-separated name; the file's own path when
    // empty) and returns that name, or "" when the file cannot be read, the name is empty, absolute
    // or holds "\", or the member or the package would reach 4 GiB. A failed addition leaves the
    // writer unusable.
    std::string AddFile(const std::string& filePath, const std::string& pathInArchive = std::string());

    // Finishes the package and renames it over the target; false when that fails (nothing is left
    // at the temporary name then). The writer is invalid afterwards.
    bool Save();

    // Drops the package: the temporary file goes. The writer is invalid afterwards.
    void Discard();

    // Data of every member starts at a multiple of this.
    static constexpr std::uint32_t DATA_ALIGNMENT = 64;

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

} // namespace usdl
