#pragma once

// File geodatabases over GDAL's OpenFileGDB driver. Wide strings hold UTF-16 units (one per Java
// char), narrow strings UTF-8. Every operation answers a status (Status.h); outputs come back
// through reference parameters. Objects made with their default constructors are filled by the
// opening calls; each geodatabase serialises the GDAL work of its tables, cursors and rows.

#include <kovabase/Status.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace KovabaseAPI {

using WString = std::u16string;

namespace detail {
struct Store;
struct Cursor;
} // namespace detail

enum FieldType : int32_t {
    fieldTypeSmallInteger = 0,
    fieldTypeInteger = 1,
    fieldTypeSingle = 2,
    fieldTypeDouble = 3,
    fieldTypeString = 4,
    fieldTypeDate = 5,
    fieldTypeOID = 6,
    fieldTypeGeometry = 7,
    fieldTypeBlob = 8,
    fieldTypeRaster = 9,
    fieldTypeGUID = 10,
    fieldTypeGlobalID = 11,
    fieldTypeXML = 12,
};

struct Envelope {
    double xMin = 0.0, yMin = 0.0, xMax = 0.0, yMax = 0.0, zMin = 0.0, zMax = 0.0;
    bool IsEmpty() const { return xMin > xMax || yMin > yMax; }
    void SetEmpty() {
        xMin = yMin = zMin = 1.0;
        xMax = yMax = zMax = 0.0;
    }
};

// One coordinate reference system of the PROJ database.
struct SpatialReferenceInfo {
    WString authName;
    int32_t authSRID = 0;
    WString srText; // ESRI WKT, as GDAL writes it into a geodatabase
    WString srName;
};

namespace SpatialReferences {
// Fill `info` from the EPSG entry of that id, or from the reference of that exact name; false
// (and `info` left as it was) when there is none.
bool FindSpatialReferenceBySRID(int32_t srid, SpatialReferenceInfo& info);
bool FindSpatialReferenceByName(const WString& name, SpatialReferenceInfo& info);
} // namespace SpatialReferences

struct Guid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};
};

struct ByteArray {
    explicit ByteArray(uint64_t size = 0);
    ~ByteArray();
    ByteArray(const ByteArray&) = delete;
    ByteArray& operator=(const ByteArray&) = delete;
    bool Allocate(uint64_t size);
    uint8_t* bytes = nullptr;
    uint64_t capacity = 0;
    uint64_t length = 0;
};

// Shape types (the low byte; the general types 50 to 54 carry their extras as flags in the upper
// bits of the word) and the geometry kinds they belong to.
enum ShapeType : int32_t {
    shapeNull = 0,
    shapePoint = 1,
    shapePointM = 21,
    shapePointZM = 11,
    shapePointZ = 9,
    shapeMultipoint = 8,
    shapeMultipointM = 28,
    shapeMultipointZM = 18,
    shapeMultipointZ = 20,
    shapePolyline = 3,
    shapePolylineM = 23,
    shapePolylineZM = 13,
    shapePolylineZ = 10,
    shapePolygon = 5,
    shapePolygonM = 25,
    shapePolygonZM = 15,
    shapePolygonZ = 19,
    shapeMultiPatchM = 31,
    shapeMultiPatch = 32,
    shapeGeneralPolyline = 50,
    shapeGeneralPolygon = 51,
    shapeGeneralPoint = 52,
    shapeGeneralMultipoint = 53,
    shapeGeneralMultiPatch = 54,
};

enum GeometryType : int32_t {
    geometryNull = 0,
    geometryPoint = 1,
    geometryMultipoint = 2,
    geometryPolyline = 3,
    geometryPolygon = 4,
    geometryMultiPatch = 9,
};

struct Point {
    double x;
    double y;
};

// The bytes of one geometry in the layouts of shapebuffer/ShapeBufferLayouts.h and
// shapebuffer/MultiPatchLayout.h. Every getter checks the header's counts and offsets against
// `length` first and answers E_INVALID_ARGUMENT for a buffer whose counts do not fit (or of
// another kind). Array getters give pointers into `bytes`, which need not be aligned for their
// type: copy through them with memcpy. The optional `values` output of each getter is the number
// of values the buffer holds there: doubles for points (two per point), else elements of the
// pointer's type.
class ShapeBuffer {
public:
    explicit ShapeBuffer(uint64_t size = 0);
    virtual ~ShapeBuffer();
    ShapeBuffer(const ShapeBuffer&) = delete;
    ShapeBuffer& operator=(const ShapeBuffer&) = delete;
    // Grows the storage to at least `size` bytes (the bytes held stay); false when it cannot.
    bool Allocate(uint64_t size);
    int GetShapeType(ShapeType& type) const;
    int GetGeometryType(GeometryType& type) const;
    bool IsEmpty() const;
    // Length 0; the storage stays.
    void SetEmpty();

