// Example host program: starts the runtime with the adaptors plug-in, reports which runtime it
// talks to and which encoders and decoders it offers, opens the example rule package (made by the
// build) as a resolve map and lists its keys, generates the buildings of the package's rule file on
// a block of nine 20 x 20 lots on four worker threads, one output folder per format, prints per
// format the files written and what they hold, draws the block into picture/block.png with the
// viewport renderer, and shuts the runtime down. The runtime's warnings and errors go to standard
// error. Exits 1 when an encoder failed.
#include "BlockPicture.h"
#include "gnr/API.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/FileOutputCallbacks.h"
#include "gnrtest/NullQNCallbacks.h"

#include <archive.h>
#include <archive_entry.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Wide text as UTF-8 for the terminal, through the runtime's buffer protocol (size first).
std::string utf8(const wchar_t* text) {
    size_t size = 0;
    gnr::StringUtils::toUTF8FromUTF16(text, nullptr, &size);
    std::string result(size, '\0');
    gnr::StringUtils::toUTF8FromUTF16(text, result.data(), &size);
    result.resize(result.empty() ? 0 : result.size() - 1);
    return result;
}

// Asks for the size first, then fetches the ";"-terminated list and prints one id per line.
void printIds(const char* title, const wchar_t* (*list)(wchar_t*, size_t*, gnr::Status*)) {
    size_t size = 0;
    gnr::Status status = gnr::STATUS_OK;
    list(nullptr, &size, &status);
    std::vector<wchar_t> buffer(size);
    list(buffer.data(), &size, &status);
    if (status != gnr::STATUS_OK) {
        std::printf("  %s: failed: %s\n", title, gnr::getStatusDescription(status));
        return;
    }
    std::printf("  %s:\n", title);
    const std::wstring text(buffer.data());
    std::size_t start = 0;
    for (std::size_t end = text.find(L';'); end != std::wstring::npos; end = text.find(L';', start)) {
        std::printf("    %s\n", utf8(text.substr(start, end - start).c_str()).c_str());
        start = end + 1;
    }
    if (text.empty())
        std::printf("    (none)\n");
}

// A file path as the path of a "file" URI: every byte of its UTF-8 form other than letters,
// digits, "-._~" and "/" is percent-encoded, so that blanks, non-ASCII letters and above all "!"
// (which would split the URI into a container and an entry) stay part of the path.
std::wstring fileURIText(const std::wstring& path) {
    static const char* const HEX = "0123456789ABCDEF";
    std::wstring text = L"file:";
    for (const unsigned char c : utf8(path.c_str())) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            text += static_cast<wchar_t>(c);
        } else {
            text += L'%';
            text += static_cast<wchar_t>(HEX[c >> 4]);
            text += static_cast<wchar_t>(HEX[c & 15]);
        }
    }
    return text;
}

struct Destroy {
    void operator()(const gnr::Object* object) const {
        if (object != nullptr)
            object->destroy();
    }
};
template <class T> using Owned = std::unique_ptr<T, Destroy>;

// Opens a rule package through the adaptors plug-in and prints each key with the URI it maps to.
Owned<const gnr::ResolveMap> openRulePackage(const std::wstring& packagePath) {
    const std::wstring uri = fileURIText(packagePath);
    gnr::Status status = gnr::STATUS_OK;
    Owned<const gnr::ResolveMap> map(gnr::createResolveMap(uri.c_str(), nullptr, &status));
    if (map == nullptr) {
        std::printf("  rule package: failed: %s\n", gnr::getStatusDescription(status));
        return map;
    }
    std::printf("  rule package %s:\n", utf8(packagePath.c_str()).c_str());
    size_t count = 0;
    const wchar_t* const* keys = map->getKeys(&count, &status);
    for (size_t i = 0; i < count; ++i)
        std::printf("    %s -> %s\n", utf8(keys[i]).c_str(), utf8(map->getString(keys[i], &status)).c_str());
    return map;
}

// The rules and attributes the package's rule file declares.
void printRuleFile(const gnr::ResolveMap& package) {
    gnr::Status status = gnr::STATUS_OK;
    const wchar_t* uri = package.getString(L"rules/main.srb", &status);
    const Owned<const gnr::RuleFileInfo> info(uri != nullptr ? gnr::createRuleFileInfo(uri, nullptr, &status)
                                                             : nullptr);
    if (info == nullptr) {
        std::printf("  rule file: failed: %s\n", gnr::getStatusDescription(status));
        return;
    }
    std::printf("  rule file rules/main.srb:\n");
    for (size_t i = 0; i < info->getRuleCount(); ++i)
        std::printf("    rule %s\n", utf8(info->getRule(i)->getName()).c_str());
    for (size_t i = 0; i < info->getAttributeCount(); ++i)
        std::printf("    attribute %s\n", utf8(info->getAttribute(i)->getName()).c_str());
}

