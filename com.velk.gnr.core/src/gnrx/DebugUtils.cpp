/*
 * Writes attributes, meshes, materials, textures and trim planes as readable text to wide streams,
 * and a shape tree with its reports as a DOT graph file. The dump overloads build on each other: a
 * geometry or a trim plane passes its meshes on, and a material passes on its attributes and
 * textures. For the graph, each shape's reports go through the stream operator into a wide text,
 * are escaped for a label and then converted to UTF-8. A file that cannot be written leads to a
 * logged warning and no exception from the check.
 */
#include "gnrx/DebugUtils.h"

#include "gnrx/Attributable.h"
#include "gnrx/BoundingBox.h"
#include "gnrx/Geometry.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/Material.h"
#include "gnrx/Mesh.h"
#include "gnrx/Reports.h"
#include "gnrx/Shader.h"
#include "gnrx/Shape.h"
#include "gnrx/ShapeIterator.h"
#include "gnrx/Texture.h"
#include "gnrx/TrimPlane.h"
#include "gnrx/URI.h"

#include "util/base/StringConversion.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <locale>
#include <sstream>
#include <vector>

namespace gnrx::DebugUtils {

namespace {

// The values 1 and 2 come out as "(2) [ 1, 2 ]", no values as "(0) [ ]".
void writeVector(std::wostream& out, const std::vector<double>& values) {
    out << L"(" << values.size() << L") ";
    if (values.empty()) {
        out << L"[ ]";
        return;
    }
    out << L"[ ";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0)
            out << L", ";
        out << values[i];
    }
    out << L" ]";
}

// Each value is followed by a space, so 3 and 4 under the key k give "k : PT_INT_ARRAY[2] = [ 3 4
// ]".
template <class Values>
void writeArray(std::wostream& out, const std::wstring& key, const wchar_t* type, const Values& values) {
    out << key << L" : " << type << L"[" << values.size() << L"] = [ ";
    for (const auto& value : values)
        out << value << L' ';
    out << L"]\n";
}

template <class Char> void writeBox(std::basic_ostream<Char>& out, const BoundingBox& box) {
    const std::vector<double>& min = box.getMin();
    const std::vector<double>& max = box.getMax();
    // Takes the shorter of the two vectors, and at most three axes, so a box built from short
    // vectors is not read past its end.
    const std::size_t axes = std::min({min.size(), max.size(), std::size_t{3}});
    out << "[ ";
    for (std::size_t axis = 0; axis < axes; ++axis)
        out << "(" << min[axis] << ", " << max[axis] << ") ";
    out << "]";
}

template <class T> void writeValue(std::wostream& out, const T& value) {
    out << value;
}

// Chosen over the template for shared strings, which would otherwise print the address of the
// string and not its text.
void writeValue(std::wostream& out, const std::shared_ptr<const std::wstring>& value) {
    if (value)
        out << *value;
}

template <class List> void writeList(std::wostream& out, const wchar_t* heading, const List& list) {
    if (list.empty())
        return;
    out << heading << L"[";
    for (const auto& [key, value] : list) {
        out << L" (";
        if (key)
            out << *key;
        out << L" = ";
        writeValue(out, value);
        out << L") ";
    }
    out << L"]\n";
}

void dumpTexture(std::wostream& out, const std::shared_ptr<Texture>& texture) {
    if (texture)
        dump(out, *texture);
    else
        out << L"<invalid>";
}

