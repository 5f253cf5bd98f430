/*
 * Turns a parsed record document into scene objects. Importer::initialize reads the stream into a
 * Document, and importScene hands that to a SceneBuilder, which can run again on the same document
 * for another scene. The builder first creates objects from the records and files them by id, then
 * joins them by the connection records, so both ends of a link exist before it is made. Free
 * helpers at the top read numbers, strings and P records leniently: missing data becomes zero or
 * empty instead of an error, and enum values are clamped before they are cast.
 */
#include "SceneFormat.h"

#include "fbxrec/RecordReader.h"
#include "fbxrec/SceneIO.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace fbxrec {

// Strips the class part from a stored object name. Binary files put the name first, then the bytes
// 0 and 1, then the class; text files put the class first, so "Model::Cube" gives "Cube". Only the
// first "::" splits, so "Model::a::b" keeps "a::b". A name without separator is returned whole.
std::string objectNameFromFile(std::string_view fileName, bool binary) {
    if (binary) {
        // The explicit length 2 is needed: built from the bare literal, the view would end at the
        // NUL and be empty, and find would match at position 0.
        const auto sep = fileName.find(std::string_view("\0\1", 2));
        return std::string(sep == std::string_view::npos ? fileName : fileName.substr(0, sep));
    }
    const auto sep = fileName.find("::");
    return std::string(sep == std::string_view::npos ? fileName : fileName.substr(sep + 2));
}

namespace {

// A value of a file as a 32-bit integer: clamped, NaN as 0 (a plain cast of an out-of-range double
// is undefined).
int toInt(double v) {
    // NaN is the one value unequal to itself. It must be caught before the clamp, which would pass
    // it through to the cast.
    if (!(v == v))
        return 0;
    return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// Narrows one number to the element type asked for. Integers headed for int are widened to 64 bits
// and clamped, so 5000000000 becomes 2147483647 instead of wrapping; other targets get a plain
// cast.
template <typename Out, typename In> Out convert(In x) {
    if constexpr (std::is_same_v<Out, int> && std::is_floating_point_v<In>)
        return toInt(static_cast<double>(x));
    else if constexpr (std::is_same_v<Out, int>)
        return static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(x), INT32_MIN, INT32_MAX));
    else
        return static_cast<Out>(x);
}

// An object id: 64-bit integers exactly (a double would lose ids beyond 2^53).
std::int64_t idOf(const Property& p) {
    if (const auto* v = p.get<std::int64_t>())
        return *v;
    if (const auto* v = p.get<std::int32_t>())
        return *v;
    const double d = p.number();
    // The limit 9.2e18 lies just under the 64-bit maximum of about 9.22e18, which keeps the cast
    // defined. NaN and larger values give 0, the id that object() refuses to register and that
    // connections use for the root.
    return d == d && std::abs(d) < 9.2e18 ? static_cast<std::int64_t>(d) : 0;
}

// Numbers of any array or scalar type, as doubles or ints.
template <typename Out> std::vector<Out> numbers(const Property& p) {
    std::vector<Out> out;
    // The visitor is compiled for each alternative of the property value. Those that are neither a
    // listed array nor a scalar, such as strings, match no branch and leave the result empty.
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::vector<float>> || std::is_same_v<T, std::vector<double>> ||
                          std::is_same_v<T, std::vector<std::int64_t>> ||
                          std::is_same_v<T, std::vector<std::int32_t>> ||
                          std::is_same_v<T, std::vector<std::uint8_t>>) {
                out.reserve(v.size());
                for (auto x : v)
                    out.push_back(convert<Out>(x));
            } else if constexpr (std::is_arithmetic_v<T>) {
                out.push_back(convert<Out>(v));
            }
        },
        p.value);
    return out;
}

