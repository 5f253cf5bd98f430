/*
 * Turns a layer held in memory into USDA text, and single values into the text they have there.
 * The scalarText and appendScalar overloads render one C++ value, building vectors and arrays from
 * their elements. Writer starts with the layer's metadata, then walks the root prims down through
 * their properties, variants and children, appending to one shared string and passing the depth
 * down for indentation. A name that fails its check or a value that does not fit its type raises
 * std::invalid_argument, and the text so far is dropped with the local Writer.
 */
#include "usdl/UsdaWriter.h"

#include "usdl/TextFormat.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

namespace usdl {

namespace {

using text::formatDouble;
using text::formatFloat;

// Callers run the test themselves and pass its result as ok, so one function serves identifiers,
// property names and optional type names. It has to run before the name is appended, because names
// such as those of properties go into the text without quotes.
void checkName(bool ok, const char* what, const std::string& name) {
    if (!ok)
        throw std::invalid_argument(std::string("invalid ") + what + ": \"" + name + "\"");
}

// Scalars.
std::string scalarText(bool v) {
    // Bools inside values become 1 or 0. The instanceable and active lines of primMetadata spell
    // out true and false themselves and do not come through here.
    return v ? "1" : "0";
}
std::string scalarText(std::uint8_t v) {
    // The cast makes the byte a number: 65 gives "65" and not the letter it would be as a
    // character.
    return std::to_string(static_cast<unsigned>(v));
}
std::string scalarText(std::int32_t v) {
    return std::to_string(v);
}
std::string scalarText(std::uint32_t v) {
    return std::to_string(v);
}
std::string scalarText(std::int64_t v) {
    return std::to_string(v);
}
std::string scalarText(std::uint64_t v) {
    return std::to_string(v);
}
std::string scalarText(GfHalf v) {
    return formatFloat(v.toFloat());
}
std::string scalarText(float v) {
    return formatFloat(v);
}
std::string scalarText(double v) {
    return formatDouble(v);
}
std::string scalarText(SdfTimeCode v) {
    return formatDouble(v.value);
}
std::string scalarText(const std::string& v) {
    return text::quoteString(v);
}
std::string scalarText(const TfToken& v) {
    return text::quoteString(v.GetString());
}
std::string scalarText(const SdfAssetPath& v) {
    return text::quoteAssetPath(v.path);
}
// Joins the elements with ", " between parentheses, so a GfVec3i of 1, 2, 3 becomes "(1, 2, 3)".
// The overloads for fundamental types such as float must stay declared above this template, since
// argument-dependent lookup cannot find them later.
template <class T, std::size_t N> std::string scalarText(const GfVec<T, N>& v) {
    std::string out = "(";
    for (std::size_t i = 0; i < N; ++i)
        out += (i == 0 ? "" : ", ") + scalarText(v[i]);
    return out + ")";
}
// Rows become nested tuples with a space inside the outer parentheses: a 2x2 matrix with rows a, b
// and c, d gives "( (a, b), (c, d) )".
template <std::size_t N> std::string scalarText(const GfMatrixd<N>& m) {
    std::string out = "( ";
    for (std::size_t r = 0; r < N; ++r) {
        out += r == 0 ? "(" : ", (";
        for (std::size_t c = 0; c < N; ++c)
            out += (c == 0 ? "" : ", ") + formatDouble(m[r][c]);
        out += ")";
    }
    return out + " )";
}
template <class T> std::string scalarText(const GfQuat<T>& q) {
    // The real part comes first in text. The binary form read by readRaw in UsdcReader.cpp has it
    // last, so the two orders must not be mixed up.
    return "(" + scalarText(q.real) + ", " + scalarText(q.imaginary[0]) + ", " + scalarText(q.imaginary[1]) + ", " +
           scalarText(q.imaginary[2]) + ")";
}
// Numbers and vectors of numbers appended in place (arrays of them are most of a mesh's text);
// the texts of scalarText.
template <class T> void appendScalar(std::string& out, const T& v) {
    if constexpr (std::is_same_v<T, float>) {
        text::appendFloat(out, v);
    } else if constexpr (std::is_same_v<T, double>) {
        text::appendDouble(out, v);
    } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool> && sizeof(T) >= 4) {
        // 24 characters are enough for the longest 64-bit numbers, which take 20, such as
        // -9223372036854775808. The result of to_chars therefore needs no error check, and its ptr
        // marks the end of the digits. No terminating zero is written or needed.
        char buffer[24];
        out.append(buffer, std::to_chars(buffer, buffer + sizeof(buffer), v).ptr);
    } else {
        out += scalarText(v);
    }
}
// More specialized than the template above, so overload resolution picks it for vectors. An array
// of GfVec3f thus appends its components straight to out, without a temporary string for each
// vector.
template <class T, std::size_t N> void appendScalar(std::string& out, const GfVec<T, N>& v) {
    out += '(';
    for (std::size_t i = 0; i < N; ++i) {
        if (i != 0)
            out += ", ";
        appendScalar(out, v[i]);
    }
    out += ')';
}

// Array text: elements in square brackets, and "[]" when there are none. Elements go through
// appendScalar, except bools, which are cast and given to the bool overload.
template <class T> std::string scalarText(const std::vector<T>& items) {
    std::string out = "[";
    bool first = true;
    for (const auto& item : items) {
        out += first ? "" : ", ";
        first = false;
        if constexpr (std::is_same_v<T, bool>)
            out += scalarText(static_cast<bool>(item));
        else
            appendScalar(out, item);
    }
    return out + "]";
}

// Type names of the C++ types, the plain (role-less) names.
template <class T> struct TypeText;
// The primary TypeText template has no definition, so TypeText<T>::value exists just for the types
// listed below. typeNameOf relies on that: a type without an entry is taken for an array, and its
// element type is looked up instead. A new scalar type in the value storage needs an entry here.
#define USDL_TYPE_TEXT(T, text)                                                                                        \
    template <> struct TypeText<T> { static constexpr std::string_view value = text; };
USDL_TYPE_TEXT(bool, "bool")
USDL_TYPE_TEXT(std::uint8_t, "uchar")
USDL_TYPE_TEXT(std::int32_t, "int")
USDL_TYPE_TEXT(std::uint32_t, "uint")
USDL_TYPE_TEXT(std::int64_t, "int64")
USDL_TYPE_TEXT(std::uint64_t, "uint64")
USDL_TYPE_TEXT(GfHalf, "half")
USDL_TYPE_TEXT(float, "float")
USDL_TYPE_TEXT(double, "double")
USDL_TYPE_TEXT(SdfTimeCode, "timecode")
USDL_TYPE_TEXT(std::string, "string")
USDL_TYPE_TEXT(TfToken, "token")
USDL_TYPE_TEXT(SdfAssetPath, "asset")
USDL_TYPE_TEXT(GfVec2h, "half2")
USDL_TYPE_TEXT(GfVec3h, "half3")
USDL_TYPE_TEXT(GfVec4h, "half4")
USDL_TYPE_TEXT(GfVec2f, "float2")
USDL_TYPE_TEXT(GfVec3f, "float3")
USDL_TYPE_TEXT(GfVec4f, "float4")
USDL_TYPE_TEXT(GfVec2d, "double2")
USDL_TYPE_TEXT(GfVec3d, "double3")
USDL_TYPE_TEXT(GfVec4d, "double4")
USDL_TYPE_TEXT(GfVec2i, "int2")
USDL_TYPE_TEXT(GfVec3i, "int3")
USDL_TYPE_TEXT(GfVec4i, "int4")
USDL_TYPE_TEXT(GfMatrix2d, "matrix2d")
USDL_TYPE_TEXT(GfMatrix3d, "matrix3d")
USDL_TYPE_TEXT(GfMatrix4d, "matrix4d")
USDL_TYPE_TEXT(GfQuath, "quath")
USDL_TYPE_TEXT(GfQuatf, "quatf")
USDL_TYPE_TEXT(GfQuatd, "quatd")
#undef USDL_TYPE_TEXT

class Writer {
public:
    // The one output buffer, to which the methods append in document order. primMetadata swaps it
    // for an empty one for a while, so positions in it must not be kept across that call.
    std::string out;

