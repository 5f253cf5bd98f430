/*
 * Translates layer element mapping and reference modes to and from the names stored in a file. The
 * two directions are not mirror images: reading accepts several spellings and falls back on
 * unknown text, while writing yields one fixed spelling per mode.
 */
#pragma once

// What the scene exporter and importer share: mapping names, property record helpers.

#include "fbxrec/Record.h"
#include "fbxrec/Scene.h"

#include <string>
#include <string_view>

namespace fbxrec::scene {

inline const char* mappingName(MappingMode mode) {
    switch (mode) {
    case MappingMode::ByControlPoint:
        return "ByVertice";
    case MappingMode::ByPolygonVertex:
        return "ByPolygonVertex";
    case MappingMode::ByPolygon:
        return "ByPolygon";
    case MappingMode::ByEdge:
        return "ByEdge";
    case MappingMode::AllSame:
        return "AllSame";
    // MappingMode::None ends here, and its name reads back as None through the final fallback of
    // mappingFromName.
    default:
        return "NoMappingInformation";
    }
}

inline MappingMode mappingFromName(std::string_view name) {
    // Three spellings collapse into ByControlPoint, but mappingName writes back just "ByVertice".
    if (name == "ByVertice" || name == "ByVertex" || name == "ByControlPoint")
        return MappingMode::ByControlPoint;
    if (name == "ByPolygonVertex")
        return MappingMode::ByPolygonVertex;
    if (name == "ByPolygon")
        return MappingMode::ByPolygon;
    if (name == "ByEdge")
        return MappingMode::ByEdge;
    if (name == "AllSame")
        return MappingMode::AllSame;
    return MappingMode::None;
}

inline const char* referenceName(ReferenceMode mode) {
    switch (mode) {
    case ReferenceMode::Direct:
        return "Direct";
    case ReferenceMode::Index:
        return "Index";
    default:
        return "IndexToDirect";
    }
}

inline ReferenceMode referenceFromName(std::string_view name) {
    if (name == "IndexToDirect")
        return ReferenceMode::IndexToDirect;
    if (name == "Index")
        return ReferenceMode::Index;
    // Unknown or empty text means Direct, so no index array is expected.
    return ReferenceMode::Direct;
}

} // namespace fbxrec::scene
