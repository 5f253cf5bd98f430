/*
 * Turns definition XML into the plain specs and the OGR domain that the rest of the library works
 * with, and maps field types to their XML names and OGR types. Each parser has parse check the
 * text and build a document for that one call, tests the name of the root element, then reads
 * direct children by name. Nothing is kept between calls but the library's one-time start and two
 * constant name tables. An output may be partly filled when the answer is not S_OK, so callers use
 * it only after success.
 */
#include "Definitions.h"

#include <cpl_conv.h>
#include <cpl_string.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace KovabaseAPI::detail {

namespace {

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// No network, no entity substitution, no DTD: a document that declares one is refused.
Doc parse(const std::string& xml) {
    // Parsers can run on several threads at once, so libxml2's global set-up is done exactly once
    // before the first read.
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
    // The limit of 64 MiB (67,108,864 bytes) also keeps the narrowing of the size to int below
    // lossless.
    if (xml.empty() || xml.size() > 64u * 1024u * 1024u) {
        return nullptr;
    }
    // The last two flags keep libxml2 from printing about malformed input; the caller learns of it
    // from the null document alone.
    Doc doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    // Even a bare "<!DOCTYPE a>" sets intSubset, so such a document is refused although it is well
    // formed.
    if (doc == nullptr || doc->intSubset != nullptr || doc->extSubset != nullptr ||
        xmlDocGetRootElement(doc.get()) == nullptr) {
        return nullptr;
    }
    return doc;
}

// The type is tested first because text and comment nodes sit among the elements. The comparison
// is case-sensitive and looks at the local name only, so a declared namespace prefix makes no
// difference.
bool named(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Looks at direct children only and takes the first match. That keeps a table's own Name apart
// from the Name inside each of its fields.
const xmlNode* child(const xmlNode* node, const char* name) {
    for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
        if (named(c, name)) {
            return c;
        }
    }
    return nullptr;
}

// A null node reads as empty text, so through childText a missing element and an empty one look
// the same to the parsers.
std::string text(const xmlNode* node) {
    if (node == nullptr) {
        return {};
    }
    // libxml2 returns an allocated copy holding the text of all descendants; it has to go back
    // through xmlFree once copied.
    xmlChar* content = xmlNodeGetContent(node);
    std::string out = content != nullptr ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return out;
}

std::string childText(const xmlNode* node, const char* name) {
    return text(child(node, name));
}

// Only the exact words count: "1", "TRUE" or a missing element all give the fallback.
bool parseBool(const std::string& value, bool fallback) {
    if (value == "true") {
        return true;
    }
    if (value == "false") {
        return false;
    }
    return fallback;
}

bool parseInt(const std::string& value, int32_t& out) {
    if (value.empty()) {
        return false;
    }
    char* end = nullptr;
    const long v = std::strtol(value.c_str(), &end, 10);
    // The whole text must be a number: "12" gives 12, while "12m" stops at 'm' and is refused. The
    // range test comes before the narrowing, and out stays untouched on refusal.
    if (*end != '\0' || v < INT32_MIN || v > INT32_MAX) {
        return false;
    }
    out = static_cast<int32_t>(v);
    return true;
}

// Shared by the table, single-field and stored-definition readers. Name and a FieldType from
// TYPE_NAMES are required; alias and length may be missing, and a field that does not say
// otherwise is nullable.
int readField(const xmlNode* node, FieldSpec& field) {
    field.name = childText(node, "Name");
    if (field.name.empty() || !fieldTypeFromName(childText(node, "FieldType"), field.type)) {
        return E_INVALID_ARGUMENT;
    }
    field.alias = childText(node, "AliasName");
    field.nullable = parseBool(childText(node, "IsNullable"), true);
    const std::string length = childText(node, "Length");
    // An absent Length leaves the spec's value, 0 by default, but one that is present and
    // unreadable fails the field.
    if (!length.empty() && !parseInt(length, field.length)) {
        return E_INVALID_ARGUMENT;
    }
    return S_OK;
}

struct TypeName {
    FieldType type;
    const char* name;
};

// Searched in both directions by fieldTypeName and fieldTypeFromName. A field type without a row
// here cannot be read from any definition.
constexpr TypeName TYPE_NAMES[] = {
    {fieldTypeSmallInteger, "esriFieldTypeSmallInteger"},
    {fieldTypeInteger, "esriFieldTypeInteger"},
    {fieldTypeSingle, "esriFieldTypeSingle"},
    {fieldTypeDouble, "esriFieldTypeDouble"},
    {fieldTypeString, "esriFieldTypeString"},
    {fieldTypeDate, "esriFieldTypeDate"},
    {fieldTypeOID, "esriFieldTypeOID"},
    {fieldTypeGeometry, "esriFieldTypeGeometry"},
    {fieldTypeBlob, "esriFieldTypeBlob"},
    {fieldTypeRaster, "esriFieldTypeRaster"},
    {fieldTypeGUID, "esriFieldTypeGUID"},
    {fieldTypeGlobalID, "esriFieldTypeGlobalID"},
    {fieldTypeXML, "esriFieldTypeXML"},
};

struct ShapeName {
    OGRwkbGeometryType type;
    const char* name;
};

// Lines and polygons map to the multi-part OGR types, since one such shape may have several parts.
constexpr ShapeName SHAPE_NAMES[] = {
    {wkbPoint, "esriGeometryPoint"},
    {wkbMultiPoint, "esriGeometryMultipoint"},
    {wkbMultiLineString, "esriGeometryPolyline"},
    {wkbMultiPolygon, "esriGeometryPolygon"},
    // GDAL refuses TIN features in TIN or PolyhedralSurface layers.
    {wkbGeometryCollection, "esriGeometryMultiPatch"},
};

} // namespace

