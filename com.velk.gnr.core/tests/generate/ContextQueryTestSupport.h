#pragma once

// Scenes for the context queries: initial shapes of the test's own geometry and attributes over
// an assembled rule file, filled into occlusion sets by gnr::generateOccluders and derived by
// gnr::generate (the report file) or a generate context (the trees).
#include "GenerateEntryTestSupport.h"

#include "generate/GenerateContextImpl.h"
#include "generate/ShapeTree.h"

#include "gnr/OcclusionSet.h"
#include "srbasm/RuleFile.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace querytest {

using gentest::Owned;
using Box3 = std::array<double, 6>; // min x, y, z, max x, y, z

class Scene {
public:
    explicit Scene(srbasm::RuleFile& rules);

    // A footprint quad (x0, z0) to (x1, z1) at height y, facing up.
    void addFootprint(const wchar_t* name, double x0, double z0, double x1, double z1, double y = 0,
                      const std::function<void(gnr::AttributeMapBuilder&)>& attributes = {});
    // A closed box of six outward quads.
    void addBox(const wchar_t* name, const Box3& box,
                const std::function<void(gnr::AttributeMapBuilder&)>& attributes = {});
    void add(const wchar_t* name, const std::vector<double>& vertices, const std::vector<std::uint32_t>& indices,
             const std::vector<std::uint32_t>& counts,
             const std::function<void(gnr::AttributeMapBuilder&)>& attributes = {});

    // gnr::generateOccluders of the shapes [first, first + count) into the set; their handles.
    std::vector<gnr::OcclusionSet::Handle> fill(gnr::OcclusionSet& set, std::size_t first, std::size_t count,
                                                std::int32_t workers = 0);
    // gnr::generate of every shape with the report encoder into a file: the SRLReport.txt text.
    std::string reportFile(const gnr::OcclusionSet* set, const std::vector<gnr::OcclusionSet::Handle>& handles,
                           std::int32_t workers);
    // The trees of every shape, derived by a generate context with the set (or none).
    std::vector<std::shared_ptr<core::ShapeTree>>
    trees(const gnr::OcclusionSet* set, const std::vector<gnr::OcclusionSet::Handle>& handles, std::size_t workers);

    std::vector<const gnr::InitialShape*> pointers;
    Owned<gnr::CacheObject> cache;
    gentest::RecordingCallbacks callbacks;

private:
    Owned<const gnr::ResolveMap> mResolveMap;
    std::vector<Owned<const gnr::AttributeMap>> mMaps;
    std::vector<Owned<const gnr::InitialShape>> mShapes;
};

// The report lines of a file by (initial shape index, key): the values as written, in order.
std::map<std::pair<int, std::string>, std::vector<std::string>> reportValues(const std::string& text);

// Every report of a tree by key, in shape id order.
std::map<std::wstring, std::vector<std::wstring>> treeReports(const core::ShapeTree& tree);
// Every rule error and warning text of a tree.
std::vector<std::wstring> treeMessages(const core::ShapeTree& tree);

} // namespace querytest
