/*
 * Builds test scenes as initial shapes over one assembled rule file and returns what their
 * derivation reports. A scene is filled with shapes first; their order of adding is the index that
 * handles, report lines and trees share. A range of them can then be turned into occluders, whose
 * handles go back in with the set when the shapes are derived, either through the public generate
 * call into a report file or through a generate context into trees. The free functions turn both
 * results into maps and lists that a test can compare.
 */
#include "ContextQueryTestSupport.h"

#include "gnrtest/CachedRuleFile.h"

#include "gnr/FileOutputCallbacks.h"
#include "gnr/ResolveMapBuilder.h"
#include "gnrtest/TempDir.h"
#include "gnrx/SRLError.h"
#include "util/UnitCube.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace querytest {

namespace {

// Shapes name the rule file by this key, and the resolve map leads from it to the URI below. The
// cache entry is made under that same URI, so the two uses of it must stay equal for the rules to
// be found.
constexpr wchar_t RULE_FILE[] = L"rules/query.srb";
constexpr wchar_t RULE_FILE_URI[] = L"file:/project/bin/query.srb";
constexpr wchar_t REPORT_ENCODER[] = L"com.velk.gnr.core.SRLReportEncoder";

// Validating an empty attribute map makes the encoder supply its own option values. The caller
// owns the returned map.
Owned<const gnr::AttributeMap> validatedDefaults(const wchar_t* id) {
    const Owned<const gnr::EncoderInfo> info(gnr::createEncoderInfo(id));
    EXPECT_NE(info, nullptr);
    const Owned<const gnr::AttributeMap> empty(
        Owned<gnr::AttributeMapBuilder>(gnr::AttributeMapBuilder::create())->createAttributeMap());
    const gnr::AttributeMap* validated = nullptr;
    const gnr::AttributeMap* states = nullptr;
    EXPECT_EQ(info->createValidatedOptionsAndStates(empty.get(), &validated, &states), gnr::STATUS_OK);
    // The call hands out two maps. The states are not needed, but taking ownership here releases
    // them on return.
    const Owned<const gnr::AttributeMap> releasedStates(states);
    return Owned<const gnr::AttributeMap>(validated);
}

std::wstring text(bool b) {
    return b ? L"true" : L"false";
}

} // namespace

Scene::Scene(srbasm::RuleFile& rules) : cache(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT)) {
    gentest::startRuntimeWithTestEncoders();
    gnrtest::cacheRuleFile(*cache, rules, RULE_FILE_URI);
    Owned<gnr::ResolveMapBuilder> maps(gnr::ResolveMapBuilder::create());
    EXPECT_EQ(maps->addEntry(RULE_FILE, RULE_FILE_URI), gnr::STATUS_OK);
    mResolveMap.reset(maps->createResolveMap());
}

void Scene::addFootprint(const wchar_t* name, double x0, double z0, double x1, double z1, double y,
                         const std::function<void(gnr::AttributeMapBuilder&)>& attributes) {
    // The corner order gives the upward normal: with x0 < x1 and z0 < z1, the first edge runs
    // along +z and the second along +x, and z cross x is +y. Swapping the bounds of one axis would
    // turn the face down.
    add(name, {x0, y, z0, x0, y, z1, x1, y, z1, x1, y, z0}, {0, 1, 2, 3}, {4}, attributes);
}

void Scene::addBox(const wchar_t* name, const Box3& b,
                   const std::function<void(gnr::AttributeMapBuilder&)>& attributes) {
    std::vector<double> v;
    // Each unit cube corner picks the minimum for a 0 and the maximum otherwise: corner (1, 0, 1)
    // of the box {0, 0, 0, 4, 2, 6} becomes (4, 0, 6). The cube's face indices therefore stay
    // valid, and keep their winding as long as each minimum is below its maximum.
    for (const auto& c : util::UNIT_CUBE_VERTICES)
        v.insert(v.end(), {c[0] == 0 ? b[0] : b[3], c[1] == 0 ? b[1] : b[4], c[2] == 0 ? b[2] : b[5]});
    std::vector<std::uint32_t> indices;
    for (const auto& f : util::UNIT_CUBE_FACES)
        indices.insert(indices.end(), f.begin(), f.end());
    add(name, v, indices, std::vector<std::uint32_t>(6, 4), attributes);
}

void Scene::add(const wchar_t* name, const std::vector<double>& v, const std::vector<std::uint32_t>& indices,
                const std::vector<std::uint32_t>& counts,
                const std::function<void(gnr::AttributeMapBuilder&)>& attributes) {
    Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    if (attributes)
        attributes(*builder);
    // The scene keeps the attribute map because the shape is given only a raw pointer to it. A
    // shape without an attribute function still gets a map, an empty one.
    mMaps.emplace_back(builder->createAttributeMap());
    Owned<gnr::InitialShapeBuilder> shape(gnr::InitialShapeBuilder::create());
    EXPECT_EQ(shape->setAttributes(RULE_FILE, L"Default$Lot", 7, name, mMaps.back().get(), mResolveMap.get()),
              gnr::STATUS_OK);
    EXPECT_EQ(shape->setGeometry(v.data(), v.size(), indices.data(), indices.size(), counts.data(), counts.size()),
              gnr::STATUS_OK);
    mShapes.emplace_back(shape->createInitialShapeAndReset());
    // Stays parallel to the owning list, so position i is the shape's index in every later call.
    pointers.push_back(mShapes.back().get());
}

