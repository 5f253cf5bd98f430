/*
 * Turns one initial shape with its finished geometry into scene object JSON. The constructor ties
 * the object to the shape, and its owner then sets the name, reports, location and the parallel
 * lists of geometries, materials and transformations. After that, write walks these lists, asks
 * the callbacks for geographic coordinates and adds layer, name and metadata; writeToOutput puts
 * the entry key in front and sends the text in a single callback write. The location must hold
 * three values before anything is written, since write reads them without a check. The bounding
 * box is cached, so the geometry has to be complete before it is first asked for.
 */
#include "webscene/WebSceneObject.h"

#include "common/EncoderOptions.h"
#include "common/JsonWriter.h"
#include "webscene/WebSceneOptions.h"

#include "gnr/AttributeMap.h"
#include "gnr/InitialShape.h"
#include "gnr/SimpleOutputCallbacks.h"
#include "gnr/Status.h"
#include "gnrx/GenerateContext.h"
#include "gnrx/Geometry.h"
#include "gnrx/InitialShape.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/Material.h"
#include "gnrx/Mesh.h"
#include "gnrx/Shape.h"
#include "gnrx/StatusException.h"

#include "util/base/StringConversion.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <limits>
#include <unordered_map>

namespace {

// A static inside the function is built on first use, so it does not depend on the initialization
// order of statics in other source files.
const std::wstring& metaDataPrefix() {
    static const std::wstring prefix = common::getEncoderAttributePrefix() + L"metaData/";
    return prefix;
}

const std::wstring& unnamed() {
    static const std::wstring text = L"unnamed";
    return text;
}

// Covers both a null shape and a null name; an empty name is returned as it is. The text belongs
// to the shape or to the static default, so callers must not free it.
const wchar_t* shapeNameOf(const gnr::InitialShape* shape) {
    const wchar_t* text = shape != nullptr ? shape->getName() : nullptr;
    return text != nullptr ? text : unnamed().c_str();
}

// Reads p[0] to p[2] unchecked, so the point needs at least three values.
double coordinate(gnr::SimpleOutputCallbacks* callbacks, std::size_t index, int selector,
                  const std::vector<double>& p) {
    return callbacks->srlGetCoord(index, static_cast<gnr::Callbacks::CoordSelector>(selector), p[0], p[1], p[2],
                                  nullptr);
}

void writeDoubles(JsonWriter& writer, const std::vector<double>& values) {
    writer.StartArray();
    for (double v : values)
        writer.Double(v);
    writer.EndArray();
}

// A key or a string value.
void writeText(JsonWriter& writer, const std::string& text) {
    writer.String(text.data(), static_cast<std::uint32_t>(text.size()));
}

} // namespace

// The shape pointer is borrowed from the context, and the object keeps it until it is written. The
// context's shape must therefore live at least that long.
WebSceneObject::WebSceneObject(const gnrx::GenerateContext& context, std::size_t index, int elevationModeId)
    : initialShapeIndex(index), initialShape(context.getInitialShape(index)),
      elevationMode(util::toUTF8FromUTF16(webscene::getElevationModeEnum().getValueById(elevationModeId))) {}

// The prefix is stored on its own as well, because write also puts it before geometry and material
// names. Without this call both prefix and name stay empty.
void WebSceneObject::assignName(const std::wstring& givenPrefix, NameRegistry& registry) {
    prefix = givenPrefix;
    makeUniqueName(name, registry, prefix + shapeNameOf(initialShape), std::wstring());
}

// Values add up over repeated calls: three shapes that each report "area" once give a list of
// three. A null key is filed under the empty string, and a null string value is kept as an empty
// one so that the number of values stays right.
void WebSceneObject::addReports(const std::shared_ptr<gnrx::Shape>& shape) {
    for (const auto& [key, value] : shape->getFloatReports())
        reports.floats[key ? util::toUTF8FromUTF16(*key) : std::string()].push_back(value);
    for (const auto& [key, value] : shape->getBoolReports())
        reports.bools[key ? util::toUTF8FromUTF16(*key) : std::string()].push_back(value);
    for (const auto& [key, value] : shape->getStringReports())
        reports.strings[key ? util::toUTF8FromUTF16(*key) : std::string()].push_back(
            value ? util::toUTF8FromUTF16(*value) : std::string());
}