// One output folder per format: the encoders that write it and how to count the triangles of a
// file it wrote (null: not counted here).
// The lots of the block.
constexpr int LOTS = 9;

struct Format {
    const char* name;
    const wchar_t* folder;
    std::vector<const wchar_t*> encoderIds;
    std::uint64_t (*countTriangles)(const std::filesystem::path& file);
    // String options set on the first encoder's defaults.
    std::vector<std::pair<const wchar_t*, const wchar_t*>> options = {};
    // String arrays of one entry each, set on the first encoder's defaults.
    std::vector<std::pair<const wchar_t*, const wchar_t*>> arrayOptions = {};
    // The format's folder as the first encoder's outputPath (an encoder that writes its files itself).
    bool folderAsOutputPath = false;
    // An int-array option of the first encoder that gives each lot its layer: every lot in the first.
    const wchar_t* lotLayers = nullptr;
};

// The layer of the web scene document, named in its options and in the lot's attributes.
constexpr const wchar_t* WEB_SCENE_LAYER = L"building";

// Triangles of the faces of an OBJ file: n - 2 per face of n corners.
std::uint64_t countObjTriangles(const std::filesystem::path& file) {
    if (file.extension() != ".obj")
        return 0;
    std::ifstream in(file);
    std::uint64_t triangles = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 2 || line[0] != 'f' || line[1] != ' ')
            continue;
        std::istringstream corners(line.substr(2));
        std::uint64_t n = 0;
        for (std::string corner; corners >> corner;)
            ++n;
        triangles += n >= 3 ? n - 2 : 0;
    }
    return triangles;
}

// Triangles of the primitives of a COLLADA document: `count` of each triangles element, n - 2 per
// face of each polylist's vcount and per p element of polygons.
std::uint64_t countColladaTriangles(const std::filesystem::path& file) {
    if (file.extension() != ".dae")
        return 0;
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::uint64_t triangles = 0;
    const auto attribute = [&](std::size_t at, const std::string& name) -> std::uint64_t {
        const std::size_t end = text.find('>', at);
        const std::size_t found = text.find(" " + name + "=\"", at);
        return found < end ? std::stoull(text.substr(found + name.size() + 3)) : 0;
    };
    for (std::size_t at = text.find("<triangles "); at != std::string::npos; at = text.find("<triangles ", at + 1))
        triangles += attribute(at, "count");
    for (std::size_t at = text.find("<vcount>"); at != std::string::npos; at = text.find("<vcount>", at + 1)) {
        std::istringstream counts(text.substr(at + 8, text.find("</vcount>", at) - at - 8));
        for (std::uint64_t n = 0; counts >> n;)
            triangles += n >= 3 ? n - 2 : 0;
    }
    return triangles;
}

// Triangles of the primitives of a GLB file: its JSON chunk's index count (or, without indices,
// position count) of each triangle-list primitive, over three.
std::uint64_t countGlbTriangles(const std::filesystem::path& file) {
    if (file.extension() != ".glb")
        return 0;
    std::ifstream in(file, std::ios::binary);
    std::uint32_t header[5] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header) || header[0] != 0x46546C67u ||
        header[4] != 0x4E4F534Au)
        return 0;
    std::string text(header[3], '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (!document.is_object())
        return 0;
    const auto count = [&](std::size_t accessor) -> std::uint64_t {
        return document["accessors"].at(accessor).value("count", std::uint64_t{0});
    };
    std::uint64_t triangles = 0;
    for (const auto& mesh : document.value("meshes", nlohmann::json::array()))
        for (const auto& primitive : mesh.value("primitives", nlohmann::json::array())) {
            if (primitive.value("mode", 4) != 4)
                continue;
            if (primitive.contains("indices"))
                triangles += count(primitive["indices"].get<std::size_t>()) / 3;
            else if (primitive.contains("attributes") && primitive["attributes"].contains("POSITION"))
                triangles += count(primitive["attributes"]["POSITION"].get<std::size_t>()) / 3;
        }
    return triangles;
}

