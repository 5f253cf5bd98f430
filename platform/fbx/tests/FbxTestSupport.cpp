/*
 * Builds and checks data for the record tests: it predicts what a record tree looks like after a
 * trip through the text form, assembles a small box scene, and scans finished files for object
 * records that lack a nested list. The prediction walks the tree recursively and converts each
 * property by its stored type. The scan walks the raw bytes itself instead of calling the reader,
 * so its result does not depend on the reader's behavior.
 */
#include "FbxTestSupport.h"

#include <cstring>
#include <limits>

namespace fbxtest {

using namespace fbxrec;

namespace {

// Turns every 3 bytes into four 6-bit digits and pads the last group with '='. For example, the
// single byte 0xFF becomes 0xFF0000, giving digits 63 and 48, so the result is "/w==".
std::string base64(const std::vector<std::uint8_t>& bytes) {
    static constexpr char a[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += {a[(v >> 18) & 63], a[(v >> 12) & 63], a[(v >> 6) & 63], a[v & 63]};
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = bytes[i] << 16;
        out += {a[(v >> 18) & 63], a[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out += {a[(v >> 18) & 63], a[(v >> 12) & 63], a[(v >> 6) & 63], '='};
    }
    return out;
}

// Chooses one element type for the whole array: a single 2147483648 among small values makes every
// element int64. An empty array never enters the loop and becomes int32.
template <typename T> Property integerArray(const std::vector<T>& v) {
    for (T x : v)
        if (static_cast<std::int64_t>(x) < std::numeric_limits<std::int32_t>::min() ||
            static_cast<std::int64_t>(x) > std::numeric_limits<std::int32_t>::max())
            return Property(std::vector<std::int64_t>(v.begin(), v.end()));
    return Property(std::vector<std::int32_t>(v.begin(), v.end()));
}

Property widen(const Property& p) {
    return std::visit(
        [](const auto& v) -> Property {
            using T = std::decay_t<decltype(v)>;
            // The bool test has to come before the is_integral branch, because bool is an integral
            // type and would otherwise turn into an int64.
            if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string> || std::is_same_v<T, double>)
                return Property(v);
            else if constexpr (std::is_same_v<T, float>)
                return Property(static_cast<double>(v));
            else if constexpr (std::is_integral_v<T>)
                return Property(static_cast<std::int64_t>(v));
            else if constexpr (std::is_same_v<T, RawBytes>)
                return Property(base64(v.bytes));
            else if constexpr (std::is_same_v<T, std::vector<float>>)
                return v.empty() ? Property(std::vector<std::int32_t>{})
                                 : Property(std::vector<double>(v.begin(), v.end()));
            else if constexpr (std::is_same_v<T, std::vector<double>>)
                return v.empty() ? Property(std::vector<std::int32_t>{}) : Property(v);
            else
                return integerArray(v);
        },
        p.value);
}

} // namespace

// Properties and children keep their order, and names are copied unchanged. Every RawBytes
// property becomes base64 here whatever the record's name, so a tree holding raw bytes under
// "Content" would not match the text form.
Record widenedForText(const Record& r) {
    Record out(r.name);
    for (const Property& p : r.properties)
        out.properties.push_back(widen(p));
    for (const Record& c : r.children)
        out.children.push_back(widenedForText(c));
    return out;
}

std::vector<Record> widenedForText(std::span<const Record> records) {
    std::vector<Record> out;
    for (const Record& r : records)
        out.push_back(widenedForText(r));
    return out;
}

// The object ids 1000, 2000 and 3000 are repeated in the Connections at the end, so both places
// must change together. The version goes only into the FBXVersion record; the layout of the
// records does not depend on it.
std::vector<Record> boxRecordSet(bool binaryNames, std::uint32_t version) {
    auto objectName = [&](const char* name, const char* cls) {
        // The explicit length 2 is needed because a string built from the bare literal would stop
        // at its leading NUL and lose both separator bytes.
        return binaryNames ? std::string(name) + std::string("\0\1", 2) + cls : std::string(cls) + "::" + name;
    };
    const double sx = 1.0, sy = 2.0, sz = 3.0;
    // Eight corners of three coordinates each, the z = 0 face first and then z = sz in the same
    // order, so corner i + 4 lies straight above corner i.
    std::vector<double> vertices = {0, 0, 0, sx, 0, 0, sx, sy, 0, 0, sy, 0, 0, 0, sz, sx, 0, sz, sx, sy, sz, 0, sy, sz};
    // Quads; the last index of each polygon is stored as -(index + 1).
    std::vector<std::int32_t> polygons = {0, 3, 2, ~1, 4, 5, 6, ~7, 0, 1, 5, ~4, 1, 2, 6, ~5, 2, 3, 7, ~6, 3, 0, 4, ~7};

    std::vector<Record> set;
    set.emplace_back("FBXHeaderExtension", std::vector<Property>{},
                     std::vector<Record>{Record("FBXHeaderVersion", {std::int32_t(1003)}),
                                         Record("FBXVersion", {std::int32_t(version)}),
                                         Record("Creator", {"record layer test"})});
    set.emplace_back("GlobalSettings", std::vector<Property>{},
                     std::vector<Record>{Record("Version", {std::int32_t(1000)}),
                                         Record("Properties70", {},
                                                {Record("P", {"UnitScaleFactor", "double", "Number", "", 100.0}),
                                                 Record("P", {"UpAxis", "int", "Integer", "", std::int32_t(1)})})});
    Record geometry("Geometry", {std::int64_t(1000), objectName("Box", "Geometry"), "Mesh"});
    geometry.children.emplace_back("Vertices", std::vector<Property>{std::move(vertices)});
    geometry.children.emplace_back("PolygonVertexIndex", std::vector<Property>{std::move(polygons)});
    geometry.children.emplace_back("GeometryVersion", std::vector<Property>{std::int32_t(124)});
    geometry.children.emplace_back("LayerElementMaterial", std::vector<Property>{std::int32_t(0)},
                                   std::vector<Record>{Record("Version", {std::int32_t(101)}), Record("Name", {""}),
                                                       Record("MappingInformationType", {"AllSame"}),
                                                       Record("ReferenceInformationType", {"IndexToDirect"}),
                                                       Record("Materials", {std::vector<std::int32_t>{0}})});
    geometry.children.emplace_back(
        "Layer", std::vector<Property>{std::int32_t(0)},
        std::vector<Record>{Record("Version", {std::int32_t(100)}), Record("LayerElement", {},
                                                                           {Record("Type", {"LayerElementMaterial"}),
                                                                            Record("TypedIndex", {std::int32_t(0)})})});
    Record model(
        "Model", {std::int64_t(2000), objectName("Box", "Model"), "Mesh"},
        {Record("Version", {std::int32_t(232)}), Record("Shading", {true}), Record("Culling", {"CullingOff"})});
    Record material("Material", {std::int64_t(3000), objectName("Red", "Material"), ""},
                    {Record("Version", {std::int32_t(102)}), Record("ShadingModel", {"lambert"}),
                     Record("MultiLayer", {std::int32_t(0)}),
                     Record("Properties70", {}, {Record("P", {"DiffuseColor", "Color", "", "A", 1.0, 0.0, 0.0})})});
    set.emplace_back("Objects", std::vector<Property>{},
                     std::vector<Record>{std::move(geometry), std::move(model), std::move(material)});
    // Each entry names the child id first and then its parent: the model hangs under the root, id
    // 0, and the geometry and material hang under the model.
    set.emplace_back("Connections", std::vector<Property>{},
                     std::vector<Record>{Record("C", {"OO", std::int64_t(2000), std::int64_t(0)}),
                                         Record("C", {"OO", std::int64_t(1000), std::int64_t(2000)}),
                                         Record("C", {"OO", std::int64_t(3000), std::int64_t(2000)})});
    return set;
}

std::string fixturePath(const std::string& name) {
    return std::string(GNR_FBX_FIXTURES) + "/" + name;
}

// Picks the binary or the text scan by the signature at the start of the file. Names come back in
// file order, with repeats kept; a file without an "Objects" record gives an empty result.
std::vector<std::string> objectRecordsWithoutList(const Bytes& file) {
    std::vector<std::string> found;
    static constexpr char kBinary[] = "Kaydara FBX Binary  ";
    // The length leaves out the literal's own terminator. Requiring more than 27 bytes makes the
    // version at offset 23 readable and leaves at least one byte after the header.
    if (file.size() > 27 && std::memcmp(file.data(), kBinary, sizeof kBinary - 1) == 0) {
        std::uint32_t version = 0;
        std::memcpy(&version, file.data() + 23, 4);
        // The three leading header fields are 8 bytes wide from version 7500 on and 4 bytes
        // before, so the fixed part of a record takes 25 or 13 bytes, including the one-byte name
        // length.
        const std::size_t width = version >= 7500 ? 8 : 4;
        // End offset, property count, property bytes, name length, name.
        struct Header {
            std::uint64_t end = 0, propertyBytes = 0, nameLength = 0;
            std::string name;
            std::uint64_t propertiesEnd = 0;
        };
        const auto header = [&](std::uint64_t at) {
            Header h;
            const auto field = [&](std::size_t k) {
                // Starting from zero matters for 4-byte fields, where the copy fills only half of
                // the value.
                std::uint64_t v = 0;
                std::memcpy(&v, file.data() + at + k * width, width);
                return v;
            };
            // A header that does not fit in the file comes back with end 0, which both loops below
            // treat as the end of the list.
            if (at + 3 * width + 1 > file.size())
                return h;
            h.end = field(0);
            h.propertyBytes = field(2);
            h.nameLength = file[at + 3 * width];
            if (at + 3 * width + 1 + h.nameLength <= file.size())
                h.name.assign(reinterpret_cast<const char*>(file.data() + at + 3 * width + 1), h.nameLength);
            // With 4-byte fields, a record at 27 named "Objects" with no properties has its
            // properties end at 27 + 12 + 1 + 7 = 47.
            h.propertiesEnd = at + 3 * width + 1 + h.nameLength + h.propertyBytes;
            return h;
        };
        for (std::uint64_t at = 27; at < file.size();) {
            const Header top = header(at);
            // Besides the closing record, this stops at an end offset that does not move forward,
            // so the loop cannot run forever on a damaged file.
            if (top.end == 0 || top.end <= at)
                break;
            if (top.name == "Objects")
                for (std::uint64_t child = top.propertiesEnd; child < top.end;) {
                    const Header h = header(child);
                    if (h.end == 0 || h.end <= child)
                        break; // the NULL record closing the list
                    // Any nested list, even one holding nothing but its closing record, puts the
                    // record's end beyond its properties. Equality therefore means that there is
                    // no list at all.
                    if (h.end == h.propertiesEnd)
                        found.push_back(h.name);
                    child = h.end;
                }
            at = top.end;
        }
        return found;
    }
    const std::string text(file.begin(), file.end());
    // The leading newline ties the match to the start of a line, so an indented "Objects: " is not
    // taken for the top-level record.
    std::size_t at = text.find("\nObjects: ");
    if (at == std::string::npos)
        return found;
    at = text.find('\n', at + 1);
    // Here `at` is always the newline before the line to examine. The walk ends at a '}' in the
    // first column, which closes Objects, or at the end of the text.
    while (at != std::string::npos && at + 1 < text.size() && text[at + 1] != '}') {
        const std::size_t end = text.find('\n', at + 1);
        const std::string line = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        // A record directly in Objects: one tab, a name and its colon.
        if (line.size() > 1 && line[0] == '\t' && line[1] != '\t' && line[1] != '}' &&
            line.find(':') != std::string::npos && line.substr(line.size() - 2) != " {")
            found.push_back(line.substr(1, line.find(':') - 1));
        at = end;
    }
    return found;
}

} // namespace fbxtest
