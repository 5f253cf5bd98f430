/*
 * Builds resolve maps from an editable table of keys and URI texts plus an optional downstream
 * map. Entries arrive through addEntry, which can also ask a provider for the contents of a
 * container file and add each of them under a key derived from the container's key. The create
 * calls then turn the table into a map, either from a copy or by giving the table away. Exceptions
 * in the factories, in map creation, in addEntry and in toXML are turned into a status before they
 * reach the caller.
 */
#include "resolve/ResolveMapBuilderImpl.h"

#include "extension/ExtensionManagerImpl.h"
#include "resolve/ResolveMapImpl.h"
#include "support/ApiException.h"
#include "support/BufferProtocol.h"
#include "support/StatusOut.h"

#include "gnrx/ResolveMap.h"
#include "gnrx/StatusException.h"

#include "util/base/LowerCaseASCII.h"

#include <memory>
#include <stdexcept>
#include <utility>

namespace {

using util::setStatus;

} // namespace

namespace gnr {

ResolveMapBuilder* ResolveMapBuilder::create(Status* status) {
    try {
        auto* builder = new core::ResolveMapBuilderImpl(resolve::EntryTable(), nullptr);
        setStatus(status, STATUS_OK);
        return builder;
    } catch (...) {
        util::handleApiExceptionToStatus("gnr::ResolveMapBuilder::create", status);
        return nullptr;
    }
}

ResolveMapBuilder* ResolveMapBuilder::createFromResolveMap(const ResolveMap* resolveMap, Status* status) {
    try {
        const core::ResolveMapImpl* map = core::ResolveMapImpl::fromMap(resolveMap);
        // A null argument and a map of another implementation both give null here, as the entry
        // table can be read from a ResolveMapImpl alone.
        if (map == nullptr)
            throw std::invalid_argument("not a resolve map of this runtime");
        // The table is copied, so edits in the builder do not reach the source map. The downstream
        // map is shared by pointer and has to outlive what is built on it.
        auto* builder = new core::ResolveMapBuilderImpl(map->entries(), map->downstream());
        setStatus(status, STATUS_OK);
        return builder;
    } catch (...) {
        util::handleApiExceptionToStatus("gnr::ResolveMapBuilder::createFromResolveMap", status);
        return nullptr;
    }
}

} // namespace gnr