// Triangles of a shape-buffer block: one multipatch record (little-endian: shape type, box,
// part and point counts, part starts, part descriptors). Triangle lists give n / 3, strips and
// fans n - 2; a ring of n points repeats its first point, so an outer ring adds n - 3 and each
// inner ring n + 1 (a polygon of m corners and h holes of m_j corners has m - 2 + sum(m_j + 2)).
// Anything that is not a whole multipatch record counts 0.
std::uint64_t countShapeBufferTriangles(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto u32 = [&](std::size_t at) -> std::uint32_t {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    constexpr std::size_t COUNTS = 4 + 4 * 8;
    if (bytes.size() < COUNTS + 8 || (u32(0) & 0xFFu) != 54)
        return 0;
    const std::uint64_t parts = u32(COUNTS), points = u32(COUNTS + 4);
    if (COUNTS + 8 + 8 * parts > bytes.size())
        return 0;
    std::uint64_t triangles = 0;
    for (std::uint64_t i = 0; i < parts; ++i) {
        const std::uint64_t begin = u32(COUNTS + 8 + 4 * i);
        const std::uint64_t end = i + 1 < parts ? u32(COUNTS + 8 + 4 * (i + 1)) : points;
        const std::uint64_t n = end > begin ? end - begin : 0;
        switch (u32(COUNTS + 8 + 4 * (parts + i)) & 0xFu) {
        case 0:
        case 1:
            triangles += n >= 3 ? n - 2 : 0;
            break;
        case 2:
        case 4:
            triangles += n >= 4 ? n - 3 : 0;
            break;
        case 3:
        case 5:
            triangles += n >= 4 ? n + 1 : 0;
            break;
        case 6:
            triangles += n / 3;
            break;
        default:
            break;
        }
    }
    return triangles;
}

// Triangles of the polygons of a text FBX file: each "PolygonVertexIndex" list ends a polygon
// with a negative (bit-inverted) index, n - 2 per polygon of n corners.
std::uint64_t countFbxTriangles(const std::filesystem::path& file) {
    if (file.extension() != ".fbx")
        return 0;
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::uint64_t triangles = 0;
    for (std::size_t at = text.find("PolygonVertexIndex:"); at != std::string::npos;
         at = text.find("PolygonVertexIndex:", at + 1)) {
        const std::size_t begin = text.find("a:", at);
        const std::size_t end = text.find('}', begin);
        if (begin == std::string::npos || end == std::string::npos)
            break;
        std::istringstream values(text.substr(begin + 2, end - begin - 2));
        std::uint64_t corners = 0;
        for (std::string value; std::getline(values, value, ',');) {
            ++corners;
            if (value.find('-') != std::string::npos) {
                triangles += corners >= 3 ? corners - 2 : 0;
                corners = 0;
            }
        }
    }
    return triangles;
}

// The bytes of a gzip stream (zlib with gzip framing); empty when it does not inflate.
std::string gunzip(const std::string& compressed) {
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return {};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    std::string out;
    char chunk[1 << 16];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - stream.avail_out);
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END ? out : std::string();
}

// Decoded length of a base64 text (its padding left out).
std::uint64_t base64Bytes(const std::string& text) {
    std::size_t n = text.size();
    while (n > 0 && text[n - 1] == '=')
        --n;
    return n * 3 / 4;
}

// Triangles of a web scene document: every geometry an object places, its triangle faces' index
// lists (base64 little-endian 32-bit indices, or JSON arrays) over three.
std::uint64_t countWebSceneTriangles(const std::filesystem::path& file) {
    if (file.extension() != ".3ws")
        return 0;
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0x1F && static_cast<unsigned char>(text[1]) == 0x8B)
        text = gunzip(text);
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (!document.is_object() || !document.contains("objects") || !document.contains("geometries"))
        return 0;
    const nlohmann::json& geometries = document["geometries"];
    const auto trianglesOf = [&](const std::string& name) -> std::uint64_t {
        std::uint64_t triangles = 0;
        if (!geometries.contains(name))
            return 0;
        for (const auto& face : geometries[name]["params"].value("faces", nlohmann::json::array())) {
            if (face.value("type", "") != "triangle" || !face.contains("indices") ||
                !face["indices"].contains("position"))
                continue;
            const auto& position = face["indices"]["position"];
            triangles += position.is_string() ? base64Bytes(position.get<std::string>()) / 12 : position.size() / 3;
        }
        return triangles;
    };
    std::uint64_t triangles = 0;
    for (const auto& object : document["objects"])
        for (const auto& placed : object["params"].value("geometries", nlohmann::json::array()))
            if (placed.contains("geometry") && placed["geometry"].is_string())
                triangles += trianglesOf(placed["geometry"].get<std::string>());
    return triangles;
}

