#pragma once

// The record writers of the shape-buffer export: the prepared geometry of one feature (or one
// initial shape) becomes a multipatch, polygon, polyline or point record, each with the
// statistics maps it logs. A writer returns no bytes when its record would hold nothing.
//   multipatch: the meshes whose face 0 has more than 2 vertices; their plain triangles as one
//     triangle part per mesh, every other face as an outer ring with its holes as inner rings,
//     normals and UVs per point, one material block per mesh with its diffuse texture embedded;
//   polygon (19): every face that is not a hole, and its holes, with more than 2 vertices;
//   polyline (10): every 2-vertex face; point: every 1-vertex face (one: a point, more: a
//   multipoint).
// Counts are 32-bit in the record: more than 2147483647 points fail with status 43.

#include "gnr/AttributeMap.h"
#include "gnr/ContentType.h"
#include "gnrx/GNRUtils.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace gnrx {
class Geometry;
class Material;
} // namespace gnrx

namespace shapebuffer {

class TextureEncoderCache;

// One finalized instance: its geometry and one material per mesh (in mesh order).
struct InstanceGeometry {
    const gnrx::Geometry* geometry = nullptr;
    const std::vector<std::shared_ptr<gnrx::Material>>* materials = nullptr;
};

struct WriterSettings {
    double scale = 1.0;
    bool writeLog = false;
    TextureEncoderCache* textures = nullptr; // the multipatch writer's embedded textures
};

struct StatisticsEntry {
    gnr::ContentType type;
    gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap> map;
};

struct WrittenRecord {
    std::vector<std::uint8_t> bytes;
    std::vector<StatisticsEntry> statistics; // filled when write log is on
};

WrittenRecord writeMultiPatch(std::span<const InstanceGeometry> instances, const WriterSettings& settings);
WrittenRecord writePolygon(std::span<const InstanceGeometry> instances, const WriterSettings& settings);
WrittenRecord writePolyline(std::span<const InstanceGeometry> instances, const WriterSettings& settings);
WrittenRecord writePoints(std::span<const InstanceGeometry> instances, const WriterSettings& settings);

} // namespace shapebuffer
