/*
 * Builds the state one initial shape's derivation starts from and hands out a few values made on
 * demand during it. The constructor takes the rule file, sorts the shape's attributes by type and
 * key prefix, converts the geometry into a start shape, moves that shape's placement into the
 * world fields and last puts the accepted attribute values on it. The order matters: the
 * attributes decide whether the conversion has to track edges, and the environment must exist
 * before array sizes can be checked. An attribute that does not fit the rule file is skipped,
 * while a missing rule file, a failed read or an unsupported type ends construction with an
 * exception.
 */
#include "derivation/DerivationContext.h"

#include "extgeometry/GeometryImpl.h"
#include "gnr/AttributeMap.h"
#include "gnr/LogLevel.h"
#include "gnrx/DataBackend.h"
#include "gnrx/InitialShape.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/SRLError.h"
#include "gnrx/StatusException.h"
#include "occlusion/OcclusionSetImpl.h"
#include "operations/scope/AlignToGeometry.h"
#include "rulefile/SRBImpl.h"

#include "util/Geometry.h"
#include "util/base/RuntimeErrorST.h"
#include "util/base/StringConversion.h"
#include "util/base/UTF16.h"

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace core {

namespace {

// Honoured for bool, float and int attributes. A string under this prefix goes on as an ordinary
// candidate and is dropped without a log entry unless the rule file declares it.
constexpr std::wstring_view SRLENV_PREFIX = L"/srlenv/";
// The rest of the key names the array: "/arrayDimRows/grid" with the value 3 gives the array
// "grid" three rows, provided it has at least three elements.
constexpr std::wstring_view ROW_COUNT_PREFIX = L"/arrayDimRows/";
// Arrays under this prefix hold values along the geometry's edges. They go to edgeAttributes and
// are not compared with the rule file's declarations.
constexpr std::wstring_view EDGE_ATTRIBUTE_PREFIX = L"/edgeattr/";
// Strings whose key begins like this are stored without a declaration in the rule file.
constexpr std::wstring_view STYLE_PREFIX = L"/qn/style";
constexpr wchar_t CACHE_KEY[] = L"/cache/key";
constexpr wchar_t STREET_WIDTH[] = L"streetWidth";
// Stands in the place of an asset key for warnings that concern the initial shape itself.
constexpr wchar_t GEOMETRY_KEY[] = L"<initial shape geometry>";
constexpr wchar_t ATTRIBUTES_KEY[] = L"<initial shape attributes>";

// A string shorter than the prefix needs no check of its own: compare uses the characters there
// are and reports a difference.
bool startsWith(const std::wstring& s, std::wstring_view prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The initial shape's attributes that may become attribute values, sorted by kind, each list in
// the order of the map's keys.
struct Candidates {
    std::vector<std::pair<std::wstring, bool>> bools;
    std::vector<std::pair<std::wstring, double>> floats;
    std::vector<std::pair<std::wstring, std::wstring>> strings;
    // One byte per element, since std::vector<bool> packs its elements and has no plain array
    // behind it.
    std::vector<std::pair<std::wstring, std::vector<unsigned char>>> boolArrays;
    std::vector<std::pair<std::wstring, std::vector<double>>> floatArrays;
    std::vector<std::pair<std::wstring, std::vector<std::wstring>>> stringArrays;
};

void checkStatus(gnr::Status status) {
    if (status != gnr::STATUS_OK)
        throw gnrx::StatusException(status);
}

// The call that fills status must be a statement of its own before this one. Written as an
// argument here, it could run after status was copied, because the order of argument evaluation is
// not fixed.
template <class T> std::vector<T> readArray(const T* data, std::size_t count, gnr::Status status) {
    checkStatus(status);
    return data == nullptr ? std::vector<T>{} : std::vector<T>(data, data + count);
}

std::vector<unsigned char> readBoolArray(const gnr::AttributeMap& map, const wchar_t* key) {
    std::size_t count = 0;
    gnr::Status status = gnr::STATUS_OK;
    const bool* data = map.getBoolArray(key, &count, &status);
    checkStatus(status);
    std::vector<unsigned char> out;
    // A null array with a good status reads as empty, whatever count says.
    for (std::size_t i = 0; data != nullptr && i < count; ++i)
        out.push_back(data[i] ? 1 : 0);
    return out;
}

std::vector<std::wstring> readStringArray(const gnr::AttributeMap& map, const wchar_t* key) {
    std::size_t count = 0;
    gnr::Status status = gnr::STATUS_OK;
    const wchar_t* const* data = map.getStringArray(key, &count, &status);
    checkStatus(status);
    std::vector<std::wstring> out;
    // A null element becomes an empty string, so positions and length stay as in the map.
    for (std::size_t i = 0; data != nullptr && i < count; ++i)
        out.emplace_back(data[i] != nullptr ? data[i] : L"");
    return out;
}

// The settings of an initial shape without "/srlenv/" keys, read once from the defaults.
const SRLSettings& defaultSettings() {
    // The initialiser runs on the first call, and the language makes other threads wait for it, so
    // contexts built in parallel can share the object. The constructor copies it for a shape
    // without settings of its own.
    static const SRLSettings defaults = [] {
        SRLEnvironment environment;
        environment.buildKeyTypeMap();
        return *environment.createDefaults();
    }();
    return defaults;
}

template <class Value>
void setSetting(std::unordered_map<std::wstring, Value>& settings, const std::wstring& key, Value value,
                const wchar_t* message) {
    // Looked up with find because operator[] would add an unknown key instead of reporting it. The
    // caller picks the map by the attribute's type, so an int attribute is looked up among the int
    // settings even if a float setting has that name.
    const auto it = settings.find(key);
    if (it == settings.end())
        gnrx::LogFormatter(gnr::LOG_ERROR, message) % key;
    else
        it->second = value;
}

// The pointer to member picks the list inside LocalEditValues, so one body serves strings, floats
// and bools. A key that does not parse is logged and its value dropped, and reading goes on with
// the next attribute.
template <class Value>
void addLocalEdit(LocalEditNode& root, const std::wstring& key, Value value,
                  std::vector<std::pair<std::wstring, Value>> LocalEditValues::*list) {
    std::wstring name;
    LocalEditNode* node = parseLocalEditKey(root, key, name);
    if (node == nullptr) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "LocalEdits: encoded key '%s' has illegal format.") % util::toOSNarrow(key);
        return;
    }
    (node->values.get()->*list).emplace_back(name, std::move(value));
}

template <class T>
void appendTo(std::unique_ptr<std::unordered_map<std::wstring, std::vector<T>>>& map, const std::wstring& name,
              const std::vector<T>& values) {
    // The map is made with the first array of its element type, even an empty one. A null pointer
    // therefore means that the shape has no such edge attributes, which the constructor uses to
    // decide whether edge indices are wanted.
    if (!map)
        map = std::make_unique<std::unordered_map<std::wstring, std::vector<T>>>();
    auto& target = (*map)[name];
    target.insert(target.end(), values.begin(), values.end());
}

// Element i becomes the old element at indices[i], or T{} when that lies outside the old
// array; the array ends after its last element taken from the old one.
template <class T>
void reindex(std::unordered_map<std::wstring, std::vector<T>>* map, const std::vector<std::uint32_t>& indices) {
    if (map == nullptr)
        return;
    for (auto& [name, values] : *map) {
        std::vector<T> rewritten;
        std::size_t end = 0;
        for (std::size_t i = 0; i < indices.size(); ++i) {
            // With the old values {a, b, c} and the indices {2, 9, 0, 9} this collects c, T{}, a,
            // T{} and leaves end at 3, so the result is {c, T{}, a}.
            if (indices[i] < values.size()) {
                rewritten.push_back(values[indices[i]]);
                end = i + 1;
            } else {
                rewritten.push_back(T{});
            }
        }
        // Drops the defaults after the last element really taken. If no index hits, the array
        // becomes empty but its name stays in the map.
        rewritten.resize(end);
        values = std::move(rewritten);
    }
}

// One mesh of one face: the start shape is made by initFromLot.
bool isLot(const std::vector<std::shared_ptr<gnrx::Mesh>>& meshes) {
    // The order of the tests counts: front() needs a non-empty list, and the mesh pointer may be
    // null.
    return meshes.size() == 1 && meshes.front() && meshes.front()->getFaceCount() == 1;
}

// The hash-combine step over 64-bit values.
void combine(std::uint64_t& h, std::uint64_t value) {
    // The result depends on the order of the values, and the sum wraps as unsigned arithmetic
    // does. Random streams are seeded from it, so any change to the constant or the shifts changes
    // what existing rule files generate.
    h ^= value + 0x9e3779b9u + (h << 6) + (h >> 2);
}

// The range hash of a string over its UTF-16 code units.
std::uint64_t hashUTF16(const std::wstring& text) {
    std::uint64_t h = 0;
    // Hashing UTF-16 units instead of wchar_t gives the same value where wchar_t has two bytes and
    // where it has four. An empty string hashes to 0.
    util::forEachUTF16Unit(text, [&h](char16_t unit) { combine(h, static_cast<std::uint64_t>(unit)); });
    return h;
}

// Whether two edges of a ring cross, seen from above (x-z).
bool edgesCross(const util::Vector3f& a, const util::Vector3f& b, const util::Vector3f& c, const util::Vector3f& d) {
    const auto side = [](const util::Vector3f& p, const util::Vector3f& q, const util::Vector3f& r) {
        // The cross product is taken in double, as the differences of float coordinates multiplied
        // in float could round to the wrong sign. Its sign tells on which side of the line p-q the
        // point r lies, with 0 for a point on it.
        const double v = (double(q.x) - p.x) * (double(r.z) - p.z) - (double(q.z) - p.z) * (double(r.x) - p.x);
        return (v > 0) - (v < 0);
    };
    // Both pairs of ends must lie strictly on opposite sides, so edges that only touch or run
    // along each other do not count. For (x, z) corners a (0,0), b (2,2), c (0,2), d (2,0) the
    // signs are 1 and -1, then -1 and 1: they cross.
    return side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0;
}

// Whether two edges of the face's outline that share no corner cross.
bool crossesItself(const util::Mesh& mesh, const util::Mesh::Polygon& face) {
    const auto& r = face.indices;
    const std::size_t n = r.size();
    // A triangle has no two edges without a common corner, hence n > 3. For a quad the pairs
    // compared are edges 0 and 2 and edges 1 and 3.
    for (std::size_t i = 0; n > 3 && i < n; ++i)
        for (std::size_t j = i + 2; j < n; ++j) {
            // The first and the last edge meet in corner 0, so they are neighbours although their
            // numbers are far apart.
            if (i == 0 && j == n - 1)
                continue;
            if (edgesCross(mesh.vertices[r[i]], mesh.vertices[r[(i + 1) % n]], mesh.vertices[r[j]],
                           mesh.vertices[r[(j + 1) % n]]))
                return true;
        }
    return false;
}

// Outlines of a lot that the operations cannot build on as given: faces whose outline crosses
// itself, and faces facing down (their corners clockwise seen from above). Both are kept as they
// are; the warning (logged, not reported as an asset error) names the lot.
void warnAboutOutlines(const util::Geometry& geometry, const std::wstring& name) {
    std::size_t crossing = 0, down = 0;
    for (std::size_t m = 0; m < geometry.getMeshCount(); ++m) {
        const util::Mesh& mesh = geometry.getMesh(m);
        const util::Mesh::HoleMap holes(mesh.holes);
        for (std::uint32_t f = 0; f < mesh.faces.size(); ++f) {
            // A face with an outer face is a hole. Its winding says nothing about where the lot
            // faces, so it is not judged.
            if (holes.getOuter(f) >= 0)
                continue;
            const util::Mesh::Polygon& face = mesh.faces[f];
            // The upward part of the outline's normal (Newell), from the corners themselves.
            double up = 0;
            for (std::size_t k = 0, n = face.indices.size(); k < n; ++k) {
                const util::Vector3f& p = mesh.vertices[face.indices[k]];
                const util::Vector3f& q = mesh.vertices[face.indices[(k + 1) % n]];
                // The sum is twice the signed area seen from above. The unit square (0,0), (0,1),
                // (1,1), (1,0) in (x, z) gives 2, and the same corners in reverse give -2. An
                // upright or degenerate face gives about 0, and exactly 0 counts as not facing
                // down.
                up += (double(p.z) - q.z) * (double(p.x) + q.x);
            }
            // A crossing outline is tested first and counted once: its loops can run in opposite
            // directions, so the sign of its area would tell nothing reliable.
            if (crossesItself(mesh, face))
                ++crossing;
            else if (up < 0)
                ++down;
        }
    }
    if (crossing == 0 && down == 0)
        return;
    std::wstring text = L"Initial shape '" + name + L"' contained: ";
    if (crossing != 0)
        text += std::to_wstring(crossing) + L" face(s) whose outline crosses itself (kept as given); ";
    if (down != 0)
        text += std::to_wstring(down) + L" face(s) facing down, clockwise seen from above (kept as given); ";
    // The text goes in as an argument and not as the format, so a percent sign in the shape's name
    // is not read as a placeholder.
    gnrx::LogFormatter(gnr::LOG_WARNING, L"%1%") % text;
}

} // namespace