    // Four spaces a level, so depth 2 gives eight. The depth must not be negative, because the
    // cast would turn it into a huge count.
    void indent(int depth) { out.append(static_cast<std::size_t>(depth) * 4, ' '); }

    // Writes the braces and one typed entry a line. The caller has already written whatever stands
    // before the opening brace, and adds the line break after the closing one; depth is the level
    // of the line that holds the opening brace, so entries sit at depth + 1 and the closing brace
    // is back at depth.
    void dictionary(const VtDictionary& entries, int depth) {
        out += "{\n";
        for (const auto& [key, value] : entries) {
            indent(depth + 1);
            if (value.IsDictionary()) {
                out += "dictionary " + keyText(key) + " = ";
                dictionary(value.Get<VtDictionary>(), depth + 1);
            } else {
                const std::string type = typeNameOf(value);
                // typeNameOf gives an empty name for an empty value and also for a value block.
                // Neither can be an entry here, since an entry needs a type before its key.
                if (type.empty())
                    throw std::invalid_argument("a dictionary entry without a value: \"" + key + "\"");
                out += type + " " + keyText(key) + " = " + formatValue(value);
            }
            out += "\n";
        }
        indent(depth);
        out += "}";
    }

    // A key that is an identifier stays bare, and another one, such as "my key", is quoted. Used
    // for dictionary keys and for the set names in variant selections.
    static std::string keyText(const std::string& key) {
        return text::isIdentifier(key) ? key : text::quoteString(key);
    }