// Triangles of a scene layer package: the vertex counts of the leaf nodes of its node pages over
// three (inner nodes repeat their children's geometry at a lower level of detail).
std::uint64_t countSceneLayerTriangles(const std::filesystem::path& file) {
    if (file.extension() != ".slpk")
        return 0;
    archive* package = archive_read_new();
    archive_read_support_format_zip(package);
    std::uint64_t vertices = 0;
    if (archive_read_open_filename(package, file.string().c_str(), 1 << 16) == ARCHIVE_OK) {
        archive_entry* entry = nullptr;
        while (archive_read_next_header(package, &entry) == ARCHIVE_OK) {
            const std::string name = archive_entry_pathname(entry);
            if (name.rfind("nodepages/", 0) != 0)
                continue;
            std::string bytes(static_cast<std::size_t>(archive_entry_size(entry)), '\0');
            if (archive_read_data(package, bytes.data(), bytes.size()) != static_cast<la_ssize_t>(bytes.size()))
                break;
            if (name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0)
                bytes = gunzip(bytes);
            const nlohmann::json page = nlohmann::json::parse(bytes, nullptr, false);
            if (!page.is_object())
                continue;
            for (const auto& node : page.value("nodes", nlohmann::json::array()))
                if (!node.contains("children") && node.contains("mesh") && node["mesh"].is_object())
                    vertices += node["mesh"]["geometry"].value("vertexCount", std::uint64_t{0});
        }
    }
    archive_read_free(package);
    return vertices / 3;
}

const std::vector<Format>& formats() {
    static const std::vector<Format> all = {
        {"OBJ", L"obj", {L"com.velk.gnr.codecs.OBJEncoder"}, &countObjTriangles},
        {"COLLADA", L"collada", {L"com.velk.gnr.codecs.ColladaEncoder"}, &countColladaTriangles},
        {"glTF", L"gltf", {L"com.velk.gnr.codecs.GLTFEncoder"}, &countGlbTriangles},
        {"shape buffers", L"shapebuffer", {L"com.velk.gnr.codecs.ShapeBufferEncoder"}, &countShapeBufferTriangles},
        {"FBX", L"fbx", {L"com.velk.gnr.codecs.FBXEncoder"}, &countFbxTriangles, {{L"fileType", L"TEXT"}}},
        {"web scene",
         L"webscene",
         {L"com.velk.gnr.codecs.WebSceneEncoder"},
         &countWebSceneTriangles,
         {{L"baseName", L"building"}},
         {{L"layerUID", WEB_SCENE_LAYER}, {L"layerName", L"Building"}}},
        {"scene layer", L"scenelayer", {L"com.velk.gnr.codecs.I3SEncoder"}, &countSceneLayerTriangles},
        {"Alembic", L"alembic", {L"com.velk.gnr.codecs.AlembicEncoder"}, nullptr},
        {"USD",
         L"usd",
         {L"com.velk.gnr.codecs.USDEncoder"},
         nullptr,
         {{L"fileType", L"USDZ"}},
         {},
         false,
         L"layerMapping"},
        {"Datasmith", L"datasmith", {L"com.velk.gnr.unreal.encoder"}, &countGlbTriangles, {}, {}, true},
        {"reports",
         L"reports",
         {L"com.velk.gnr.core.SRLPrintEncoder", L"com.velk.gnr.core.SRLErrorEncoder",
          L"com.velk.gnr.core.SRLReportEncoder", L"com.velk.gnr.core.AttributeEvalEncoder"},
         nullptr},
    };
    return all;
}