// isModified serves as the mark for a box that holds something. A filled box is returned at once,
// so later changes to geometries, transformations or location have no effect on it; a box that
// stayed empty is computed again on the next call.
const gnrx::BoundingBox& WebSceneObject::getBoundingBox() {
    if (boundingBox.isModified())
        return boundingBox;
    for (std::size_t i = 0; i < geometries.size(); ++i) {
        // An instance without a full 4 x 4 transformation counts untransformed.
        const bool full = i < transformations.size() && transformations[i].size() == 16;
        const gnrx::BoundingBox box =
            full ? transformBox(geometries[i]->getBoundingBox(), transformations[i]) : geometries[i]->getBoundingBox();
        // Boxes of geometries without extent are kept out of the union.
        if (box.isModified())
            boundingBox.add(box);
    }
    // The geometry is stored relative to the location, so the union is moved back once at the end.
    // With location (100, 0, 50), a local minimum of (-1, 0, -1) becomes (99, 0, 49).
    if (boundingBox.isModified() && location.size() == 3)
        boundingBox.translate(location);
    return boundingBox;
}

void WebSceneObject::write(JsonWriter& writer, gnr::SimpleOutputCallbacks* callbacks, int metadataMode, bool withKey,
                           GeometryUsageMap* usage) {
    // Leaves before the key is written, as a key without a value would break the surrounding JSON.
    if (geometries.empty())
        return;
    if (withKey)
        writeText(writer, util::toUTF8FromUTF16(name));
    writer.StartObject();
    writer.String("type").String("standard");
    writer.String("params").StartObject();

    writer.String("geometries").StartArray();
    const std::string prefixUTF8 = util::toUTF8FromUTF16(prefix);
    // There is one entry per mesh and not per geometry: two geometries with two and one meshes
    // give three entries, and the meshes of one geometry share its transformation.
    for (std::size_t i = 0; i < geometries.size(); ++i) {
        const std::vector<std::shared_ptr<gnrx::Mesh>>& meshes = geometries[i]->getMeshes();
        for (std::size_t j = 0; j < meshes.size(); ++j) {
            // A list shorter than the meshes (or a null entry) names no material rather than failing.
            const gnrx::Material* material =
                i < materials.size() && j < materials[i].size() ? materials[i][j].get() : nullptr;
            // Without a material only the prefix is left as the name.
            const std::wstring wideName = prefix + (material != nullptr ? material->name() : std::wstring());
            const std::string materialName = util::toUTF8FromUTF16(wideName);
            if (usage != nullptr) {
                const auto [entry, inserted] = usage->try_emplace(meshes[j]);
                // Each entry that names the mesh counts, so two instances of one mesh within this
                // object raise objectUses by 2. materialUses counts the same entries by prefixed
                // material name.
                entry->second.objectUses = inserted ? 1 : entry->second.objectUses + 1;
                ++entry->second.materialUses[wideName];
            }
            writer.StartObject();
            writer.String("geometry");
            // This name has to match the key under which finish writes the mesh, which is also
            // prefix plus mesh name.
            writeText(writer, prefixUTF8 + util::toUTF8FromUTF16(meshes[j]->getName()));
            writer.String("materials").StartArray();
            writeText(writer, materialName);
            writer.EndArray();
            writer.writeDoubleArray("transformation",
                                    i < transformations.size() ? transformations[i] : std::vector<double>());
            writer.EndObject();
        }
    }
    writer.EndArray();

    // From here on the scene position matters: the box already includes the location, and its two
    // corners are also given as latitude and longitude.
    const gnrx::BoundingBox& box = getBoundingBox();
    writer.String("extent").StartArray();
    writeDoubles(writer, box.getMin());
    writeDoubles(writer, box.getMax());
    writer.EndArray();
    writer.String("extentLatLon").StartArray();
    writeDoubles(writer, webscene::getLatLon(callbacks, initialShapeIndex, box.getMin()));
    writeDoubles(writer, webscene::getLatLon(callbacks, initialShapeIndex, box.getMax()));
    writer.EndArray();
    writer.writeDoubleArray("locationLatLon", webscene::getLatLon(callbacks, initialShapeIndex, location));
    // The translation is relative to the origin: location (10, 2, 5) with origin (4, 0, 1) gives
    // (6, 2, 4).
    writer.writeDouble3("translation", location[0] - origin[0], location[1] - origin[1], location[2] - origin[2]);
    writer.String("elevation")
        .Double(coordinate(callbacks, initialShapeIndex, gnr::Callbacks::CS_ELEVATION, location),
                &JsonWriter::ROUNDING_0_001);
    writer.String("elevationMode");
    writeText(writer, elevationMode);

    writer.String("layer");
    // A layer set on the object wins over the layer name attribute of the shape.
    if (!layer.empty()) {
        writeText(writer, util::toUTF8FromUTF16(layer));
    } else {
        const gnr::AttributeMap* map = initialShape != nullptr ? initialShape->getAttributeMap() : nullptr;
        // Starting from an error status makes a missing shape or attribute map end in an empty
        // layer text, just like a failed lookup.
        gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
        const wchar_t* text =
            map != nullptr ? map->getString(common::getLayerNameAttributeKey().c_str(), &status) : nullptr;
        writeText(writer, status == gnr::STATUS_OK && text != nullptr ? util::toUTF8FromUTF16(text) : std::string());
    }
    writer.String("name");
    // This is the shape's own name and not the unique one. Two shapes called "Lot" both show "Lot"
    // here, while their entry keys differ.
    writeText(writer, prefixUTF8 + util::toUTF8FromUTF16(shapeNameOf(initialShape)));

    // METADATA_ALL satisfies both tests; a mode that matches neither writes no metadata.
    if (metadataMode == webscene::METADATA_ATTRIBUTES || metadataMode == webscene::METADATA_ALL)
        webscene::writeWebSceneAttributes(writer, initialShape);
    if (metadataMode == webscene::METADATA_REPORTS || metadataMode == webscene::METADATA_ALL)
        writeWebSceneReports(writer, reports);

    writer.EndObject();
    writer.EndObject();
}

