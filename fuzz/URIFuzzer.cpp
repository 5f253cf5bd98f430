// URI parsing: gnrx::URI::create over any text, every accessor of the result and its nested
// URIs, and the parsing, percent-encoding and -decoding paths of gnrx::URIUtils.
#include "FuzzSupport.h"

#include "gnrx/URI.h"
#include "gnrx/URIUtils.h"

#include <exception>

namespace {

// Nested URIs deeper than this are not walked.
constexpr int MAX_DEPTH = 256;

void inspect(const gnrx::URIPtr& uri, int depth = 0) {
    if (uri == nullptr || depth > MAX_DEPTH)
        return;
    uri->isValid();
    uri->isFilePath();
    uri->getText();
    uri->getTextUTF8();
    uri->getNativeText();
    uri->getScheme();
    uri->getHost();
    uri->getPath();
    uri->getBaseName();
    uri->getExtension();
    if (uri->hasQuery()) {
        uri->getQuery();
        uri->getQueryValue(gnrx::URI::QUERY_TEXTURE_NAME);
    }
    if (uri->hasFragment()) {
        uri->getFragment();
        uri->getFragmentValue(L"off");
    }
    if (uri->isComposite())
        inspect(uri->getNestedURI(), depth + 1);
}

// Each call on its own: an exception of one leaves the others to run.
template <typename Call> void guarded(Call call) {
    try {
        call();
    } catch (const std::exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gnrfuzz::addDefaultLimits(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw = gnrfuzz::bytes(data, size);
    const std::wstring text = gnrfuzz::text(data, size);
    namespace U = gnrx::URIUtils;

    gnrx::URIPtr uri;
    guarded([&] { uri = gnrx::URI::create(text); });
    guarded([&] { inspect(uri); });

    guarded([&] { U::percentDecode(raw); });
    guarded([&] { U::percentEncode(raw); });
    guarded([&] { inspect(U::createFileURI(U::percentEncode(text))); });
    guarded([&] { inspect(U::createFileURI(text)); });
    guarded([&] { inspect(U::createBuiltinURI(text)); });
    if (uri != nullptr && uri->isValid()) {
        guarded([&] { inspect(U::createCompositeURI(uri, gnrx::URI::SCHEME_RPK, L"/" + U::percentEncode(text))); });
        guarded([&] { inspect(U::createCompositeURI(uri, gnrx::URI::SCHEME_ZIP, text, text, text)); });
        guarded([&] { inspect(U::replaceFilename(uri, text)); });
        guarded([&] { inspect(U::replaceExtension(uri, text)); });
        guarded([&] { inspect(U::addQuery(uri, text)); });
        guarded([&] { inspect(U::addQuery(uri, L"name", text)); });
        guarded([&] { inspect(U::addFragment(uri, text)); });
        guarded([&] { inspect(U::removeQuery(uri)); });
        guarded([&] { inspect(U::removeFragment(uri)); });
        if (uri->getScheme() == gnrx::URI::SCHEME_MEMORY) {
            // Only parsed: a memory URI names an address of the process that made it.
            const void* address = nullptr;
            std::uint64_t length = 0;
            guarded([&] { U::parseMemoryURI(uri, address, length); });
        }
    }
    return 0;
}