std::shared_ptr<srb::SRB> resolveRuleFile(gnr::Cache* cache, const std::wstring& key,
                                          const gnrx::ResolveMap* resolveMap) {
    const std::shared_ptr<gnrx::SRB> content = gnrx::DataBackend::resolveSRB(cache, key, resolveMap);
    // The cast of a null pointer gives null, so a rule file that was not found and one of another
    // implementation end in the same exception.
    const auto* impl = dynamic_cast<const SRBImpl*>(content.get());
    if (impl == nullptr || !impl->getSRB())
        throw gnrx::StatusException(gnr::STATUS_UNABLE_TO_RESOLVE);
    return impl->getSRB();
}

// Returns the geometry moved to its own centre, with the offset taken out in originOffset. The
// caller has to add that offset again to place the shape in the world. The own flag goes to
// createStartShape, which claims the geometry for the shape when it is set.
ConvertedGeometry convertInitialShapeGeometry(const gnrx::InitialShape& shape, bool wantEdgeIndices,
                                              std::wstring& warnings) {
    const std::shared_ptr<gnrx::Geometry> geometry = shape.getGeometry();
    if (!geometry)
        throw std::invalid_argument("the initial shape has no geometry");
    ConvertedGeometry converted;
    // Null unless edge attributes exist. When given, the conversion fills edgeIndices, by which
    // the constructor later rearranges the edge arrays.
    std::vector<std::uint32_t>* cornerMap = wantEdgeIndices ? &converted.edgeIndices : nullptr;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    if (const auto* impl = dynamic_cast<const GeometryImpl*>(geometry.get())) {
        if (cornerMap != nullptr) {
            converted.geometry = impl->getCenteredCoreGeometry(x, y, z, &warnings, cornerMap);
            converted.own = true;
        } else if (isLot(impl->getMeshes())) {
            // A lot's start shape is rebuilt from the geometry, which it leaves as it is.
            converted.geometry = impl->getCenteredCoreGeometry(x, y, z, &warnings, nullptr);
        } else {
            converted.geometry = impl->takeCenteredCoreGeometry(x, y, z, &warnings, converted.own);
        }
    } else {
        // A geometry of another implementation offers nothing but its meshes, so it is converted
        // from them here. Without a URI the name passed on is empty.
        const gnrx::URIPtr uri = geometry->getURI();
        double centroid[3] = {0.0, 0.0, 0.0};
        converted.geometry =
            GeometryImpl::convertToCoreGeometry(uri ? uri->getText() : std::wstring(), geometry->getMeshes(), centroid,
                                                &warnings, cornerMap, {.kept = false});
        // This path gets its centre as an array. It is copied so that originOffset is filled in
        // one place for all paths.
        x = centroid[0];
        y = centroid[1];
        z = centroid[2];
        converted.own = true;
    }
    converted.originOffset = {x, y, z};
    return converted;
}