// The reports text as the inside of a quoted DOT string: quotation marks and backslashes
// escaped, line ends as backslash-n.
std::wstring dotLabelText(const std::wstring& text) {
    std::wstring escaped;
    escaped.reserve(text.size() + 16);
    // The input is read in one pass, so a backslash added for a quotation mark is not itself
    // escaped again.
    for (const wchar_t c : text) {
        switch (c) {
        case L'"':
            escaped += L"\\\"";
            break;
        case L'\\':
            escaped += L"\\\\";
            break;
        case L'\n':
            escaped += L"\\n";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

void warnUnwritable(const std::wstring& fileName) {
    LogFormatter(gnr::LOG_WARNING, "DebugUtils::dump(): could not write the shape tree graph file '%s'") % fileName;
}

} // namespace

void dump(std::wostream& out, const Attributable& attributable) {
    for (const std::wstring& key : attributable.getKeys()) {
        const int type = static_cast<int>(attributable.getType(key));
        switch (type) {
        case Attributable::PT_STRING:
            out << key << L" : PT_STRING = " << attributable.getString(key) << L'\n';
            break;
        case Attributable::PT_FLOAT:
            out << key << L" : PT_FLOAT = " << attributable.getFloat(key) << L'\n';
            break;
        case Attributable::PT_BOOL:
            out << key << L" : PT_BOOL = " << (attributable.getBool(key) ? L"true" : L"false") << L'\n';
            break;
        case Attributable::PT_INT:
            out << key << L" : PT_INT = " << attributable.getInt(key) << L'\n';
            break;
        case Attributable::PT_STRING_ARRAY:
            writeArray(out, key, L"PT_STRING_ARRAY", attributable.getStringArray(key));
            break;
        case Attributable::PT_FLOAT_ARRAY:
            writeArray(out, key, L"PT_FLOAT_ARRAY", attributable.getFloatArray(key));
            break;
        case Attributable::PT_BOOL_ARRAY: {
            // Written here and not by writeArray, which would print the stored bytes as numbers; a
            // nonzero byte counts as true.
            const std::vector<std::uint8_t>& values = attributable.getBoolArray(key);
            out << key << L" : PT_BOOL_ARRAY[" << values.size() << L"] = [ ";
            for (const std::uint8_t value : values)
                out << (value != 0 ? L"true " : L"false ");
            out << L"]\n";
            break;
        }
        case Attributable::PT_INT_ARRAY:
            writeArray(out, key, L"PT_INT_ARRAY", attributable.getIntArray(key));
            break;
        default:
            // A type without a case above leaves no line in the output.
            LogFormatter(gnr::LOG_DEBUG, "DebugUtils::dump(): ignored atttribute '%s' with type %d") % key % type;
        }
    }
}

void dump(std::wostream& out, const Geometry& geometry) {
    for (const std::shared_ptr<Mesh>& mesh : geometry.getMeshes())
        if (mesh)
            dump(out, *mesh);
}

void dump(std::wostream& out, const Mesh& mesh) {
    out << L"Mesh '" << mesh.getName() << L"'\n";
    out << L"    faceCount    : " << mesh.getFaceCount() << L'\n';
    out << L"    vertexCoords : ";
    writeVector(out, mesh.getVertexCoords());
    out << L"\n    normalCoords : ";
    writeVector(out, mesh.getVertexNormalsCoords());
    out << L'\n';
    const std::size_t sets = mesh.getUVSetsCount();
    for (std::size_t set = 0; set < sets; ++set) {
        const std::vector<double>& uvs = mesh.getUVCoords(static_cast<std::uint32_t>(set));
        // An empty set is left out but keeps its number: with sets 0 and 2 filled, the lines read
        // uvCoords(0) and uvCoords(2).
        if (uvs.empty())
            continue;
        out << L"    uvCoords(" << set << L") : ";
        writeVector(out, uvs);
        out << L'\n';
    }
}

void dump(std::wostream& out, const Texture& texture) {
    // A texture that is not valid is not asked for its URI; a valid one without a URI gets the
    // same marker.
    const std::shared_ptr<URI> uri = texture.isValid() ? texture.getURI() : nullptr;
    if (uri)
        out << uri->getText();
    else
        out << L"<invalid>";
}

void dump(std::wostream& out, const Material& material) {
    out << L"Material, name = '" << material.name() << L"'\n";
    // The cast picks the Attributable overload; without it this function would call itself without
    // end.
    dump(out, static_cast<const Attributable&>(material));
    const std::shared_ptr<Shader> shader = material.getShader();
    if (!shader)
        return;
    // This second pass goes by the shader's keys and writes the texture types, skipping the
    // others.
    for (const std::wstring& key : shader->getKeys()) {
        const int type = static_cast<int>(material.getType(key));
        if (type == Material::PT_TEXTURE) {
            out << key << L" : PT_TEXTURE = ";
            dumpTexture(out, material.getTexture(key));
            out << L'\n';
        } else if (type == Material::PT_TEXTURE_ARRAY) {
            out << key << L" : PT_TEXTURE_ARRAY = [ ";
            for (const std::shared_ptr<Texture>& texture : material.getTextureArray(key)) {
                dumpTexture(out, texture);
                out << L' ';
            }
            out << L"]\n";
        }
    }
}

void dump(std::wostream& out, const TrimPlane& trimPlane) {
    out << L"TrimPlane, isHorizontal = " << trimPlane.isHorizontal() << L", isVertical = " << trimPlane.isVertical()
        << L", isLimited = " << trimPlane.isLimited() << L", orig edge: (";
    const std::vector<double>& edge = trimPlane.getOrigEdgeCoords();
    // The edge is printed as two points of x, y and z. Missing numbers print as 0, so an edge of
    // three values ends in (0, 0, 0).
    const auto coordinate = [&](std::size_t i) { return i < edge.size() ? edge[i] : 0.0; };
    out << coordinate(0) << L", " << coordinate(1) << L", " << coordinate(2) << L") - (" << coordinate(3) << L", "
        << coordinate(4) << L", " << coordinate(5) << L")" << L", mesh = ";
    // Without a mesh the text ends after the equals sign, with no line end.
    if (const std::shared_ptr<Mesh> mesh = trimPlane.getMesh())
        dump(out, *mesh);
}

void dump(GenerateContext& context, std::size_t initialShapeIndex, const std::wstring& fileName) {
    const std::string path = util::toUTF8FromUTF16(fileName);
    // Binary mode keeps the line ends as written on Windows too, and truncation replaces the
    // content of an existing file.
    std::ofstream file(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!file) {
        warnUnwritable(fileName);
        return;
    }
    // A global locale with digit grouping could write the ID 1234 as 1,234, which would break the
    // graph; the text stream below gets the same locale for the numbers in the reports.
    file.imbue(std::locale::classic());
    file << "digraph {\n";
    const std::shared_ptr<DepthFirstIterator> shapes = DepthFirstIterator::create(context, initialShapeIndex);
    std::wostringstream text;
    text.imbue(std::locale::classic());
    // A null shape ends the walk. Each shape yields an edge from its parent's ID and a node line
    // whose label holds its own ID and its reports.
    while (const std::shared_ptr<Shape> shape = shapes->getNext()) {
        const std::uint32_t id = shape->getID();
        file << shape->getParentID() << " -> " << id << ";\n";
        const auto reports =
            std::make_shared<Reports>(shape->getBoolReports(), shape->getFloatReports(), shape->getStringReports());
        // Empties the stream for the next shape; otherwise each label would repeat the reports of
        // the shapes before it.
        text.str(std::wstring());
        text << reports;
        file << id << " [label=\"" << id << "\\n" << util::toUTF8FromUTF16(dotLabelText(text.str())) << "\"];\n";
    }
    file << "}\n";
    file.close();
    // Checked after close, which flushes the buffer, so a disk that fills up late is reported as
    // well.
    if (!file)
        warnUnwritable(fileName);
}

std::ostream& operator<<(std::ostream& out, const BoundingBox& box) {
    writeBox(out, box);
    return out;
}

std::wostream& operator<<(std::wostream& out, const BoundingBox& box) {
    writeBox(out, box);
    return out;
}

std::wostream& operator<<(std::wostream& out, const std::shared_ptr<Reports>& reports) {
    out << L"reports {\n";
    // A null pointer gives the same empty braces as reports without entries.
    if (reports) {
        writeList(out, L"   bools  : ", reports->bools);
        writeList(out, L"   floats : ", reports->floats);
        writeList(out, L"   strings: ", reports->strings);
    }
    out << L"}";
    return out;
}

} // namespace gnrx::DebugUtils
