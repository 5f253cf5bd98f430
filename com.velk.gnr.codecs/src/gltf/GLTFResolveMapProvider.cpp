/*
 * Finds the images a glTF asset stores in its own buffers and publishes a URI for each one's byte
 * range. The asset is parsed once, then each image is followed through its buffer view to its
 * buffer, with the indices checked at both steps. The buffer decides which file the URI points
 * into: a separate buffer file, or the GLB itself. An image that fails a check is skipped with a
 * warning, so one bad image does not cost the others their entries.
 */
#include "gltf/GLTFResolveMapProvider.h"

#include "gltf/GLTFAdaptor.h"

#include "common/EmbeddedResourceURI.h"
#include "common/ScopedURIStream.h"

#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"
#include "gnrx/URIUtils.h"
#include "util/base/MimeTypes.h"
#include "util/base/StringConversion.h"

namespace gltf {

namespace {

const char* const INVALID_URI = "gltf ResolveMapProvider: Invalid image.uri or buffer.uri value %s";
const char* const BASE64_IMAGE = "glTF ResolveMapProvider: Base64-encoded images are not handled";
const char* const NOT_INTERPRETED = "glTF ResolveMapProvider: Image could not be interpreted";
const char* const MIME_NOT_RECOGNIZED = "glTF ResolveMapProvider: BufferView image MIME type is not recognized";
const char* const BASE64_BUFFER = "glTF ResolveMapProvider: BufferView image with base64-encoded buffer is not handled";
const char* const BUFFER_NOT_INTERPRETED = "glTF ResolveMapProvider: Buffer could not be is not interpreted";

const std::wstring EXTENSION_GLB = L".glb";
const std::wstring EXTENSION_GLTF = L".gltf";

void warn(const char* text) {
    gnrx::LogFormatter(gnr::LOG_WARNING, "%1%") % text;
}

// Both callers pass the uri as written in the document, not its decoded form.
void warnInvalidURI(const std::string& uri) {
    gnrx::LogFormatter(gnr::LOG_WARNING, INVALID_URI) % uri;
}

} // namespace

// With baseOffset 1000, byteOffset 24, byteLength 500 and name "car_0" the result is
// "/1024/500/car_0" followed by the MIME type's extension.
std::wstring buildResourcePath(const BufferView& view, std::uint64_t baseOffset, const Image& image,
                               const std::wstring& name) {
    const std::uint64_t offset = baseOffset + static_cast<std::uint64_t>(view.byteOffset);
    return L"/" + std::to_wstring(offset) + L"/" + std::to_wstring(view.byteLength) + L"/" + name +
           util::toUTF16FromUTF8(util::extensionForMimeType(image.mimeType));
}

gnrx::ExtensionFactory* makeResolveMapProviderFactory() {
    return new GLTFResolveMapProviderFactory;
}

} // namespace gltf

bool GLTFResolveMapProviderFactory::canHandleURI(gnrx::URIPtr uri) const {
    if (uri == nullptr)
        return false;
    const std::wstring& extension = uri->getExtension();
    return extension == gltf::EXTENSION_GLB || extension == gltf::EXTENSION_GLTF;
}

// The extension alone selects the parser, and the comparison is exact, as in canHandleURI.
// Problems with the asset as a whole throw; problems with a single image only warn.
gnr::ResolveMap* GLTFResolveMapProvider::createResolveMap(gnrx::URIPtr uri) const {
    using namespace gltf;
    if (uri == nullptr)
        throw gnrx::StatusException(gnr::STATUS_INVALID_URI);
    const common::ScopedURIStream input(uri);
    const std::wstring& extension = uri->getExtension();
    const bool binary = extension == EXTENSION_GLB;
    // Set by loadFromBinary to where the binary chunk's data begins in the file. It is needed
    // because byteOffset counts from the start of the buffer, not of the GLB.
    std::uint64_t binaryOffset = 0;
    Document document;
    if (binary)
        document = loadFromBinary(input.stream(), binaryOffset);
    else if (extension == EXTENSION_GLTF)
        document = loadFromText(input.stream());
    else
        throw gnrx::StatusException(gnr::STATUS_UNSPECIFIED_ERROR);

    common::EmbeddedResourceMap map;
    const std::wstring stem = uri->getBaseName();

    for (std::size_t i = 0; i < document.images.size(); ++i) {
        const Image& image = document.images[i];
        // An image with its own uri never enters the map, whatever the checks below find; they
        // only choose the warning.
        if (!image.uri.empty()) {
            // A file beside the asset is the decoder's to resolve; only the unsafe and the base64
            // images are worth a word.
            if (!isSafeBufferUri(gnrx::URIUtils::percentDecode(image.uri)))
                warnInvalidURI(image.uri);
            else if (image.uri.starts_with("data:image/png;base64") || image.uri.starts_with("data:image/jpeg;base64"))
                warn(BASE64_IMAGE);
            continue;
        }
        // Indices come from the file: nothing outside its array is read.
        if (image.bufferView < 0 || static_cast<std::size_t>(image.bufferView) >= document.bufferViews.size() ||
            image.mimeType.empty()) {
            warn(NOT_INTERPRETED);
            continue;
        }
        // The check comes before the path is built because the MIME type supplies the file
        // extension there.
        if (image.mimeType != "image/png" && image.mimeType != "image/jpeg") {
            warn(MIME_NOT_RECOGNIZED);
            continue;
        }
        const BufferView& view = document.bufferViews[static_cast<std::size_t>(image.bufferView)];
        // The sign is tested before the cast, since a negative index would become a huge unsigned
        // value.
        if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= document.buffers.size()) {
            warn(NOT_INTERPRETED);
            continue;
        }
        const Buffer& buffer = document.buffers[static_cast<std::size_t>(view.buffer)];
        // glTF writes uris percent-encoded: the check and the file name see the decoded text.
        const std::string bufferFile = gnrx::URIUtils::percentDecode(buffer.uri);
        // An empty uri is legal here: it marks a buffer without a file of its own, which the
        // branches below accept only as the GLB's chunk.
        if (!buffer.uri.empty() && !isSafeBufferUri(bufferFile)) {
            warnInvalidURI(buffer.uri);
            continue;
        }
        // The image index keeps names apart within one asset: image 2 of "car" becomes "car_2".
        const std::wstring name = stem + L"_" + std::to_wstring(i);
        gnrx::URIPtr outer;
        std::wstring path;
        if (!buffer.uri.empty()) {
            if (isEmbeddedBufferUri(buffer.uri)) {
                warn(BASE64_BUFFER);
                continue;
            }
            // The buffer file is looked up in the asset's own location by swapping the file name.
            // Its bytes start at the beginning of that file, hence the base offset 0 below.
            outer = gnrx::URIUtils::replaceFilename(uri, util::toUTF16FromUTF8(bufferFile));
            path = buildResourcePath(view, 0, image, name);
        } else if (binary && view.buffer == 0) {
            // Only the first buffer of a GLB is its binary chunk.
            outer = uri;
            path = buildResourcePath(view, binaryOffset, image, name);
        } else {
            warn(BUFFER_NOT_INTERPRETED);
            continue;
        }
        const gnrx::URIPtr embedded = common::embeddedResourceURI(outer, EMBEDDED_SCHEME, path);
        // The key uses the index in document.images, not a running count. If image 0 is skipped,
        // image 1 keeps its own key, so a lookup by image index still finds the right entry.
        map.add(makeImageKey(i), embedded->getText());
    }
    return map.create();
}
