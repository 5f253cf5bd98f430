#pragma once

#include "gnrx/ResolveMapProvider.h"
#include "gnrx/StreamAdaptor.h"
#include "gnrx/URI.h"

#include <istream>
#include <string>

// ZIP archives, read with minizip. Every call opens the file with its own handle: no lock.

// The bytes of the first entry named exactly `entry` (case-sensitive); empty, with an error
// logged where there is one, when the file or the entry cannot be opened or read.
// A leading "/" of a stored name does not count ("/a" is the entry "a"). An entry larger than
// itemSizeLimit() (ItemLimits.h) throws ItemTooLargeError; a path or name with a NUL character
// throws std::invalid_argument.
std::string readZipFileEntry(const std::wstring& zipPath, const std::wstring& entry);
// The same; `found` (when not null) tells an entry that was read, also an empty one.
std::string readZipFileEntry(const std::wstring& zipPath, const std::wstring& entry, bool* found);

class ZipFileStreamAdaptor final : public gnrx::StreamAdaptor {
public:
    // A stream over a copy of the entry's bytes (empty for an empty entry). A missing or
    // unreadable entry throws std::invalid_argument "Could not read item '<path>' in archive
    // '<archive>'.".
    std::istream* createStream(gnrx::URIPtr uri) const override;
    void destroyStream(std::istream* stream) const override;
};

class ZipFileResolveMapProvider final : public gnrx::ResolveMapProvider {
public:
    gnr::ResolveMap* createResolveMap(gnrx::URIPtr uri) const override;

    // One entry per file entry (directories skipped): key = the name after the ".ws/" rule,
    // value = the "zip" URI with the percent-encoded name. Null when the file cannot be opened.
    static gnr::ResolveMap* createResolveMapFromEntries(const gnrx::URIPtr& zipURI);
};
