#pragma once

#include "attributes/AttributableUtils.h"

#include "gnr/ResolveMap.h"
#include "gnr/ResolveMapBuilder.h"
#include "gnrx/URI.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace core {

// Copies every entry of a rule package's resolve map into a file under an unpack directory and
// makes the map of the same keys with the `file` URIs of those files. One object per run; files
// of a successful run stay on disk, a failed run removes the files and folders it made. Runs
// into one directory are not coordinated.
//
// A run first names every entry's file (nothing is written for a map with a value that cannot
// be unpacked), then writes them: an entry whose path other entries lie under (a folder entry of
// an archive) becomes that folder when its content is empty, and a file of its own numbered name
// otherwise. An empty entry with nothing under it becomes a folder when its stream adaptor also
// opens it with a "/" appended to its path: a folder item of an archive opens so, a file item
// does not. Every path is made of the entry's characters with everything outside
// [-_.A-Za-z0-9/] replaced and no segment starting with a dot, so it stays under the unpack
// directory.
class ResolveMapUnpacker : public AttributableUtils::AttributeVisitor {
public:
    // Replaces `map` by the unpacked map and destroys the old one. On failure the map is left as
    // it was (the caller destroys it), what the run wrote is removed, and the error is thrown:
    // gnrx::StatusException 16 for values that cannot be unpacked, 10 for a file that cannot be
    // written; file-system and stream errors as they are.
    static void unpackResolveMap(const gnr::ResolveMap*& map, const std::wstring& unpackDirectory);

    explicit ResolveMapUnpacker(std::wstring unpackDirectory);
    ~ResolveMapUnpacker() override;
    ResolveMapUnpacker(const ResolveMapUnpacker&) = delete;
    ResolveMapUnpacker& operator=(const ResolveMapUnpacker&) = delete;

    void visitString(const wchar_t* key, const wchar_t* value) override;

    // Names the source's file (once per source within the run); checks that it can be unpacked.
    void plan(const gnrx::URIPtr& source);
    // Writes every planned file and adds the visited entries to the builder.
    void writeAll();
    // Removes the files and folders this run made.
    void rollBack() noexcept;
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
    struct Planned {
        gnrx::URIPtr source;
        std::wstring relativePath;
        gnrx::URIPtr fileURI; // once written
    };
    gnrx::URIPtr fileURIOf(const std::wstring& relativePath) const;
    bool isEmptyEntry(const gnrx::URIPtr& source) const;
    bool isFolderItem(const gnrx::URIPtr& source) const;
    void createFolders(const std::filesystem::path& folder);

    std::vector<std::pair<std::wstring, std::wstring>> mVisited; // key, source text
    std::vector<Planned> mPlanned;
    std::unordered_map<std::wstring, std::size_t> mPlanIndex; // source text -> mPlanned index
    std::unordered_map<std::wstring, unsigned> mNames;
    std::vector<std::filesystem::path> mWrittenFiles;
    std::vector<std::filesystem::path> mCreatedFolders;
};

} // namespace core