// Joins the numbers of all properties of the child, so one array property and a run of scalar
// properties give the same list. A missing child gives an empty list, the same as an empty array;
// callers that must tell them apart test child() themselves.
template <typename Out> std::vector<Out> childNumbers(const Record& r, std::string_view name) {
    const Record* c = r.child(name);
    if (!c)
        return {};
    std::vector<Out> out;
    for (const Property& p : c->properties) {
        auto part = numbers<Out>(p);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// Calls f(values, count) with the child's first array as doubles, without a copy when it holds doubles.
template <typename F> void withDoubles(const Record& r, std::string_view name, F&& f) {
    const Record* c = r.child(name);
    if (c && c->properties.size() == 1)
        if (const auto* d = c->properties[0].get<std::vector<double>>()) {
            f(d->data(), d->size());
            return;
        }
    const auto values = childNumbers<double>(r, name);
    f(values.data(), values.size());
}

std::string childString(const Record& r, std::string_view name) {
    const Record* c = r.child(name);
    return c && !c->properties.empty() ? std::string(c->properties[0].string()) : std::string();
}

// Reads past the end give 0.0, so callers may ask for a value index without checking the length of
// the record.
double num(const Record& p, std::size_t i) {
    return i < p.properties.size() ? p.properties[i].number() : 0.0;
}

// A P record holds name, type, label and flags at 0 to 3, so its values start at 4. Missing
// components become 0.
Vec3 vec(const Record& p) {
    return {num(p, 4), num(p, 5), num(p, 6)};
}

std::string_view propName(const Record& p) {
    return p.properties.empty() ? std::string_view() : p.properties[0].string();
}

// The P records of an object, by name.
template <typename F> void eachP(const Record& object, F&& f) {
    if (const Record* props = object.child("Properties70"))
        for (const Record& p : props->children)
            if (p.name == "P" && p.properties.size() >= 4)
                f(propName(p), p);
}

// A property value from a P record, in the form the existing property has.
void assign(ObjectProperty& target, const Record& p) {
    // The type held by the target decides how the record is read, not the type text in the file.
    // The visited value serves only to pick the branch.
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                target.set(num(p, 4) != 0);
            else if constexpr (std::is_same_v<T, std::int32_t>)
                target.set(std::int32_t(toInt(num(p, 4))));
            else if constexpr (std::is_same_v<T, double>)
                target.set(num(p, 4));
            else if constexpr (std::is_same_v<T, Vec3>)
                target.set(p.properties.size() >= 7 ? vec(p) : Vec3{num(p, 4), num(p, 4), num(p, 4)});
            else
                target.set(std::string(p.properties.size() > 4 ? p.properties[4].string() : std::string_view()));
        },
        target.value());
}

// Fills one scene from one document. It is meant for a single build() call, because the id map,
// node list and first-stack flags carry over from step to step. It keeps references to the
// document and scene, so both must outlive it.
class SceneBuilder {
public:
    SceneBuilder(const Document& doc, Scene& scene, const EmbeddedFileCallback* callback)
        : m_doc(doc), m_scene(scene), m_manager(scene.manager()), m_binary(doc.binary), m_callback(callback) {}

    // The order matters: objects need the root registered, connections need the objects, and the
    // check for parentless nodes needs the connections done.
    void build() {
        header();
        globalSettings();
        // Connections name the scene root by id 0, which has no record of its own in Objects.
        m_objects[0] = m_scene.rootNode();
        if (const Record* objects = m_doc.find("Objects"))
            for (const Record& r : objects->children)
                object(r);
        if (const Record* connections = m_doc.find("Connections"))
            for (const Record& c : connections->children)
                if (c.name == "C")
                    connect(c);
        // A node whose parent connection was missing or refused hangs below the root.
        for (Node* n : m_nodes)
            if (!n->parent())
                m_scene.rootNode()->addChild(n);
        // The flag, not the text, tells whether a stack was found, so a stack with an empty name
        // still replaces the scene's name, while a file without one leaves it as it was.
        if (m_stack)
            m_scene.animationStackName = m_stackName;
        if (m_layer)
            m_scene.animationLayerName = m_layerName;
    }

private:
    // Object records start with id, name and class, followed by their child records. Shorter
    // records give an empty name here, and id 0 or an empty subtype below.
    std::string objectName(const Record& r) const {
        return r.properties.size() > 1 ? objectNameFromFile(r.properties[1].string(), m_binary) : std::string();
    }
    static std::int64_t objectId(const Record& r) { return r.properties.empty() ? 0 : idOf(r.properties[0]); }
    static std::string subtype(const Record& r) {
        return r.properties.size() > 2 ? std::string(r.properties[2].string()) : std::string();
    }