    static bool HasZs(ShapeType type);
    static bool HasMs(ShapeType type);
    static bool HasIDs(ShapeType type);
    static bool HasCurves(ShapeType type);
    static bool HasNormals(ShapeType type);
    static bool HasTextures(ShapeType type);
    static bool HasMaterials(ShapeType type);

    uint8_t* bytes = nullptr;
    uint64_t capacity = 0;
    uint64_t length = 0;

protected:
    // Sizes the buffer to `size` zeroed bytes.
    int reset(uint64_t size);
};

class PointShapeBuffer : public ShapeBuffer {
public:
    using ShapeBuffer::ShapeBuffer;
    int Setup(ShapeType type);
    int GetPoint(Point*& point, uint64_t* values = nullptr) const;
    int GetZ(double*& z, uint64_t* values = nullptr) const;
    int GetM(double*& m, uint64_t* values = nullptr) const;
    int GetID(int32_t*& id, uint64_t* values = nullptr) const;
};

// What the multipoint, multipart and multipatch buffers share.
class MultiPointShapeBuffer : public ShapeBuffer {
public:
    using ShapeBuffer::ShapeBuffer;
    int Setup(ShapeType type, int numPoints);
    int CalculateExtent();
    int GetNumPoints(int& numPoints) const;
    int GetPoints(Point*& points, uint64_t* values = nullptr) const;
    int GetZs(double*& zs, uint64_t* values = nullptr) const;
    int GetMs(double*& ms, uint64_t* values = nullptr) const;
    int GetIDs(int32_t*& ids, uint64_t* values = nullptr) const;
    int GetExtent(double*& extent, uint64_t* values = nullptr) const;
    int GetZExtent(double*& extent, uint64_t* values = nullptr) const;
    int GetMExtent(double*& extent, uint64_t* values = nullptr) const;
};

class MultiPartShapeBuffer : public ShapeBuffer {
public:
    using ShapeBuffer::ShapeBuffer;
    // Room for numCurves segments of the largest kind; PackCurves drops what the written
    // segments leave unused.
    int Setup(ShapeType type, int numParts, int numPoints, int numCurves = 0);
    int CalculateExtent();
    int PackCurves();
    int GetNumPoints(int& numPoints) const;
    int GetNumParts(int& numParts) const;
    int GetNumCurves(int& numCurves) const;
    int GetPoints(Point*& points, uint64_t* values = nullptr) const;
    int GetZs(double*& zs, uint64_t* values = nullptr) const;
    int GetMs(double*& ms, uint64_t* values = nullptr) const;
    int GetIDs(int32_t*& ids, uint64_t* values = nullptr) const;
    int GetExtent(double*& extent, uint64_t* values = nullptr) const;
    int GetZExtent(double*& extent, uint64_t* values = nullptr) const;
    int GetMExtent(double*& extent, uint64_t* values = nullptr) const;
    int GetParts(int32_t*& parts, uint64_t* values = nullptr) const;
    int GetCurves(uint8_t*& curves, uint64_t* values = nullptr) const;
};

class MultiPatchShapeBuffer : public ShapeBuffer {
public:
    using ShapeBuffer::ShapeBuffer;
    // Normals and IDs get one entry per point when the type has them; textures numTextures
    // tuples of textureDimension values; materials numMaterials offsets into an area of
    // materialDataSize bytes.
    int Setup(ShapeType type, int numParts, int numPoints, int numTextures = 0, int textureDimension = 0,
              int numMaterials = 0, uint64_t materialDataSize = 0);
    int CalculateExtent();
    int GetNumPoints(int& numPoints) const;
    int GetNumParts(int& numParts) const;
    int GetPoints(Point*& points, uint64_t* values = nullptr) const;
    int GetZs(double*& zs, uint64_t* values = nullptr) const;
    int GetMs(double*& ms, uint64_t* values = nullptr) const;
    int GetIDs(int32_t*& ids, uint64_t* values = nullptr) const;
    int GetExtent(double*& extent, uint64_t* values = nullptr) const;
    int GetZExtent(double*& extent, uint64_t* values = nullptr) const;
    int GetMExtent(double*& extent, uint64_t* values = nullptr) const;
    int GetParts(int32_t*& parts, uint64_t* values = nullptr) const;
    int GetPartDescriptors(int32_t*& descriptors, uint64_t* values = nullptr) const;
    int GetNormals(float*& normals, uint64_t* values = nullptr) const;
    // `partValues` and `coordValues`: the ints and floats held at the two pointers.
    int GetTextures(int& numTextures, int& textureDimension, int32_t*& textureParts, float*& textureCoords,
                    uint64_t* partValues = nullptr, uint64_t* coordValues = nullptr) const;
    int GetMaterials(int& numMaterials, int& compressionType, int32_t*& materialOffsets, uint8_t*& materialData,
                     uint64_t* offsetValues = nullptr, uint64_t* dataBytes = nullptr) const;
};