    // Dictionaries are handled here and not by formatValue, which starts a new Writer at depth 0
    // and would lose the indentation of the surrounding block.
    void metadataValue(const VtValue& value, int depth) {
        if (value.IsDictionary())
            dictionary(value.Get<VtDictionary>(), depth);
        else
            out += formatValue(value);
    }

    // Writes one statement for each list of the op that has to appear. The key may be a whole
    // declaration head, as attribute and relationship pass it, and the prefix goes in front of
    // that: "prepend rel x = ...". The item callback turns one element into text.
    template <class T, class F> void listOp(const std::string& key, const SdfListOp<T>& op, int depth, F item) {
        const auto write = [&](const char* prefix, const std::vector<T>& items, bool always) {
            if (items.empty() && !always)
                return;
            indent(depth);
            out += prefix + key + " = ";
            // A single item stands without brackets unless alwaysBracketed is set. An empty list
            // has size 0 and so takes the other branch, which gives "[]".
            if (items.size() == 1 && !alwaysBracketed) {
                out += item(items[0]);
            } else {
                out += "[";
                for (std::size_t i = 0; i < items.size(); ++i)
                    out += (i == 0 ? "" : ", ") + item(items[i]);
                out += "]";
            }
            out += "\n";
        };
        // An explicit op replaces the whole list, so its other lists are ignored. It is written
        // even when empty: "references = []" says that there are none, which differs from having
        // no statement at all.
        if (op.isExplicit) {
            write("", op.explicitItems, true);
            return;
        }
        write("delete ", op.deletedItems, false);
        write("add ", op.addedItems, false);
        write("prepend ", op.prependedItems, false);
        write("append ", op.appendedItems, false);
    }
    // A switch for listOp, set by primMetadata around apiSchemas and variantSets so that one item
    // still gets brackets. It must be reset right after the call, or the lists written next would
    // be bracketed too.
    bool alwaysBracketed = false;

    static std::string referenceText(const SdfReference& reference) {
        std::string out = reference.assetPath.empty() ? "" : text::quoteAssetPath(reference.assetPath);
        if (!reference.primPath.IsEmpty())
            out += "<" + reference.primPath.GetString() + ">";
        // Both numbers are written as soon as the offset is not the identity. An offset of 10 with
        // scale 1 thus still names its scale.
        if (!reference.layerOffset.IsIdentity())
            out += " (offset = " + formatDouble(reference.layerOffset.offset) +
                   "; scale = " + formatDouble(reference.layerOffset.scale) + ")";
        return out;
    }

    static std::string pathText(const SdfPath& path) { return "<" + path.GetString() + ">"; }

