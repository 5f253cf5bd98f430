// Out-of-line members of the content and generate-context bases: their virtual tables and type
// info live once, in the runtime library.
#include "gnrx/Content.h"
#include "gnrx/GenerateContext.h"
#include "gnrx/Geometry.h"

namespace gnrx {

Content::Content() = default;
Content::~Content() = default;

ComparableContent::ComparableContent() = default;
ComparableContent::~ComparableContent() = default;

Geometry::Geometry(const URIPtr& uri) : mURI(uri) {}
Geometry::Geometry(const URIPtr& uri, const std::vector<std::shared_ptr<Mesh>>& meshes)
    : mURI(uri), mMeshes(meshes) {}
Geometry::~Geometry() = default;

URIPtr Geometry::getURI() const {
    return mURI;
}

const std::vector<std::shared_ptr<Mesh>>& Geometry::getMeshes() const {
    return mMeshes;
}

GenerateContext::GenerateContext() = default;
GenerateContext::~GenerateContext() = default;

std::size_t GenerateContext::getInitialShapeCount() const {
    return mInitialShapes.size();
}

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

} // namespace gnrx
