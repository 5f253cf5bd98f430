/*
 * Turns a resolve map whose values point into archives into one whose values are file URIs on
 * disk. The static entry point drives a run in a fixed order: visiting the map names a target for
 * each distinct source, writeAll creates files and folders, and then the builder yields the new
 * map. Planning and writing meet in the list of planned files, which is indexed by source text, so
 * keys with equal values share one file. The lists of written files and created folders record
 * what a failed run has to take back.
 */
#include "resolve/ResolveMapUnpacker.h"

#include "constants/UriConstants.h"

#include "gnrx/ExtensionManager.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"
#include "gnrx/StreamAdaptor.h"
#include "gnrx/URIUtils.h"
#include "util/base/MimeTypes.h"
#include "util/base/StringConversion.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace core {

namespace fs = std::filesystem;

namespace {

// Every character outside `allowed` becomes "_".
std::wstring keepCharacters(std::wstring text, std::wstring_view allowed) {
    // Replacement is one for one, so the length and the positions of the slashes that `allowed`
    // contains stay as they were. Different inputs can become equal, for example "a b" and "a+b"
    // both give "a_b"; uniqueName separates such results later.
    for (wchar_t& c : text)
        if (allowed.find(c) == std::wstring_view::npos)
            c = constants::UNPACK_REPLACEMENT;
    return text;
}

// Position of the extension's dot in the last segment, or npos.
std::size_t extensionDot(const std::wstring& path) {
    // A dot in a folder name must not count: in "a.b/c" the dot is at 1 and the slash at 3, so
    // there is no extension, while "a/b.c" gives 3.
    const std::size_t dot = path.rfind(L'.');
    const std::size_t slash = path.rfind(L'/');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return std::wstring::npos;
    return dot;
}

fs::path fileSystemPath(const std::wstring& path) {
    return fs::path(util::toUTF8FromUTF16(path));
}

// Being [[noreturn]], it can end a failure branch without a return after it. The exception it
// throws reaches unpackResolveMap, which then rolls the run back.
[[noreturn]] void writeFailed(const std::wstring& filePath) {
    gnrx::LogFormatter(gnr::LOG_ERROR, "Could not write unpacked file '%s'") % util::toUTF8FromUTF16(filePath);
    throw gnrx::StatusException(gnr::STATUS_FILE_WRITE_FAILED);
}

// Hands a stream back to its adaptor on every way out.
class StreamHolder {
public:
    StreamHolder(std::shared_ptr<gnrx::StreamAdaptor> adaptor, std::istream* stream)
        : mAdaptor(std::move(adaptor)), mStream(stream) {}
    // A copy would hand the same stream back twice.
    StreamHolder(const StreamHolder&) = delete;
    StreamHolder& operator=(const StreamHolder&) = delete;
    ~StreamHolder() { mAdaptor->destroyStream(mStream); }
    std::istream* get() const { return mStream; }

private:
    // Sharing ownership keeps the adaptor alive until the destructor body has returned the stream
    // to it.
    std::shared_ptr<gnrx::StreamAdaptor> mAdaptor;
    std::istream* mStream;
};

// The deleter of mBuilder: a builder is released through its own destroy(), not with delete.
void destroyBuilder(gnr::ResolveMapBuilder* builder) {
    if (builder != nullptr)
        builder->destroy();
}

} // namespace

void ResolveMapUnpacker::unpackResolveMap(const gnr::ResolveMap*& map, const std::wstring& unpackDirectory) {
    // Constructed outside the try block, since a failure here has written nothing that would need
    // rolling back.
    ResolveMapUnpacker unpacker(unpackDirectory);
    try {
        AttributableUtils::visit(map, unpacker);
        unpacker.writeAll();
        // The old map is destroyed only after the new one exists. Until then an exception leaves
        // `map` pointing at the untouched original, which the caller still owns.
        const gnr::ResolveMap* unpacked = unpacker.createResolveMapAndReset();
        map->destroy();
        map = unpacked;
    } catch (...) {
        unpacker.rollBack();
        throw;
    }
}