// Expects a definition that starts as OFTString, as CreateTable makes it: the types that fall to
// the default branch keep the type they came with.
void describeOgrField(const FieldSpec& field, OGRFieldDefn& definition) {
    switch (field.type) {
    case fieldTypeSmallInteger:
        // The type is set before the subtype because OGR accepts a subtype only if it suits the
        // current type.
        definition.SetType(OFTInteger);
        definition.SetSubType(OFSTInt16);
        break;
    case fieldTypeInteger:
        definition.SetType(OFTInteger);
        break;
    case fieldTypeSingle:
        definition.SetType(OFTReal);
        definition.SetSubType(OFSTFloat32);
        break;
    case fieldTypeDouble:
        definition.SetType(OFTReal);
        break;
    case fieldTypeDate:
        definition.SetType(OFTDateTime);
        break;
    case fieldTypeBlob:
        definition.SetType(OFTBinary);
        break;
    case fieldTypeString:
        // Length is used for strings alone; a width of 0 means no limit to OGR.
        definition.SetWidth(field.length);
        break;
    default:
        break;
    }
    definition.SetNullable(field.nullable);
    if (!field.alias.empty()) {
        definition.SetAlternativeName(field.alias.c_str());
    }
}

// Answers a string literal the caller must not free, or null for a type without a row.
const char* fieldTypeName(FieldType type) {
    for (const TypeName& entry : TYPE_NAMES) {
        if (entry.type == type) {
            return entry.name;
        }
    }
    return nullptr;
}

// Case-sensitive; type is written only when the answer is true.
bool fieldTypeFromName(const std::string& name, FieldType& type) {
    for (const TypeName& entry : TYPE_NAMES) {
        if (name == entry.name) {
            type = entry.type;
            return true;
        }
    }
    return false;
}

