/*
 * Finds the media files stored inside an FBX file and offers them as resources under their own
 * URIs. A record walk visits the Video records and passes their content through one read callback
 * to a handler, which either collects names or keeps the bytes of one wanted file. The resolve map
 * provider uses the first kind to map each stored name to a composite URI; the adaptor later takes
 * such a URI apart and uses the second kind to open the content as a stream. Both sides rely on
 * names being compared with forward slashes.
 */
#include "fbx/FBXEmbeddedMedia.h"

#include "fbx/FBXStreamReader.h"

#include "common/EmbeddedResourceURI.h"
#include "common/ScopedURIStream.h"

#include "gnrx/StatusException.h"
#include "gnrx/URIUtils.h"
#include "util/base/StringConversion.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace {

// Takes its argument by value and edits that copy, so the stored name stays as it was.
std::string withSlashes(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// The one error for input that cannot be walked: a wrong URI, a file that does not open or a
// stream that is too large.
[[noreturn]] void illegal() {
    throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE);
}

// The walk over an opened record walk: Objects, then each Video offered to the handler.
void walkMedia(fbxrec::RecordWalk& walk, FBXUtils::CallbackHandler& handler) {
    fbxrec::EmbeddedFileCallback callback("EmbeddedFileCallback");
    callback.registerReadFunction(&FBXUtils::readEmbeddedFile, &handler);
    walk.setEmbeddedFileCallback(&callback);
    // A missing main section is an error, while a file without Objects simply has no media.
    if (!walk.openMainSection())
        illegal();
    if (!walk.enterRecord("Objects"))
        return;
    if (walk.enterBlock()) {
        const int videos = walk.recordCount("Video");
        for (int i = 0; i < videos; ++i) {
            // Every successful enter needs its matching leave. When the record cannot be entered
            // there is nothing to leave, hence the continue.
            if (!walk.enterRecord("Video", i))
                continue;
            if (walk.enterBlock()) {
                const std::string fileName = walk.stringField("Filename");
                const std::string relativeName = walk.stringField("RelativeFilename");
                // The handler is asked first, so content nobody wants is never read; for a search
                // this skips the other media of a large file.
                if (handler.wantsFile(fileName) && walk.hasField("Content"))
                    walk.readContent(fileName, relativeName, std::string(), fbxrec::ClassHint::Video);
                walk.leaveBlock();
            }
            walk.leaveRecord();
        }
        walk.leaveBlock();
    }
    walk.leaveRecord();
}

bool isUNC(const gnrx::URIPtr& uri) {
    return uri->getScheme() == gnrx::URI::SCHEME_UNC;
}

// By path for a plain file, else through the stream (opened here unless given).
void visitURI(FBXUtils::CallbackHandler& handler, const gnrx::URIPtr& fbxFile, std::istream* opened) {
    // "unc" names a share this platform never opens: a file that cannot be opened.
    if (isUNC(fbxFile))
        illegal();
    // A plain file is walked by its path even when the caller has a stream open; that stream is
    // used only for other URIs.
    if (fbxFile->isFilePath()) {
        FBXUtils::visitEmbeddedFiles(handler, util::toUTF8FromUTF16(fbxFile->getPath()));
        return;
    }
    if (opened != nullptr) {
        FBXUtils::visitEmbeddedFiles(handler, *opened);
        return;
    }
    const common::ScopedURIStream input(fbxFile);
    FBXUtils::visitEmbeddedFiles(handler, input.stream());
}

} // namespace

namespace FBXUtils {

// The shared entry point of this walk and of the full decode. userData must point to a
// CallbackHandler, since it is cast back without a check.
int readEmbeddedFile(void* userData, fbxrec::ClassHint hint, const char* name, const void* bytes, std::size_t count) {
    if (hint != fbxrec::ClassHint::Video)
        return 1;
    // An empty file never reaches the handler, so a name without data is not collected either.
    if (bytes == nullptr || count == 0)
        return 0;
    static_cast<CallbackHandler*>(userData)->receiveFile(name != nullptr ? std::string(name) : std::string(), bytes,
                                                         count);
    return 2;
}

void visitEmbeddedFiles(CallbackHandler& handler, const std::string& utf8Path) {
    fbxrec::RecordWalk walk;
    // Binary is tried first and text second; only when both fail is the file rejected.
    if (!walk.open(utf8Path, fbxrec::RecordWalk::Binary) && !walk.open(utf8Path, fbxrec::RecordWalk::Text))
        illegal();
    walkMedia(walk, handler);
}

void visitEmbeddedFiles(CallbackHandler& handler, std::istream& stream) {
    std::int32_t size = 0;
    try {
        // The size error is translated here so that callers see the same status as for an
        // unreadable file.
        size = fbx::measureStream(stream);
    } catch (const std::length_error&) {
        illegal();
    }
    FBXStreamReader reader(stream, fbx::fbxReaderId());
    reader.setSize(size);
    fbxrec::RecordWalk walk;
    // Both attempts share one reader, so its size has to be set before the first.
    if (!walk.open(reader, fbxrec::RecordWalk::Binary) && !walk.open(reader, fbxrec::RecordWalk::Text))
        illegal();
    reader.close();
    walkMedia(walk, handler);
}

// Returns an empty string when no name matches. If several records match, the last one with data
// wins, because each replaces the content before it.
std::string findEmbeddedFile(const gnrx::URIPtr& fbxFile, const std::string& name) {
    EmbeddedFileFinder finder(name);
    visitURI(finder, fbxFile, nullptr);
    return finder.takeContent();
}

std::set<std::string> collectEmbeddedNames(const gnrx::URIPtr& fbxFile) {
    // Repeats the check of visitURI because the stream is opened here, before visitURI gets its
    // turn.
    if (isUNC(fbxFile))
        illegal();
    const common::ScopedURIStream input(fbxFile);
    std::istream& stream = input.stream();
    stream.seekg(0, std::ios_base::beg);
    char head[6] = {};
    stream.read(head, sizeof head);
    // A file starting with this text header yields no names at all and is not walked. Fewer than
    // six bytes also fail the test and go on to the walk, which decides.
    if (stream.gcount() == 6 && std::memcmp(head, "; FBX ", 6) == 0)
        return {};
    // A short read leaves the end and fail flags set, and the walk could not read from the stream
    // with them on.
    stream.clear();
    EmbeddedNameCollector collector;
    visitURI(collector, fbxFile, &stream);
    return collector.takeNames();
}

} // namespace FBXUtils

