#pragma once

// The FBX encoder's options as one typed struct, read from its table (FBXOptions.def) with the
// table's defaults, the texts that are the encoder's own, and the two halves of its info's option
// set: the defaults from "author" on and the annotations after "errorFallback".

#include "common/OptionTable.h"

#include "gnr/AttributeMap.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnrx/EncodeOptionsAnnotator.h"

#include <span>
#include <string>

namespace fbx {

inline constexpr const wchar_t* TEMP_PATH_LABEL = L"Temp Path";
inline constexpr const wchar_t* TEMP_PATH_DESCRIPTION = L"Path for temporary files.";
inline constexpr const wchar_t* NORMALS_INDEXING_LABEL = L"Normals Indexing";
inline constexpr const wchar_t* NORMALS_INDEXING_DESCRIPTION =
    L"Choose indexed (shared) or separated normals per face vertex.";
inline constexpr const wchar_t* FILE_TYPE_LABEL = L"File Type";
inline constexpr const wchar_t* FILE_TYPE_DESCRIPTION = L"Specifies geometry file type.";
inline constexpr const wchar_t* EMBED_TEXTURES_LABEL = L"Embed Textures";
inline constexpr const wchar_t* EMBED_TEXTURES_DESCRIPTION = L"Embeds the textures inside the binary FBX file.";

// Ids of the enumerations the encoder reads.
enum FileGranularity { MEMORY_BUDGET = 0, START_SHAPE = 1 };
enum MeshGranularity { AS_GENERATED = 0, PER_MATERIAL = 1, INSTANCED = 2 };
enum VertexNormals { NORMALS_PASS = 0, NORMALS_NONE = 1, NORMALS_SET_MISSING = 2, NORMALS_SET_ALL = 3 };
enum NormalsIndexing { INDEXED = 0, SEPARATED = 1 };
enum TextureCoordinates { UVS_NONE = 0, UVS_FIRST = 1, UVS_ALL = 2 };
enum LocalOffset { OFFSET_NONE = 0 };
enum FileType { TEXT = 0, BINARY = 1 };
enum ExistingFiles { OVERWRITE = 0, SKIP = 1 };
enum FacesWithHoles { HOLES_PASS = 0, TRIANGULATE_FACES_WITH_HOLES = 1, DISCARD_HOLES = 2, CONVERT_HOLES_TO_FACES = 3 };

struct FBXOptions {
#define GNR_OPTION GNR_OPTION_FIELD
#include "fbx/FBXOptions.def"
#undef GNR_OPTION

    // Every option of the map, or its row's default (common::readOption: enumerations outside
    // their enumerants and mistyped values fall back, "maxAtlasDim" and the precisions are
    // clamped into their ranges, a "globalOffset" of another length gives the origin); a null
    // map gives the defaults.
    static FBXOptions read(const gnr::AttributeMap* options);
    static std::span<const common::OptionRow> rows();
    bool operator==(const FBXOptions&) const = default;
};

// The rows whose defaults the info writes itself ("errorFallback" and the four application
// strings), the rest from "author" on, and the rows after "errorFallback".
std::span<const common::OptionRow> infoOwnRows();
std::span<const common::OptionRow> defaultRows();
std::span<const common::OptionRow> annotatedRows();

} // namespace fbx

// The defaults of the table from "author" on, into the default-option builder.
void setFBXEncoderDefaults(gnr::AttributeMapBuilder& builder);
// Label, description, order, group, enumerants, range, point-3D and hidden annotations of every
// option but "errorFallback" (annotated before by common::annotateErrorFallback).
void annotateFBXEncoderOptions(gnrx::EncodeOptionsAnnotator& annotator);