    // Copies title, author and application details. Without the SceneInfo record the scene's
    // existing document info stays untouched.
    void header() {
        const Record* ext = m_doc.find("FBXHeaderExtension");
        const Record* info = ext ? ext->child("SceneInfo") : nullptr;
        if (!info)
            return;
        DocumentInfo& d = m_scene.documentInfo();
        if (const Record* meta = info->child("MetaData")) {
            // These three are assigned whenever MetaData exists, so a missing child clears the
            // field. The application fields below change only when their P record is present.
            d.title = childString(*meta, "Title");
            d.subject = childString(*meta, "Subject");
            d.author = childString(*meta, "Author");
        }
        eachP(*info, [&](std::string_view name, const Record& p) {
            const std::string value(p.properties.size() > 4 ? p.properties[4].string() : std::string_view());
            if (name == "Original|ApplicationVendor")
                d.applicationVendor = value;
            else if (name == "Original|ApplicationName")
                d.applicationName = value;
            else if (name == "Original|ApplicationVersion")
                d.applicationVersion = value;
        });
    }

    void globalSettings() {
        const Record* g = m_doc.find("GlobalSettings");
        if (!g)
            return;
        GlobalSettings& s = m_scene.globalSettings();
        // Forces the axis into 0 to 2, so a stored 7 becomes 2 and a negative value 0. The sign
        // lambda maps zero to +1, so a sign is never 0.
        auto axis = [](double v) { return std::clamp(toInt(v), 0, 2); };
        auto sign = [](double v) { return v < 0 ? -1 : 1; };
        // Settings that the file omits keep the values the scene already has. A unit scale that is
        // zero, negative or NaN fails the v > 0 test and is likewise passed over.
        eachP(*g, [&](std::string_view name, const Record& p) {
            const double v = num(p, 4);
            if (name == "UpAxis")
                s.axisSystem.upAxis = axis(v);
            else if (name == "UpAxisSign")
                s.axisSystem.upSign = sign(v);
            else if (name == "FrontAxis")
                s.axisSystem.frontAxis = axis(v);
            else if (name == "FrontAxisSign")
                s.axisSystem.frontSign = sign(v);
            else if (name == "CoordAxis")
                s.axisSystem.coordAxis = axis(v);
            else if (name == "CoordAxisSign")
                s.axisSystem.coordSign = sign(v);
            else if (name == "UnitScaleFactor" && v > 0)
                s.systemUnit = {v, 1.0};
        });
    }

    // Chooses the builder by record name. Geometry other than "Mesh" and unknown record names
    // create nothing, and connections that mention their ids are later skipped.
    void object(const Record& r) {
        const std::int64_t id = objectId(r);
        Object* made = nullptr;
        if (r.name == "Model")
            made = model(r);
        else if (r.name == "Geometry" && subtype(r) == "Mesh")
            made = mesh(r);
        else if (r.name == "NodeAttribute")
            made = attribute(r);
        else if (r.name == "Material")
            made = material(r);
        else if (r.name == "Texture")
            made = fileTexture(r);
        else if (r.name == "LayeredTexture")
            made = layeredTexture(r);
        else if (r.name == "Video")
            made = video(r);
        else if (r.name == "AnimationStack" && !m_stack) {
            // The first animation stack wins, and likewise the first layer. Only their names are
            // kept; made stays null, so their ids are never registered.
            m_stack = true;
            m_stackName = objectName(r);
        } else if (r.name == "AnimationLayer" && !m_layer) {
            m_layer = true;
            m_layerName = objectName(r);
        }
        // try_emplace keeps the first object when an id repeats. An object with id 0 still exists
        // but cannot be connected, and the root's entry stays intact.
        if (made && id != 0)
            m_objects.try_emplace(id, made);
    }

