#pragma once

#include "gnrx/ResolveMapProvider.h"
#include "gnrx/StreamAdaptor.h"
#include "gnrx/URI.h"

#include <istream>
#include <string>

// Rule packages (".rpk") and ".7z" archives: items read through the 7-Zip archive reader.

// The bytes of the first item named exactly `item` (case-sensitive); empty when there is none
// (and for an empty item or a folder). Served by the package store (PackageStore.h). Reader
// failures throw std::runtime_error "error while reading 7zip archive: ...", after the archive
// was closed and the package's lock released; an item over the size limit throws
// ItemTooLargeError; a path with a NUL character std::invalid_argument.
std::string readSevenZipItem(const std::wstring& archivePath, const std::wstring& item);

// Whether the file starts with the signature of an archive kind the reader knows (16 bytes are
// read; a shorter or unreadable file has none).
bool hasArchiveHeader(const std::wstring& path);

// "rpk" for a ".rpk" package, "sevenzip" for a ".7z" archive, else empty.
std::wstring getItemScheme(const gnrx::URIPtr& packageURI);

// ".png", ".jpg", ".tif", ".dds" for the four image MIME types, ".unknown" for any other text.
std::string extensionForMimeType(const std::string& mimeType);

// An item URI of a ".glb" or ".bin" item whose fragment gives "off", "len" and "mimetype"
// becomes gltf:<item without fragment>!/<off>/<len>/<stem><extension of the MIME type>; any
// other URI is returned unchanged.
gnrx::URIPtr resolveGLTFBufferURI(const gnrx::URIPtr& uri);

class SevenZipStreamAdaptor final : public gnrx::StreamAdaptor {
public:
    // A stream over the item's bytes, shared with the package store (an empty stream for an empty
    // item or a folder). A path ending in "/" names a folder item only (the unpacker tells empty
    // folders from empty files so). A missing item throws std::invalid_argument "Could not read item
    // '<path>' in archive '<archive>'.".
    std::istream* createStream(gnrx::URIPtr uri) const override;
    void destroyStream(std::istream* stream) const override;
};

class SevenZipResolveMapProvider final : public gnrx::ResolveMapProvider {
public:
    gnr::ResolveMap* createResolveMap(gnrx::URIPtr uri) const override;

    // One entry per named item: key = the name after the ".ws/" rule, value = the item URI.
    static gnr::ResolveMap* createResolveMapFromItems(const gnrx::URIPtr& packageURI);
    // The item URI a document value (UTF-8, as written) designates: a plain name ("rules/a.srb")
    // is an "rpk" item of the package, its text after a first "#" the URI's fragment (a glTF
    // buffer's "off", "len" and "mimetype"); "scheme:inner!/path", where the text before the
    // first ":" is a URI scheme, is an entry inside the item that `inner` designates. Names and
    // paths are encoded as member paths (itemURIPath, util::percentEncodeMemberPath), so "!",
    // "?", ":" and, in paths, "#" stay name characters. A value with a scheme but no "!" after
    // it, with a "file" or "unc" scheme (a file outside the package), or whose URI cannot be made
    // is logged and gives null.
    static gnrx::URIPtr createRpkURI(const std::string& value, const gnrx::URIPtr& packageURI);
    static gnrx::URIPtr createRpkURI(const std::wstring& value, const gnrx::URIPtr& packageURI);
    // The entry value of a document value: createRpkURI, then resolveGLTFBufferURI; null (and
    // logged) when it designates nothing inside the package.
    static gnrx::URIPtr documentValueURI(const std::string& value, const gnrx::URIPtr& packageURI);
};