int parseTableDefinition(const std::string& xml, TableSpec& table) {
    const Doc doc = parse(xml);
    if (doc == nullptr) {
        return E_INVALID_ARGUMENT;
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    // The root element decides between a feature class, which must name a known shape, and a plain
    // table, which stays wkbNone.
    const bool featureClass = named(root, "DEFeatureClassInfo");
    if (!featureClass && !named(root, "DETableInfo")) {
        return E_INVALID_ARGUMENT;
    }
    table.name = childText(root, "Name");
    if (table.name.empty()) {
        return E_INVALID_ARGUMENT;
    }
    table.geometryType = wkbNone;
    if (featureClass) {
        const std::string shape = childText(root, "ShapeType");
        bool known = false;
        for (const ShapeName& entry : SHAPE_NAMES) {
            if (shape == entry.name) {
                table.geometryType = entry.type;
                known = true;
            }
        }
        if (!known) {
            return E_INVALID_ARGUMENT;
        }
        // Z and M are added to the flat type in turn: wkbMultiPolygon becomes wkbMultiPolygon25D
        // with HasZ, and then wkbMultiPolygonZM with HasM.
        if (parseBool(childText(root, "HasZ"), false)) {
            table.geometryType = OGR_GT_SetZ(table.geometryType);
        }
        if (parseBool(childText(root, "HasM"), false)) {
            table.geometryType = OGR_GT_SetM(table.geometryType);
        }
        // A missing or empty WKID gives 0, for which CreateTable sets no spatial reference.
        // Without this element wkid is not written at all, so callers pass a fresh spec.
        if (const xmlNode* sr = child(root, "SpatialReference")) {
            int32_t wkid = 0;
            const std::string value = childText(sr, "WKID");
            if (!value.empty() && !parseInt(value, wkid)) {
                return E_INVALID_ARGUMENT;
            }
            table.wkid = wkid;
        }
    }
    table.fields.clear();
    if (const xmlNode* fields = child(root, "GPFieldInfoExs")) {
        for (const xmlNode* c = fields->children; c != nullptr; c = c->next) {
            if (!named(c, "GPFieldInfoEx")) {
                continue;
            }
            FieldSpec field;
            // One unreadable field fails the whole table, unlike in definitionFields, which passes
            // over it.
            if (const int status = readField(c, field); status != S_OK) {
                return status;
            }
            // The object id and the shape come with the table.
            if (field.type != fieldTypeOID && field.type != fieldTypeGeometry) {
                table.fields.push_back(std::move(field));
            }
        }
    }
    return S_OK;
}

int parseFieldDefinition(const std::string& xml, FieldSpec& field) {
    const Doc doc = parse(xml);
    if (doc == nullptr || !named(xmlDocGetRootElement(doc.get()), "GPFieldInfoEx")) {
        return E_INVALID_ARGUMENT;
    }
    return readField(xmlDocGetRootElement(doc.get()), field);
}

int parseFeatureDatasetName(const std::string& xml, std::string& name) {
    const Doc doc = parse(xml);
    if (doc == nullptr || !named(xmlDocGetRootElement(doc.get()), "DEFeatureDataset")) {
        return E_INVALID_ARGUMENT;
    }
    name = childText(xmlDocGetRootElement(doc.get()), "Name");
    // The backslash separates the parts of a catalogue path, so a name holding one would point to
    // another place once CreateFeatureDataset puts "\" before it.
    return name.empty() || name.find('\\') != std::string::npos ? E_INVALID_ARGUMENT : S_OK;
}

int parseIndexDefinition(const std::string& xml, IndexSpec& index) {
    const Doc doc = parse(xml);
    if (doc == nullptr || !named(xmlDocGetRootElement(doc.get()), "Index")) {
        return E_INVALID_ARGUMENT;
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    index.name = childText(root, "Name");
    index.field.clear();
    if (const xmlNode* fields = child(root, "Fields")) {
        const xmlNode* array = child(fields, "FieldArray");
        // The Field elements may sit in a FieldArray or directly under Fields. Only the first is
        // read: a list of A and B gives A.
        for (const xmlNode* c = (array != nullptr ? array : fields)->children; c != nullptr; c = c->next) {
            if (named(c, "Field")) {
                index.field = childText(c, "Name");
                break;
            }
        }
    }
    // Accepts "idx_1" and refuses "my-idx" and empty text, so a missing name or field fails too.
    // The cast is needed because isalnum is undefined for negative char values.
    auto plain = [](const std::string& s) {
        if (s.empty()) {
            return false;
        }
        for (const char ch : s) {
            if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_')) {
                return false;
            }
        }
        return true;
    };
    return plain(index.name) && plain(index.field) ? S_OK : E_INVALID_ARGUMENT;
}

int parseDomainDefinition(const std::string& xml, std::unique_ptr<OGRFieldDomain>& domain) {
    const Doc doc = parse(xml);
    if (doc == nullptr) {
        return E_INVALID_ARGUMENT;
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    const bool coded = named(root, "GPCodedValueDomain2");
    if (!coded && !named(root, "GPRangeDomain2")) {
        return E_INVALID_ARGUMENT;
    }
    const std::string name = childText(root, "DomainName");
    FieldType type;
    // type has no initial value; it is read only after fieldTypeFromName has answered true and so
    // has set it.
    if (name.empty() || !fieldTypeFromName(childText(root, "FieldType"), type)) {
        return E_INVALID_ARGUMENT;
    }
    OGRFieldType ogrType = OFTString;
    OGRFieldSubType subType = OFSTNone;
    switch (type) {
    case fieldTypeSmallInteger:
        ogrType = OFTInteger;
        subType = OFSTInt16;
        break;
    case fieldTypeInteger:
        ogrType = OFTInteger;
        break;
    case fieldTypeSingle:
        ogrType = OFTReal;
        subType = OFSTFloat32;
        break;
    case fieldTypeDouble:
        ogrType = OFTReal;
        break;
    case fieldTypeString:
        ogrType = OFTString;
        break;
    case fieldTypeDate:
        ogrType = OFTDateTime;
        break;
    default:
        return E_INVALID_ARGUMENT;
    }
    const std::string description = childText(root, "Description");
    if (coded) {
        std::vector<std::string> codes, values;
        // Without a CodedValues element the domain is made with no codes. The XML's Name is the
        // label, which OGR calls the value.
        if (const xmlNode* list = child(root, "CodedValues")) {
            for (const xmlNode* c = list->children; c != nullptr; c = c->next) {
                if (named(c, "CodedValue")) {
                    codes.push_back(childText(c, "Code"));
                    values.push_back(childText(c, "Name"));
                }
            }
        }
        // The domain owns the copies.
        std::vector<OGRCodedValue> copy;
        for (size_t i = 0; i < codes.size(); ++i) {
            // The domain frees these strings with CPLFree, so they must come from CPLStrdup.
            copy.push_back({CPLStrdup(codes[i].c_str()), CPLStrdup(values[i].c_str())});
        }
        domain = std::make_unique<OGRCodedFieldDomain>(name, description, ogrType, subType, std::move(copy));
        return S_OK;
    }
    auto number = [&](const char* element, OGRField& field) {
        const std::string value = childText(root, element);
        char* end = nullptr;
        // CPLStrtod reads a decimal point whatever the process locale is.
        const double v = CPLStrtod(value.c_str(), &end);
        if (value.empty() || *end != '\0') {
            return false;
        }
        if (ogrType == OFTInteger) {
            // For integer domains "5.0" passes as 5, while "5.5" truncates to 5, differs and is
            // refused.
            if (v != static_cast<double>(static_cast<int>(v))) {
                return false;
            }
            field.Integer = static_cast<int>(v);
        } else {
            // OGRField is a union, so the member written must match the type the domain is built
            // with.
            field.Real = v;
        }
        return true;
    };
    // Ranges exist for numbers only; past this test, number's second branch means OFTReal. Date
    // and string ranges end here.
    if (ogrType != OFTInteger && ogrType != OFTReal) {
        return E_INVALID_ARGUMENT;
    }
    OGRField minimum{}, maximum{};
    if (!number("MinValue", minimum) || !number("MaxValue", maximum)) {
        return E_INVALID_ARGUMENT;
    }
    // Both flags are true, so the limits themselves belong to the range.
    domain = std::make_unique<OGRRangeFieldDomain>(name, description, ogrType, subType, minimum, true, maximum, true);
    return S_OK;
}

// Keeps the object id and geometry fields that parseTableDefinition drops, and does not check the
// root element's name. Unreadable XML gives an empty list.
std::vector<FieldSpec> definitionFields(const std::string& xml) {
    std::vector<FieldSpec> out;
    const Doc doc = parse(xml);
    if (doc == nullptr) {
        return out;
    }
    if (const xmlNode* fields = child(xmlDocGetRootElement(doc.get()), "GPFieldInfoExs")) {
        for (const xmlNode* c = fields->children; c != nullptr; c = c->next) {
            // A new spec each time round, so a field that failed halfway leaves nothing behind for
            // the next.
            FieldSpec field;
            if (named(c, "GPFieldInfoEx") && readField(c, field) == S_OK) {
                out.push_back(std::move(field));
            }
        }
    }
    return out;
}

} // namespace KovabaseAPI::detail