    // Transform properties missing from the record keep the values a new Node starts with. Names
    // outside the chain are ignored.
    Node* model(const Record& r) {
        Node* n = m_manager.create<Node>(objectName(r));
        eachP(r, [&](std::string_view name, const Record& p) {
            if (name == "Lcl Translation")
                n->lclTranslation = vec(p);
            else if (name == "Lcl Rotation")
                n->lclRotation = vec(p);
            else if (name == "Lcl Scaling")
                n->lclScaling = vec(p);
            else if (name == "RotationOffset")
                n->rotationOffset = vec(p);
            else if (name == "RotationPivot")
                n->rotationPivot = vec(p);
            else if (name == "ScalingOffset")
                n->scalingOffset = vec(p);
            else if (name == "ScalingPivot")
                n->scalingPivot = vec(p);
            else if (name == "PreRotation")
                n->preRotation = vec(p);
            else if (name == "PostRotation")
                n->postRotation = vec(p);
            else if (name == "RotationOrder")
                n->rotationOrder = std::clamp(toInt(num(p, 4)), 0, 6);
            else if (name == "GeometricTranslation")
                n->geometricTranslation = vec(p);
            else if (name == "GeometricRotation")
                n->geometricRotation = vec(p);
            else if (name == "GeometricScaling")
                n->geometricScaling = vec(p);
            else if (name == "ShadingMode")
                n->shadingMode = static_cast<Node::ShadingMode>(std::clamp(toInt(num(p, 4)), 0, 5));
        });
        // Recorded regardless of id, so that build() can hang even an unregistered or unconnected
        // node below the root.
        m_nodes.push_back(n);
        return n;
    }

    // Builds a LodGroup, a NullAttribute, or an OtherAttribute that remembers the subtype text, so
    // a subtype without its own class still yields something to attach to a node.
    NodeAttribute* attribute(const Record& r) {
        const std::string type = subtype(r);
        if (type == "LodGroup") {
            auto* lod = m_manager.create<LodGroup>(objectName(r));
            // Collected as pairs first because the P records may come in any order and
            // thresholds() is filled by position.
            std::vector<std::pair<int, double>> levels;
            eachP(r, [&](std::string_view name, const Record& p) {
                constexpr std::string_view prefix = "Thresholds|Level";
                if (name.starts_with(prefix)) {
                    // atoi needs a terminated string, which a view into a longer name does not
                    // promise, hence the copy. A suffix without leading digits counts as level 0.
                    const int level = std::atoi(std::string(name.substr(prefix.size())).c_str());
                    if (level >= 0 && level < 1 << 16)
                        levels.emplace_back(level, num(p, 4));
                }
            });
            // Sorting compares level numbers, so Level10 follows Level2, unlike in text order.
            // Levels 0, 10 and 2 with distances 100, 900 and 300 give the thresholds 100, 300,
            // 900: gaps in the numbering close up.
            std::sort(levels.begin(), levels.end());
            for (auto& [level, distance] : levels)
                lod->thresholds().push_back(distance);
            return lod;
        }
        if (type == "Null")
            return m_manager.create<NullAttribute>(objectName(r));
        return m_manager.create<OtherAttribute>(objectName(r), type);
    }

    // Absent or unknown names turn into MappingMode::None and ReferenceMode::Direct through the
    // fallbacks of the name lookups.
    template <typename E> void elementModes(const Record& r, E& e) {
        e.setMappingMode(scene::mappingFromName(childString(r, "MappingInformationType")));
        e.setReferenceMode(scene::referenceFromName(childString(r, "ReferenceInformationType")));
    }

