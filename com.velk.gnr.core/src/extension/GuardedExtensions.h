#pragma once

// Stream adaptors and resolve-map providers as the extension manager hands them out: the
// extension inside, whose failures leave only as gnrx::StatusException. An extension library may
// throw any standard exception (an archive's std::invalid_argument for a missing item, a URI
// function's std::invalid_argument); callers, other extensions among them, then see one kind.

#include "gnrx/ResolveMapProvider.h"
#include "gnrx/StatusException.h"
#include "gnrx/StreamAdaptor.h"

#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace core {

// A status exception whose message is the text of the standard exception it replaces, as it
// was (callers show it as the asset's error). Caught as gnrx::StatusException.
class ExtensionFailure final : public gnrx::StatusException {
public:
    ExtensionFailure(gnr::Status status, std::string text) : StatusException(status), mText(std::move(text)) {}
    const char* what() const noexcept override { return mText.c_str(); }

private:
    std::string mText;
};

// Runs `work`; a gnrx::StatusException passes unchanged, std::bad_alloc becomes status 2 and
// any other std::exception status 1 with the exception's text.
template <typename Work> decltype(auto) withStatusFailures(Work&& work) {
    try {
        return std::forward<Work>(work)();
    } catch (const gnrx::StatusException&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw gnrx::StatusException(gnr::STATUS_OUT_OF_MEM);
    } catch (const std::exception& e) {
        throw ExtensionFailure(gnr::STATUS_UNSPECIFIED_ERROR, e.what());
    }
}

class GuardedStreamAdaptor final : public gnrx::StreamAdaptor {
public:
    explicit GuardedStreamAdaptor(std::unique_ptr<gnrx::StreamAdaptor> inner) : mInner(std::move(inner)) {}

    gnr::ContentType getContentType() const override { return mInner->getContentType(); }
    void resolve(std::vector<std::shared_ptr<gnrx::Content>>& results, gnr::Cache* cache, const std::wstring& key,
                 gnr::ContentType type, const gnrx::ResolveMap* resolveMap, std::wstring& warnings) const override;
    std::istream* createStream(gnrx::URIPtr uri) const override;
    void destroyStream(std::istream* stream) const override;

private:
    std::unique_ptr<gnrx::StreamAdaptor> mInner;
};

class GuardedResolveMapProvider final : public gnrx::ResolveMapProvider {
public:
    explicit GuardedResolveMapProvider(std::unique_ptr<gnrx::ResolveMapProvider> inner) : mInner(std::move(inner)) {}

    gnr::ContentType getContentType() const override { return mInner->getContentType(); }
    gnr::ResolveMap* createResolveMap(gnrx::URIPtr uri) const override;

private:
    std::unique_ptr<gnrx::ResolveMapProvider> mInner;
};

} // namespace core
