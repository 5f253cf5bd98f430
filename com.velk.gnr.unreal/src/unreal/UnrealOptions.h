#pragma once

// The Datasmith encoder's options as one typed struct read from its table (UnrealOptions.def),
// the three option enumerations and the option groups.

#include "common/OptionTable.h"

#include "gnr/AttributeMap.h"
#include "gnrx/StringEnum.h"

#include <span>
#include <string>
#include <vector>

namespace unreal {

enum MeshMergingId {
    MESH_MERGING_PER_INITIAL_SHAPE = 0,
    MESH_MERGING_PER_INITIAL_SHAPE_BY_MATERIAL = 1,
    MESH_MERGING_GLOBALLY = 2,
    MESH_MERGING_GLOBALLY_BY_MATERIAL = 3,
};
enum InstancingId { INSTANCING_DISABLED = 0, INSTANCING_USE_INSTANCING = 1, INSTANCING_HISM = 2 };
enum MetadataId { METADATA_NONE = 0, METADATA_ATTRIBUTES = 1, METADATA_REPORTS = 2, METADATA_ALL = 3 };

// Built when the library loads, from the item tables below; never changed.
const gnrx::StringEnum& meshMergingEnum();
const gnrx::StringEnum& instancingEnum();
const gnrx::StringEnum& metadataEnum();
// New enumerations from the same item tables, for the annotator.
gnrx::StringEnum newMeshMergingEnum();
gnrx::StringEnum newInstancingEnum();
gnrx::StringEnum newMetadataEnum();

// Option groups, by their order.
enum OptionGroupOrder {
    GROUP_GENERAL_SETTINGS = 0,
    GROUP_GEOMETRY_SETTINGS = 1,
    GROUP_MATERIAL_SETTINGS = 2,
    GROUP_ADVANCED_SETTINGS = 3,
    GROUP_LOD_SETTINGS = 4,
    GROUP_SCENARIO_SETTINGS = 5,
};
// "General Settings" ... "Scenario Settings"; empty for another number.
const wchar_t* groupName(int groupOrder);

inline constexpr const wchar_t* ENCODER_ID = L"com.velk.gnr.unreal.encoder";
inline constexpr const wchar_t* ENCODER_NAME = L"Unreal Engine";
inline constexpr const wchar_t* ENCODER_EXTENSION = L".udatasmith";

struct UnrealOptions {
#define GNR_OPTION GNR_OPTION_FIELD
#include "unreal/UnrealOptions.def"
#undef GNR_OPTION

    // Every option of the map, or its row's default (a missing key or a value of another type).
    static UnrealOptions read(const gnr::AttributeMap* options);
    static std::span<const common::OptionRow> rows();
};

// Throws gnrx::StatusException (gnr::STATUS_ILLEGAL_VALUE) when one of the globalOffset values the
// encoder reads (the first three of a float array) is not a finite number.
void requireFiniteGlobalOffset(const gnr::AttributeMap* options);

} // namespace unreal