    // Works in three steps: control points and polygons, then the layer elements, then their
    // placement on layers. Elements are filed by type and typed index first, because the Layer
    // records refer to them by that pair.
    Mesh* mesh(const Record& r) {
        Mesh* m = m_manager.create<Mesh>(objectName(r));
        withDoubles(r, "Vertices", [&](const double* v, std::size_t size) {
            // Integer division drops an incomplete last point: 8 numbers make 2 points, and the
            // loop stops at i = 6 since 6 + 2 < 8 is false.
            m->initControlPoints(size / 3);
            for (std::size_t i = 0; i + 2 < size; i += 3)
                m->controlPoints()[i / 3] = {v[i], v[i + 1], v[i + 2], 1.0};
        });
        {
            auto idx = childNumbers<int>(r, "PolygonVertexIndex");
            // Holds the first corner of each polygon plus one closing entry, so polygon p spans
            // starts[p] up to starts[p + 1], and zero polygons still leave one entry.
            std::vector<int> starts{0};
            starts.reserve(idx.size() / 3 + 2);
            for (std::size_t i = 0; i < idx.size(); ++i)
                if (idx[i] < 0) {
                    // A negative index marks the last corner of a polygon and stores the bitwise
                    // complement of the real index. {0, 1, 2, -4, 4, 5, -7} becomes {0, 1, 2, 3,
                    // 4, 5, 6} with starts {0, 4, 7}, a quad and a triangle.
                    idx[i] = ~idx[i];
                    starts.push_back(static_cast<int>(i + 1));
                }
            // Cutting at the last start keeps the two arrays in step: {0, 1, -3, 4} shrinks to
            // three corners, and a list without a negative index becomes empty.
            idx.resize(static_cast<std::size_t>(starts.back())); // an unterminated tail is no polygon
            m->setPolygons(std::move(idx), std::move(starts));
        }

        // Elements by type and typed index, placed on layers by the Layer records (else by their index).
        std::unordered_map<std::string, std::vector<LayerElementBase*>> elements;
        std::vector<std::pair<std::string, int>> defaults; // (type, typed index) in file order
        for (const Record& c : r.children) {
            // The number after the element's name is its typed index, which tells apart several
            // elements of one type, such as two UV sets. It defaults to 0.
            const int typed = c.properties.empty() ? 0 : toInt(c.properties[0].number());
            LayerElementBase* made = nullptr;
            if (c.name == "LayerElementNormal") {
                auto* e = m->createElement<LayerElementNormal>(childString(c, "Name"));
                elementModes(c, *e);
                if (c.child("Normals")) {
                    withDoubles(c, "Normals", [&](const double* d, std::size_t size) {
                        auto& a = e->directArray().data();
                        a.reserve(size / 3);
                        for (std::size_t i = 0; i + 2 < size; i += 3)
                            a.push_back({d[i], d[i + 1], d[i + 2], 1.0});
                    });
                } else {
                    // An absent array is dropped, while one that is present but empty stays as an
                    // empty array, so the two cases remain distinct. UV and hole elements follow
                    // the same rule.
                    e->dropDirectArray();
                }
                // Empty when the file has no index list, as is usual for direct reference mode.
                e->indexArray().data() = childNumbers<int>(c, "NormalsIndex");
                made = e;
            } else if (c.name == "LayerElementUV") {
                auto* e = m->createElement<LayerElementUV>(childString(c, "Name"));
                elementModes(c, *e);
                if (c.child("UV")) {
                    withDoubles(c, "UV", [&](const double* d, std::size_t size) {
                        auto& a = e->directArray().data();
                        // UVs come in pairs, so an odd last number is ignored, like the incomplete
                        // triples above.
                        a.reserve(size / 2);
                        for (std::size_t i = 0; i + 1 < size; i += 2)
                            a.push_back({d[i], d[i + 1]});
                    });
                } else {
                    e->dropDirectArray();
                }
                e->indexArray().data() = childNumbers<int>(c, "UVIndex");
                made = e;
            } else if (c.name == "LayerElementMaterial") {
                auto* e = m->createElement<LayerElementMaterial>(childString(c, "Name"));
                elementModes(c, *e);
                // Only the index array is filled from the record; the materials themselves reach
                // the node through connections.
                e->indexArray().data() = childNumbers<int>(c, "Materials");
                made = e;
            } else if (c.name == "LayerElementHole") {
                auto* e = m->createElement<LayerElementHole>(childString(c, "Name"));
                elementModes(c, *e);
                if (c.child("Hole")) {
                    // Read as doubles so that flags stored in any numeric type work; a nonzero
                    // value marks the polygon as a hole.
                    const auto d = childNumbers<double>(c, "Hole");
                    auto& a = e->directArray().data();
                    a.reserve(d.size());
                    for (double h : d)
                        a.push_back(h != 0);
                } else {
                    e->dropDirectArray();
                }
                made = e;
            }
            if (made) {
                auto& list = elements[c.name];
                // The range check comes before the resize, so a huge typed index from the file
                // cannot demand a huge list. Elements outside 0 to 65535 were created on the mesh
                // but are not placed on a layer.
                if (typed >= 0 && typed < 1 << 16) {
                    // Indices may arrive with gaps or out of order: a first index of 2 makes three
                    // slots, with null in 0 and 1.
                    if (list.size() <= static_cast<std::size_t>(typed))
                        list.resize(static_cast<std::size_t>(typed) + 1, nullptr);
                    // The first element keeps the slot when type and typed index repeat.
                    if (!list[static_cast<std::size_t>(typed)])
                        list[static_cast<std::size_t>(typed)] = made;
                    defaults.emplace_back(c.name, typed);
                }
            }
        }
        // Puts one filed element on one layer. References to an unknown type, an index out of
        // range or an empty slot are ignored without creating a layer.
        auto place = [&](int layerIndex, const std::string& type, int typed) {
            auto it = elements.find(type);
            if (it == elements.end() || typed < 0 || static_cast<std::size_t>(typed) >= it->second.size() ||
                layerIndex < 0 || layerIndex >= 1 << 16)
                return;
            LayerElementBase* e = it->second[static_cast<std::size_t>(typed)];
            if (!e)
                return;
            // Layers are addressed by position, so the ones in between are created too: index 2 on
            // a mesh without layers makes 0, 1 and 2.
            while (m->layerCount() <= layerIndex)
                m->createLayer();
            Layer& l = *m->layer(layerIndex);
            // The static casts hold because elements is keyed by record name, and each name above
            // creates exactly one class. A new element type needs a branch both there and here.
            if (type == "LayerElementNormal")
                l.setNormals(static_cast<LayerElementNormal*>(e));
            else if (type == "LayerElementUV")
                l.setUVs(static_cast<LayerElementUV*>(e));
            else if (type == "LayerElementMaterial")
                l.setMaterials(static_cast<LayerElementMaterial*>(e));
            else if (type == "LayerElementHole")
                l.setHoles(static_cast<LayerElementHole*>(e));
        };
        // A single Layer record, even an empty one, turns off the default placement, and elements
        // that no Layer mentions then stay unplaced.
        bool layered = false;
        for (const Record& c : r.children) {
            if (c.name != "Layer")
                continue;
            layered = true;
            const int index = c.properties.empty() ? 0 : toInt(c.properties[0].number());
            for (const Record& e : c.children)
                if (e.name == "LayerElement")
                    place(index, childString(e, "Type"),
                          childNumbers<int>(e, "TypedIndex").empty() ? 0 : childNumbers<int>(e, "TypedIndex")[0]);
        }
        // Without Layer records the typed index doubles as the layer number, so the UV element
        // with index 1 lands on layer 1.
        if (!layered)
            for (auto& [type, typed] : defaults)
                place(typed, type, typed);
        return m;
    }