class FieldDef {
public:
    FieldDef() = default;
    FieldDef(const FieldDef&) = default;
    FieldDef& operator=(const FieldDef&) = default;
    int SetName(const WString& name) {
        name_ = name;
        return S_OK;
    }
    int GetName(WString& name) const {
        name = name_;
        return S_OK;
    }
    int SetAlias(const WString& alias) {
        alias_ = alias;
        return S_OK;
    }
    int GetAlias(WString& alias) const {
        alias = alias_;
        return S_OK;
    }
    int SetType(FieldType type) {
        type_ = type;
        return S_OK;
    }
    int GetType(FieldType& type) const {
        type = type_;
        return S_OK;
    }
    int SetLength(int32_t length) {
        length_ = length;
        return S_OK;
    }
    int GetLength(int32_t& length) const {
        length = length_;
        return S_OK;
    }
    int SetIsNullable(bool nullable) {
        nullable_ = nullable;
        return S_OK;
    }
    int GetIsNullable(bool& nullable) const {
        nullable = nullable_;
        return S_OK;
    }

private:
    WString name_;
    WString alias_;
    FieldType type_ = fieldTypeString;
    int32_t length_ = 0;
    bool nullable_ = true;
};

class FieldInfo {
public:
    int GetFieldCount(int32_t& count) const;
    int GetFieldName(int32_t index, WString& name) const;
    int GetFieldType(int32_t index, FieldType& type) const;
    int GetFieldLength(int32_t index, int32_t& length) const;
    int GetFieldIsNullable(int32_t index, bool& nullable) const;

private:
    friend class Table;
    friend class Row;
    friend class EnumRows;
    std::vector<FieldDef> fields_;
};

class Row {
public:
    Row();
    ~Row();
    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;
    int GetOID(int32_t& oid) const;
    int IsNull(const WString& field, bool& isNull) const;
    int SetNull(const WString& field);
    int GetInteger(const WString& field, int32_t& value) const;
    int SetInteger(const WString& field, int32_t value);
    int GetDouble(const WString& field, double& value) const;
    int SetDouble(const WString& field, double value);
    int GetString(const WString& field, WString& value) const;
    int SetString(const WString& field, const WString& value);
    int GetShort(const WString& field, int16_t& value) const;
    int SetShort(const WString& field, int16_t value);
    int GetFloat(const WString& field, float& value) const;
    int SetFloat(const WString& field, float value);
    // Day of week and day of year are computed; the daylight-saving flag is 0.
    int GetDate(const WString& field, std::tm& value) const;
    int SetDate(const WString& field, const std::tm& value);
    int GetGUID(const WString& field, Guid& value) const;
    int SetGUID(const WString& field, const Guid& value);
    // The row's GlobalID field; GDAL gives each inserted row its own value.
    int GetGlobalID(Guid& value) const;
    int GetXML(const WString& field, std::string& value) const;
    int SetXML(const WString& field, const std::string& value);
    int GetBinary(const WString& field, ByteArray& value) const;
    int SetBinary(const WString& field, const ByteArray& value);
    int GetFields(std::vector<FieldDef>& fields) const;
    int GetFieldInformation(FieldInfo& info) const;
    // The row's geometry as a shape buffer, and back. Multipatches are GeometryCollection Z of
    // TIN and polygon parts (GDAL keeps no normals, textures or materials); E_NOT_SUPPORTED for
    // Bezier and elliptic arcs, E_INVALID_ARGUMENT for a buffer whose counts do not fit.
    int GetGeometry(ShapeBuffer& shape) const;
    int SetGeometry(const ShapeBuffer& shape);

    // The stand-in's inside.
    struct Impl;

private:
    friend class Table;
    friend class EnumRows;
    std::unique_ptr<Impl> impl_;
};

class EnumRows {
public:
    EnumRows();
    ~EnumRows();
    EnumRows(const EnumRows&) = delete;
    EnumRows& operator=(const EnumRows&) = delete;
    // S_OK with the next row, E_END_OF_ROWS after the last.
    int Next(Row& row);
    void Close();
    int GetFieldInformation(FieldInfo& info) const;
    int GetFields(std::vector<FieldDef>& fields) const;

private:
    friend class Table;
    friend class Geodatabase;
    std::shared_ptr<detail::Cursor> cursor_;
};