std::unique_ptr<Shape> createStartShape(util::GeometryPtr converted, bool own) {
    auto shape = std::make_unique<Shape>();
    shape->setGeometry(std::move(converted));
    // The claim works on the shape's own pointer, so it has to follow setGeometry.
    if (own)
        util::Geometry::claim(shape->geometry);
    const util::GeometryPtr& geometry = shape->geometry;
    // Judged on the converted geometry, not on the meshes given: if the conversion leaves a
    // different number of faces, the shape takes the other branch. A null geometry takes it too.
    if (geometry && geometry->getMeshCount() == 1 && geometry->getMesh(0).faces.size() == 1)
        ops::initFromLot(*shape);
    else
        ops::alignScopeToGeometry(*shape, ops::UpAxis::Y, 0, 0, 0, util::Matrixf::identity(), false);
    return shape;
}

// Makes the start shape without a derivation around it. Unlike in the constructor below, the shape
// keeps its pivot, so origin and pivot together give the world position.
std::unique_ptr<Shape> createCoreShape(const gnrx::InitialShape& initialShape, std::array<double, 3>& origin,
                                       std::wstring& warnings) {
    // Replaces what the caller had in warnings, and the conversion then gets the same string to
    // add to.
    warnings = initialShape.getWarnings();
    ConvertedGeometry converted = convertInitialShapeGeometry(initialShape, false, warnings);
    origin = converted.originOffset;
    return createStartShape(std::move(converted.geometry), converted.own);
}

