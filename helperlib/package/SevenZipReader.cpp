/*
 * Reads ZIP and 7z packages: it lists their items, finds one by name and unpacks one or all of
 * them into a folder. A reader has to be initialized and then opened; until Open succeeds,
 * searches find nothing and extractions fail. The archive is not held open in between: an
 * extraction opens the stored path again and counts items in step with the listing made at Open.
 * Standard exceptions raised while reading or extracting end here as E_FAIL.
 */
#include "SevenZipReader.h"

#include "helperlib/util/FormatMask.h"
#include "helperlib/util/Text.h"

#include "gnrarchive/ArchiveReader.h"
#include "gnrarchive/Extraction.h"
#include "gnrarchive/LocaleGuard.h"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>

namespace velkSevenZip {

namespace {

char16_t foldForMatch(char16_t c) {
    if (c == u'/')
        return u'\\';
    // The result serves comparison alone, so ASCII may go to lower case and the rest to
    // upperPartner, as long as both names are folded the same way.
    return c < 0x80 ? util::toLowerASCII(c) : helperlib::upperPartner(c);
}

bool sameItemName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldForMatch(a[i]) != foldForMatch(b[i]))
            return false;
    return true;
}

// The output folder exists as a folder, or is created as one level.
bool prepareFolder(const std::string& folder) {
    struct stat status {};
    // stat follows links, so a link to a folder passes. mkdir fails when the parent is missing.
    if (::stat(folder.c_str(), &status) == 0)
        return S_ISDIR(status.st_mode);
    return ::mkdir(folder.c_str(), 0755) == 0;
}

} // namespace

C7ZipBase::~C7ZipBase() {
    SysFreeString(m_archivePath);
}

HRESULT C7ZipReader::Initialize() {
    if (&testseams::sevenZipLibraryMissing != nullptr && testseams::sevenZipLibraryMissing())
        return E_FAIL;
    m_initialized = true;
    return S_OK;
}

HRESULT C7ZipReader::Open(LPCWSTR archivePath) {
    const std::u16string_view path = helperlib::view(archivePath);
    if (path.empty())
        return E_INVALIDARG;
    SysFreeString(m_archivePath);
    m_archivePath = helperlib::newBSTR(path);
    // Cleared before the later checks, so an Open that fails from here on leaves nothing of the
    // earlier archive to search or extract. A null or empty path has returned above and leaves
    // that archive open.
    m_open = false;
    m_items.clear();
    if (!m_initialized || m_archivePath == nullptr)
        return E_FAIL;

    const std::string file = win32compat::toUTF8(path);
    char head[2] = {};
    {
        std::ifstream in(file, std::ios::binary);
        if (!in.read(head, 2))
            return E_FAIL;
    }
    const std::string kind{util::toLowerASCII(head[0]), util::toLowerASCII(head[1])};
    if (kind != "pk" && kind != "7z")
        return E_FAIL;
    try {
        UTF8LocaleGuard locale;
        // Collected apart from m_items, so an archive that breaks off halfway leaves the listing
        // empty.
        std::vector<std::u16string> items;
        for (SevenZipReader reader(file); !reader.atEnd(); reader.next())
            items.push_back(win32compat::toUTF16(reader.itemName()));
        m_items = std::move(items);
    } catch (const std::exception&) {
        return E_FAIL;
    }
    m_open = true;
    return S_OK;
}

HRESULT C7ZipReader::ExtractAll(LPCWSTR folder) {
    return extract(folder, -1);
}

HRESULT C7ZipReader::ExtractItem(LPCWSTR itemName, LPCWSTR folder) {
    const std::int32_t index = FindItem(itemName);
    if (index < 0)
        return E_FAIL;
    return extract(folder, index);
}

bool C7ZipReader::HasItem(LPCWSTR itemName) {
    return FindItem(itemName) >= 0;
}

std::int32_t C7ZipReader::FindItem(LPCWSTR itemName) {
    if (!m_open || itemName == nullptr)
        return -1;
    const std::u16string_view name = helperlib::view(itemName);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        std::u16string_view item = m_items[i];
        // An item "/data/a.txt" is found as "data\A.TXT". The name asked for keeps its own leading
        // separator, so "/data/a.txt" does not find that item.
        if (!item.empty() && (item.front() == u'\\' || item.front() == u'/'))
            item.remove_prefix(1);
        // With duplicate names the first item in archive order wins.
        if (sameItemName(item, name))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::u16string C7ZipReader::ItemPath(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_items.size())
        return {};
    return m_items[static_cast<std::size_t>(index)];
}

// Every item (only < 0) or the only-th one of the listing.
HRESULT C7ZipReader::extract(LPCWSTR folder, std::int32_t only) {
    const std::u16string_view target = helperlib::view(folder);
    if (!m_open || target.empty())
        return E_FAIL;
    const std::string out = win32compat::toUTF8(target);
    if (!prepareFolder(out))
        return E_FAIL;
    try {
        UTF8LocaleGuard locale;
        const std::uint64_t budget =
            &testseams::packageExtractionBudget != nullptr ? testseams::packageExtractionBudget() : 0;
        gnrarchive::ExtractionFolder destination(out, budget);
        std::int32_t index = 0;
        for (SevenZipReader reader(win32compat::toUTF8(helperlib::view(m_archivePath))); !reader.atEnd();
             reader.next(), ++index) {
            if (only < 0) {
                destination.extract(reader);
            } else if (index == only) {
                destination.extract(reader);
                return S_OK;
            }
        }
    } catch (const std::exception&) {
        return E_FAIL;
    }
    return only < 0 ? S_OK : E_FAIL; // the archive changed since Open
}

} // namespace velkSevenZip
