#pragma once

#include "attributes/AttributableUtils.h"

#include "gnr/ResolveMap.h"
#include "gnr/ResolveMapBuilder.h"
#include "gnrx/URI.h"

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

namespace core {

// Copies every entry of a rule package's resolve map into a file under an unpack directory and
// makes the map of the same keys with the `file` URIs of those files. One object per run; files
// stay on disk. Runs into one directory are not coordinated.
class ResolveMapUnpacker : public AttributableUtils::AttributeVisitor {
public:
    // Replaces `map` by the unpacked map and destroys the old one. On failure the map is left as
    // it was (the caller destroys it), files written so far stay, and the error is thrown:
    // gnrx::StatusException 16 for values that cannot be unpacked, 10 for a file that cannot be
    // written; file-system and stream errors as they are.
    static void unpackResolveMap(const gnr::ResolveMap*& map, const std::wstring& unpackDirectory);

    explicit ResolveMapUnpacker(std::wstring unpackDirectory);
    ~ResolveMapUnpacker() override;
    ResolveMapUnpacker(const ResolveMapUnpacker&) = delete;
    ResolveMapUnpacker& operator=(const ResolveMapUnpacker&) = delete;

    void visitString(const wchar_t* key, const wchar_t* value) override;

    // The file URI of the source's copy, writing it on first use within the run.
    gnrx::URIPtr extract(const gnrx::URIPtr& source);
    // The source's path relative to the unpack directory; `depth` counts the containers below.
    std::wstring relativePath(const gnrx::URIPtr& source, std::size_t depth);
    // Copies the source's bytes into the file, creating its folders.
    virtual void writeEntryFile(const gnrx::URIPtr& source, const std::wstring& filePath);

    const gnr::ResolveMap* createResolveMapAndReset();

    // Naming helpers.
    static std::wstring joinPath(const std::wstring& first, const std::wstring& second);
    static std::wstring containerDirectoryName(const std::wstring& path);
    static std::wstring insertBeforeExtension(const std::wstring& path, const std::wstring& suffix);
    static std::wstring replaceExtension(const std::wstring& path, const std::wstring& extension);
    std::wstring uniqueName(const std::wstring& path);

private:
    std::wstring mUnpackDirectory;
    std::unique_ptr<gnr::ResolveMapBuilder, void (*)(gnr::ResolveMapBuilder*)> mBuilder;
    std::unordered_map<std::wstring, gnrx::URIPtr> mExtracted;
    std::unordered_map<std::wstring, unsigned> mNames;
};

} // namespace core