namespace core {

ResolveMapBuilderImpl::ResolveMapBuilderImpl(resolve::EntryTable entries, const gnr::ResolveMap* downstream)
    : mEntries(std::move(entries)), mDownstream(downstream) {}

ResolveMapBuilderImpl::~ResolveMapBuilderImpl() = default;

// Takes the table by value so that the caller decides the cost: createResolveMap and toXML pass a
// copy and keep their entries, createResolveMapAndReset moves its table in.
const gnr::ResolveMap* ResolveMapBuilderImpl::createResolveMapInternal(resolve::EntryTable entries,
                                                                       const gnr::ResolveMap* downstream,
                                                                       gnr::Status* status) {
    try {
        const ResolveMapImpl* downstreamMap = nullptr;
        if (downstream != nullptr) {
            // The downstream map is checked here and not in setDownstream, which stores any
            // pointer. A foreign one therefore shows up as a failure to create the map.
            downstreamMap = ResolveMapImpl::fromMap(downstream);
            if (downstreamMap == nullptr)
                throw std::invalid_argument("the downstream map is not a resolve map of this runtime");
        }
        auto* map = new ResolveMapImpl(std::move(entries), downstreamMap);
        setStatus(status, gnr::STATUS_OK);
        return map;
    } catch (...) {
        util::handleApiExceptionToStatus("ResolveMapBuilderImpl::createResolveMapInternal", status);
        return nullptr;
    }
}

const gnr::ResolveMap* ResolveMapBuilderImpl::createResolveMap(gnr::Status* status) {
    try {
        // The by-value argument is copied before the callee's own try begins, which is why this
        // call needs a try as well.
        return createResolveMapInternal(mEntries, mDownstream, status);
    } catch (...) { // copying the table
        util::handleApiExceptionToStatus("ResolveMapBuilderImpl::createResolveMapInternal", status);
        return nullptr;
    }
}

const gnr::ResolveMap* ResolveMapBuilderImpl::createResolveMapAndReset(gnr::Status* status) {
    resolve::EntryTable taken;
    // The builder is emptied before the map is made, so it ends up reset even when creation fails.
    // The swap leaves the member table certain to be empty.
    taken.swap(mEntries);
    const gnr::ResolveMap* downstream = mDownstream;
    mDownstream = nullptr;
    return createResolveMapInternal(std::move(taken), downstream, status);
}

gnr::Status ResolveMapBuilderImpl::setDownstream(const gnr::ResolveMap* downstream) {
    // The pointer is borrowed, and null takes the downstream map away again.
    mDownstream = downstream;
    return gnr::STATUS_OK;
}

const char* ResolveMapBuilderImpl::toXML(char* buffer, std::size_t* bufferSize, gnr::Status* status) const {
    try {
        std::string xml = "<ResolveMapBuilder>";
        gnr::Status made = gnr::STATUS_OK;
        // A temporary map is made just to write its XML. Its status stays in the local variable,
        // so a failure here leaves the outer element empty and does not reach the caller.
        if (const gnr::ResolveMap* map = createResolveMapInternal(mEntries, mDownstream, &made)) {
            // The cast holds because createResolveMapInternal makes nothing but ResolveMapImpl
            // objects. The holder calls destroy even if writing the XML throws.
            const std::unique_ptr<const ResolveMapImpl, void (*)(const ResolveMapImpl*)> holder(
                static_cast<const ResolveMapImpl*>(map), [](const ResolveMapImpl* m) { m->destroy(); });
            holder->writeXML(xml);
        }
        xml += "\n</ResolveMapBuilder>";
        util::copyToBuffer(xml, buffer, bufferSize);
        setStatus(status, gnr::STATUS_OK);
    } catch (...) {
        util::handleApiExceptionToStatus("ResolveMapBuilderImpl::toXML", status);
    }
    return buffer;
}

bool ResolveMapBuilderImpl::namesContainer(const std::wstring& uri) {
    const auto* manager = dynamic_cast<const ExtensionManagerImpl*>(gnrx::ExtensionManager::instance());
    if (manager == nullptr)
        return false; // no runtime: nothing can be expanded
    // For "models/city.ZIP?x=1" this leaves "models/city.ZIP"; the last segment is then
    // "/city.ZIP" and the extension looked up is ".zip", with its dot.
    const std::wstring text = uri.substr(0, uri.find_first_of(L"?#"));
    if (text.empty())
        return false;
    const std::size_t slash = text.rfind(L'/');
    // Searching the last segment alone keeps a dot in a folder name from counting: "a.b/c" has no
    // extension.
    const std::wstring last = slash == std::wstring::npos ? text : text.substr(slash);
    const std::size_t dot = last.rfind(L'.');
    if (dot == std::wstring::npos)
        return false;
    return manager->embeddedResourceExtensions().count(util::toLowerASCII(last.substr(dot))) != 0;
}

gnr::Status ResolveMapBuilderImpl::expandEmbeddedResources(const std::wstring& key, const std::wstring& uri) {
    const gnrx::URIPtr parsed = gnrx::URI::create(uri);
    if (!parsed->isValid())
        return gnr::STATUS_INVALID_URI;
    // A provider that fails throws (its status reaches the caller of addEntry); one that answers
    // null has nothing to list, and the entry stands alone.
    const gnr::ResolveMap* created = nullptr;
    gnr::Status status = ResolveMapImpl::getResolveMapFromProvider(parsed, nullptr, created);
    const std::unique_ptr<const gnr::ResolveMap, void (*)(const gnr::ResolveMap*)> nested(created,
                                                                                          [](const gnr::ResolveMap* m) {
                                                                                              if (m != nullptr)
                                                                                                  m->destroy();
                                                                                          });
    // This test has to come before the status test: a provider without a map gives null together
    // with an error status, and that counts as success here.
    if (nested == nullptr)
        return gnr::STATUS_OK;
    if (status != gnr::STATUS_OK)
        return status;
    std::size_t count = 0;
    // The key array belongs to the nested map, which the holder keeps alive until the loop is
    // done.
    const wchar_t* const* nestedKeys = nested->getKeys(&count, &status);
    if (status != gnr::STATUS_OK)
        return status;
    for (std::size_t i = 0; i < count; ++i) {
        const std::wstring newKey = gnrx::ResolveMap::anchorEmbeddedKey(key, nestedKeys[i]);
        const wchar_t* value = nested->getString(nestedKeys[i], &status);
        if (status != gnr::STATUS_OK)
            return status;
        // Passing true stops the expansion after one level, so a container inside a container is
        // added as a plain entry. If a later key fails, the entries added before it stay in the
        // table.
        status = addEntry(newKey.c_str(), value, true);
        if (status != gnr::STATUS_OK)
            return status;
    }
    return gnr::STATUS_OK;
}

gnr::Status ResolveMapBuilderImpl::addEntry(const wchar_t* key, const wchar_t* uri, bool noEmbeddedExpansion) {
    try {
        if (key == nullptr || uri == nullptr)
            throw std::invalid_argument("null key or URI");
        resolve::Interned internedKey{std::wstring_view(key)};
        resolve::Interned internedValue{std::wstring_view(uri)};
        // A repeated key takes the newest value. The entry is stored before any expansion, so it
        // remains even when expanding the container returns an error.
        mEntries.insert_or_assign(std::move(internedKey), std::move(internedValue));
        if (!noEmbeddedExpansion && namesContainer(uri))
            return expandEmbeddedResources(key, uri);
        return gnr::STATUS_OK;
    } catch (...) {
        return util::handleApiException("ResolveMapBuilderImpl::addEntry");
    }
}

} // namespace core
