/*
 * Scenes are built in memory, exported to a byte string and decoded from a string stream, so a
 * test can go from scene to geometry without a file. OwnedScene and quadMesh supply the model,
 * exportScene turns it into bytes, renameMedia can alter those bytes, and decode returns the
 * geometry with its warnings. The box, face and texture helpers then reduce the geometry to
 * numbers that are easy to compare. AllLogs and HugeBuffer take the place of a log receiver and of
 * a stream too long to hold.
 */
#pragma once

// Support of the FBX decoder tests: scenes built with the FBX layer's scene model and written by
// its exporter (binary or text), media renamed at record level, decodes, boxes, resolve maps read
// back and failures caught with their status.

#include "CodecsTestSupport.h"
#include "ObjExportSupport.h"
#include "ResolveMapTestSupport.h"

#include "fbx/FBXDecoder.h"
#include "fbx/FBXEmbeddedMedia.h"

#include "fbxrec/PluginRegistry.h"
#include "fbxrec/RecordReader.h"
#include "fbxrec/RecordWriter.h"
#include "fbxrec/Scene.h"
#include "fbxrec/SceneIO.h"

#include "gnr/ResolveMap.h"
#include "gnr/ResolveMapBuilder.h"
#include "gnrtest/TempDir.h"
#include "gnrx/Geometry.h"
#include "gnrx/Mesh.h"
#include "gnrx/StatusException.h"
#include "gnrx/Texture.h"
#include "gnrx/URI.h"
#include "gnrx/URIUtils.h"
#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