    SurfaceMaterial* material(const Record& r) {
        // Lowercased, ASCII letters only, so that "Phong" and "phong" match. Any other model, or
        // none, gives a Lambert material.
        std::string model = childString(r, "ShadingModel");
        for (char& c : model)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        SurfaceMaterial* m = model == "phong"
                                 ? static_cast<SurfaceMaterial*>(m_manager.create<SurfacePhong>(objectName(r)))
                                 : m_manager.create<SurfaceLambert>(objectName(r));
        // Comes after the class choice because properties() fills only what the object already
        // has: a P record for a property that the chosen class lacks is dropped.
        properties(r, *m);
        return m;
    }

    static void properties(const Record& r, Object& o) {
        eachP(r, [&](std::string_view name, const Record& p) {
            // The shading model was already settled from the record's own child, so a P record of
            // that name must not override it.
            if (name == "ShadingModel")
                return;
            if (ObjectProperty* target = o.findProperty(name))
                assign(*target, p);
        });
    }

    // The generic pass sets the properties that the texture object declares; the second pass
    // handles settings kept as plain enum members, which findProperty does not serve here.
    FileTexture* fileTexture(const Record& r) {
        auto* t = m_manager.create<FileTexture>(objectName(r));
        properties(r, *t);
        eachP(r, [&](std::string_view name, const Record& p) {
            const int v = toInt(num(p, 4));
            // The clamp keeps the cast inside the range 0 to 5, so a stored 99 becomes 5. The
            // other enum settings are treated alike with their own limits.
            if (name == "TextureTypeUse")
                t->textureUse = static_cast<TextureUse>(std::clamp(v, 0, 5));
            else if (name == "CurrentMappingType")
                t->mappingType = static_cast<MappingType>(std::clamp(v, 0, 7));
            else if (name == "UseMaterial")
                t->materialUse = static_cast<MaterialUse>(std::clamp(v, 0, 1));
            else if (name == "AlphaSource")
                t->alphaSource = static_cast<AlphaSource>(std::clamp(v, 0, 2));
        });
        t->setFileName(childString(r, "FileName"));
        t->setRelativeFileName(childString(r, "RelativeFilename"));
        return t;
    }