bool EmbeddedFileFinder::wantsFile(const std::string& name) {
    const std::string stored = withSlashes(name);
    // An exact match is the usual case, compared after the slashes of the stored name are unified.
    if (stored == mTarget)
        return true;
    // A relative name (neither "/" nor a drive letter in front) also matches with "/" in front.
    const bool driveLetter =
        stored.size() >= 2 && std::isalpha(static_cast<unsigned char>(stored[0])) != 0 && stored[1] == ':';
    // Stored "tex\a.png" becomes "tex/a.png" and matches the target "/tex/a.png": 10 characters
    // against 9, the first a slash and the rest equal. Testing the length first also guarantees
    // that front() has a character to look at.
    return !stored.starts_with('/') && !driveLetter && mTarget.size() == stored.size() + 1 && mTarget.front() == '/' &&
           mTarget.compare(1, std::string::npos, stored) == 0;
}

// The name is ignored because wantsFile has already accepted it. The bytes are copied, so the
// content does not depend on the buffer of the callback.
void EmbeddedFileFinder::receiveFile(const std::string&, const void* bytes, std::size_t count) {
    mContent.assign(static_cast<const char*>(bytes), count);
}

std::istream* FBXAdaptor::createStream(gnrx::URIPtr uri) const {
    if (uri == nullptr || !uri->isComposite() || uri->getScheme() != fbx::EMBEDDED_SCHEME)
        illegal();
    // The path of the outer URI names the media, and the nested URI names the FBX file that holds
    // it.
    const std::string name = util::toUTF8FromUTF16(uri->getPath());
    std::string content = FBXUtils::findEmbeddedFile(uri->getNestedURI(), name);
    // Empty content can only mean that nothing matched, since empty files are dropped in the
    // callback.
    if (content.empty())
        throw gnrx::StatusException(gnr::STATUS_FILE_NOT_FOUND);
    // The stream owns the content and belongs to the caller, who gives it back through
    // destroyStream.
    return new std::istringstream(std::move(content), std::ios_base::in | std::ios_base::binary);
}

void FBXAdaptor::destroyStream(std::istream* stream) const {
    delete stream;
}

gnr::ResolveMap* FBXResolveMapProvider::createResolveMap(gnrx::URIPtr uri) const {
    if (uri == nullptr || uri->getExtension() != fbx::FBX_EXTENSION)
        illegal();
    common::EmbeddedResourceMap map;
    for (const std::string& name : FBXUtils::collectEmbeddedNames(uri)) {
        // A record without a file name has nothing a texture could refer to.
        if (name.empty())
            continue;
        const std::wstring key = fbx::embeddedKey(name);
        map.add(key, fbx::embeddedValue(uri, key));
    }
    return map.create();
}

namespace fbx {

// Stored names that differ only in the direction of their slashes give the same key.
std::wstring embeddedKey(const std::string& storedName) {
    return util::toUTF16FromUTF8(withSlashes(storedName));
}

// The key doubles as the path inside the URI, which is how createStream gets back to the stored
// name.
std::wstring embeddedValue(const gnrx::URIPtr& fbxFile, const std::wstring& key) {
    return common::embeddedResourceURI(fbxFile, EMBEDDED_SCHEME, key)->getText();
}

gnrx::ExtensionFactory* makeAdaptorFactory() {
    return new FBXAdaptorFactory;
}

gnrx::ExtensionFactory* makeResolveMapProviderFactory() {
    return new FBXResolveMapProviderFactory;
}

} // namespace fbx

// Accepts the same URIs that createStream does; the two conditions have to change together.
bool FBXAdaptorFactory::canHandleURI(gnrx::URIPtr uri) const {
    return uri != nullptr && uri->isComposite() && uri->getScheme() == fbx::EMBEDDED_SCHEME;
}

// Mirrors the check in createResolveMap, so a URI accepted here is not rejected there for its
// extension.
bool FBXResolveMapProviderFactory::canHandleURI(gnrx::URIPtr uri) const {
    return uri != nullptr && uri->getExtension() == fbx::FBX_EXTENSION;
}