    // Entries have no type name in front, unlike those of dictionary, so the key must be a plain
    // identifier and is refused otherwise. List order is kept.
    void metadataList(const MetadataList& list, int depth) {
        for (const auto& [key, value] : list) {
            checkName(text::isIdentifier(key), "metadata key", key);
            indent(depth);
            out += key + " = ";
            metadataValue(value, depth);
            out += "\n";
        }
    }

    void layerMetadata(const SdfLayerData& layer) {
        // The start position is remembered so that the opening parenthesis can be put in
        // afterwards. Whether there is any metadata is known only once the fields have been tried,
        // and a layer without any must not get an empty "()".
        const std::size_t start = out.size();
        if (layer.doc)
            out += "    doc = " + text::quoteString(*layer.doc) + "\n";
        if (layer.defaultPrim)
            out += "    defaultPrim = " + text::quoteString(layer.defaultPrim->GetString()) + "\n";
        if (layer.metersPerUnit)
            out += "    metersPerUnit = " + formatDouble(*layer.metersPerUnit) + "\n";
        if (layer.upAxis)
            out += "    upAxis = " + text::quoteString(layer.upAxis->GetString()) + "\n";
        if (!layer.customLayerData.empty()) {
            out += "    customLayerData = ";
            dictionary(layer.customLayerData, 1);
            out += "\n";
        }
        metadataList(layer.otherMetadata, 1);
        if (!layer.subLayers.empty()) {
            out += "    subLayers = [\n";
            for (std::size_t i = 0; i < layer.subLayers.size(); ++i) {
                const SdfSubLayer& sub = layer.subLayers[i];
                out += "        " + text::quoteAssetPath(sub.assetPath);
                if (!sub.layerOffset.IsIdentity())
                    out += " (offset = " + formatDouble(sub.layerOffset.offset) +
                           "; scale = " + formatDouble(sub.layerOffset.scale) + ")";
                // Sub-layers are separated by commas, with none after the last: two entries give
                // one comma. Their order is that of the layer.
                out += i + 1 < layer.subLayers.size() ? ",\n" : "\n";
            }
            out += "    ]\n";
        }
        if (out.size() != start) {
            out.insert(start, "(\n");
            out += ")\n";
        }
    }

    // Collects the metadata in an empty out while the text so far waits in saved, then swaps the
    // two back. Afterwards saved holds the metadata, and the parentheses are written if it is not
    // empty. The closing parenthesis ends without a line break, which the caller adds. Variants
    // use this method as well as prims.
    void primMetadata(const SdfPrimSpec& prim, int depth) {
        const int inner = depth + 1;
        std::string saved;
        saved.swap(out);
        const auto line = [&](const std::string& text) {
            indent(inner);
            out += text + "\n";
        };
        if (prim.kind)
            line("kind = " + text::quoteString(prim.kind->GetString()));
        if (prim.instanceable)
            line(std::string("instanceable = ") + (*prim.instanceable ? "true" : "false"));
        if (prim.active)
            line(std::string("active = ") + (*prim.active ? "true" : "false"));
        // These two lists are bracketed even with one item, as in apiSchemas = ["A"], while a
        // single reference, payload, inherit or specialize is written bare.
        alwaysBracketed = true;
        listOp("apiSchemas", prim.apiSchemas, inner, [](const TfToken& t) { return text::quoteString(t.GetString()); });
        alwaysBracketed = false;
        listOp("references", prim.references, inner, &Writer::referenceText);
        listOp("payload", prim.payloads, inner, &Writer::referenceText);
        listOp("inherits", prim.inherits, inner, &Writer::pathText);
        listOp("specializes", prim.specializes, inner, &Writer::pathText);
        if (!prim.variantSelections.empty()) {
            indent(inner);
            out += "variants = {\n";
            for (const auto& [set, selection] : prim.variantSelections) {
                indent(inner + 1);
                out += "string " + keyText(set) + " = " + text::quoteString(selection) + "\n";
            }
            indent(inner);
            out += "}\n";
        }
        alwaysBracketed = true;
        listOp("variantSets", prim.variantSetNames, inner, [](const std::string& s) { return text::quoteString(s); });
        alwaysBracketed = false;
        if (!prim.customData.empty()) {
            indent(inner);
            out += "customData = ";
            dictionary(prim.customData, inner);
            out += "\n";
        }
        metadataList(prim.otherMetadata, inner);
        saved.swap(out);
        if (!saved.empty()) {
            out += " (\n" + saved;
            indent(depth);
            out += ")";
        }
    }