namespace fbxdectest {

namespace fs = std::filesystem;

// The FBX layer's committed Blender fixtures.
inline fs::path fixture(const std::string& name) {
    // Climbs three levels from the golden directory. The macro must not end in a separator, as
    // parent_path would then use up one level on removing it.
    return fs::path(GNR_CODECS_GOLDEN_DIR).parent_path().parent_path().parent_path() / "platform" / "fbx" / "tests" /
           "fixtures" / name;
}

// The runtime with both plug-ins (files are read through the adaptors' stream adaptor).
inline void ensureWorld() {
    ASSERT_TRUE(objtest::World::get().running()) << objtest::World::get().whyNotRunning();
}

// The messages of the importer: the runtime builder's note on meshes without materials left out.
inline std::vector<std::wstring> importerLines(const std::wstring& text);

// A file that cannot be opened gives an empty string and no exception.
inline std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeBytes(const fs::path& path, const std::string& bytes) {
    // An output stream does not create directories, so the missing ones are made first. An
    // existing file is overwritten.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct OwnedScene {
    // Must stay declared before the scene: members are initialised in declaration order, and the
    // scene's initialiser calls the manager.
    std::unique_ptr<fbxrec::Manager> manager = std::make_unique<fbxrec::Manager>();
    fbxrec::Scene* scene = manager->create<fbxrec::Scene>("scene");
    // The scene is set to metres, so the coordinates of the helper meshes, such as a quad side of
    // 1, are lengths in metres.
    OwnedScene() { scene->globalSettings().systemUnit = fbxrec::SystemUnit::metre(); }
    fbxrec::Node* root() const { return scene->rootNode(); }

    // A node below `parent` (the root when null) carrying `attribute` (none when null).
    fbxrec::Node* node(const std::string& name, fbxrec::NodeAttribute* attribute = nullptr,
                       fbxrec::Node* parent = nullptr) {
        // The node is returned after it has been hung into the tree, so callers can go on to add
        // materials or further attributes.
        auto* n = manager->create<fbxrec::Node>(name);
        if (attribute != nullptr)
            n->addNodeAttribute(attribute);
        (parent != nullptr ? parent : root())->addChild(n);
        return n;
    }
};

// A unit quad (0,0,0)-(1,1,0) in the z = 0 plane, plus `extra` quads shifted by 2 in x each.
inline fbxrec::Mesh* quadMesh(fbxrec::Manager& manager, const std::string& name, int extra = 0) {
    // No points are shared between quads: quad q uses the indices 4q to 4q + 3. With `extra` = 1
    // there are eight points, 0 to 3 at x from 0 to 1 and 4 to 7 at x from 2 to 3, which leaves a
    // gap of 1 between the two.
    auto* mesh = manager.create<fbxrec::Mesh>(name);
    const int quads = 1 + extra;
    mesh->initControlPoints(static_cast<std::size_t>(4 * quads));
    for (int q = 0; q < quads; ++q) {
        const double x = 2.0 * q;
        // The corners run counter-clockwise seen from positive z.
        const double p[4][2] = {{x, 0}, {x + 1, 0}, {x + 1, 1}, {x, 1}};
        for (int i = 0; i < 4; ++i)
            mesh->controlPoints()[static_cast<std::size_t>(4 * q + i)] = {p[i][0], p[i][1], 0, 1};
        mesh->beginPolygon();
        for (int i = 0; i < 4; ++i)
            mesh->addPolygon(4 * q + i);
        mesh->endPolygon();
    }
    // Layer 0 has to exist before setMaterialIndices, which attaches its element to it.
    mesh->createLayer();
    return mesh;
}

// Per-polygon material indices on layer 0.
inline void setMaterialIndices(fbxrec::Mesh& mesh, const std::vector<int>& indices) {
    auto* element = mesh.createElement<fbxrec::LayerElementMaterial>("");
    // A single index applies to the whole mesh. With more, there must be one per polygon in
    // polygon order, for example {0, 1} for a mesh made with one extra quad.
    element->setMappingMode(indices.size() == 1 ? fbxrec::MappingMode::AllSame : fbxrec::MappingMode::ByPolygon);
    element->setReferenceMode(fbxrec::ReferenceMode::IndexToDirect);
    for (int i : indices)
        element->indexArray().add(i);
    mesh.layer(0)->setMaterials(element);
}

inline std::string exportScene(const fbxrec::Scene& scene, int writerId = fbxrec::kBinaryWriterId, bool embed = false) {
    // Settings and exporter are created by the manager that the scene belongs to, so callers pass
    // the scene alone.
    fbxrec::Manager& m = scene.manager();
    auto* settings = m.create<fbxrec::IOSettings>("IOSRoot");
    settings->setBoolProp(fbxrec::kEmbeddedPath, embed);
    auto* exporter = m.create<fbxrec::Exporter>("");
    fbxrec::MemoryStream stream;
    char name[] = "scene.fbx";
    // The export runs only after a successful initialisation. A failure of either step throws with
    // the exporter's own text, so no partial bytes are returned.
    if (!exporter->initialize(&stream, name, writerId, settings) || !exporter->exportScene(&scene))
        throw std::runtime_error(exporter->errorText());
    return std::string(stream.bytes().begin(), stream.bytes().end());
}

// The binary file with each Video's "Filename" replaced by the next of `names` (in file order).
inline std::string renameMedia(const std::string& bytes, const std::vector<std::string>& names) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // Parses the binary form, so the bytes must come from the binary writer and not from the text
    // one.
    fbxrec::Document document = fbxrec::readBinary(std::span<const std::uint8_t>(data, bytes.size()));
    std::size_t next = 0;
    for (fbxrec::Record& top : document.records) {
        if (top.name != "Objects")
            continue;
        for (fbxrec::Record& object : top.children) {
            // With fewer names than videos the later videos keep their file names; surplus names
            // are ignored.
            if (object.name != "Video" || next >= names.size())
                continue;
            for (fbxrec::Record& field : object.children)
                if (field.name == "Filename")
                    field.properties = {fbxrec::Property(names[next])};
            // Counts videos and not replaced fields, so a video without the field uses up a name
            // too.
            ++next;
        }
    }
    fbxrec::MemoryStream out;
    fbxrec::WriteOptions options;
    // The version read from the file is written again, so the names are what changes and not the
    // format version.
    options.version = document.version;
    fbxrec::writeBinary(out, document.records, options);
    return std::string(out.bytes().begin(), out.bytes().end());
}

