#include "derivation/SRLEnvironment.h"

namespace core {

namespace {

template <class T> struct Row {
    const wchar_t* key;
    T value;
};

// Each table ends with a row without key; the order is that of the record's fields.
constexpr Row<bool> BOOL_DEFAULTS[] = {
    {L"/srlenv/generateTrimPlanes", true},
    {L"/srlenv/srlTrace", false},
    {L"/srlenv/occlInterDebug", false},
    {L"/srlenv/occlDisableIntra", false},
    {L"/srlenv/occlDisableInter", false},
    {L"/srlenv/printShapeTreeDimsDebug", false},
    {nullptr, false},
};
constexpr Row<double> FLOAT_DEFAULTS[] = {
    {L"/srlenv/trimPlanesComputeSize", 100.0},
    {L"/srlenv/touchesMaxDist", double(0.001f)},
    {nullptr, 0.0},
};
constexpr Row<std::int32_t> INT_DEFAULTS[] = {
    {L"/srlenv/maxDerivationDepth", 1024},
    {L"/srlenv/maxDerivationWidth", 100000},
    {L"/srlenv/maxFuncCallDepth", 1024},
    {L"/srlenv/floatCheck", 2},
    {L"/srlenv/maxArraySize", 100000},
    {L"/srlenv/maxGeometryFaces", DEFAULT_MAX_GEOMETRY_FACES},
    {nullptr, 0},
};

template <class T, class Map> void fill(const Row<T>* rows, Map& map) {
    for (; rows->key != nullptr; ++rows) {
        map[rows->key];
        map[rows->key] = rows->value;
    }
}

} // namespace

void SRLEnvironment::buildKeyTypeMap() {
    fill(BOOL_DEFAULTS, boolSettings);
    fill(INT_DEFAULTS, intSettings);
    fill(FLOAT_DEFAULTS, floatSettings);
}

std::unique_ptr<const SRLSettings> SRLEnvironment::createDefaults() {
    auto settings = std::make_unique<SRLSettings>();
    settings->generateTrimPlanes = boolSettings[BOOL_DEFAULTS[0].key];
    settings->srlTrace = boolSettings[BOOL_DEFAULTS[1].key];
    settings->occlInterDebug = boolSettings[BOOL_DEFAULTS[2].key];
    settings->occlDisableIntra = boolSettings[BOOL_DEFAULTS[3].key];
    settings->occlDisableInter = boolSettings[BOOL_DEFAULTS[4].key];
    settings->printShapeTreeDimsDebug = boolSettings[BOOL_DEFAULTS[5].key];
    settings->trimPlanesComputeSize = floatSettings[FLOAT_DEFAULTS[0].key];
    settings->touchesMaxDist = floatSettings[FLOAT_DEFAULTS[1].key];
    settings->maxDerivationDepth = intSettings[INT_DEFAULTS[0].key];
    settings->maxDerivationWidth = intSettings[INT_DEFAULTS[1].key];
    settings->maxFuncCallDepth = intSettings[INT_DEFAULTS[2].key];
    settings->floatCheck = intSettings[INT_DEFAULTS[3].key];
    settings->maxArraySize = intSettings[INT_DEFAULTS[4].key];
    settings->maxGeometryFaces = intSettings[INT_DEFAULTS[5].key];
    return settings;
}

} // namespace core