bool LoggedOnce::first(const std::wstring& key) {
    const std::lock_guard<std::mutex> lock(mMutex);
    // Lookup and insertion are one step under the lock, so of several threads with the same key
    // exactly one gets true.
    return mKeys.insert(key).second;
}

namespace {

// What the context reads of an initial shape of the generation; the shape must outlive the
// conversion, which runs inside the constructor.
InitialShapeData readInitialShape(const gnrx::InitialShape& shape, std::shared_ptr<srb::SRB> ruleFile,
                                  LoggedOnce* attributeWarnings) {
    InitialShapeData data;
    data.attributeWarnings = attributeWarnings;
    data.ruleFile = shape.getRuleFile();
    data.srb = std::move(ruleFile);
    data.startRule = shape.getStartRule();
    data.name = shape.getName();
    data.randomSeed = shape.getRandomSeed();
    data.attributes = shape.getAttributeMap();
    data.resolveMap = shape.getResolveMap();
    data.geometryWarnings = shape.getWarnings();
    // The conversion is deferred because the constructor knows only after reading the attributes
    // whether it needs edge indices.
    data.convertGeometry = [&shape](bool wantEdgeIndices, std::wstring& warnings) {
        return convertInitialShapeGeometry(shape, wantEdgeIndices, warnings);
    };
    return data;
}

} // namespace

// The temporary data lives until the constructor it is passed to has finished, so the reference to
// shape inside convertGeometry stays valid for the call.
DerivationContext::DerivationContext(const gnrx::InitialShape& shape, gnr::Callbacks* callbacks_, gnr::Cache* cache_,
                                     std::vector<const gnr::OcclusionSet*> occlusionSets_,
                                     std::uint64_t occlusionHandle_, std::uint64_t initialShapeIndex_,
                                     std::shared_ptr<srb::SRB> ruleFile_, LoggedOnce* attributeWarnings_)
    : DerivationContext(readInitialShape(shape, std::move(ruleFile_), attributeWarnings_), callbacks_, cache_,
                        std::move(occlusionSets_), occlusionHandle_, initialShapeIndex_) {}