// Handle i of the result belongs to shape first + i, and the range must lie within the shapes
// added so far. To pass handles on to a derivation, join the results so that they cover all shapes
// in order.
std::vector<gnr::OcclusionSet::Handle> Scene::fill(gnr::OcclusionSet& set, std::size_t first, std::size_t count,
                                                   std::int32_t workers) {
    std::vector<gnr::OcclusionSet::Handle> handles(count, 0);
    const auto options = gentest::workerOptions(workers);
    EXPECT_EQ(gnr::generateOccluders(pointers.data() + first, count, handles.data(), nullptr, 0, nullptr, &callbacks,
                                     cache.get(), &set, options.get()),
              gnr::STATUS_OK);
    return handles;
}

std::string Scene::reportFile(const gnr::OcclusionSet* set, const std::vector<gnr::OcclusionSet::Handle>& handles,
                              std::int32_t workers) {
    gnrtest::TempDir dir;
    gnr::Status status = gnr::STATUS_OK;
    Owned<gnr::FileOutputCallbacks> output(gnr::FileOutputCallbacks::create(
        dir.path().wstring().c_str(), gnr::SimpleOutputCallbacks::SE_UTF8, nullptr, &status));
    EXPECT_NE(output, nullptr) << status;
    const wchar_t* ids[] = {REPORT_ENCODER};
    const auto reportOptions = validatedDefaults(REPORT_ENCODER);
    const gnr::AttributeMap* options[] = {reportOptions.get()};
    const auto generateOptions = gentest::workerOptions(workers);
    // Handles are either absent or one per shape, since the call receives no separate count for
    // them.
    EXPECT_EQ(gnr::generate(pointers.data(), pointers.size(), handles.empty() ? nullptr : handles.data(), ids, 1,
                            options, output.get(), cache.get(), set, generateOptions.get()),
              gnr::STATUS_OK);
    // The output object is let go before the file is read, so the read does not depend on anything
    // it still holds. A missing file gives an empty string.
    output.reset();
    std::ifstream in(dir.path() / "SRLReport.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::shared_ptr<core::ShapeTree>>
Scene::trees(const gnr::OcclusionSet* set, const std::vector<gnr::OcclusionSet::Handle>& handles, std::size_t workers) {
    core::GenerateOptions options;
    options.workerCount = workers;
    // The context takes a list of sets per shape. Without a set the lists stay empty, but there is
    // still one for each shape.
    std::vector<std::vector<const gnr::OcclusionSet*>> sets(pointers.size());
    if (set != nullptr) {
        for (auto& s : sets)
            s.push_back(set);
    }
    core::GenerateContextImpl context(pointers.data(), handles.empty() ? nullptr : handles.data(), pointers.size(),
                                      &callbacks, cache.get(), sets, options);
    std::vector<std::shared_ptr<core::ShapeTree>> out;
    for (std::size_t i = 0; i < pointers.size(); ++i)
        out.push_back(context.getShapeTree(i));
    return out;
}

// A line such as 3 'area' 12.5 is stored under (3, "area") as "12.5". Lines without two quotes are
// skipped, and repeated keys collect their values in file order.
std::map<std::pair<int, std::string>, std::vector<std::string>> reportValues(const std::string& text) {
    std::map<std::pair<int, std::string>, std::vector<std::string>> out;
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
        // The report is read in binary mode, so a carriage return before the line break would
        // otherwise end up in the value.
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        const auto open = raw.find('\'');
        const auto close = raw.find('\'', open + 1);
        if (open == std::string::npos || close == std::string::npos)
            continue;
        int shape = 0;
        // Reading stops at the first character that is not part of the number. Text with no
        // leading number leaves the index at 0.
        std::istringstream(raw.substr(0, open)) >> shape;
        // Skips the closing quote and one separator, so at least one character must follow the
        // quote; substr throws otherwise.
        out[{shape, raw.substr(open + 1, close - open - 1)}].push_back(raw.substr(close + 2));
    }
    return out;
}

// Within a record, bools come before floats and floats before strings, whatever order the rules
// reported them in. A key used with several types gathers all its values in one list.
std::map<std::wstring, std::vector<std::wstring>> treeReports(const core::ShapeTree& tree) {
    std::map<std::wstring, std::vector<std::wstring>> out;
    for (const auto& [id, record] : tree.records()) {
        for (const auto& [key, value] : record.boolReports)
            out[*key].push_back(text(value));
        for (const auto& [key, value] : record.floatReports) {
            // Default stream formatting keeps six significant digits: 3.0 becomes "3" and
            // 1234567.0 becomes "1.23457e+06". Expected values must be written the same way.
            std::wostringstream s;
            s << value;
            out[*key].push_back(s.str());
        }
        for (const auto& [key, value] : record.stringReports)
            out[*key].push_back(*value);
    }
    return out;
}

// Flattens the errors record by record, so the result no longer tells which shape raised a
// message.
std::vector<std::wstring> treeMessages(const core::ShapeTree& tree) {
    std::vector<std::wstring> out;
    for (const auto& [id, record] : tree.records()) {
        for (const auto& error : record.srlErrors)
            out.push_back(error->message);
    }
    return out;
}

} // namespace querytest
