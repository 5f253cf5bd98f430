/*
 * Wraps the calls to an extension so that its standard exceptions come out as status exceptions.
 */
#include "extension/GuardedExtensions.h"

namespace core {

void GuardedStreamAdaptor::resolve(std::vector<std::shared_ptr<gnrx::Content>>& results, gnr::Cache* cache,
                                   const std::wstring& key, gnr::ContentType type, const gnrx::ResolveMap* resolveMap,
                                   std::wstring& warnings) const {
    // Nothing is rolled back here: results the inner adaptor appended before failing stay in the
    // vector.
    withStatusFailures([&] { mInner->resolve(results, cache, key, type, resolveMap, warnings); });
}

std::istream* GuardedStreamAdaptor::createStream(gnrx::URIPtr uri) const {
    // The work runs once, so moving uri out of the captured parameter is fine.
    return withStatusFailures([&] { return mInner->createStream(std::move(uri)); });
}

void GuardedStreamAdaptor::destroyStream(std::istream* stream) const {
    withStatusFailures([&] { mInner->destroyStream(stream); });
}

gnr::ResolveMap* GuardedResolveMapProvider::createResolveMap(gnrx::URIPtr uri) const {
    return withStatusFailures([&] { return mInner->createResolveMap(std::move(uri)); });
}

} // namespace core