ResolveMapUnpacker::ResolveMapUnpacker(std::wstring unpackDirectory)
    : mUnpackDirectory(std::move(unpackDirectory)), mBuilder(gnr::ResolveMapBuilder::create(), &destroyBuilder) {
    if (mBuilder == nullptr)
        throw std::runtime_error("could not create a resolve map builder");
}

ResolveMapUnpacker::~ResolveMapUnpacker() = default;

const gnr::ResolveMap* ResolveMapUnpacker::createResolveMapAndReset() {
    gnr::Status status = gnr::STATUS_OK;
    // On success the map belongs to the caller, who releases it with destroy().
    const gnr::ResolveMap* map = mBuilder->createResolveMapAndReset(&status);
    // A null map with STATUS_OK is turned into an unspecified error, so the exception never
    // carries a success status.
    if (map == nullptr)
        throw gnrx::StatusException(status == gnr::STATUS_OK ? gnr::STATUS_UNSPECIFIED_ERROR : status);
    return map;
}

void ResolveMapUnpacker::visitString(const wchar_t* key, const wchar_t* value) {
    // A key without a value is skipped and so does not appear in the unpacked map.
    if (value == nullptr)
        return;
    const gnrx::URIPtr source = gnrx::URI::create(value);
    // plan throws for a null or invalid source, so the dereference on the next line is reached
    // only with a usable URI.
    plan(source);
    mVisited.emplace_back(key, source->getText());
}

void ResolveMapUnpacker::plan(const gnrx::URIPtr& source) {
    // This test has to come before relativePath, which reserves a name on each call: planning a
    // source twice would give it a second, numbered file.
    if (source != nullptr && mPlanIndex.contains(source->getText()))
        return;
    if (source == nullptr || !source->isValid()) {
        const std::wstring text = source != nullptr ? source->getText() : std::wstring();
        gnrx::LogFormatter(gnr::LOG_ERROR, L"Cannot extract from invalid URI '%1%'.") % text;
        throw gnrx::StatusException(gnr::STATUS_INVALID_URI, "cannot extract from an invalid URI");
    }
    std::wstring relative = relativePath(source, 0);
    // The naming rules keep every path under the unpack directory; this holds them to it.
    const fs::path lexical = fileSystemPath(relative).lexically_normal();
    // Normalising folds inner ".." parts, so a path that climbs out shows it in its first
    // component: "a/../../b" becomes "../b".
    if (lexical.is_absolute() || lexical.empty() || *lexical.begin() == "..")
        throw std::logic_error("unpacked file outside the unpack directory");
    // The current size is the index that the push_back below will fill, so the two statements must
    // stay together and in this order.
    mPlanIndex.emplace(source->getText(), mPlanned.size());
    mPlanned.push_back({source, std::move(relative), nullptr});
}

void ResolveMapUnpacker::writeAll() {
    // Folders that planned files lie in: an entry of such a path is a folder entry.
    std::unordered_map<std::wstring, bool> folders;
    // Collects each proper prefix that ends at a slash: "p/a/b.x" adds "p" and "p/a". The set
    // stays valid while files are renamed below, because uniqueName changes the last segment and
    // leaves the parent folders alone.
    for (const Planned& planned : mPlanned)
        for (std::size_t slash = planned.relativePath.find(L'/'); slash != std::wstring::npos;
             slash = planned.relativePath.find(L'/', slash + 1))
            folders.emplace(planned.relativePath.substr(0, slash), true);

    for (Planned& planned : mPlanned) {
        if (folders.contains(planned.relativePath)) {
            const fs::path folder = fileSystemPath(joinPath(mUnpackDirectory, planned.relativePath));
            if (isEmptyEntry(planned.source)) {
                createFolders(folder);
                planned.fileURI = fileURIOf(planned.relativePath);
                continue;
            }
            // Content where a folder must be: the file gets a numbered name of its own.
            planned.relativePath = uniqueName(planned.relativePath);
        } else if (isFolderItem(planned.source)) {
            // A folder entry with nothing under it.
            createFolders(fileSystemPath(joinPath(mUnpackDirectory, planned.relativePath)));
            planned.fileURI = fileURIOf(planned.relativePath);
            continue;
        }
        // Read after the possible renaming above, so the file and its URI use the final name.
        const std::wstring filePath = joinPath(mUnpackDirectory, planned.relativePath);
        writeEntryFile(planned.source, filePath);
        planned.fileURI = fileURIOf(planned.relativePath);
    }
    // Entries are added in a second pass, once each plan has its fileURI. Walking mVisited and not
    // mPlanned keeps the visiting order and gives two keys with the same source two entries that
    // point to one file.
    for (const auto& [key, sourceText] : mVisited) {
        const Planned& planned = mPlanned[mPlanIndex.at(sourceText)];
        mBuilder->addEntry(key.c_str(), planned.fileURI->getText().c_str(), true);
    }
}