DerivationContext::DerivationContext(const InitialShapeData& data, gnr::Callbacks* callbacks_, gnr::Cache* cache_,
                                     std::vector<const gnr::OcclusionSet*> occlusionSets_,
                                     std::uint64_t occlusionHandle_, std::uint64_t initialShapeIndex_)
    : resolveMap(data.resolveMap), callbacks(callbacks_), cache(cache_), initialShapeIndex(initialShapeIndex_),
      occlusionSets(std::move(occlusionSets_)), occlusionHandle(occlusionHandle_) {
    // Sets of another implementation stay in occlusionSets but add no inter-occluder. Only
    // pointers are kept, so the sets must outlive this context's use of them.
    for (const gnr::OcclusionSet* set : occlusionSets) {
        if (const auto* impl = dynamic_cast<const OcclusionSetImpl*>(set))
            interOccluders.push_back(&impl->getInterOccluder());
    }
    // The name is required even when a resolved rule file comes with the data, as the messages and
    // asset errors below refer to it.
    if (data.ruleFile.empty()) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "InitialShape attribute 'ruleFile' not specified, aborting.");
        throw gnrx::StatusException(gnr::STATUS_NO_RULEFILE);
    }
    // A rule file resolved beforehand is taken as it is, and the cache is not asked.
    ruleFile = data.srb ? data.srb : resolveRuleFile(cache, data.ruleFile, data.resolveMap);
    srb::refuseIfErrors(*ruleFile);
    for (const std::wstring& warning : ruleFile->warnings())
        assetErrors.push_back(
            std::make_shared<gnrx::AssetError>(gnrx::AssetError::LEVEL_WARNING, data.ruleFile, nullptr, warning));

    // Made on the first "/srlenv/" key: most initial shapes have none and take the defaults.
    std::optional<SRLEnvironment> settings;
    const auto editable = [&settings]() -> SRLEnvironment& {
        if (!settings) {
            settings.emplace();
            settings->buildKeyTypeMap();
        }
        return *settings;
    };

    // The loop below only collects these values. An array's row count may come under a later key,
    // and the start shape that will hold the values is not made yet.
    Candidates candidates;
    std::map<std::wstring, std::int64_t> rowCounts;
    std::unique_ptr<std::unordered_map<std::wstring, std::vector<unsigned char>>> edgeBools;
    std::unique_ptr<std::unordered_map<std::wstring, std::vector<double>>> edgeFloats;
    std::unique_ptr<std::unordered_map<std::wstring, std::vector<std::wstring>>> edgeStrings;
    if (data.attributes != nullptr) {
        const gnr::AttributeMap& map = *data.attributes;
        std::size_t keyCount = 0;
        gnr::Status status = gnr::STATUS_OK;
        const wchar_t* const* keys = map.getKeys(&keyCount, &status);
        checkStatus(status);
        for (std::size_t k = 0; keys != nullptr && k < keyCount; ++k) {
            const wchar_t* rawKey = keys[k];
            const std::wstring key = rawKey;
            const gnr::Attributable::PrimitiveType type = map.getType(rawKey, &status);
            checkStatus(status);
            switch (type) {
            case gnr::Attributable::PT_STRING: {
                const wchar_t* text = map.getString(rawKey, &status);
                checkStatus(status);
                const std::wstring value = text != nullptr ? text : L"";
                // Edits are tested first, so they never reach the declaration check. Of the other
                // strings just the cache key is left out.
                if (startsWith(key, LOCAL_EDIT_KEY_PREFIX))
                    addLocalEdit(localEdits, key, value, &LocalEditValues::strings);
                else if (key != CACHE_KEY)
                    candidates.strings.emplace_back(key, value);
                break;
            }
            case gnr::Attributable::PT_FLOAT: {
                const double value = map.getFloat(rawKey, &status);
                checkStatus(status);
                if (startsWith(key, SRLENV_PREFIX))
                    setSetting(editable().floatSettings, key, value,
                               L"SRL Environment float attribute '%ls' undefined, ignoring.");
                else if (startsWith(key, LOCAL_EDIT_KEY_PREFIX))
                    addLocalEdit(localEdits, key, value, &LocalEditValues::floats);
                else
                    candidates.floats.emplace_back(key, value);
                break;
            }
            case gnr::Attributable::PT_BOOL: {
                const bool value = map.getBool(rawKey, &status);
                checkStatus(status);
                if (startsWith(key, SRLENV_PREFIX))
                    setSetting(editable().boolSettings, key, value,
                               L"SRL Environment bool attribute '%ls' undefined, ignoring.");
                else if (startsWith(key, LOCAL_EDIT_KEY_PREFIX))
                    addLocalEdit(localEdits, key, value, &LocalEditValues::bools);
                else
                    candidates.bools.emplace_back(key, value);
                break;
            }
            case gnr::Attributable::PT_INT: {
                const std::int32_t value = map.getInt(rawKey, &status);
                checkStatus(status);
                // An int with neither of the two prefixes is dropped without a message, because no
                // candidate list takes ints.
                if (startsWith(key, SRLENV_PREFIX))
                    setSetting(editable().intSettings, key, value,
                               L"SRL Environment int attribute '%ls' undefined, ignoring.");
                else if (startsWith(key, ROW_COUNT_PREFIX))
                    rowCounts[key.substr(ROW_COUNT_PREFIX.size())] = value;
                break;
            }
            case gnr::Attributable::PT_STRING_ARRAY: {
                std::vector<std::wstring> values = readStringArray(map, rawKey);
                if (startsWith(key, EDGE_ATTRIBUTE_PREFIX))
                    appendTo(edgeStrings, key.substr(EDGE_ATTRIBUTE_PREFIX.size()), values);
                else
                    candidates.stringArrays.emplace_back(key, std::move(values));
                break;
            }
            case gnr::Attributable::PT_FLOAT_ARRAY: {
                std::size_t count = 0;
                const double* raw = map.getFloatArray(rawKey, &count, &status);
                std::vector<double> values = readArray(raw, count, status);
                if (startsWith(key, EDGE_ATTRIBUTE_PREFIX)) {
                    appendTo(edgeFloats, key.substr(EDGE_ATTRIBUTE_PREFIX.size()), values);
                } else if (key == STREET_WIDTH) {
                    // Street widths bypass the candidates: they are stored by index in
                    // streetWidths and need no declaration in the rule file.
                    const std::int32_t number = streetWidths.nextNumber++;
                    streetWidths.attributeNumbers[key] = number;
                    for (std::size_t j = 0; j < values.size(); ++j)
                        streetWidths.setFloat(number, double(j), values[j]);
                    // An empty array registers the name but does not count as having widths, which
                    // matters in getInitialShapeSelectors.
                    hasStreetWidths = hasStreetWidths || !values.empty();
                } else {
                    candidates.floatArrays.emplace_back(key, std::move(values));
                }
                break;
            }
            case gnr::Attributable::PT_BOOL_ARRAY: {
                std::vector<unsigned char> values = readBoolArray(map, rawKey);
                if (startsWith(key, EDGE_ATTRIBUTE_PREFIX))
                    appendTo(edgeBools, key.substr(EDGE_ATTRIBUTE_PREFIX.size()), values);
                else
                    candidates.boolArrays.emplace_back(key, std::move(values));
                break;
            }
            case gnr::Attributable::PT_INT_ARRAY:
                break;
            // A type not handled above stops the whole construction, while int arrays are merely
            // skipped.
            default:
                throw util::RuntimeErrorST(L"attribute '" + key + L"' has type " +
                                           std::to_wstring(static_cast<int>(type)) + L" - not supported");
            }
        }
    }
    // Made after the loop, which writes the settings it is built from, and before getMaxArraySize,
    // which reads it.
    environment = settings ? settings->createDefaults() : std::make_unique<const SRLSettings>(defaultSettings());

    // The start shape, placed on its geometry.
    std::wstring warnings = data.geometryWarnings;
    ConvertedGeometry converted;
    // Edge indices are asked for as soon as one of the three edge maps exists.
    if (data.convertGeometry)
        converted = data.convertGeometry(edgeBools || edgeFloats || edgeStrings, warnings);
    // Read in the lot's own frame, before the start shape is aligned to it.
    if (converted.geometry)
        warnAboutOutlines(*converted.geometry, data.name);
    // Moves just the geometry out of converted. Its originOffset and edgeIndices are still needed
    // below.
    initialShape = createStartShape(std::move(converted.geometry), converted.own);
    if (!warnings.empty())
        assetErrors.push_back(
            std::make_shared<gnrx::AssetError>(gnrx::AssetError::LEVEL_WARNING, GEOMETRY_KEY, nullptr, warnings));

    // The derivation runs in the initial shape's local frame; these place it in the world.
    const util::Vector3f& pivot = initialShape->pivotPosition;
    // Added in double, since a float would lose small distances at large world coordinates. A
    // pivot of (5, 0, 0) and an offset of (1000, 0, 200) give (1005, 0, 200).
    worldOrigin = {double(pivot.x) + converted.originOffset[0], double(pivot.y) + converted.originOffset[1],
                   double(pivot.z) + converted.originOffset[2]};
    worldOrientation = initialShape->pivotRotation;
    // pivot above refers to this very field, so it may be cleared only after worldOrigin has been
    // computed.
    initialShape->pivotPosition = util::Vector3f{0, 0, 0};
    initialShape->pivotRotation = util::Vector3f{0, 0, 0};

    // Only the low 32 bits of the seed count.
    initialShape->random.reseed(static_cast<std::uint32_t>(data.randomSeed));

    if (!data.startRule.empty()) {
        std::wstring rule = data.startRule;
        // Method names in the rule file use "$" as separator, so "Default.Lot" is looked up as
        // "Default$Lot". A rule that is not found as a method without parameters and result leaves
        // ruleIndex as it was.
        std::replace(rule.begin(), rule.end(), L'.', L'$');
        if (const srb::SRB::MethodRecord* method = ruleFile->findMethod(rule, L"()V"))
            initialShape->ruleIndex = method->cpIndex;
    }
    initialShapeName = data.name;
    util::Matrixf::fromEulerAngles(worldRotation, worldOrientation.x, worldOrientation.y, worldOrientation.z);

    // Attribute values the rule file declares with the given type.
    AttributeStore::SetPtr set = initialShape->attrIndexSet;
    // A value the rule file cannot take is also logged, naming the lot (names beginning with "/"
    // are read by others than the rule file); within a generate call once per attribute and
    // problem, naming the first lot.
    const auto firstTime = [&data](const wchar_t* problem, const std::wstring& name) {
        // The parentheses are needed: problem + L'\n' alone would move the pointer instead of
        // joining text. The problem is part of the key, so each kind is reported once per name.
        // Without a shared record every call returns true.
        return data.attributeWarnings == nullptr || data.attributeWarnings->first(problem + (L'\n' + name));
    };
    // True only if the declared type is exactly the given one; nothing is converted, so a float
    // for a bool attribute is refused. An undeclared name is at most logged, whereas a wrong type
    // is also recorded as an asset error.
    const auto accepted = [this, &data, &firstTime](const std::wstring& name, std::int32_t type) {
        const std::int32_t declared = ruleFile->getAttributeType(name);
        if (declared == AttributeStore::NONE) {
            if (!name.empty() && name.front() != L'/' && firstTime(L"undeclared", name))
                gnrx::LogFormatter(
                    gnr::LOG_WARNING,
                    L"initial shape '%1%': attribute '%2%' is not declared by rule file '%3%' - ignoring.") %
                    data.name % name % data.ruleFile;
            return false;
        }
        if (declared != type) {
            const std::wstring text = L"SRL Attribute " + name + L" has wrong type (expected " +
                                      AttributeStore::typeName(declared) + L", got " + AttributeStore::typeName(type) +
                                      L") - ignoring.";
            if (firstTime(L"type", name))
                gnrx::LogFormatter(gnr::LOG_WARNING, L"initial shape '%1%': %2%") % data.name % text;
            // Recorded outside the check above, so every shape carries its own record even when
            // the log line was already written for an earlier one.
            assetErrors.push_back(
                std::make_shared<gnrx::AssetError>(gnrx::AssetError::LEVEL_WARNING, ATTRIBUTES_KEY, nullptr, text));
            return false;
        }
        return true;
    };
    const auto rowsOf = [&rowCounts](const std::wstring& name, std::size_t n) -> std::uint64_t {
        const auto it = rowCounts.find(name);
        // A row count below 1 counts as none.
        if (it == rowCounts.end() || it->second < 1)
            return 1;
        // Six values with a row count of 3 give 3 rows, with 10 they give 6. An empty array with a
        // row count has 0 rows, and without one it has 1.
        return std::min<std::uint64_t>(n, static_cast<std::uint64_t>(it->second));
    };
    const auto maxArraySize = static_cast<std::uint64_t>(getMaxArraySize());

    for (const auto& [name, value] : candidates.bools) {
        // The store returns the set that includes the new value, so the result must be carried on
        // to the next call. It reaches the shape in the constructor's last step.
        if (accepted(name, AttributeStore::BOOL))
            set = attributeStore.setBool(set, name, value);
    }
    for (const auto& [name, value] : candidates.floats) {
        if (accepted(name, AttributeStore::FLOAT))
            set = attributeStore.setFloat(set, name, value);
    }
    for (const auto& [name, value] : candidates.strings) {
        // The prefix is tested first, so a style causes no warning about a missing declaration.
        if (startsWith(name, STYLE_PREFIX) || accepted(name, AttributeStore::STRING))
            set = attributeStore.setString(set, name, std::make_shared<const std::wstring>(value));
    }
    for (const auto& [name, values] : candidates.boolArrays) {
        if (!accepted(name, AttributeStore::BOOLARRAY))
            continue;
        // Checked before the values are copied into the shared array.
        GC::checkArraySize(values.size(), maxArraySize);
        set = attributeStore.setBoolArray(
            set, name,
            std::make_shared<const GC::BoolArray>(std::make_shared<const std::vector<unsigned char>>(values),
                                                  rowsOf(name, values.size())));
    }
    for (const auto& [name, values] : candidates.floatArrays) {
        if (!accepted(name, AttributeStore::FLOATARRAY))
            continue;
        GC::checkArraySize(values.size(), maxArraySize);
        set = attributeStore.setFloatArray(
            set, name,
            std::make_shared<const GC::FloatArray>(std::make_shared<const std::vector<double>>(values),
                                                   rowsOf(name, values.size())));
    }
    for (const auto& [name, values] : candidates.stringArrays) {
        if (!accepted(name, AttributeStore::STRINGARRAY))
            continue;
        GC::checkArraySize(values.size(), maxArraySize);
        auto elements = std::make_shared<GC::StringArray::Elements>();
        for (const std::wstring& s : values)
            elements->push_back(std::make_shared<const std::wstring>(s));
        set = attributeStore.setStringArray(
            set, name, std::make_shared<const GC::StringArray>(std::move(elements), rowsOf(name, values.size())));
    }

    // Edge attributes follow the edges of the converted geometry when the conversion changed them.
    if (warnings.size() > data.geometryWarnings.size() && !converted.edgeIndices.empty()) {
        // Warnings that grew during the conversion are taken as the sign that it changed edges.
        // With edgeIndices {0, 1, 3} the values {10, 20, 30, 40} become {10, 20, 40}. All three
        // maps use the same indices, so they stay in step.
        reindex(edgeBools.get(), converted.edgeIndices);
        reindex(edgeFloats.get(), converted.edgeIndices);
        reindex(edgeStrings.get(), converted.edgeIndices);
    }
    edgeAttributes = std::make_unique<EdgeAttributes>();
    // A plain pointer without ownership; the shape belongs to initialShape.
    edgeAttributes->shape = initialShape.get();
    edgeAttributes->boolArrays = std::move(edgeBools);
    edgeAttributes->floatArrays = std::move(edgeFloats);
    edgeAttributes->stringArrays = std::move(edgeStrings);

    initialShape->attrIndexSet = set;
}

