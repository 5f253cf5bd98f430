// Out-of-line members of the content and generate-context bases: their virtual tables and type
// info live once, in the runtime library.
#include "gnrx/Content.h"
#include "gnrx/GenerateContext.h"
#include "gnrx/Geometry.h"
#include "gnrx/InitialShape.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace gnrx {

Content::Content() = default;
Content::~Content() = default;

ComparableContent::ComparableContent() = default;
ComparableContent::~ComparableContent() = default;

Geometry::Geometry(const URIPtr& uri) : mURI(uri) {}
// Copies the list, but the meshes themselves stay shared with the caller.
Geometry::Geometry(const URIPtr& uri, const std::vector<std::shared_ptr<Mesh>>& meshes) : mURI(uri), mMeshes(meshes) {}
Geometry::~Geometry() = default;

URIPtr Geometry::getURI() const {
    return mURI;
}

const std::vector<std::shared_ptr<Mesh>>& Geometry::getMeshes() const {
    return mMeshes;
}

GenerateContext::GenerateContext() = default;

// The delegated constructor checks initialShapes and sizes both occlusion vectors to count, so the
// copies below write into existing elements.
GenerateContext::GenerateContext(const gnr::InitialShape* const* initialShapes, const std::size_t* occlusionHandles,
                                 std::size_t count, gnr::Callbacks* callbacks, const gnr::Cache* cache,
                                 const std::vector<std::vector<const gnr::OcclusionSet*>>& occlusionSets)
    : GenerateContext(initialShapes, count, callbacks, cache, nullptr) {
    // With a count of 3 and two entries in occlusionSets, the third shape keeps an empty list;
    // with five entries, the last two are ignored.
    const std::size_t kept = std::min(count, occlusionSets.size());
    std::copy(occlusionSets.begin(), occlusionSets.begin() + static_cast<std::ptrdiff_t>(kept), mOcclusionSets.begin());
    // Null leaves the handles at the 0 they were built with; otherwise the array must hold at
    // least count values.
    if (occlusionHandles != nullptr)
        std::copy(occlusionHandles, occlusionHandles + count, mOcclusionHandles.begin());
}

GenerateContext::GenerateContext(const gnr::InitialShape* const* initialShapes, std::size_t count,
                                 gnr::Callbacks* callbacks, const gnr::Cache* cache, gnr::OcclusionSet* occlusionSet)
    : mOcclusionHandles(count, 0), mCallbacks(callbacks), mCache(cache), mOcclusionSets(count),
      mOcclusionSet(occlusionSet) {
    // A null array is accepted for a count of 0, when the loop below does not read it.
    if (initialShapes == nullptr && count != 0)
        throw std::invalid_argument("GenerateContext: no initial shapes for a count of " + std::to_string(count));
    mInitialShapes.reserve(count);
    // A shape that is not a gnrx InitialShape becomes a null entry instead of being dropped, which
    // keeps index i on the same shape in all three vectors; getInitialShape can therefore return
    // null.
    for (std::size_t i = 0; i < count; ++i)
        mInitialShapes.push_back(dynamic_cast<const InitialShape*>(initialShapes[i]));
}
GenerateContext::~GenerateContext() = default;

std::size_t GenerateContext::getInitialShapeCount() const {
    return mInitialShapes.size();
}

// The index is not checked, here or in getOcclusionHandle and getOcclusionSets; it must be below
// getInitialShapeCount().
const InitialShape* GenerateContext::getInitialShape(std::size_t index) const {
    return mInitialShapes[index];
}

std::size_t GenerateContext::getOcclusionHandle(std::size_t index) const {
    return mOcclusionHandles[index];
}

gnr::Callbacks* GenerateContext::getCallbacks() {
    return mCallbacks;
}

const gnr::Cache* GenerateContext::getCache() const {
    return mCache;
}

const std::vector<const gnr::OcclusionSet*>& GenerateContext::getOcclusionSets(std::size_t index) const {
    return mOcclusionSets[index];
}

std::size_t GenerateContext::getWorkerThreadCount() const {
    return mWorkerThreadCount;
}

} // namespace gnrx