// Needs an object with at least one geometry. Otherwise write yields nothing and the key would be
// sent without a value; encode rejects such shapes before it stores the object.
void WebSceneObject::writeToOutput(gnr::SimpleOutputCallbacks* callbacks, std::uint64_t handle,
                                   const gnr::AttributeMap* options) {
    const int mode = webscene::WebSceneObjectOptions::read(options).objectMetadata;
    JsonWriter writer;
    write(writer, callbacks, mode, false, nullptr);
    std::string entry;
    // The reserved size is only an estimate, since escaping and UTF-8 can lengthen the name. The
    // string grows if needed.
    entry.reserve(writer.getSize() + name.size() + 8);
    webscene::appendEntryKey(entry, "", util::toUTF8FromUTF16(name));
    entry.append(writer.getString(), writer.getSize());
    const gnr::Status status =
        callbacks->write(handle, reinterpret_cast<const std::uint8_t*>(entry.data()), entry.size());
    if (status != gnr::STATUS_OK) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "Received error '%s' from callback while writing a WebScene object.") %
            gnr::getStatusDescription(status);
        throw gnrx::StatusException(status);
    }
}

namespace webscene {

// Works in two passes: it first collects and sorts the matching keys, then writes their values.
// The "attributes" object is written even when it stays empty, as with a null shape.
void writeWebSceneAttributes(JsonWriter& writer, const gnr::InitialShape* initialShape) {
    const gnr::AttributeMap* map = initialShape != nullptr ? initialShape->getAttributeMap() : nullptr;
    // Holds pointers to the map's own key strings, which are valid only while the map lives.
    std::vector<const wchar_t*> selected;
    if (map != nullptr) {
        std::size_t count = 0;
        const wchar_t* const* keys = map->getKeys(&count);
        const std::wstring& prefix = metaDataPrefix();
        for (std::size_t i = 0; keys != nullptr && i < count; ++i)
            if (std::wcsncmp(keys[i], prefix.c_str(), prefix.size()) == 0)
                selected.push_back(keys[i]);

        gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
        std::size_t orderCount = 0;
        const wchar_t* const* order =
            map->getStringArray(common::getMetaDataOrderAttributeKey().c_str(), &orderCount, &status);
        if (status == gnr::STATUS_OK && order != nullptr) {
            // try_emplace keeps the first position of a key listed twice: the order A, B, A ranks
            // A as 0 and B as 1.
            std::unordered_map<std::wstring, std::size_t> rank;
            for (std::size_t i = 0; i < orderCount; ++i)
                if (order[i] != nullptr)
                    rank.try_emplace(order[i], i);
            // Unlisted keys all get the largest possible rank and so end up behind the listed
            // ones.
            const auto rankOf = [&](const wchar_t* key) {
                const auto found = rank.find(key);
                return found != rank.end() ? found->second : std::numeric_limits<std::size_t>::max();
            };
            // The sort must be stable, because unlisted keys compare equal and would otherwise
            // lose their map order. Keys a, b, c, d with the order c, a come out as c, a, b, d.
            std::stable_sort(selected.begin(), selected.end(),
                             [&](const wchar_t* a, const wchar_t* b) { return rankOf(a) < rankOf(b); });
        }
    }

    writer.String("attributes").StartObject();
    const std::size_t prefixLength = metaDataPrefix().size();
    // The map needs no null check in this loop, as without a map nothing was selected.
    for (const wchar_t* key : selected) {
        const std::string label = util::toUTF8FromUTF16(key + prefixLength);
        switch (map->getType(key)) {
        case gnr::Attributable::PT_STRING: {
            const wchar_t* value = map->getString(key);
            // The value is tested before the label is written. A label already written could not
            // be taken back and would leave a key without a value.
            if (value == nullptr || *value == L'\0') {
                gnrx::LogFormatter(gnr::LOG_WARNING, "ignored empty string attribute in initial shape with key '%s'") %
                    label;
                break;
            }
            writeText(writer, label);
            writeText(writer, util::toUTF8FromUTF16(value));
            break;
        }
        case gnr::Attributable::PT_FLOAT:
            writeText(writer, label);
            writer.Double(map->getFloat(key));
            break;
        case gnr::Attributable::PT_BOOL:
            writeText(writer, label);
            writer.Bool(map->getBool(key));
            break;
        case gnr::Attributable::PT_INT:
            writeText(writer, label);
            writer.Int(map->getInt(key));
            break;
        // Other types, such as arrays, are dropped without a label, so the JSON stays well formed.
        default:
            break;
        }
    }
    writer.EndObject();
}

// The order is latitude first, then longitude. The point must have three values.
std::vector<double> getLatLon(gnr::SimpleOutputCallbacks* callbacks, std::size_t initialShapeIndex,
                              const std::vector<double>& point) {
    return {coordinate(callbacks, initialShapeIndex, gnr::Callbacks::CS_LATITUDE, point),
            coordinate(callbacks, initialShapeIndex, gnr::Callbacks::CS_LONGITUDE, point)};
}

// A JsonWriter of its own does the quoting, so the key follows the same escaping rules as the
// values. The key a"b, for example, is appended as "a\"b" followed by the separator.
void appendEntryKey(std::string& entry, const char* lead, const std::string& key) {
    JsonWriter quoted;
    quoted.String(key.data(), static_cast<std::uint32_t>(key.size()));
    entry.append(lead);
    entry.append(quoted.getString(), quoted.getSize());
    entry.append(" : ");
}

} // namespace webscene