bool ResolveMapUnpacker::isEmptyEntry(const gnrx::URIPtr& source) const {
    const gnrx::ExtensionManager* manager = gnrx::ExtensionManager::instance();
    if (manager == nullptr)
        throw gnrx::StatusException(gnr::STATUS_NOT_INITIALIZED);
    std::shared_ptr<gnrx::StreamAdaptor> adaptor = manager->createStreamAdaptor(source);
    const StreamHolder stream(adaptor, adaptor->createStream(source));
    if (stream.get() == nullptr)
        throw std::runtime_error("no stream for '" + source->getTextUTF8() + "'");
    // Peeking looks at the first byte without reading the content, so a large entry costs no more
    // than a small one.
    return stream.get()->peek() == std::char_traits<char>::eof();
}

bool ResolveMapUnpacker::isFolderItem(const gnrx::URIPtr& source) const {
    // The cheap tests come first, so a stream is opened only for a plain archive item. With a
    // query or fragment, the "/" appended below would land behind that part and not on the path.
    // This first isEmptyEntry call is outside the try block, so a source that cannot be opened
    // still fails the run.
    if (!source->isComposite() || source->hasQuery() || source->hasFragment() || !isEmptyEntry(source))
        return false;
    const gnrx::URIPtr folder = gnrx::URI::create(source->getText() + L"/");
    try {
        return folder != nullptr && folder->isValid() && isEmptyEntry(folder);
    } catch (const std::exception&) {
        return false; // no such folder: an empty file
    }
}

gnrx::URIPtr ResolveMapUnpacker::fileURIOf(const std::wstring& relativePath) const {
    const std::wstring filePath = joinPath(mUnpackDirectory, relativePath);
    // "\" is an ordinary file-name character here and stays, percent-encoded; a relative unpack
    // directory is made absolute, as a file URI needs an absolute path.
    const std::wstring absolutePath = util::toUTF16FromUTF8(fs::absolute(fileSystemPath(filePath)).string());
    // The path is encoded before the URI is built, so characters with a meaning in URIs, such as
    // "%" or "#", stay part of the file name.
    const gnrx::URIPtr fileURI = gnrx::URIUtils::createFileURI(gnrx::URIUtils::percentEncode(absolutePath));
    if (fileURI == nullptr || !fileURI->isValid()) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "Failed to create a valid file URI for temporary file '%s'") %
            util::toOSNarrow(filePath);
        throw gnrx::StatusException(gnr::STATUS_INVALID_URI, "no valid file URI for an unpacked file");
    }
    return fileURI;
}

void ResolveMapUnpacker::createFolders(const fs::path& folder) {
    // One level at a time, so that the run knows which folders it made.
    std::vector<fs::path> missing;
    // Climbs from the wanted folder to the nearest existing ancestor. A relative path ends at an
    // empty parent; a root is its own parent, and the break below stops the loop there.
    for (fs::path level = folder; !level.empty() && !fs::exists(level); level = level.parent_path()) {
        missing.push_back(level);
        if (level == level.parent_path())
            break;
    }
    // The list runs from the innermost folder outwards, and create_directory makes one level at a
    // time, so it is walked backwards. mCreatedFolders thus holds parents before their children,
    // an order rollBack relies on.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        fs::create_directory(*it); // throws fs::filesystem_error
        mCreatedFolders.push_back(*it);
    }
    // An existing regular file also ends the climb, with nothing to create; this check turns that
    // case into an error.
    if (!fs::is_directory(folder))
        throw fs::filesystem_error("not a folder", folder, std::make_error_code(std::errc::not_a_directory));
}