// The encoders' default options (the format's own options on the first), validated by their
// infos; the status of the first that fails.
gnr::Status validatedOptions(const Format& format, const std::filesystem::path& folder,
                             std::vector<Owned<const gnr::AttributeMap>>& out, std::wstring& failedId) {
    for (const wchar_t* id : format.encoderIds) {
        Owned<gnr::AttributeMapBuilder> given(gnr::AttributeMapBuilder::create());
        if (id == format.encoderIds.front())
            for (const auto& [key, value] : format.options)
                given->setString(key, value);
        if (id == format.encoderIds.front())
            for (const auto& [key, value] : format.arrayOptions)
                given->setStringArray(key, &value, 1);
        if (id == format.encoderIds.front() && format.folderAsOutputPath)
            given->setString(L"outputPath", folder.wstring().c_str());
        if (id == format.encoderIds.front() && format.lotLayers != nullptr) {
            const std::int32_t firstLayer[LOTS] = {};
            given->setIntArray(format.lotLayers, firstLayer, LOTS);
        }
        const Owned<const gnr::AttributeMap> options(given->createAttributeMap());
        gnr::Status status = gnr::STATUS_OK;
        const Owned<const gnr::EncoderInfo> info(gnr::createEncoderInfo(id, &status));
        const gnr::AttributeMap* validated = nullptr;
        if (info != nullptr)
            status = info->createValidatedOptionsAndStates(options.get(), &validated);
        if (info == nullptr || status != gnr::STATUS_OK) {
            failedId = id;
            return status == gnr::STATUS_OK ? gnr::STATUS_UNSPECIFIED_ERROR : status;
        }
        out.emplace_back(validated);
    }
    return gnr::STATUS_OK;
}

constexpr int WORKERS = 4;

// The shape trees of a generation through the application codecs' tree encoder: one node per
// derived shape.
class ShapeCounter final : public gnrtest::NullQNCallbacks {
public:
    gnr::Status addShapeTree(std::size_t, const std::vector<std::int32_t>&, const std::vector<std::int32_t>& offsets,
                             const std::vector<std::int32_t>&, const std::vector<std::int32_t>&,
                             const std::vector<std::int32_t>&, const std::vector<double>&, const std::vector<char16_t>&,
                             const std::vector<std::uint8_t>&) override {
        shapes += offsets.size();
        return gnr::STATUS_OK;
    }
    std::uint64_t shapes = 0;
};

// The number of shapes the block derives (the same for every format), 0 when it cannot be told.
std::uint64_t countShapes(const std::vector<const gnr::InitialShape*>& shapes,
                          const gnr::AttributeMap& generateOptions) {
    const wchar_t* const encoder = L"com.velk.gnr.codecs.qn.ShapeTreeEncoder";
    gnr::Status status = gnr::STATUS_OK;
    const Owned<const gnr::EncoderInfo> info(gnr::createEncoderInfo(encoder, &status));
    const gnr::AttributeMap* validated = nullptr;
    if (info == nullptr || info->createValidatedOptionsAndStates(nullptr, &validated) != gnr::STATUS_OK)
        return 0;
    const Owned<const gnr::AttributeMap> options(validated);
    ShapeCounter counter;
    const gnr::AttributeMap* optionPointers[] = {options.get()};
    if (gnr::generate(shapes.data(), shapes.size(), nullptr, &encoder, 1, optionPointers, &counter, nullptr, nullptr,
                      &generateOptions) != gnr::STATUS_OK)
        return 0;
    return counter.shapes;
}

// Generates the shapes with the format's encoders into its folder and prints one line: the files
// with their sizes (the first two and a count when there are more than four) and what was
// encoded, or "failed: " and the status text. False on failure.
bool writeFormat(const Format& format, const std::vector<const gnr::InitialShape*>& shapes, std::uint64_t derivedShapes,
                 const std::filesystem::path& outputDir, const gnr::AttributeMap& generateOptions) {
    const std::filesystem::path folder = outputDir / format.folder;
    std::filesystem::create_directories(folder);
    std::vector<Owned<const gnr::AttributeMap>> options;
    std::wstring failedId;
    gnr::Status status = validatedOptions(format, folder, options, failedId);
    if (status == gnr::STATUS_OK) {
        Owned<gnr::FileOutputCallbacks> output(gnr::FileOutputCallbacks::create(
            folder.wstring().c_str(), gnr::SimpleOutputCallbacks::SE_UTF8, nullptr, &status));
        if (output != nullptr) {
            std::vector<const gnr::AttributeMap*> pointers;
            for (const auto& o : options)
                pointers.push_back(o.get());
            status =
                gnr::generate(shapes.data(), shapes.size(), nullptr, format.encoderIds.data(), format.encoderIds.size(),
                              pointers.data(), output.get(), nullptr, nullptr, &generateOptions);
        }
        if (status != gnr::STATUS_OK)
            failedId = format.encoderIds.front();
    }
    if (status != gnr::STATUS_OK) {
        std::printf("  %-13s failed: %s (%s)\n", format.name, gnr::getStatusDescription(status),
                    utf8(failedId.c_str()).c_str());
        return false;
    }

    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::string line;
    std::uintmax_t triangles = 0, moreBytes = 0;
    constexpr std::size_t listed = 2;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::uintmax_t size = std::filesystem::file_size(files[i]);
        if (files.size() <= 4 || i < listed)
            line += (line.empty() ? "" : ", ") + files[i].lexically_relative(outputDir).string() + " (" +
                    std::to_string(size) + " bytes)";
        else
            moreBytes += size;
        if (format.countTriangles != nullptr)
            triangles += format.countTriangles(files[i]);
    }
    if (files.size() > 4)
        line += " and " + std::to_string(files.size() - listed) + " more (" + std::to_string(moreBytes) + " bytes)";
    std::printf("  %-13s %s", format.name, files.empty() ? "(no files)" : line.c_str());
    if (format.countTriangles != nullptr)
        std::printf("; %zu lot%s, %ju shapes, %ju triangles", shapes.size(), shapes.size() == 1 ? "" : "s",
                    static_cast<std::uintmax_t>(derivedShapes), triangles);
    std::printf("\n");
    return true;
}