class Table {
public:
    Table();
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    int CreateRowObject(Row& row);
    int Insert(Row& row);
    int Update(Row& row);
    int Delete(Row& row);
    int Search(const WString& subfields, const WString& whereClause, bool recycling, EnumRows& rows);
    int Search(const WString& subfields, const WString& whereClause, const Envelope& envelope, bool recycling,
               EnumRows& rows);
    int GetFields(std::vector<FieldDef>& fields) const;
    int GetFieldInformation(FieldInfo& info) const;
    int AddField(const FieldDef& field);
    int AddField(const std::string& fieldDefinition);
    int AlterField(const std::string& fieldDefinition);
    int DeleteField(const WString& name);
    int AddIndex(const std::string& indexDefinition);
    int DeleteIndex(const WString& name);
    int GetIndexes(std::vector<std::string>& indexDefinitions) const;
    int EnableSubtypes(const WString& fieldName, const std::string& subtypeDefinition);
    int DisableSubtypes();
    int GetDefaultSubtypeCode(int32_t& code) const;
    int SetDefaultSubtypeCode(int32_t code);
    int CreateSubtype(const std::string& definition);
    int AlterSubtype(const std::string& definition);
    int DeleteSubtype(const WString& name);
    int SetWriteLock();
    int FreeWriteLock();
    int LoadOnlyMode(bool loadOnly);
    int IsEditable(bool& editable) const;
    int GetRowCount(int32_t& count) const;
    int GetExtent(Envelope& extent) const;
    int GetDefinition(std::string& definition) const;
    int GetDocumentation(std::string& documentation) const;
    int SetDocumentation(const std::string& documentation);

    // Counted write locks and the recorded load-only mode.
    int writeLockCount() const { return writeLocks_; }
    bool loadOnly() const { return loadOnly_; }

    // The stand-in's inside.
    struct Impl;

private:
    friend class Geodatabase;
    std::unique_ptr<Impl> impl_;
    int writeLocks_ = 0;
    bool loadOnly_ = false;
};

class Geodatabase {
public:
    Geodatabase();
    ~Geodatabase();
    Geodatabase(const Geodatabase&) = delete;
    Geodatabase& operator=(const Geodatabase&) = delete;

    int ExecuteSQL(const WString& sql, bool recycling, EnumRows& rows);
    int OpenTable(const WString& path, Table& table);
    int CreateTable(const std::string& tableDefinition, const WString& parent, Table& table);
    int CloseTable(Table& table);
    int CreateFeatureDataset(const std::string& featureDatasetDefinition);
    int GetQueryName(const WString& path, WString& queryName);
    int GetDomains(std::vector<WString>& domainNames);
    int GetDomainDefinition(const WString& domainName, std::string& domainDefinition);
    int CreateDomain(const std::string& domainDefinition);
    int AlterDomain(const std::string& domainDefinition);
    int DeleteDomain(const WString& domainName);
    int Delete(const WString& path, const WString& datasetType);
    int Move(const WString& path, const WString& newParentPath);
    int Rename(const WString& path, const WString& datasetType, const WString& newName);
    int GetDatasetDefinition(const WString& path, const WString& datasetType, std::string& definition);
    int GetDatasetDocumentation(const WString& path, const WString& datasetType, std::string& documentation);
    int GetChildDatasetDefinitions(const WString& parentPath, const WString& datasetType,
                                   std::vector<std::string>& childDatasetDefinitions);
    int GetRelatedDatasetDefinitions(const WString& path, const WString& relType, const WString& datasetType,
                                     std::vector<std::string>& relatedDatasetDefinitions);
    int GetChildDatasets(const WString& parentPath, const WString& datasetType, std::vector<WString>& childDatasets);
    int GetRelatedDatasets(const WString& path, const WString& relType, const WString& datasetType,
                           std::vector<WString>& relatedDatasets);
    int GetDatasetTypes(std::vector<WString>& datasetTypes);
    int GetDatasetRelationshipTypes(std::vector<WString>& relationshipTypes);

private:
    friend int OpenGeodatabase(const WString&, Geodatabase&);
    friend int CreateGeodatabase(const WString&, Geodatabase&);
    friend int CloseGeodatabase(Geodatabase&);
    std::shared_ptr<detail::Store> store_;
};

int OpenGeodatabase(const WString& path, Geodatabase& geodatabase);
int CreateGeodatabase(const WString& path, Geodatabase& geodatabase);
int CloseGeodatabase(Geodatabase& geodatabase);
int DeleteGeodatabase(const WString& path);

namespace ErrorInfo {
// The error messages GDAL reported during the stand-in's calls, on every thread, oldest first.
int GetErrorRecordCount(int32_t& count);
int GetErrorRecord(int32_t index, int32_t& status, WString& description);
int ClearErrors();
// S_OK with the status's text; 1 when the status is unknown.
int GetErrorDescription(int32_t status, WString& description);
} // namespace ErrorInfo

} // namespace KovabaseAPI
