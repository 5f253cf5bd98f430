#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace core {

// The default of "/srlenv/maxGeometryFaces": the most faces (holes included, over all meshes) an
// operation may give one shape. A face costs about 330 bytes with its index lists, so a shape at
// the budget holds about 350 MB; an operation that would build more ends the shape's rule run.
inline constexpr std::int32_t DEFAULT_MAX_GEOMETRY_FACES = 1 << 20;

// The interpreter's limits and switches of one derivation, frozen: the fourteen "/srlenv/"
// settings, fields in the order of the key table.
struct SRLSettings {
    bool generateTrimPlanes;
    bool srlTrace;
    bool occlInterDebug;
    bool occlDisableIntra;
    bool occlDisableInter;
    bool printShapeTreeDimsDebug;
    double trimPlanesComputeSize;
    double touchesMaxDist;
    std::int32_t maxDerivationDepth;
    std::int32_t maxDerivationWidth;
    std::int32_t maxFuncCallDepth;
    std::int32_t floatCheck;
    std::int32_t maxArraySize;
    std::int32_t maxGeometryFaces;
};

// The editable "/srlenv/" settings while a derivation context is built: one map per type, keyed
// by the full key. A key belongs to exactly one type.
class SRLEnvironment {
public:
    // Fills the three maps with the defaults.
    void buildKeyTypeMap();
    // The settings record read from the maps, key by key in table order.
    std::unique_ptr<const SRLSettings> createDefaults();

    std::unordered_map<std::wstring, bool> boolSettings;
    std::unordered_map<std::wstring, std::int32_t> intSettings;
    std::unordered_map<std::wstring, double> floatSettings;
};

} // namespace core
