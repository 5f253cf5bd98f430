#pragma once

// The subset of GDAL's GDB_Items definition XML the stand-in reads (README.md, "Definitions").

#include <kovabase/KovabaseAPI.h>

#include <ogr_core.h>
#include <ogr_feature.h>

#include <memory>
#include <string>
#include <vector>

namespace KovabaseAPI::detail {

struct FieldSpec {
    std::string name;
    std::string alias;
    FieldType type = fieldTypeString;
    int32_t length = 0;
    bool nullable = true;
};

struct TableSpec {
    std::string name;
    OGRwkbGeometryType geometryType = wkbNone;
    int wkid = 0;
    std::vector<FieldSpec> fields;
};

struct IndexSpec {
    std::string name;
    std::string field;
};

// Each answers S_OK or E_INVALID_ARGUMENT.
int parseTableDefinition(const std::string& xml, TableSpec& table);
int parseFieldDefinition(const std::string& xml, FieldSpec& field);
int parseFeatureDatasetName(const std::string& xml, std::string& name);
int parseIndexDefinition(const std::string& xml, IndexSpec& index);
int parseDomainDefinition(const std::string& xml, std::unique_ptr<OGRFieldDomain>& domain);

// The fields a stored definition lists, in its order.
std::vector<FieldSpec> definitionFields(const std::string& xml);

// Gives an OGR field the type, width, nullability and alias of a field of the subset (GUID,
// GlobalID and XML are OGR strings).
void describeOgrField(const FieldSpec& field, OGRFieldDefn& definition);

const char* fieldTypeName(FieldType type);
bool fieldTypeFromName(const std::string& name, FieldType& type);

} // namespace KovabaseAPI::detail