// Fixes the order in which these three are released, whatever the order of their declaration. The
// other members follow afterwards.
DerivationContext::~DerivationContext() {
    environment.reset();
    initialShape.reset();
    edgeAttributes.reset();
}

// Builds the selectors for a prefix on first request and returns the filed ones later. A null
// result means either that there are none or that the call came from within this thread's own
// build.
const ops::InitialShapeSelectors* DerivationContext::getInitialShapeSelectors(const std::wstring& prefix,
                                                                              const SelectorBuilder& build) {
    const std::thread::id self = std::this_thread::get_id();
    // The street width function of this thread's build reached a street selector: the fallback.
    if (selectorsBuilder.load() == self)
        return nullptr;
    // Taken after the test above, because a thread that is building already holds this lock. Other
    // threads see a foreign id there and wait here until the build is done.
    const std::lock_guard lock(selectorsLock);
    if (const auto it = selectors.find(prefix); it != selectors.end())
        return it->second.get();
    const std::wstring name = prefix + L"$streetWidth";
    const srb::SRB::MethodRecord* method = ruleFile ? ruleFile->findMethod(name, L"(D)D") : nullptr;
    if (method == nullptr)
        throw std::runtime_error("No method '" + util::toASCIINarrow(name) + "' found in srb!");
    std::shared_ptr<const ops::InitialShapeSelectors> made;
    // Without street widths and with a method that is not public nothing is built. The null is
    // filed as well, so the decision is made once per prefix.
    if (hasStreetWidths || method->isPublic) {
        struct BuilderMark {
            std::atomic<std::thread::id>& builder;
            // Clears the mark also when build throws. Nothing is filed in that case, and the next
            // request tries again.
            ~BuilderMark() { builder.store(std::thread::id()); }
        } mark{selectorsBuilder};
        selectorsBuilder.store(self);
        made = build(*method);
    }
    return selectors.emplace(prefix, std::move(made)).first->second.get();
}

