#pragma once

#include <win32compat/Win32Compat.h>

#include "util/base/TestSeam.h"

#include <cstdint>
#include <string>
#include <vector>

// The package archive reader: ZIP and 7z archives through the tree's archive reader (libarchive,
// linked), extracted with its safe extraction. One thread uses a reader.
namespace velkSevenZip {

class C7ZipBase {
public:
    C7ZipBase() = default;
    virtual ~C7ZipBase();
    C7ZipBase(const C7ZipBase&) = delete;
    C7ZipBase& operator=(const C7ZipBase&) = delete;

protected:
    BSTR m_archivePath = nullptr; // copy of the path given to Open
    bool m_initialized = false;
};

class C7ZipReader : public C7ZipBase {
public:
    C7ZipReader() = default;
    ~C7ZipReader() override = default;

    // S_OK: the archive library is linked.
    HRESULT Initialize();
    // E_INVALIDARG for a null or empty path; E_FAIL when not initialized, when the file cannot be
    // read, when its first two bytes are neither "PK" nor "7Z" (ignoring case) or when it is no
    // archive the reader opens. Lists the items; an earlier Open's listing is dropped first.
    HRESULT Open(LPCWSTR archivePath);
    // Every item into the folder, which is created (one level) when missing. E_FAIL at the first
    // item that cannot be written (a path leading outside the folder, a link entry, a data or CRC
    // error, an encrypted item, a file that cannot be replaced); items written before stay. An
    // archive that unpacks to more than the extraction's budget (the smaller of 16 GiB and the
    // folder's free space less 256 MiB) is E_FAIL with everything it wrote removed.
    HRESULT ExtractAll(LPCWSTR folder);
    // The item FindItem finds, at the folder plus its path in the archive.
    HRESULT ExtractItem(LPCWSTR itemName, LPCWSTR folder);
    bool HasItem(LPCWSTR itemName);
    // The item's position in the listing made at Open; -1 when none matches. "\" and "/" are one
    // separator, one leading separator of the item's path is dropped, case is ignored.
    std::int32_t FindItem(LPCWSTR itemName);
    // The path in the archive of the index-th item of the listing ("" outside it).
    std::u16string ItemPath(std::int32_t index) const;

private:
    HRESULT extract(LPCWSTR folder, std::int32_t only);

    bool m_open = false;
    std::vector<std::u16string> m_items;
};

} // namespace velkSevenZip

namespace testseams {
// Initialize answers E_FAIL, as when no archive library is found, when a test defines this and it
// answers true.
GNR_TEST_SEAM bool sevenZipLibraryMissing();
// The budget in bytes of each extraction, instead of the default (see gnrarchive/Extraction.h),
// when a test defines this and it answers more than 0.
GNR_TEST_SEAM std::uint64_t packageExtractionBudget();
} // namespace testseams
