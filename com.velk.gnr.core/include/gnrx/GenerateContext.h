#pragma once

#include "gnr/Cache.h"
#include "gnr/Callbacks.h"
#include "gnr/Export.h"
#include "gnr/OcclusionSet.h"

#include <cstddef>
#include <vector>

namespace gnr {
class InitialShape;
}

namespace gnrx {

class InitialShape;

// What an encoder sees of one generate call: the initial shapes with their occlusion handles and
// occlusion sets, the caller's callbacks and cache. It owns none of them. The accessors do not
// check the index: callers pass indices below getInitialShapeCount(). A context, and the shape
// iterators made from it, serve one thread at a time.
class GNR_API GenerateContext {
public:
    virtual ~GenerateContext();

    std::size_t getInitialShapeCount() const;
    const InitialShape* getInitialShape(std::size_t index) const;
    std::size_t getOcclusionHandle(std::size_t index) const;
    gnr::Callbacks* getCallbacks();
    const gnr::Cache* getCache() const;
    const std::vector<const gnr::OcclusionSet*>& getOcclusionSets(std::size_t index) const;
    // The call's "numberWorkerThreads": how many threads besides the caller's the call may keep
    // busy. Encoders may spread their own work over as many (0: the calling thread only).
    std::size_t getWorkerThreadCount() const;

protected:
    // Everything empty; the implementation fills the fields.
    GenerateContext();
    // The call's initial shapes (count entries, each kept as its extension side or null when it
    // is not one of this runtime), their occlusion handles (zeros when null) and per shape the
    // occlusion sets its queries may use (the list made exactly count long). std::invalid_argument
    // for null initial shapes with a count.
    GenerateContext(const gnr::InitialShape* const* initialShapes, const std::size_t* occlusionHandles,
                    std::size_t count, gnr::Callbacks* callbacks, const gnr::Cache* cache,
                    const std::vector<std::vector<const gnr::OcclusionSet*>>& occlusionSets);
    // For filling an occlusion set: no occlusion sets or handles per shape.
    GenerateContext(const gnr::InitialShape* const* initialShapes, std::size_t count, gnr::Callbacks* callbacks,
                    const gnr::Cache* cache, gnr::OcclusionSet* occlusionSet);
    GenerateContext(const GenerateContext&) = delete;
    GenerateContext& operator=(const GenerateContext&) = delete;

    std::vector<const InitialShape*> mInitialShapes;
    std::vector<std::size_t> mOcclusionHandles; // one per initial shape
    gnr::Callbacks* mCallbacks = nullptr;
    const gnr::Cache* mCache = nullptr;
    std::vector<std::vector<const gnr::OcclusionSet*>> mOcclusionSets; // one list per initial shape
    gnr::OcclusionSet* mOcclusionSet = nullptr;                        // the set an occluder generation fills
    std::size_t mWorkerThreadCount = 0;
};

} // namespace gnrx
