/*
 * Writes a scene as an FBX record tree, in binary or ASCII form. Exporter checks and opens the
 * stream, wraps it in a byte counter, and hands a record writer to SceneWriter. SceneWriter first
 * collects each reachable object once, then writes the sections in a fixed order: header,
 * settings, definitions with counts, objects, and last the connections that tie the objects
 * together by id. Ids and texture links made while the objects are written are used by the
 * connections, so that order matters. Mesh arrays are filled in batches, on parallel tasks if the
 * caller supplied a runner.
 */
#include "SceneFormat.h"

#include "fbxrec/PluginRegistry.h"
#include "fbxrec/RecordReader.h"
#include "fbxrec/RecordWriter.h"
#include "fbxrec/SceneIO.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <set>

namespace fbxrec {

// "Cube" of class "Model" becomes "Model::Cube" in ASCII form; in binary form the name comes first
// and two separator bytes stand between, 4 + 2 + 5 = 11 bytes in all.
std::string objectNameInFile(std::string_view name, std::string_view className, bool binary) {
    std::string out;
    if (binary) {
        out.reserve(name.size() + className.size() + 2);
        // The length 2 must be given: a view made from the bare literal would end at its leading
        // NUL and be empty.
        out.append(name).append(std::string_view("\0\1", 2)).append(className);
    } else {
        out.append(className).append("::").append(name);
    }
    return out;
}

namespace {

// Forwards every operation and counts the bytes the inner stream took.
class CountingStream : public Stream {
public:
    explicit CountingStream(Stream& inner) : m_inner(inner) {}
    int state() override { return m_inner.state(); }
    bool open(void* data) override { return m_inner.open(data); }
    bool close() override { return m_inner.close(); }
    bool flush() override { return m_inner.flush(); }
    std::size_t write(const void* data, std::size_t size) override {
        const std::size_t n = m_inner.write(data, size);
        // Counts what was accepted rather than what was asked for, so that the error text after a
        // short write gives the true position.
        m_written += n;
        return n;
    }
    std::size_t read(void* buffer, std::size_t size) override { return m_inner.read(buffer, size); }
    int readerId() const override { return m_inner.readerId(); }
    int writerId() const override { return m_inner.writerId(); }
    void seek(std::int64_t offset, SeekOrigin origin) override { m_inner.seek(offset, origin); }
    std::int64_t position() const override { return m_inner.position(); }
    void setPosition(std::int64_t p) override { m_inner.setPosition(p); }
    int error() const override { return m_inner.error(); }
    void clearError() override { m_inner.clearError(); }
    std::size_t written() const { return m_written; }

private:
    Stream& m_inner;
    std::size_t m_written = 0;
};

// Carries a finished message out of the writer. It does not derive from std::runtime_error, so
// exportScene() can tell it from a stream failure and keep its text.
struct ExportFailure {
    std::string text;
};

// A property record starts with four strings, name, type, label and flags, and the values follow.
// This form sets the flag "A"; the helpers below that build the record themselves leave the flags
// empty.
Record P(std::string name, std::string type, std::string label, std::vector<Property> values) {
    Record r("P", {std::move(name), std::move(type), std::move(label), "A"});
    for (Property& v : values)
        r.properties.push_back(std::move(v));
    return r;
}

Record pVector(const char* name, const Vec3& v) {
    return P(name, "Vector3D", "Vector", {v[0], v[1], v[2]});
}
// For the local transform properties the type repeats the name.
Record pLcl(const char* name, const Vec3& v) {
    return P(name, name, "", {v[0], v[1], v[2]});
}
Record pInt(const char* name, std::int32_t v) {
    Record r("P", {name, "int", "Integer", "", v});
    return r;
}
Record pEnum(const char* name, std::int32_t v) {
    return Record("P", {name, "enum", "", "", v});
}
Record pDouble(const char* name, double v) {
    return Record("P", {name, "double", "Number", "", v});
}
Record pString(const char* name, std::string v) {
    return Record("P", {name, "KString", "", "", std::move(v)});
}

// Picks the record's type strings from the type the property holds, so each alternative of the
// variant needs a branch here. A bool is written as the integer 1 or 0, and what is left for the
// last branch is a string.
Record objectProperty(const ObjectProperty& p) {
    return std::visit(
        [&](const auto& v) -> Record {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                return Record("P", {p.name(), "bool", "", "", std::int32_t(v ? 1 : 0)});
            else if constexpr (std::is_same_v<T, std::int32_t>)
                return Record("P", {p.name(), "int", "Integer", "", v});
            else if constexpr (std::is_same_v<T, double>)
                return Record("P", {p.name(), "double", "Number", "", v});
            else if constexpr (std::is_same_v<T, Vec3>) {
                // The name decides: DiffuseColor is written as "Color" with an empty label, Bump
                // as "Vector3D" with the label "Vector".
                const bool colour = p.name().ends_with("Color");
                return Record("P",
                              {p.name(), colour ? "Color" : "Vector3D", colour ? "" : "Vector", "A", v[0], v[1], v[2]});
            } else
                return Record("P", {p.name(), "KString", "", "", v});
        },
        p.value());
}

// A record of one array property, moved in (an initializer list would copy it).
template <typename T> Record arrayRecord(const char* name, std::vector<T>&& values) {
    Record r(name);
    r.properties.emplace_back(std::move(values));
    return r;
}

// Accepts both separators whatever the platform, as scenes carry paths from other systems. A path
// that ends in a separator gives an empty string.
std::string lastComponent(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Changes ASCII letters only and so does not depend on the locale.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Everything reachable from the root, in a fixed order.
struct Collected {
    std::vector<const Node*> nodes; // root excluded
    std::vector<const NodeAttribute*> attributes;
    std::vector<const SurfaceMaterial*> materials;
    std::vector<const Texture*> textures; // file and layered
    // Holds nodes, attributes, materials and textures alike; an object shared by several owners is
    // listed, and later written, once.
    std::set<const Object*> seen;
    std::uint64_t maxId = 0;

    // True just the first time an object is met. The pointer is never null here, because the
    // scene's add and connect methods refuse null.
    bool first(const Object* o) {
        maxId = std::max(maxId, o->uniqueId());
        return seen.insert(o).second;
    }

    void texture(const Texture* t) {
        // Marking before the recursion ends it when layered textures refer to each other in a
        // loop.
        if (!first(t))
            return;
        if (auto* layered = dynamic_cast<const LayeredTexture*>(t))
            for (Texture* inner : layered->srcObjects<Texture>())
                texture(inner);
        // Inner textures are listed before the layered texture that uses them.
        textures.push_back(t);
    }

    // Depth first, children in order; iterative since trees read from files may be deep.
    void tree(const Node* top) {
        std::vector<const Node*> stack{top};
        while (!stack.empty()) {
            const Node* n = stack.back();
            stack.pop_back();
            node(n);
            // Pushed in reverse, so that the first child is popped first: for children A and B the
            // stack gets B, then A, and the whole subtree of A is listed before B.
            for (int i = n->childCount() - 1; i >= 0; --i)
                stack.push_back(n->child(i));
        }
    }

    // The order here sets the order of the records in the file: nodes as walked, attributes and
    // materials by first use, textures by the material property that first leads to them.
    void node(const Node* n) {
        if (!first(n))
            return;
        nodes.push_back(n);
        for (int i = 0; i < n->nodeAttributeCount(); ++i)
            if (first(n->nodeAttribute(i)))
                attributes.push_back(n->nodeAttribute(i));
        for (int i = 0; i < n->materialCount(); ++i) {
            const SurfaceMaterial* m = n->material(i);
            if (!first(m))
                continue;
            materials.push_back(m);
            for (const ObjectProperty& p : m->properties())
                for (Texture* t : p.srcObjects<Texture>())
                    texture(t);
        }
    }
};

class SceneWriter {
public:
    using Parallel = std::function<void(std::size_t, const std::function<void(std::size_t)>&)>;

    SceneWriter(RecordWriter& w, const Scene& scene, bool binary, bool embed, const CreationTime& time,
                const Parallel& parallel)
        : m_w(w), m_scene(scene), m_binary(binary), m_embed(embed), m_time(time), m_parallel(parallel) {
        m_root = scene.rootNode();
        // The root itself is left out: it gets no Model record and is known in the file by the id
        // 0.
        for (int i = 0; i < m_root->childCount(); ++i)
            m_all.tree(m_root->child(i));
        // Ids made here, for videos, the animation stack and the animation layer, start above the
        // largest id collected, and at 1000001 at the least. With a largest id of 42 the first is
        // 1000001; with 2000000 it is 2000001.
        m_nextId = std::max<std::uint64_t>(m_all.maxId, 1000000) + 1;
    }

    // The order carries data as well as layout: objects() sets the stack and layer ids and
    // collects the links from videos to textures, all of which connections() reads. The
    // definitions come before the objects, so their counts are taken from the collected lists.
    void write() {
        header();
        globalSettings();
        documents();
        m_w.write(Record("References"));
        definitions();
        objects();
        connections();
        m_w.write(Record("Takes", {}, {Record("Current", {""})}));
        m_w.finish();
    }

private:
    std::string name(const std::string& n, std::string_view cls) const { return objectNameInFile(n, cls, m_binary); }
    // The root maps to 0, the same value that documents() writes as RootNode; the connections of
    // top-level nodes depend on the two being equal.
    std::int64_t id(const Object* o) const { return o == m_root ? 0 : static_cast<std::int64_t>(o->uniqueId()); }

    // The text is also the input of the file id in header(), so a change to its format changes the
    // id.
    std::string timeText() const {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d:%03d", m_time.year, m_time.month, m_time.day,
                      m_time.hour, m_time.minute, m_time.second, m_time.millisecond);
        return buf;
    }

    std::string creator() const {
        const DocumentInfo& info = m_scene.documentInfo();
        std::string c = info.applicationName.empty() ? std::string("gnr") : info.applicationName;
        if (!info.applicationVersion.empty())
            c += " " + info.applicationVersion;
        return c;
    }

    void header() {
        const DocumentInfo& info = m_scene.documentInfo();
        Record ext("FBXHeaderExtension");
        ext.children.emplace_back("FBXHeaderVersion", std::vector<Property>{std::int32_t(1003)});
        // The same numbers are set in exportScene() as the version of the record writer; change
        // both together.
        ext.children.emplace_back("FBXVersion", std::vector<Property>{std::int32_t(m_binary ? 7500 : 7400)});
        ext.children.emplace_back("EncryptionType", std::vector<Property>{std::int32_t(0)});
        ext.children.emplace_back(
            "CreationTimeStamp", std::vector<Property>{},
            std::vector<Record>{Record("Version", {std::int32_t(1000)}), Record("Year", {std::int32_t(m_time.year)}),
                                Record("Month", {std::int32_t(m_time.month)}),
                                Record("Day", {std::int32_t(m_time.day)}), Record("Hour", {std::int32_t(m_time.hour)}),
                                Record("Minute", {std::int32_t(m_time.minute)}),
                                Record("Second", {std::int32_t(m_time.second)}),
                                Record("Millisecond", {std::int32_t(m_time.millisecond)})});
        ext.children.emplace_back("Creator", std::vector<Property>{creator()});
        Record sceneInfo("SceneInfo", {name("GlobalInfo", "SceneInfo"), "UserData"});
        sceneInfo.children.emplace_back("Type", std::vector<Property>{"UserData"});
        sceneInfo.children.emplace_back("Version", std::vector<Property>{std::int32_t(100)});
        sceneInfo.children.emplace_back(
            "MetaData", std::vector<Property>{},
            std::vector<Record>{Record("Version", {std::int32_t(100)}), Record("Title", {info.title}),
                                Record("Subject", {info.subject}), Record("Author", {info.author}),
                                Record("Keywords", {""}), Record("Revision", {""}), Record("Comment", {""})});
        sceneInfo.children.emplace_back(
            "Properties70", std::vector<Property>{},
            std::vector<Record>{pString("Original|ApplicationVendor", info.applicationVendor),
                                pString("Original|ApplicationName", info.applicationName),
                                pString("Original|ApplicationVersion", info.applicationVersion),
                                pString("Original|DateTime_GMT", timeText())});
        ext.children.push_back(std::move(sceneInfo));
        m_w.write(ext);

        // The file id is a digest of the creation time, so equal scenes give equal bytes.
        RawBytes fileId;
        const std::string t = timeText();
        // The hash value runs on through all sixteen rounds. Each round mixes in the whole time
        // text, shifted by the round's number, and yields one byte taken from the middle of the 64
        // bits.
        std::uint64_t h = 1469598103934665603ull;
        for (int i = 0; i < 16; ++i) {
            for (char c : t)
                h = (h ^ static_cast<std::uint8_t>(c + i)) * 1099511628211ull;
            fileId.bytes.push_back(static_cast<std::uint8_t>(h >> 32));
        }
        m_w.write(Record("FileId", {std::move(fileId)}));
        m_w.write(Record("CreationTime", {t}));
        m_w.write(Record("Creator", {creator()}));
    }

    // The current axes and unit are written for the "Original" entries too. After
    // Scene::convertUnit() or convertAxes() these are the target settings.
    void globalSettings() {
        const GlobalSettings& g = m_scene.globalSettings();
        const AxisSystem& a = g.axisSystem;
        const double unit = g.systemUnit.centimetres();
        m_w.write(Record("GlobalSettings", {},
                         {Record("Version", {std::int32_t(1000)}),
                          Record("Properties70", {},
                                 {pInt("UpAxis", a.upAxis), pInt("UpAxisSign", a.upSign),
                                  pInt("FrontAxis", a.frontAxis), pInt("FrontAxisSign", a.frontSign),
                                  pInt("CoordAxis", a.coordAxis), pInt("CoordAxisSign", a.coordSign),
                                  pInt("OriginalUpAxis", a.upAxis), pInt("OriginalUpAxisSign", a.upSign),
                                  pDouble("UnitScaleFactor", unit), pDouble("OriginalUnitScaleFactor", unit)})}));
    }

    void documents() {
        m_sceneId = static_cast<std::int64_t>(m_scene.uniqueId());
        m_w.write(
            Record("Documents", {},
                   {Record("Count", {std::int32_t(1)}),
                    Record("Document", {m_sceneId, m_scene.name(), "Scene"},
                           {Record("Properties70", {}, {pString("ActiveAnimStackName", m_scene.animationStackName)}),
                            Record("RootNode", {std::int64_t(0)})})}));
    }

    void definitions() {
        std::size_t meshes = 0, attributes = 0, files = 0, layered = 0;
        // The conditional yields one of the two counters itself, and that one is incremented.
        for (const NodeAttribute* a : m_all.attributes)
            (dynamic_cast<const Mesh*>(a) ? meshes : attributes)++;
        // Textures that share a file share one Video record, so names are counted and not
        // textures.
        std::set<std::string> videoFiles;
        for (const Texture* t : m_all.textures) {
            if (auto* f = dynamic_cast<const FileTexture*>(t)) {
                ++files;
                if (m_embed)
                    videoFiles.insert(f->fileName());
            } else {
                ++layered;
            }
        }
        std::vector<std::pair<const char*, std::size_t>> counts = {
            {"GlobalSettings", 1},         {"Model", m_all.nodes.size()},        {"Geometry", meshes},
            {"NodeAttribute", attributes}, {"Material", m_all.materials.size()}, {"Texture", files},
            {"LayeredTexture", layered},   {"Video", videoFiles.size()},         {"AnimationStack", 1},
            {"AnimationLayer", 1}};
        std::size_t total = 0;
        Record defs("Definitions", {}, {Record("Version", {std::int32_t(100)}), Record("Count", {std::int32_t(0)})});
        for (auto& [type, count] : counts) {
            // Types without objects are left out.
            if (count == 0)
                continue;
            total += count;
            defs.children.push_back(Record("ObjectType", {type}, {Record("Count", {std::int32_t(count)})}));
        }
        // The total is known only after the loop, so the 0 placed at first is replaced; Count must
        // stay the second child. Two nodes with one mesh and no material give 1 + 2 + 1 + 1 + 1 =
        // 6, with the settings, the animation stack and the layer counted in.
        defs.children[1].properties[0] = std::int32_t(total);
        m_w.write(defs);
    }

    // Every object record is written with a nested list, the animation layer's empty: readers
    // of the format refuse an object record without one.
    void objects() {
        m_w.begin("Objects", {});
        for (const Node* n : m_all.nodes)
            node(*n);
        std::vector<const Mesh*> meshes;
        // Meshes in a row are gathered so that their arrays can be made together. Another kind of
        // attribute first flushes the meshes before it, which keeps the records in the order of
        // collection.
        for (const NodeAttribute* a : m_all.attributes) {
            if (auto* mesh = dynamic_cast<const Mesh*>(a)) {
                meshes.push_back(mesh);
                continue;
            }
            geometries(meshes);
            meshes.clear();
            attribute(*a);
        }
        // Writes the meshes after the last other attribute; an empty list writes nothing.
        geometries(meshes);
        for (const SurfaceMaterial* m : m_all.materials)
            material(*m);
        for (const Texture* t : m_all.textures) {
            // What is not a FileTexture is taken as layered, the same split by which definitions()
            // counts.
            if (auto* f = dynamic_cast<const FileTexture*>(t))
                fileTexture(*f);
            else
                layeredTexture(static_cast<const LayeredTexture&>(*t));
        }
        // Kept in members because connections() joins the layer to the stack later.
        m_stackId = static_cast<std::int64_t>(m_nextId++);
        m_layerId = static_cast<std::int64_t>(m_nextId++);
        m_w.writeWithList(Record("AnimationStack", {m_stackId, name(m_scene.animationStackName, "AnimStack"), ""},
                                 {Record("Properties70")}));
        // No children: the empty list all the same.
        m_w.writeWithList(Record("AnimationLayer", {m_layerId, name(m_scene.animationLayerName, "AnimLayer"), ""}));
        m_w.end();
    }

    static const char* modelType(const Node& n) {
        // nullptr tells node() to use the type name of the default attribute; only a node without
        // one is a "Null".
        const NodeAttribute* a = n.defaultAttribute();
        if (!a)
            return "Null";
        return nullptr;
    }

    void node(const Node& n) {
        Vec3 t = n.lclTranslation, r = n.lclRotation, s = n.lclScaling;
        Vec3 roff = n.rotationOffset, rp = n.rotationPivot, soff = n.scalingOffset, sp = n.scalingPivot;
        Vec3 pre = n.preRotation, post = n.postRotation;
        int order = n.rotationOrder;
        // The root is not written as a Model, so its conversion and its own transform would be
        // lost. They are multiplied into its direct children; deeper nodes inherit them through
        // those and stay unchanged. With a conversion by 100, a top-level node at x = 1 with scale
        // 1 is written at x = 100 with scale 100.
        if (n.parent() == m_root && m_root->globalTransform().m != Matrix4{}.m) {
            // Bake the scene's conversions into the top-level node.
            const Decomposition d = decompose(m_root->globalTransform() * n.localTransform());
            t = d.translation, r = d.rotation, s = d.scaling;
            // Pivots, offsets and pre and post rotations are already contained in the decomposed
            // matrix; if they were written as well, readers would apply them twice.
            roff = rp = soff = sp = pre = post = Vec3{};
            order = 0;
        }
        const char* type = modelType(n);
        const std::string typeName = type ? type : n.defaultAttribute()->typeName();
        Record props("Properties70");
        auto& p = props.children;
        p.push_back(pEnum("RotationOrder", order));
        p.push_back(Record("P", {"RotationActive", "bool", "", "", std::int32_t(1)}));
        p.push_back(pEnum("InheritType", 1));
        p.push_back(pVector("RotationOffset", roff));
        p.push_back(pVector("RotationPivot", rp));
        p.push_back(pVector("ScalingOffset", soff));
        p.push_back(pVector("ScalingPivot", sp));
        p.push_back(pVector("PreRotation", pre));
        p.push_back(pVector("PostRotation", post));
        p.push_back(pVector("GeometricTranslation", n.geometricTranslation));
        p.push_back(pVector("GeometricRotation", n.geometricRotation));
        p.push_back(pVector("GeometricScaling", n.geometricScaling));
        p.push_back(pLcl("Lcl Translation", t));
        p.push_back(pLcl("Lcl Rotation", r));
        p.push_back(pLcl("Lcl Scaling", s));
        p.push_back(pEnum("ShadingMode", static_cast<std::int32_t>(n.shadingMode)));
        m_w.writeWithList(Record("Model", {id(&n), name(n.name(), "Model"), typeName},
                                 {Record("Version", {std::int32_t(232)}), std::move(props), Record("Shading", {true}),
                                  Record("Culling", {"CullingOff"})}));
    }

    // An attribute other than a LodGroup gets an empty property list, and its type name alone
    // tells what it is. The thresholds of a LodGroup are numbered from 0, as in
    // "Thresholds|Level0".
    void attribute(const NodeAttribute& a) {
        Record r("NodeAttribute", {id(&a), name(a.name(), "NodeAttribute"), a.typeName()});
        r.children.emplace_back("TypeFlags", std::vector<Property>{a.typeName()});
        Record props("Properties70");
        if (auto* lod = dynamic_cast<const LodGroup*>(&a)) {
            for (std::size_t i = 0; i < lod->thresholds().size(); ++i)
                props.children.push_back(
                    P("Thresholds|Level" + std::to_string(i), "Distance", "", {lod->thresholds()[i]}));
        }
        r.children.push_back(std::move(props));
        m_w.writeWithList(r);
    }

    // Makes exactly four children. makeGeometry() counts on that when it looks for an element's
    // arrays from child 4 on, so a fifth header record would need a change there.
    template <typename E> static Record elementHeader(const char* type, int typedIndex, const E& e) {
        return Record(type, {std::int32_t(typedIndex)},
                      {Record("Version", {std::int32_t(101)}), Record("Name", {e.name()}),
                       Record("MappingInformationType", {scene::mappingName(e.mappingMode())}),
                       Record("ReferenceInformationType", {scene::referenceName(e.referenceMode())})});
    }

    // A mesh's geometry record in parts: the arrays are filled apart (on the writer's parallel
    // tasks) after the records around them are made.
    struct GeometryParts {
        const Mesh* mesh = nullptr;
        // Starts as an empty vector of the right type, since doubles() and ints() ask the property
        // for just that type and would throw on another.
        Property vertices = std::vector<double>();
        Property indices = std::vector<std::int32_t>();
        std::vector<Record> elements; // in the order they are written
        std::vector<Record> layers;
    };

    // Where a filled array goes and what it is made of.
    struct ArrayFill {
        enum Kind { Vertices, PolygonIndices, Normals, UVs, Indices, Holes } kind;
        const void* source;
        Property* target;
    };

    static std::vector<double>& doubles(Property& p) { return std::get<std::vector<double>>(p.value); }
    static std::vector<std::int32_t>& ints(Property& p) { return std::get<std::vector<std::int32_t>>(p.value); }

    // Reads the scene and writes to its own target only, so fills may run at the same time in any
    // order. Each array is sized as reserve() foresaw, so that no memory is allocated here.
    static void fill(const ArrayFill& f) {
        switch (f.kind) {
        case ArrayFill::Vertices: {
            const auto& points = static_cast<const Mesh*>(f.source)->controlPoints();
            std::vector<double>& v = doubles(*f.target);
            v.resize(points.size() * 3);
            for (std::size_t i = 0; i < points.size(); ++i) {
                v[3 * i] = points[i][0];
                v[3 * i + 1] = points[i][1];
                // Three doubles per point, x, y and z in turn: point 2 takes the entries 6 to 8. A
                // fourth component is not written.
                v[3 * i + 2] = points[i][2];
            }
            break;
        }
        case ArrayFill::PolygonIndices: {
            const Mesh& mesh = *static_cast<const Mesh*>(f.source);
            std::vector<std::int32_t>& idx = ints(*f.target);
            idx.assign(mesh.polygonVertices().begin(), mesh.polygonVertices().end());
            for (int p = 0; p < mesh.polygonCount(); ++p) {
                const int last = mesh.polygonVertexStart(p) + mesh.polygonSize(p) - 1;
                // The end of a polygon is marked by inverting the bits of its last index: the
                // triangles 0 1 2 and 2 1 3 become 0 1 -3 2 1 -4. Inverting rather than negating
                // lets index 0 be marked too, as -1. Each polygon needs at least one vertex, or
                // the mark would fall on the one before it.
                idx[static_cast<std::size_t>(last)] = ~idx[static_cast<std::size_t>(last)];
            }
            break;
        }
        case ArrayFill::Normals: {
            const auto& normals = static_cast<const LayerElementNormal*>(f.source)->directArray().data();
            std::vector<double>& n = doubles(*f.target);
            n.resize(normals.size() * 3);
            for (std::size_t i = 0; i < normals.size(); ++i) {
                // The file's array has three values per normal, so the fourth stored component is
                // left out.
                n[3 * i] = normals[i][0];
                n[3 * i + 1] = normals[i][1];
                n[3 * i + 2] = normals[i][2];
            }
            break;
        }
        case ArrayFill::UVs: {
            const auto& uvs = static_cast<const LayerElementUV*>(f.source)->directArray().data();
            std::vector<double>& t = doubles(*f.target);
            t.resize(uvs.size() * 2);
            for (std::size_t i = 0; i < uvs.size(); ++i) {
                t[2 * i] = uvs[i][0];
                t[2 * i + 1] = uvs[i][1];
            }
            break;
        }
        case ArrayFill::Indices: {
            const auto& index = static_cast<const LayerElementBase*>(f.source)->indexArray().data();
            ints(*f.target).assign(index.begin(), index.end());
            break;
        }
        case ArrayFill::Holes: {
            // One integer per entry, 1 for a hole and 0 otherwise. The values are appended, so the
            // target has to be empty at the start.
            const auto& holes = static_cast<const LayerElementHole*>(f.source)->directArray().data();
            std::vector<std::int32_t>& h = ints(*f.target);
            h.reserve(holes.size());
            for (bool x : holes)
                h.push_back(x ? 1 : 0);
            break;
        }
        }
    }

    // The records of the mesh's geometry with empty arrays; what fills them is appended to
    // `fills` and its bytes to `bytes`.
    static void makeGeometry(GeometryParts& g, const Mesh& mesh, std::vector<ArrayFill>& fills, std::size_t& bytes) {
        g.mesh = &mesh;
        // `fills` is shared by the meshes of a batch; from this index on the entries belong to
        // this mesh.
        const std::size_t first = fills.size();
        fills.push_back({ArrayFill::Vertices, &mesh, &g.vertices});
        fills.push_back({ArrayFill::PolygonIndices, &mesh, &g.indices});
        // An estimate of the array data: three doubles, 24 bytes, per point and 4 bytes per
        // polygon vertex. geometries() uses it to limit a batch.
        bytes += mesh.controlPointCount() * 24 + mesh.polygonVertices().size() * 4;
        // Element records are placed first; their arrays are only addressed once none moves.
        std::vector<std::pair<std::size_t, ArrayFill::Kind>> arrays; // element, kind; then its source
        std::vector<const void*> sources;
        // Numbers the elements of each type across all layers. If layers 0 and 1 both have
        // normals, these get the typed indices 0 and 1, and each Layer record refers to its
        // element by type and index.
        int normals = 0, uvs = 0, materials = 0, holes = 0;
        for (int li = 0; li < mesh.layerCount(); ++li) {
            const Layer& l = *mesh.layer(li);
            Record layer("Layer", {std::int32_t(li)}, {Record("Version", {std::int32_t(100)})});
            auto entry = [&](const char* type, int typed) {
                layer.children.push_back(
                    Record("LayerElement", {}, {Record("Type", {type}), Record("TypedIndex", {std::int32_t(typed)})}));
            };
            auto array = [&](ArrayFill::Kind kind, const void* source, std::size_t size) {
                // Uses the number of elements so far as the index of the one being built, so
                // array() must be called before that element is pushed.
                arrays.emplace_back(g.elements.size(), kind);
                // `sources` runs parallel to `arrays`: entry i of one belongs to entry i of the
                // other.
                sources.push_back(source);
                bytes += size;
            };
            if (const LayerElementNormal* e = l.normals()) {
                Record r = elementHeader("LayerElementNormal", normals, *e);
                r.children.push_back(arrayRecord("Normals", std::vector<double>()));
                if (e->hasDirectArray())
                    array(ArrayFill::Normals, e, e->directArray().count() * 24);
                else
                    array(ArrayFill::Normals, nullptr, 0);
                // The calls of array() must follow the order of the children: values first, then
                // the index.
                if (e->referenceMode() != ReferenceMode::Direct) {
                    r.children.push_back(arrayRecord("NormalsIndex", std::vector<std::int32_t>()));
                    array(ArrayFill::Indices, e, e->indexArray().count() * 4);
                }
                g.elements.push_back(std::move(r));
                entry("LayerElementNormal", normals++);
            }
            if (const LayerElementMaterial* e = l.materials()) {
                Record r = elementHeader("LayerElementMaterial", materials, *e);
                r.children.push_back(arrayRecord("Materials", std::vector<std::int32_t>()));
                // This element has one array, taken from the index array of the scene's element.
                array(ArrayFill::Indices, e, e->indexArray().count() * 4);
                g.elements.push_back(std::move(r));
                entry("LayerElementMaterial", materials++);
            }
            if (const LayerElementUV* e = l.uvs()) {
                Record r = elementHeader("LayerElementUV", uvs, *e);
                r.children.push_back(arrayRecord("UV", std::vector<double>()));
                if (e->hasDirectArray())
                    array(ArrayFill::UVs, e, e->directArray().count() * 16);
                else
                    array(ArrayFill::UVs, nullptr, 0);
                if (e->referenceMode() != ReferenceMode::Direct) {
                    r.children.push_back(arrayRecord("UVIndex", std::vector<std::int32_t>()));
                    array(ArrayFill::Indices, e, e->indexArray().count() * 4);
                }
                g.elements.push_back(std::move(r));
                entry("LayerElementUV", uvs++);
            }
            if (const LayerElementHole* e = l.holes()) {
                Record r = elementHeader("LayerElementHole", holes, *e);
                r.children.push_back(arrayRecord("Hole", std::vector<std::int32_t>()));
                // Without a direct array the Hole record stays, with an empty array.
                array(ArrayFill::Holes, e->hasDirectArray() ? e : nullptr,
                      e->hasDirectArray() ? e->directArray().count() * 4 : 0);
                g.elements.push_back(std::move(r));
                entry("LayerElementHole", holes++);
            }
            g.layers.push_back(std::move(layer));
        }
        // Each element's arrays are its children after the four header records, in order.
        std::size_t previous = SIZE_MAX, child = 0;
        for (std::size_t i = 0; i < arrays.size(); ++i) {
            const auto [element, kind] = arrays[i];
            // The first array of an element is child 4 and the next is child 5. For normals
            // without values but with an index, child 4 is skipped for want of a source and child
            // 5, NormalsIndex, is filled.
            child = element == previous ? child + 1 : 4;
            previous = element;
            if (sources[i] != nullptr)
                fills.push_back({kind, sources[i], &g.elements[element].children[child].properties[0]});
        }
        // Only the entries of this mesh; those before `first` had their room reserved by earlier
        // calls.
        for (std::size_t i = first; i < fills.size(); ++i)
            reserve(fills[i]);
    }

    // Room for the array on the calling thread, so that the memory comes from its heap rather than
    // from the task's thread's, which keeps what it frees.
    static void reserve(const ArrayFill& f) {
        switch (f.kind) {
        case ArrayFill::Vertices:
            doubles(*f.target).reserve(static_cast<const Mesh*>(f.source)->controlPointCount() * 3);
            break;
        case ArrayFill::PolygonIndices:
            ints(*f.target).reserve(static_cast<const Mesh*>(f.source)->polygonVertices().size());
            break;
        case ArrayFill::Normals:
            doubles(*f.target).reserve(static_cast<const LayerElementNormal*>(f.source)->directArray().count() * 3);
            break;
        case ArrayFill::UVs:
            doubles(*f.target).reserve(static_cast<const LayerElementUV*>(f.source)->directArray().count() * 2);
            break;
        case ArrayFill::Indices:
            ints(*f.target).reserve(static_cast<const LayerElementBase*>(f.source)->indexArray().count());
            break;
        case ArrayFill::Holes:
            ints(*f.target).reserve(static_cast<const LayerElementHole*>(f.source)->directArray().count());
            break;
        }
    }

    void writeGeometry(const GeometryParts& g) {
        // The record is opened and its parts written one after another, so that the large arrays
        // are passed by reference through one-element spans and need not be copied into a Record.
        m_w.begin("Geometry", std::vector<Property>{id(g.mesh), name(g.mesh->name(), "Geometry"), "Mesh"});
        m_w.nestedList();
        m_w.begin("Vertices", std::span(&g.vertices, 1));
        m_w.end();
        m_w.begin("PolygonVertexIndex", std::span(&g.indices, 1));
        m_w.end();
        m_w.write(Record("GeometryVersion", {std::int32_t(124)}));
        for (const Record& r : g.elements)
            m_w.write(r);
        for (const Record& l : g.layers)
            m_w.write(l);
        m_w.end();
    }

    // Consecutive meshes' geometry records: their arrays are made, then deflated, all at once
    // (on the parallel tasks when there are), then written in turn; at most about kGeometryBytes
    // of array data at a time.
    static constexpr std::size_t kGeometryBytes = std::size_t(64) << 20;

    void geometries(std::span<const Mesh* const> meshes) {
        std::size_t at = 0;
        while (at < meshes.size()) {
            std::deque<GeometryParts> parts; // the fills point into them: none may move
            std::vector<ArrayFill> fills;
            std::size_t bytes = 0, count = 0;
            // The first mesh is taken whatever its size, or a larger one than the limit would stop
            // the loop from advancing. With meshes of 40, 40 and 10 MiB the first batch takes two,
            // as 40 is still below 64, and the third goes into the next.
            while (at + count < meshes.size() && (count == 0 || bytes < kGeometryBytes)) {
                makeGeometry(parts.emplace_back(), *meshes[at + count], fills, bytes);
                ++count;
            }
            const std::function<void(std::size_t)> task = [&](std::size_t i) { fill(fills[i]); };
            // The runner must return only when all tasks are done: the arrays are read right
            // after. A single fill is run here directly, as there is nothing to share out.
            if (m_parallel && fills.size() > 1)
                m_parallel(fills.size(), task);
            else
                for (std::size_t i = 0; i < fills.size(); ++i)
                    task(i);
            // Points to the same properties that writeGeometry() passes on below, not to copies.
            std::vector<const Property*> arrays;
            for (const GeometryParts& g : parts) {
                arrays.push_back(&g.vertices);
                arrays.push_back(&g.indices);
                for (const Record& r : g.elements)
                    for (const Record& c : r.children)
                        for (const Property& p : c.properties)
                            if (p.isArray())
                                arrays.push_back(&p);
            }
            m_w.prepareArrays(arrays);
            for (GeometryParts& g : parts) {
                writeGeometry(g);
                g = GeometryParts(); // its arrays go once written
            }
            at += count;
        }
    }

    void material(const SurfaceMaterial& m) {
        Record props("Properties70");
        for (const ObjectProperty& p : m.properties())
            props.children.push_back(objectProperty(p));
        m_w.writeWithList(
            Record("Material", {id(&m), name(m.name(), "Material"), ""},
                   {Record("Version", {std::int32_t(102)}), Record("ShadingModel", {lower(m.shadingModel())}),
                    Record("MultiLayer", {std::int32_t(0)}), std::move(props)}));
    }

    void fileTexture(const FileTexture& t) {
        Record props("Properties70");
        for (const ObjectProperty& p : t.properties())
            props.children.push_back(objectProperty(p));
        props.children.push_back(pEnum("TextureTypeUse", static_cast<std::int32_t>(t.textureUse)));
        props.children.push_back(pEnum("CurrentMappingType", static_cast<std::int32_t>(t.mappingType)));
        props.children.push_back(pEnum("UseMaterial", static_cast<std::int32_t>(t.materialUse)));
        props.children.push_back(pEnum("AlphaSource", static_cast<std::int32_t>(t.alphaSource)));
        // A texture without a relative name takes the last component of its file name: readers
        // that need one would drop the map otherwise.
        const std::string relative = t.relativeFileName().empty() ? lastComponent(t.fileName()) : t.relativeFileName();
        Record r("Texture", {id(&t), name(t.name(), "Texture"), ""},
                 {Record("Type", {"TextureVideoClip"}), Record("Version", {std::int32_t(202)}),
                  Record("TextureName", {name(t.name(), "Texture")}), std::move(props)});
        // Videos are written in binary form only, as exportScene() sets the flag for no other; a
        // texture without a file name has nothing to embed.
        if (m_embed && !t.fileName().empty()) {
            // The first texture of a file creates the Video and writes it before its own record;
            // later textures with the same file name find the entry and only add a link. Three
            // textures of one file give one Video and three connections.
            auto [it, fresh] = m_videos.try_emplace(t.fileName(), VideoEntry{});
            if (fresh) {
                it->second.id = static_cast<std::int64_t>(m_nextId++);
                it->second.name = lastComponent(t.fileName());
                video(it->second, t.fileName(), relative);
            }
            r.children.push_back(Record("Media", {name(it->second.name, "Video")}));
            // Kept for connections(), as the links are written after all objects.
            m_textureVideos.emplace_back(it->second.id, id(&t));
        }
        r.children.push_back(Record("FileName", {t.fileName()}));
        r.children.push_back(Record("RelativeFilename", {relative}));
        r.children.push_back(Record("ModelUVTranslation", {0.0, 0.0}));
        r.children.push_back(Record("ModelUVScaling", {1.0, 1.0}));
        r.children.push_back(Record("Texture_Alpha_Source", {"None"}));
        r.children.push_back(Record("Cropping", {std::int32_t(0), std::int32_t(0), std::int32_t(0), std::int32_t(0)}));
        m_w.writeWithList(r);
    }

    struct VideoEntry {
        std::int64_t id = 0;
        std::string name;
    };

    // Reads the whole file into the record. Two files of the same name in different folders give
    // videos of equal name; their ids keep them apart.
    void video(const VideoEntry& v, const std::string& file, const std::string& relative) {
        RawBytes content;
        try {
            content.bytes = readFile(file);
        } catch (const std::runtime_error&) {
            // readFile()'s error is turned into an ExportFailure that names the file; as a
            // std::runtime_error it would be reported as a fault of the output stream.
            throw ExportFailure{"FBX export: cannot read texture file '" + file + "'"};
        }
        m_w.writeWithList(
            Record("Video", {v.id, name(v.name, "Video"), "Clip"},
                   {Record("Type", {"Clip"}),
                    Record("Properties70", {}, {pString("Path", file), pString("RelativeFilename", relative)}),
                    Record("UseMipMap", {std::int32_t(0)}), Record("Filename", {file}),
                    Record("RelativeFilename", {relative}), Record("Content", {std::move(content)})}));
    }

    void layeredTexture(const LayeredTexture& t) {
        const auto layers = t.srcObjects<Texture>();
        // One scalar per layer: readers take the first as a plain integer.
        Record blend("BlendModes"), alphas("Alphas");
        // Covers the longer of the two lists, so each layer has a mode: with three layers and a
        // mode set for the first only, the other two are written as Translucent. The alphas are
        // 1.0 throughout.
        for (std::size_t i = 0; i < std::max<std::size_t>(layers.size(), t.blendModes().size()); ++i) {
            blend.properties.emplace_back(std::int32_t(t.textureBlendMode(static_cast<int>(i))));
            alphas.properties.emplace_back(1.0);
        }
        Record props("Properties70");
        for (const ObjectProperty& p : t.properties())
            props.children.push_back(objectProperty(p));
        m_w.writeWithList(Record(
            "LayeredTexture", {id(&t), name(t.name(), "LayeredTexture"), ""},
            {Record("LayeredTexture", {std::int32_t(1)}), std::move(blend), std::move(alphas), std::move(props)}));
    }

    // Links run from the contained object to its owner. "OO" joins two objects, "OP" an object to
    // a named property of another, which is how a texture reaches, say, DiffuseColor.
    void connections() {
        m_w.begin("Connections", {});
        auto oo = [&](std::int64_t src, std::int64_t dst) { m_w.write(Record("C", {"OO", src, dst})); };
        for (const Node* n : m_all.nodes) {
            // Each collected node has a parent, and for a top-level node it is the root, written
            // as 0.
            oo(id(n), id(n->parent()));
            // Shared meshes and materials have one record but a connection for each node that uses
            // them.
            for (int i = 0; i < n->nodeAttributeCount(); ++i)
                oo(id(n->nodeAttribute(i)), id(n));
            // Written in slot order and with repeats, since the connection record itself does not
            // carry the number of the slot.
            for (int i = 0; i < n->materialCount(); ++i)
                oo(id(n->material(i)), id(n));
        }
        for (const SurfaceMaterial* m : m_all.materials)
            for (const ObjectProperty& p : m->properties())
                for (Texture* t : p.srcObjects<Texture>())
                    m_w.write(Record("C", {"OP", id(t), id(m), p.name()}));
        for (const Texture* t : m_all.textures)
            if (auto* l = dynamic_cast<const LayeredTexture*>(t))
                for (Texture* inner : l->srcObjects<Texture>())
                    oo(id(inner), id(l));
        for (auto [video, texture] : m_textureVideos)
            oo(video, texture);
        oo(m_layerId, m_stackId);
        m_w.end();
    }

    RecordWriter& m_w;
    const Scene& m_scene;
    const Node* m_root;
    bool m_binary;
    bool m_embed;
    CreationTime m_time;
    // A reference, so the caller's function has to outlive the writer.
    const Parallel& m_parallel;
    Collected m_all;
    std::uint64_t m_nextId = 0;
    std::int64_t m_sceneId = 0, m_stackId = 0, m_layerId = 0;
    // Keyed by the texture's file name exactly as stored; two spellings of one path count as two
    // files.
    std::map<std::string, VideoEntry> m_videos;
    // Pairs of video id and texture id, in the order the textures were written.
    std::vector<std::pair<std::int64_t, std::int64_t>> m_textureVideos;
};

} // namespace

// Prepares one export. m_stream is set only after every check has passed, so after a failure here
// exportScene() answers "not initialised". The stream and the settings are kept as pointers and
// must live until the export is over.
bool Exporter::initialize(Stream* stream, void* streamData, int writerId, IOSettings* settings) {
    m_error.clear();
    m_stream = nullptr;
    // streamData goes to the stream's open() and serves as the name in messages, so unless it is
    // null it must point to a NUL-terminated string.
    m_blockName = streamData ? static_cast<const char*>(streamData) : "";
    if (!stream) {
        m_error = "FBX export: no stream";
        return false;
    }
    // Checked before the stream is opened, so that an unknown id leaves the target untouched.
    if (PluginRegistry::writerDescription(writerId).empty()) {
        m_error = "FBX export: unknown writer id " + std::to_string(writerId);
        return false;
    }
    if (!stream->open(streamData)) {
        m_error = "FBX export: cannot open '" + m_blockName + "'";
        return false;
    }
    m_stream = stream;
    m_writerId = writerId;
    m_settings = settings;
    return true;
}

bool Exporter::exportScene(const Scene* scene) {
    m_error.clear();
    // A missing scene is reported before the stream is given up, so the call can be repeated with
    // a scene.
    if (!m_stream || !scene) {
        m_error = m_stream ? "FBX export: no scene" : "FBX export: not initialised";
        return false;
    }
    Stream& stream = *m_stream;
    // Each initialize() allows one export: the stream is closed below, and a second call has to
    // fail rather than write to it.
    m_stream = nullptr;
    const bool binary = m_writerId == kBinaryWriterId;
    // Embedding needs the binary form and the setting; without settings, or without this entry in
    // them, it is off.
    const bool embed = binary && m_settings && m_settings->getBoolProp(kEmbeddedPath, false);
    CountingStream counted(stream);
    bool ok = true;
    try {
        WriteOptions options;
        options.version = binary ? 7500 : 7400;
        options.parallel = m_parallel;
        auto writer = binary ? makeBinaryWriter(counted, options) : makeAsciiWriter(counted, options);
        SceneWriter(*writer, *scene, binary, embed, m_time, m_parallel).write();
        // A buffering stream may report a failed write only when flushed, so success is decided
        // after the flush.
        if (!counted.flush() || counted.error())
            throw std::runtime_error("stream");
    } catch (const ExportFailure& f) {
        m_error = f.text;
        ok = false;
    } catch (const std::runtime_error&) {
        m_error = "FBX export: stream error after " + std::to_string(counted.written()) + " bytes";
        ok = false;
    }
    // The stream is closed after a handled failure too, but an error from closing is reported only
    // if nothing failed before, so the first cause stays in m_error.
    if (!stream.close() && ok) {
        m_error = "FBX export: cannot close '" + m_blockName + "'";
        ok = false;
    }
    return ok;
}

} // namespace fbxrec