// The geometry is null when the first result is of another content type, so tests check it before
// use.
struct Decoded {
    std::shared_ptr<gnrx::Geometry> geometry;
    std::wstring warnings;
};

inline Decoded decode(const std::string& bytes, const std::wstring& key = L"model.fbx",
                      const gnrx::ResolveMap* map = nullptr, gnr::Cache* cache = nullptr) {
    std::istringstream stream(bytes, std::ios::in | std::ios::binary);
    std::vector<std::shared_ptr<gnrx::Content>> results;
    Decoded out;
    // A new decoder for each call keeps one decode from affecting the next. Its exceptions are
    // passed on to the test.
    FBXDecoder().decode(results, stream, cache, key, map, out.warnings);
    EXPECT_EQ(results.size(), 1u);
    if (!results.empty())
        out.geometry = std::dynamic_pointer_cast<gnrx::Geometry>(results.front());
    return out;
}

// The textures of a material's array that are set (unset entries are empty textures).
inline std::size_t textureCount(const std::vector<std::shared_ptr<gnrx::Texture>>& textures) {
    // The pointers are tested before the text is read; the order protects the later calls from
    // null.
    return static_cast<std::size_t>(std::count_if(textures.begin(), textures.end(), [](const auto& t) {
        return t != nullptr && t->getURI() != nullptr && !t->getURI()->getText().empty();
    }));
}