// The block: three rows of three 20 x 20 lots (LOTS, above), 5 apart, in the order of the rows.
constexpr double LOT_SIZE = 20, LOT_PITCH = 25;

// Three buildings of the rule, told apart by their start attributes; each row of the block starts
// one further along, so no two neighbours are alike.
struct LotStyle {
    double height, floorHeight, tileWidth, roofAngle;
};
constexpr LotStyle LOT_STYLES[] = {{12, 3, 2.5, 30}, {18, 3.6, 4, 35}, {27, 3, 2.5, 25}};
const LotStyle& styleOfLot(int lot) {
    return LOT_STYLES[(lot % 3 + lot / 3) % 3];
}

// A lot with its corner at (x, z), with the package's rule file and the attributes.
Owned<const gnr::InitialShape> makeLot(const wchar_t* name, double x, double z, const gnr::AttributeMap& attributes,
                                       const gnr::ResolveMap& package) {
    const double quad[] = {x, 0, z, x + LOT_SIZE, 0, z, x + LOT_SIZE, 0, z + LOT_SIZE, x, 0, z + LOT_SIZE};
    const uint32_t indices[] = {0, 3, 2, 1};
    const uint32_t faceCounts[] = {4};
    Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
    builder->setAttributes(L"rules/main.srb", L"Default$Lot", 42, name, &attributes, &package);
    builder->setGeometry(quad, 12, indices, 4, faceCounts, 1);
    gnr::Status status = gnr::STATUS_OK;
    Owned<const gnr::InitialShape> shape(builder->createInitialShapeAndReset(&status));
    if (shape == nullptr)
        std::printf("  initial shape %s: failed: %s\n", utf8(name).c_str(), gnr::getStatusDescription(status));
    return shape;
}