void ResolveMapUnpacker::rollBack() noexcept {
    // The error_code overloads report failures without throwing, so one item that cannot be
    // removed does not stop the rest of the cleanup.
    std::error_code ignored;
    // Files go before folders, and folders from the last made to the first, because a folder can
    // be removed only once it is empty.
    for (auto it = mWrittenFiles.rbegin(); it != mWrittenFiles.rend(); ++it)
        fs::remove(*it, ignored);
    for (auto it = mCreatedFolders.rbegin(); it != mCreatedFolders.rend(); ++it)
        fs::remove(*it, ignored); // only when empty
    mWrittenFiles.clear();
    mCreatedFolders.clear();
}

std::wstring ResolveMapUnpacker::relativePath(const gnrx::URIPtr& source, std::size_t depth) {
    if (!source->isComposite()) {
        // At depth 0 the source itself is no archive item, so there is nothing to extract; deeper
        // down the same case is the normal end of the recursion.
        if (depth == 0) {
            gnrx::LogFormatter(gnr::LOG_ERROR, "Cannot unpack non-composite URI '%1%'") % source->getTextUTF8();
            throw gnrx::StatusException(gnr::STATUS_INVALID_URI, "cannot unpack a non-composite URI");
        }
        // The outermost container: its file name.
        const std::wstring path = source->getPath();
        const std::size_t separator = path.find_last_of(L"/\\");
        std::wstring name = separator == std::wstring::npos ? path : path.substr(separator + 1);
        // Names that would step out of the unpack directory.
        if (name.empty() || name == L"." || name == L"..")
            name.insert(0, 1, constants::UNPACK_REPLACEMENT);
        // The name does not pass through uniqueName, because it is the folder that the entries of
        // this container share.
        return name;
    }

    // The recursion runs from the item outwards and builds the path on the way back. For b.obj
    // inside t.zip inside /data/pack.rpk, depth 2 gives "pack.rpk", depth 1 gives "pack.rpk/t_zip"
    // and depth 0 gives "pack.rpk/t_zip/b.obj".
    const std::wstring base = relativePath(source->getNestedURI(), depth + 1);

    // The entry's path inside its container; no segment may start with a dot, the first one
    // included, so nothing lands outside the container's folder.
    std::wstring entry = keepCharacters(source->getPath(), constants::UNPACK_PATH_CHARACTERS);
    // The search resumes behind the replaced character, so "/../x" becomes "/_./x" and the
    // following segments are still checked.
    for (std::size_t pos = entry.find(L"/."); pos != std::wstring::npos; pos = entry.find(L"/.", pos + 2))
        entry[pos + 1] = constants::UNPACK_REPLACEMENT;
    if (!entry.empty() && entry.front() == L'.')
        entry.front() = constants::UNPACK_REPLACEMENT;
    if (depth > 0)
        entry = containerDirectoryName(entry);

    std::wstring result = joinPath(base, entry);
    if (source->hasQuery()) {
        const std::wstring suffix = L"_" + keepCharacters(source->getQuery(), constants::UNPACK_ITEM_CHARACTERS);
        // Items that differ only in their query thus get different names while the extension stays
        // last: "b.obj" with the query "v=1" can become "b_v_1.obj".
        result = insertBeforeExtension(result, suffix);
    }
    if (source->hasFragment()) {
        const std::wstring suffix = L"_" + keepCharacters(source->getFragment(), constants::UNPACK_ITEM_CHARACTERS);
        result = insertBeforeExtension(result, suffix);
        const std::wstring mimeType = source->getFragmentValue(L"mimetype");
        if (!mimeType.empty())
            result = replaceExtension(result, util::toUTF16FromUTF8(util::extensionForMimeType(mimeType)));
    }
    // Only the item itself is made unique. Numbering a container's folder here would scatter the
    // entries of one archive over several folders.
    if (depth == 0)
        result = uniqueName(result);
    return result;
}