// The messages of a warnings text, one per line.
inline std::vector<std::wstring> lines(const std::wstring& text) {
    // A final line end adds no empty entry: "a\nb\n" and "a\nb" both give two lines. An empty line
    // in the middle is kept.
    std::vector<std::wstring> out;
    std::size_t start = 0;
    for (std::size_t end = text.find(L'\n'); end != std::wstring::npos; end = text.find(L'\n', start)) {
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // Takes the rest after the last line end, if there is one.
    if (start < text.size())
        out.push_back(text.substr(start));
    return out;
}

inline std::vector<std::wstring> importerLines(const std::wstring& text) {
    std::vector<std::wstring> out;
    for (std::wstring& line : lines(text))
        if (!line.starts_with(L"GNRX mesh cleanup: mesh has no material"))
            out.push_back(std::move(line));
    return out;
}

// Min and max over every mesh's vertices.
struct Box {
    // The limits start reversed, so the first point added sets both of them. A box without points
    // has negative extents.
    std::array<double, 3> min{1e300, 1e300, 1e300};
    std::array<double, 3> max{-1e300, -1e300, -1e300};
    void add(double x, double y, double z) {
        const double p[3] = {x, y, z};
        for (int i = 0; i < 3; ++i) {
            min[i] = std::min(min[i], p[i]);
            max[i] = std::max(max[i], p[i]);
        }
    }
    std::array<double, 3> extents() const { return {max[0] - min[0], max[1] - min[1], max[2] - min[2]}; }
};

inline Box boxOf(const gnrx::Mesh& mesh) {
    Box box;
    const std::vector<double>& v = mesh.getVertexCoords();
    // Coordinates come in threes; the condition keeps an incomplete triple at the end from being
    // read.
    for (std::size_t i = 0; i + 2 < v.size(); i += 3)
        box.add(v[i], v[i + 1], v[i + 2]);
    return box;
}

inline Box boxOf(const gnrx::Geometry& geometry) {
    Box box;
    for (const auto& mesh : geometry.getMeshes()) {
        // The two extreme corners of a mesh's box stand for all of its vertices, as each axis is
        // treated separately. Meshes are expected to have vertices.
        const Box b = boxOf(*mesh);
        box.add(b.min[0], b.min[1], b.min[2]);
        box.add(b.max[0], b.max[1], b.max[2]);
    }
    return box;
}

inline std::size_t faceCount(const gnrx::Geometry& geometry) {
    std::size_t n = 0;
    for (const auto& mesh : geometry.getMeshes())
        n += mesh->getFaceCount();
    return n;
}

using codecstest::entriesOf;
using codecstest::fileURIOf;
using codecstest::statusOf;

// The keys of a map in its own order.
inline std::vector<std::wstring> keysOf(const gnr::ResolveMap* map) {
    // The keys are copied into strings, so the result stays valid after the map is gone.
    std::size_t count = 0;
    const wchar_t* const* keys = map->getKeys(&count);
    return std::vector<std::wstring>(keys, keys + count);
}

// The bytes the adaptor serves for `uri`.
inline std::string served(const gnrx::URIPtr& uri) {
    return codecstest::servedBy<FBXAdaptor>(uri);
}

// A resolve map holding `key` -> the file URI of `path`, with its embedded entries expanded.
inline codecstest::Owned<const gnr::ResolveMap> mapOf(const std::wstring& key, const fs::path& path) {
    // Builder and map are owned separately: the builder is released on return, the map by the
    // caller.
    codecstest::Owned<gnr::ResolveMapBuilder> builder(gnr::ResolveMapBuilder::create());
    EXPECT_EQ(builder->addEntry(key.c_str(), fileURIOf(path)->getText().c_str()), gnr::STATUS_OK);
    return codecstest::Owned<const gnr::ResolveMap>(builder->createResolveMap());
}

// Records every log message, whatever its level, while it lives.
class AllLogs : public gnr::LogHandler {
public:
    AllLogs() {
        // The level is lowered to trace before the handler is registered, so detailed messages are
        // not filtered out ahead of it.
        gnr::setLogLevel(gnr::LOG_TRACE);
        gnr::addLogHandler(this);
    }
    // The log holds the address of this object, which therefore has to be withdrawn before the
    // object dies.
    ~AllLogs() override { gnr::removeLogHandler(this); }
    void handleLogEvent(const wchar_t* message, gnr::LogLevel level) override {
        // Messages may come from other threads than the one that reads the records, so writing and
        // reading take the same lock.
        std::lock_guard lock(mMutex);
        mRecords.push_back({level, message});
    }
    const gnr::LogLevel* getAcceptedLevels(size_t* count) override {
        *count = gnr::LogHandler::ALL_COUNT;
        return gnr::LogHandler::ALL;
    }
    // Without date and level in front, a message arrives as bare text and can be compared for
    // equality.
    void getRecordFormat(bool* dateTime, bool* level) override {
        *dateTime = false;
        *level = false;
    }
    std::size_t count(const std::wstring& message) const {
        std::lock_guard lock(mMutex);
        return static_cast<std::size_t>(std::count_if(
            mRecords.begin(), mRecords.end(), [&](const codecstest::LogRecord& r) { return r.message == message; }));
    }
    std::vector<std::wstring> messages(gnr::LogLevel level) const {
        std::lock_guard lock(mMutex);
        std::vector<std::wstring> out;
        for (const auto& r : mRecords)
            if (r.level == level)
                out.push_back(r.message);
        return out;
    }

private:
    // Mutable, because the const queries lock it as well.
    mutable std::mutex mMutex;
    std::vector<codecstest::LogRecord> mRecords;
};

// Reports a length of 3 GiB without holding it.
class HugeBuffer : public std::streambuf {
protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
        // The end lies at 3 * 2^30 = 3221225472. The 3 is made an off_type before the shift, since
        // the result does not fit a 32-bit int. Any direction other than end and beginning counts
        // from the current position, which is also how tellg asks for it.
        mPos = dir == std::ios_base::end ? (off_type{3} << 30) + off : dir == std::ios_base::beg ? off : mPos + off;
        return pos_type(mPos);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode) override {
        mPos = off_type(pos);
        return pos;
    }

private:
    off_type mPos = 0;
};

} // namespace fbxdectest