    void propertyMetadata(const MetadataList& metadata, int depth) {
        if (metadata.empty())
            return;
        out += " (\n";
        metadataList(metadata, depth + 1);
        indent(depth);
        out += ")";
    }

    // Checks the name, the type and the values first, then writes up to three kinds of statement
    // for the one attribute: its declaration with the default, its time samples and its
    // connections. They share the same head, so custom, uniform and the type are repeated in each.
    void attribute(const SdfAttributeSpec& a, int depth) {
        checkName(text::isPropertyName(a.name), "property name", a.name);
        if (!a.typeName.IsValid())
            throw std::invalid_argument("attribute \"" + a.name + "\" has no type");
        // A block stands for "no value" and fits every type, so it skips the test here and in the
        // samples below. The head is built from the declared type and not from the value, because
        // typeNameOf knows just the role-less names.
        if (a.defaultValue && !a.defaultValue->IsBlock() && !holdsType(*a.defaultValue, a.typeName))
            throw std::invalid_argument("the value of attribute \"" + a.name + "\" is not a " +
                                        a.typeName.GetAsToken());
        for (const auto& [time, value] : a.timeSamples)
            if (!value.IsBlock() && !holdsType(value, a.typeName))
                throw std::invalid_argument("a time sample of attribute \"" + a.name + "\" is not a " +
                                            a.typeName.GetAsToken());
        const std::string head = std::string(a.custom ? "custom " : "") +
                                 (a.variability == SdfVariability::UNIFORM ? "uniform " : "") +
                                 a.typeName.GetAsToken() + " " + a.name;
        // An attribute with samples or connections but no default gets no bare declaration, as
        // those statements already declare it. With nothing set at all, the bare "float x" is what
        // keeps it in the text. With a default and samples, both statements appear.
        const bool declared = a.defaultValue.has_value() || (a.timeSamples.empty() && !a.connections);
        if (declared) {
            indent(depth);
            out += head;
            if (a.defaultValue)
                out += " = " + formatValue(*a.defaultValue);
            propertyMetadata(a.metadata, depth);
            out += "\n";
        }
        if (!a.timeSamples.empty()) {
            indent(depth);
            out += head + ".timeSamples = {\n";
            for (const auto& [time, value] : a.timeSamples) {
                indent(depth + 1);
                out += formatDouble(time) + ": " + formatValue(value) + ",\n";
            }
            indent(depth);
            out += "}";
            if (!declared)
                propertyMetadata(a.metadata, depth);
            out += "\n";
        }
        if (a.connections)
            listOp(head + ".connect", *a.connections, depth, &Writer::pathText);
    }

    void relationship(const SdfRelationshipSpec& r, int depth) {
        checkName(text::isPropertyName(r.name), "property name", r.name);
        const std::string head = std::string(r.custom ? "custom " : "") +
                                 (r.variability == SdfVariability::UNIFORM ? "uniform " : "") + "rel " + r.name;
        // Absent targets mean that the relationship is merely declared, as in "rel x". This is not
        // the same as an explicit empty list, which listOp writes as "rel x = []".
        if (!r.targets) {
            indent(depth);
            out += head;
            propertyMetadata(r.metadata, depth);
            out += "\n";
            return;
        }
        listOp(head, *r.targets, depth, &Writer::pathText);
        // The list statements carry no metadata, so it gets a bare declaration of its own after
        // them.
        if (!r.metadata.empty()) {
            indent(depth);
            out += head;
            propertyMetadata(r.metadata, depth);
            out += "\n";
        }
    }