    LayeredTexture* layeredTexture(const Record& r) {
        auto* t = m_manager.create<LayeredTexture>(objectName(r));
        properties(r, *t);
        const auto modes = childNumbers<int>(r, "BlendModes");
        // Position i in the list is the layer the mode belongs to. Entries past 65536 are ignored,
        // and modes outside 0 to 4 are clamped.
        for (std::size_t i = 0; i < modes.size() && i < 1 << 16; ++i)
            t->setTextureBlendMode(static_cast<int>(i),
                                   static_cast<LayeredTexture::BlendMode>(std::clamp(modes[i], 0, 4)));
        return t;
    }

    Video* video(const Record& r) {
        auto* v = m_manager.create<Video>(objectName(r));
        // The path may be stored under either capitalization; "Filename" is preferred and
        // "FileName" is used when it is missing or empty.
        v->findProperty("Filename")
            ->set(childString(r, "Filename").empty() ? childString(r, "FileName") : childString(r, "Filename"));
        v->findProperty("RelativeFilename")->set(childString(r, "RelativeFilename"));
        const Record* content = r.child("Content");
        // Stays null unless the first property of Content really holds raw bytes, so other content
        // is not offered to the callback.
        const RawBytes* raw =
            content && !content->properties.empty() ? content->properties[0].get<RawBytes>() : nullptr;
        // Text files offer no embedded media.
        if (raw && m_binary && !raw->bytes.empty()) {
            std::string file = childString(r, "Filename");
            if (file.empty())
                file = childString(r, "FileName");
            // The name points into a local string, so a callback that wants to keep it must copy
            // it.
            if (m_callback)
                m_callback->call(ClassHint::Video, file.c_str(), raw->bytes.data(), raw->bytes.size());
        }
        return v;
    }