std::int32_t DerivationContext::getMaxArraySize() const {
    // A negative setting becomes 0. Cast to unsigned as it is, it would turn into a huge limit.
    return std::max<std::int32_t>(0, environment->maxArraySize);
}

std::uint32_t DerivationContext::randomStreamSeed(const srb::SRB::MethodRecord& function, std::uint32_t seed) {
    std::uint64_t h = 0;
    combine(h, hashUTF16(function.namePrefix));
    combine(h, hashUTF16(function.name));
    combine(h, hashUTF16(function.descriptor));
    // Folds both halves into 32 bits, so the high one counts too: 0x0000000200000003 gives 2 ^ 3 =
    // 1.
    const auto folded = static_cast<std::uint32_t>((h >> 32) ^ (h & 0xFFFFFFFFu));
    // The 32-bit sum may wrap before the remainder is taken: seed 1 with folded 0xFFFFFFFF gives
    // 0. The result lies below MODULUS.
    return (seed + folded) % ShapeRandom::MODULUS;
}

// There is one stream per function, and it goes on where the last use left it. The seed counts
// only when the stream is made; later calls ignore it. The function must not be null.
ShapeRandom& DerivationContext::getRandomStream(const srb::SRB::MethodRecord* function, std::uint32_t seed) {
    const auto it = randomStreams.find(function);
    if (it != randomStreams.end())
        return it->second;
    return randomStreams.emplace(function, ShapeRandom(randomStreamSeed(*function, seed))).first->second;
}

} // namespace core