// The source stream is opened before the output, so a source without a stream neither creates nor
// truncates the target file.
void ResolveMapUnpacker::writeEntryFile(const gnrx::URIPtr& source, const std::wstring& filePath) {
    const fs::path path = fileSystemPath(filePath);
    if (path.has_parent_path())
        createFolders(path.parent_path()); // throws fs::filesystem_error

    const gnrx::ExtensionManager* manager = gnrx::ExtensionManager::instance();
    if (manager == nullptr)
        throw gnrx::StatusException(gnr::STATUS_NOT_INITIALIZED);
    std::shared_ptr<gnrx::StreamAdaptor> adaptor = manager->createStreamAdaptor(source);
    const StreamHolder stream(adaptor, adaptor->createStream(source));
    if (stream.get() == nullptr)
        throw std::runtime_error("no stream for '" + source->getTextUTF8() + "'");

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        writeFailed(filePath);
    mWrittenFiles.push_back(path); // also one this run overwrote: its old content is gone
    char chunk[64 * 1024];
    std::istream& in = *stream.get();
    while (in) {
        // The last read is usually short and sets the fail state, yet its bytes count, hence
        // gcount: 100000 bytes arrive as 65536 and then 34464, after which the loop ends.
        in.read(chunk, sizeof(chunk));
        const std::streamsize got = in.gcount();
        if (got > 0 && !out.write(chunk, got))
            writeFailed(filePath);
    }
    // Reaching the end sets eof and fail but not bad, so only a real read error gets here.
    if (in.bad())
        throw std::runtime_error("could not read '" + source->getTextUTF8() + "'");
    // Closing flushes the buffered rest. A full disk may show up only now, so the state is tested
    // again afterwards.
    out.close();
    if (!out)
        writeFailed(filePath);
}

// Inserts a slash when neither side brings one; an empty first part leaves the second unchanged,
// without a leading slash.
std::wstring ResolveMapUnpacker::joinPath(const std::wstring& first, const std::wstring& second) {
    if (first.empty())
        return second;
    if (first.back() == L'/' || (!second.empty() && second.front() == L'/'))
        return first + second;
    return first + L"/" + second;
}

// "t.zip" becomes "t_zip" and "t" becomes "t_". The folder for an archive's entries therefore
// differs from the name the archive gets when it is unpacked as a file itself.
std::wstring ResolveMapUnpacker::containerDirectoryName(const std::wstring& path) {
    std::wstring name = path;
    const std::size_t dot = extensionDot(name);
    if (dot == std::wstring::npos)
        name += constants::UNPACK_REPLACEMENT;
    else
        name[dot] = constants::UNPACK_REPLACEMENT;
    return name;
}

std::wstring ResolveMapUnpacker::insertBeforeExtension(const std::wstring& path, const std::wstring& suffix) {
    std::wstring result = path;
    const std::size_t dot = extensionDot(result);
    result.insert(dot == std::wstring::npos ? result.size() : dot, suffix);
    return result;
}

// A path without an extension simply gets the new one appended.
std::wstring ResolveMapUnpacker::replaceExtension(const std::wstring& path, const std::wstring& extension) {
    const std::size_t dot = extensionDot(path);
    return (dot == std::wstring::npos ? path : path.substr(0, dot)) + extension;
}

// Uniqueness is judged without the extension: after "a/x.png", the path "a/x.jpg" becomes
// "a/x_1.jpg" and "a/x.obj" becomes "a/x_2.obj". mNames maps each name in use to the next number
// to try for it.
std::wstring ResolveMapUnpacker::uniqueName(const std::wstring& path) {
    const std::size_t dot = extensionDot(path);
    const std::wstring extension = dot == std::wstring::npos ? std::wstring() : path.substr(dot);
    std::wstring name = dot == std::wstring::npos ? path : path.substr(0, dot);
    if (name.empty())
        name = L"unnamed";
    const auto found = mNames.find(name);
    if (found == mNames.end()) {
        mNames.emplace(name, 1u);
        return name + extension;
    }
    for (unsigned counter = found->second;; ++counter) {
        std::wstring candidate = name + L"_" + std::to_wstring(counter);
        if (mNames.count(candidate) == 0) {
            mNames[name] = counter + 1;
            // The numbered name is reserved too, so a later entry really called "x_1" becomes
            // "x_1_1".
            mNames.emplace(candidate, 1u);
            return candidate + extension;
        }
    }
}

} // namespace core
