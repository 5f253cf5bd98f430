#pragma once

// One encoded initial shape as a web scene object: its geometry instances, placement, layer and
// name, and the report values its rules produced; written as the object JSON of both web scene
// encoders.

#include "common/NameRegistry.h"
#include "webscene/GeometryUsage.h"
#include "webscene/ReportStatistics.h"
#include "webscene/Transformations.h"

#include "gnrx/BoundingBox.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class JsonWriter;

namespace gnr {
class AttributeMap;
class InitialShape;
class SimpleOutputCallbacks;
} // namespace gnr
namespace gnrx {
class GenerateContext;
class Geometry;
class Material;
class Shape;
} // namespace gnrx

class WebSceneObject {
public:
    // The object of the context's initial shape at the index, with the elevation mode of the id
    // (webscene::getElevationModeEnum).
    WebSceneObject(const gnrx::GenerateContext& context, std::size_t initialShapeIndex, int elevationModeId);
    virtual ~WebSceneObject() = default;

    // Sets the prefix and a name unique in the registry: prefix + the shape's name ("unnamed"
    // without one), trailing digits cut and a counter appended on a clash.
    void assignName(const std::wstring& prefix, NameRegistry& registry);
    // Appends the shape's float, bool and string reports to the object's lists by key.
    void addReports(const std::shared_ptr<gnrx::Shape>& shape);
    // The union of the instances' geometry boxes, each box's eight corners transformed, moved by
    // `location`; computed on the first call, then kept.
    const gnrx::BoundingBox& getBoundingBox();
    // The object JSON (nothing at all without instances); the name as key first with `writeKey`;
    // the callbacks answer the geographic queries; the use counts go into `usage` when given.
    void write(JsonWriter& writer, gnr::SimpleOutputCallbacks* callbacks, int metadataMode, bool writeKey,
               GeometryUsageMap* usage);
    // One write of `"<name>" : <object JSON>` (the name escaped as a JSON string) to the output,
    // with the metadata mode of the options' objectMetadata. A failed write logs and throws
    // gnrx::StatusException with the callbacks' status.
    void writeToOutput(gnr::SimpleOutputCallbacks* callbacks, std::uint64_t handle, const gnr::AttributeMap* options);

    std::wstring prefix;
    std::wstring name;
    std::size_t initialShapeIndex = 0;
    const gnr::InitialShape* initialShape = nullptr; // not owned
    std::string elevationMode;
    std::vector<double> location;
    std::wstring layer;
    std::vector<double> origin{0.0, 0.0, 0.0};
    std::vector<std::shared_ptr<gnrx::Geometry>> geometries;
    std::vector<std::vector<std::shared_ptr<gnrx::Material>>> materials;
    std::vector<std::vector<double>> transformations;
    gnrx::BoundingBox boundingBox;
    // floatReports, stringReports and boolReports by UTF-8 key.
    ReportValues reports;
};

namespace webscene {

// The "attributes" member: the initial shape's "/enc/metaData/" attributes of the four scalar
// types, in the order of its "/enc/metaDataOrder" (full keys; unlisted keys after the listed ones
// in map order), under their keys without the prefix. Empty strings are skipped with a warning.
void writeWebSceneAttributes(JsonWriter& writer, const gnr::InitialShape* initialShape);

// Latitude and longitude of the scene point (coordinate selectors 2 and 3).
std::vector<double> getLatLon(gnr::SimpleOutputCallbacks* callbacks, std::size_t initialShapeIndex,
                              const std::vector<double>& point);

// `"<key>" : ` with the key escaped as a JSON string, after the lead; the value follows.
void appendEntryKey(std::string& entry, const char* lead, const std::string& key);

} // namespace webscene