    Object* find(std::int64_t id) const {
        auto it = m_objects.find(id);
        return it == m_objects.end() ? nullptr : it->second;
    }

    // Applies one connection: kind, source id, destination id and, for "OP", a property name. The
    // source is the child or input, the destination the parent or user.
    void connect(const Record& c) {
        if (c.properties.size() < 3)
            return;
        const std::string_view kind = c.properties[0].string();
        Object* src = find(idOf(c.properties[1]));
        Object* dst = find(idOf(c.properties[2]));
        // Either end may be unknown, for example an animation record for which no object was
        // built. Such links are skipped and the rest go on.
        if (!src || !dst)
            return;
        if (kind == "OO") {
            // The casts pick the link by the real classes of both ends. A pair that fits no branch
            // is ignored, so a material linked to a texture does nothing.
            if (auto* child = dynamic_cast<Node*>(src)) {
                if (auto* parent = dynamic_cast<Node*>(dst))
                    parent->addChild(child);
            } else if (auto* attr = dynamic_cast<NodeAttribute*>(src)) {
                if (auto* node = dynamic_cast<Node*>(dst))
                    node->addNodeAttribute(attr);
            } else if (auto* mat = dynamic_cast<SurfaceMaterial*>(src)) {
                if (auto* node = dynamic_cast<Node*>(dst))
                    node->addMaterial(mat);
            } else if (dynamic_cast<FileTexture*>(src) && dynamic_cast<LayeredTexture*>(dst)) {
                // Layers are file textures: no chains or cycles of layered textures.
                dst->connectSrcObject(src);
            } else if (dynamic_cast<Video*>(src) && dynamic_cast<FileTexture*>(dst)) {
                dst->connectSrcObject(src);
            }
        } else if (kind == "OP" && c.properties.size() >= 4) {
            // Only textures may feed a property, and the property must exist on the destination.
            // For example, a texture linked with "DiffuseColor" drives that color of a material.
            if (ObjectProperty* p = dst->findProperty(c.properties[3].string()); p && dynamic_cast<Texture*>(src))
                p->connectSrcObject(src);
        }
    }

    const Document& m_doc;
    Scene& m_scene;
    Manager& m_manager;
    bool m_binary;
    const EmbeddedFileCallback* m_callback;
    // Plain pointers to objects created through the manager; the builder never deletes them.
    std::unordered_map<std::int64_t, Object*> m_objects;
    std::vector<Node*> m_nodes;
    bool m_stack = false, m_layer = false;
    std::string m_stackName, m_layerName;
};

} // namespace

// Reads and parses the whole stream at once; no scene is touched here. Failure leaves a message in
// m_status and the importer not ready.
bool Importer::initialize(Stream* stream, int, IOSettings*) {
    // Cleared first, so that a failed call does not leave the previous document importable.
    m_ready = false;
    m_status.clear();
    m_document = {};
    if (!stream) {
        m_status = "FBX: no stream";
        return false;
    }
    // A stream that is already open is used as it is.
    if (stream->state() != Stream::Open && !stream->open(nullptr)) {
        m_status = "FBX: cannot open the stream";
        return false;
    }
    try {
        const std::vector<std::uint8_t> bytes = readAll(*stream);
        m_document = readDocument(bytes);
        // Reached only when reading and parsing both finished without an exception.
        m_ready = true;
    } catch (const std::exception& e) {
        m_status = e.what();
    }
    // Sits after the try block so that it also runs when parsing failed. It closes a stream the
    // caller had opened as well.
    stream->close();
    return m_ready;
}

// Needs a successful initialize(). The document is kept, so the call can be repeated, and true
// means the builder ran, not that each record was used.
bool Importer::importScene(Scene* scene) {
    if (!m_ready || !scene)
        return false;
    SceneBuilder(m_document, *scene, m_callback).build();
    return true;
}

} // namespace fbxrec