    // Writes the braces and their content: properties, then variant sets, then child prims.
    // Variants and children come back into this method, so the recursion is as deep as the layer
    // is nested.
    void primBody(const SdfPrimSpec& prim, int depth) {
        indent(depth);
        out += "{\n";
        for (const SdfPropertySpec& property : prim.properties) {
            if (const auto* a = std::get_if<SdfAttributeSpec>(&property))
                attribute(*a, depth + 1);
            else
                relationship(std::get<SdfRelationshipSpec>(property), depth + 1);
        }
        for (const SdfVariantSetSpec& set : prim.variantSets) {
            checkName(text::isIdentifier(set.name), "variant set name", set.name);
            out += "\n";
            indent(depth + 1);
            out += "variantSet " + text::quoteString(set.name) + " = {\n";
            // A variant is an SdfPrimSpec too, but just its name, metadata and body are written;
            // its specifier and type are not. The name is quoted and not checked as an identifier.
            for (const SdfPrimSpec& variant : set.variants) {
                indent(depth + 2);
                out += text::quoteString(variant.name);
                primMetadata(variant, depth + 2);
                out += "\n";
                primBody(variant, depth + 2);
            }
            indent(depth + 1);
            out += "}\n";
        }
        for (const SdfPrimSpec& child : prim.children) {
            // A blank line goes before a child unless it would be the first thing inside the
            // braces.
            if (!prim.properties.empty() || &child != &prim.children.front() || !prim.variantSets.empty())
                out += "\n";
            // The parameter prim hides the method of that name, hence this->.
            this->prim(child, depth + 1);
        }
        indent(depth);
        out += "}\n";
    }

    void prim(const SdfPrimSpec& prim, int depth) {
        checkName(text::isIdentifier(prim.name), "prim name", prim.name);
        checkName(prim.typeName.empty() || text::isIdentifier(prim.typeName), "prim type", prim.typeName);
        indent(depth);
        out += prim.specifier == SdfSpecifier::DEF ? "def" : prim.specifier == SdfSpecifier::OVER ? "over" : "class";
        if (!prim.typeName.empty())
            out += " " + prim.typeName;
        out += " " + text::quoteString(prim.name);
        primMetadata(prim, depth);
        out += "\n";
        primBody(prim, depth);
    }
};

} // namespace

// A block is "None". An empty value has no text and throws. Dictionaries need the layout of
// Writer, so they get one of their own starting at depth 0.
std::string formatValue(const VtValue& value) {
    if (value.IsBlock())
        return "None";
    if (value.IsEmpty())
        throw std::invalid_argument("an empty value has no text");
    if (value.IsDictionary()) {
        Writer writer;
        writer.dictionary(value.Get<VtDictionary>(), 0);
        return writer.out;
    }
    return std::visit(
        [](const auto& held) -> std::string {
            using T = std::decay_t<decltype(held)>;
            // The visitor must compile for every type in the storage, including those dealt with
            // above. This branch keeps them away from scalarText, which has no overload for them.
            if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, SdfValueBlock> ||
                          std::is_same_v<T, std::shared_ptr<const VtDictionary>>)
                return {};
            else
                return scalarText(held);
        },
        value.storage());
}

// Gives "int" for a std::int32_t and "int[]" for an array of them. The result is empty for an
// empty value and for a block, which dictionary uses to refuse such entries.
std::string typeNameOf(const VtValue& value) {
    if (value.IsDictionary())
        return "dictionary";
    return std::visit(
        [](const auto& held) -> std::string {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, SdfValueBlock> ||
                          std::is_same_v<T, std::shared_ptr<const VtDictionary>>)
                return {};
            else if constexpr (requires { TypeText<T>::value; })
                return std::string(TypeText<T>::value);
            else
                return std::string(TypeText<typename T::value_type>::value) + "[]";
        },
        value.storage());
}

std::string writeUsda(const SdfLayerData& layer) {
    Writer writer;
    // The header has to be first in the buffer, and the layer metadata must follow it directly,
    // before any prim. A blank line precedes each root prim.
    writer.out = "#usda 1.0\n";
    writer.layerMetadata(layer);
    for (const SdfPrimSpec& prim : layer.rootPrims) {
        writer.out += "\n";
        writer.prim(prim, 0);
    }
    return writer.out;
}

} // namespace usdl