// The block of nine lots, each its own initial shape with its style's rule attributes, written in
// every format. False when an encoder failed.
bool generateExample(const gnr::ResolveMap& package, const std::filesystem::path& outputDir) {
    std::error_code ignored;
    std::filesystem::remove_all(outputDir, ignored);
    std::filesystem::create_directories(outputDir);

    std::vector<Owned<const gnr::AttributeMap>> lotAttributes;
    std::vector<Owned<const gnr::InitialShape>> lots;
    std::vector<const gnr::InitialShape*> block;
    for (int i = 0; i < LOTS; ++i) {
        const LotStyle& style = styleOfLot(i);
        Owned<gnr::AttributeMapBuilder> attributes(gnr::AttributeMapBuilder::create());
        attributes->setFloat(L"height", style.height);
        attributes->setFloat(L"floorHeight", style.floorHeight);
        attributes->setFloat(L"tileWidth", style.tileWidth);
        attributes->setFloat(L"roofAngle", style.roofAngle);
        // The web scene document's layer and elevation mode; other encoders pass them by.
        attributes->setString(L"/enc/layerUID", WEB_SCENE_LAYER);
        attributes->setString(L"/enc/layerName", L"Building");
        attributes->setString(L"/enc/com.velk.gnr.codecs.WebSceneEncoder/elevationMode", L"relativeToGround");
        // The lot's object id in the Alembic archive.
        attributes->setString(L"/enc/objectID", (L"lot " + std::to_wstring(i + 1)).c_str());
        // No metadata order of its own (the encoder warns about a lot without the attribute).
        const wchar_t* const noKeys[] = {L""};
        attributes->setStringArray(L"/enc/metaDataOrder", noKeys, 0);
        lotAttributes.emplace_back(attributes->createAttributeMap());
        const std::wstring name = L"lot " + std::to_wstring(i + 1);
        lots.push_back(makeLot(name.c_str(), LOT_PITCH * (i % 3), LOT_PITCH * (i / 3), *lotAttributes.back(), package));
        if (lots.back() == nullptr)
            return false;
        block.push_back(lots.back().get());
    }

    Owned<gnr::AttributeMapBuilder> options(gnr::AttributeMapBuilder::create());
    options->setInt(L"numberWorkerThreads", WORKERS);
    const Owned<const gnr::AttributeMap> generateOptions(options->createAttributeMap());
    std::printf("  output in %s:\n", outputDir.c_str());
    bool ok = true;
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t derivedShapes = countShapes(block, *generateOptions);
    for (const Format& format : formats())
        ok = writeFormat(format, block, derivedShapes, outputDir, *generateOptions) && ok;
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    // The block once more, drawn: the picture's line says why when no GL context could be had.
    const example::PictureSize size;
    const std::string why = example::drawPicture(block, *generateOptions, outputDir / "picture" / "block.png", size);
    if (why.empty())
        std::printf("  %-13s picture/block.png (%d x %d)\n", "picture", size.width, size.height);
    else
        std::printf("  %-13s not drawn: %s.\n", "picture", why.c_str());
    std::printf("  generated in %.1f ms on %d worker threads\n", elapsed.count(), WORKERS);
    return ok;
}

} // namespace

int main() {
    // Whole lines on standard output, so that the runtime's lines on standard error fall between
    // them, not inside one.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The runtime logs nothing unless a handler is added: warnings and errors go to standard error,
    // so that a failure comes with its reason and not only a status.
    static const gnr::LogLevel SHOWN[] = {gnr::LOG_FATAL, gnr::LOG_ERROR, gnr::LOG_WARNING};
    const Owned<gnr::ConsoleLogHandler> console(gnr::ConsoleLogHandler::create(SHOWN, std::size(SHOWN)));
    gnr::addLogHandler(console.get());
    gnr::Status status = gnr::STATUS_OK;
    const wchar_t* const pluginPaths[] = {GNR_EXAMPLE_PLUGIN,     GNR_EXAMPLE_CODECS_PLUGIN,
                                          GNR_EXAMPLE_QN_PLUGIN,  GNR_EXAMPLE_ALEMBIC_PLUGIN,
                                          GNR_EXAMPLE_USD_PLUGIN, GNR_EXAMPLE_UNREAL_PLUGIN};
    const gnr::Object* runtime = gnr::init(pluginPaths, std::size(pluginPaths), gnr::LOG_WARNING, &status);
    if (runtime == nullptr) {
        std::fprintf(stderr, "gnr::init failed: %s\n", gnr::getStatusDescription(status));
        gnr::removeLogHandler(console.get());
        return 1;
    }

    const gnr::Version* version = gnr::getVersion();
    std::printf("gnr example host\n");
    std::printf("  runtime:    %s\n", version->fullName);
    std::printf("  build:      %s %s %s %s (%s)\n", version->buildConfig, version->buildOS, version->buildArch,
                version->buildToolchain, version->buildDate);
    std::printf("  SRL:        %s, compiler %s\n", version->srlVersion, version->srlcVersion);
    std::printf("  compiler:   %s\n", __VERSION__);
    std::printf("  build type: %s\n", GNR_BUILD_TYPE);
    printIds("encoders", &gnr::listEncoderIds);
    printIds("decoders", &gnr::listDecoderIds);
    bool ok = true;
    {
        const Owned<const gnr::ResolveMap> package = openRulePackage(GNR_EXAMPLE_PACKAGE);
        if (package == nullptr) {
            ok = false;
        } else {
            printRuleFile(*package);
            ok = generateExample(*package, std::filesystem::path(GNR_EXAMPLE_OUTPUT));
        }
    }

    runtime->destroy();
    gnr::removeLogHandler(console.get());
    return ok ? 0 : 1;
}
