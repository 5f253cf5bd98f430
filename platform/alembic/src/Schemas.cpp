/*
 * Builds the transform, mesh, point and material nodes of an archive by giving generic objects and
 * compounds the names and metadata of their schemas. Each create adds a child object with one
 * schema compound and returns a handle that points into the parent's tree, so the tree has to
 * outlive the handle. The handle's setters then write properties into that compound. Setters that
 * write an op or a geometry sample look for existing names first and throw before the first write,
 * so a node takes one at most. Metadata text shared by many nodes is serialised once.
 */
#include "abcw/Schemas.h"

#include <stdexcept>
#include <string>

namespace abcw {
namespace {

constexpr const char* XFORM = "AbcGeom_Xform_v3";
constexpr const char* POLYMESH = "AbcGeom_PolyMesh_v1";
constexpr const char* POINTS = "AbcGeom_Points_v1";
constexpr const char* MATERIAL = "AbcMaterial_Material_v1";
constexpr const char* GEOM_BASE = "AbcGeom_GeomBase_v1";
constexpr std::uint8_t OP_TRANSLATE = 0x10;
constexpr std::uint8_t OP_MATRIX = 0x30;

const MetadataText BOX = MetadataText::of({{"interpretation", "box"}});

// A schema's object and compound metadata, serialised once.
struct SchemaTexts {
    MetadataText object;
    MetadataText compound;
};

// The object's title joins both names: XFORM with ".xform" gives "AbcGeom_Xform_v3:.xform". With
// geometry set, the object and the compound both carry the base type as well.
SchemaTexts schemaTexts(const char* schema, const char* compound, bool geometry) {
    Metadata objectMd{{"schema", schema}, {"schemaObjTitle", std::string(schema) + ":" + compound}};
    Metadata compoundMd{{"schema", schema}};
    if (geometry) {
        objectMd["schemaBaseType"] = GEOM_BASE;
        compoundMd["schemaBaseType"] = GEOM_BASE;
    }
    return {MetadataText::of(objectMd), MetadataText::of(compoundMd)};
}

// The pair holds references, so callers unpack it and go on working on the nodes in the tree, not
// on copies. The child comes first because the compound lives in that child's own properties.
std::pair<Object&, Compound&> makeSchema(Object& parent, std::string_view name, const SchemaTexts& texts,
                                         const char* compound) {
    Object& object = parent.addChild(name, texts.object);
    return {object, object.properties().addCompound(compound, texts.compound)};
}

// Built on the first call and kept until the program ends, so later transforms reuse the same
// text. The three functions below work alike.
const SchemaTexts& xformTexts() {
    static const SchemaTexts texts = schemaTexts(XFORM, ".xform", false);
    return texts;
}
const SchemaTexts& polyMeshTexts() {
    static const SchemaTexts texts = schemaTexts(POLYMESH, ".geom", true);
    return texts;
}
const SchemaTexts& pointsTexts() {
    static const SchemaTexts texts = schemaTexts(POINTS, ".geom", true);
    return texts;
}
const SchemaTexts& materialTexts() {
    static const SchemaTexts texts = schemaTexts(MATERIAL, ".material", false);
    return texts;
}

const char* scopeName(GeoScope scope) {
    switch (scope) {
    case GeoScope::CONSTANT:
        return "con";
    case GeoScope::UNIFORM:
        return "uni";
    case GeoScope::VARYING:
        return "var";
    case GeoScope::VERTEX:
        return "vtx";
    case GeoScope::FACE_VARYING:
        return "fvr";
    }
    return "con";
}

} // namespace

Xform Xform::create(Object& parent, std::string_view name) {
    auto [object, schema] = makeSchema(parent, name, xformTexts(), ".xform");
    return Xform(object, schema);
}

// All four names are looked up before the first write, so a second setTranslation or setMatrix on
// one transform throws and leaves the first op as it was. The flag isNotConstantIdentity is
// written only for a non-identity op; for an identity it is left out, not stored as false.
void Xform::setOp(std::uint8_t op, std::span<const double> values, bool identity) {
    for (const char* name : {".inherits", ".ops", ".vals", "isNotConstantIdentity"})
        if (schema_->contains(name))
            throw std::runtime_error("Already have a property named: " + std::string(name));
    schema_->addBool(".inherits", true);
    const std::uint8_t ops[1] = {op};
    schema_->addUint8s(".ops", ops);
    schema_->addDoubles(".vals", values);
    if (!identity)
        schema_->addBool("isNotConstantIdentity", true);
}

// The comparison is exact: {0, 0, 0} and -0.0 count as identity, {0, 1e-12, 0} does not. The op
// and its values are written either way.
void Xform::setTranslation(const std::array<double, 3>& t) {
    setOp(OP_TRANSLATE, t, t[0] == 0 && t[1] == 0 && t[2] == 0);
}

void Xform::setMatrix(const std::array<double, 16>& m) {
    bool identity = true;
    // Indices 0, 5, 10 and 15 are the diagonal of the 4x4 matrix. A 10 at index 12 is compared
    // with 0.0 and makes the result false, and it stays false for the remaining elements.
    for (int i = 0; i < 16; ++i)
        identity = identity && m[i] == (i % 5 == 0 ? 1.0 : 0.0);
    setOp(OP_MATRIX, m, identity);
}

void Xform::setChildBounds(const Box& bounds) {
    schema_->addDoubles(".childBnds", bounds, BOX);
}

namespace {

Metadata geomParamMetadata(std::uint8_t extent, std::string_view interpretation, GeoScope scope) {
    return {
        {"arrayExtent", "1"},    {"geoScope", scopeName(scope)},        {"interpretation", std::string(interpretation)},
        {"isGeomParam", "true"}, {"podExtent", std::to_string(extent)}, {"podName", "float32_t"}};
}

} // namespace

void addGeomParam(Compound& compound, std::string_view name, std::span<const float> values, std::uint8_t extent,
                  std::string_view interpretation, GeoScope scope) {
    compound.addFloatArray(name, values, extent, geomParamMetadata(extent, interpretation, scope));
}

PolyMesh PolyMesh::create(Object& parent, std::string_view name) {
    auto [object, schema] = makeSchema(parent, name, polyMeshTexts(), ".geom");
    return PolyMesh(object, schema);
}

namespace {

// Checked before anything is written, so that a refused sample leaves no property behind.
void checkComponents(std::span<const float> values, std::size_t extent, const char* what) {
    // Seven values with extent 3 leave a remainder of 1 and throw; six pass as two elements. An
    // empty span passes too, which lets a mesh go without uvs or normals. The extent must not be
    // zero.
    if (values.size() % extent != 0)
        throw std::runtime_error(std::string(what) + ": " + std::to_string(values.size()) +
                                 " values are not a whole number of " + std::to_string(extent) + "-component elements");
}

} // namespace

void PolyMesh::set(const PolyMeshSample& s) {
    for (const char* name : {".selfBnds", "P", ".faceIndices", ".faceCounts", "uv", "N"})
        if (schema_->contains(name))
            throw std::runtime_error("Already have a property named: " + std::string(name));
    checkComponents(s.positions, 3, "P");
    checkComponents(s.uvs, 2, "uv");
    checkComponents(s.normals, 3, "N");
    schema_->addDoubles(".selfBnds", s.selfBounds, BOX);
    static const MetadataText POINT = MetadataText::of({{"geoScope", "vtx"}, {"interpretation", "point"}});
    schema_->addFloatArray("P", s.positions, 3, POINT);
    schema_->addInt32Array(".faceIndices", s.faceIndices);
    schema_->addInt32Array(".faceCounts", s.faceCounts);
    // What addGeomParam gives them, serialised once.
    static const MetadataText UV = MetadataText::of(geomParamMetadata(2, "vector", GeoScope::FACE_VARYING));
    static const MetadataText NORMAL = MetadataText::of(geomParamMetadata(3, "normal", GeoScope::FACE_VARYING));
    if (!s.uvs.empty())
        schema_->addFloatArray("uv", s.uvs, 2, UV);
    if (!s.normals.empty())
        schema_->addFloatArray("N", s.normals, 3, NORMAL);
}

// Made on the first call, so a mesh whose caller never asks has no such compound. Later calls
// return the remembered pointer, which counts on the compound staying at one address.
Compound& PolyMesh::arbGeomParams() {
    if (!arbGeomParams_)
        arbGeomParams_ = &schema_->addCompound(".arbGeomParams");
    return *arbGeomParams_;
}

Compound& PolyMesh::userProperties() {
    if (!userProperties_)
        userProperties_ = &schema_->addCompound(".userProperties");
    return *userProperties_;
}

Points Points::create(Object& parent, std::string_view name) {
    auto [object, schema] = makeSchema(parent, name, pointsTexts(), ".geom");
    return Points(object, schema);
}

void Points::set(const Box& selfBounds, std::span<const float> positions, std::span<const std::uint64_t> ids) {
    for (const char* name : {".selfBnds", "P", ".pointIds"})
        if (schema_->contains(name))
            throw std::runtime_error("Already have a property named: " + std::string(name));
    checkComponents(positions, 3, "P");
    schema_->addDoubles(".selfBnds", selfBounds, BOX);
    // The scope here is var where a mesh's P has vtx, so the text cached in PolyMesh::set does not
    // fit.
    schema_->addFloatArray("P", positions, 3, {{"geoScope", "var"}, {"interpretation", "point"}});
    schema_->addUint64Array(".pointIds", ids, {{"geoScope", "var"}});
}

Compound& Points::userProperties() {
    if (!userProperties_)
        userProperties_ = &schema_->addCompound(".userProperties");
    return *userProperties_;
}

Material Material::create(Object& parent, std::string_view name) {
    auto [object, schema] = makeSchema(parent, name, materialTexts(), ".material");
    return Material(object, schema);
}

// Target abcPreview and type surface give "abcPreview.surface.params". Unlike userProperties,
// nothing is remembered: each call adds a compound, so keep the returned reference while filling
// it.
Compound& Material::shaderParams(std::string_view target, std::string_view type) {
    return schema_->addCompound(std::string(target) + "." + std::string(type) + ".params");
}

void Material::setShader(std::string_view target, std::string_view type, std::string_view shaderName) {
    // The first entry repeats the target and type prefix of shaderParams, which ties the shader's
    // name to its parameters.
    const std::string names[2] = {std::string(target) + "." + std::string(type), std::string(shaderName)};
    schema_->addStringArray(".shaderNames", names);
}

} // namespace abcw
