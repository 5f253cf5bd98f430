#pragma once

// The scene model over the record layer: a manager owns every object made from it (destroying it
// destroys them all); a scene holds document info, global settings (unit and axis system) and a
// node tree; nodes carry attributes (meshes, level-of-detail groups, others), materials and
// their transform properties; meshes hold control points, polygons and layers of elements;
// materials and textures are connected to each other object to object or object to property.
// Angles are in degrees. Matrices store four columns of four (translation in elements 12 to 14).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fbxrec {

using Vec2 = std::array<double, 2>;
using Vec3 = std::array<double, 3>;
using Vec4 = std::array<double, 4>;

struct Matrix4 {
    std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    double& at(int row, int col) { return m[static_cast<std::size_t>(col * 4 + row)]; }
    double at(int row, int col) const { return m[static_cast<std::size_t>(col * 4 + row)]; }
    Matrix4 operator*(const Matrix4& o) const;
    Vec3 transformPoint(const Vec3& p) const;
    double determinant3() const;
    // Inverse of an affine matrix (the last row is 0 0 0 1).
    Matrix4 affineInverse() const;

    static Matrix4 translation(const Vec3& t);
    static Matrix4 scaling(const Vec3& s);
    // Euler angles in degrees, applied in `order` (0 XYZ: x first, then y, then z; 1 XZY; 2 YZX;
    // 3 YXZ; 4 ZXY; 5 ZYX; 6, spheric, as XYZ).
    static Matrix4 rotation(const Vec3& degrees, int order = 0);
};

// Translation, Euler XYZ rotation in degrees and scaling whose product T x R x S is `matrix`;
// a mirror goes into the x scaling. `exact` tells whether the recomposition reproduces the
// matrix within 1e-6 relative to its largest element (a sheared matrix cannot be held).
struct Decomposition {
    Vec3 translation{};
    Vec3 rotation{};
    Vec3 scaling{1, 1, 1};
    bool exact = false;
};
Decomposition decompose(const Matrix4& matrix);

class Manager;
class Object;

// A property of an object, with the objects connected to it as sources.
class ObjectProperty {
public:
    using Value = std::variant<bool, std::int32_t, double, Vec3, std::string>;
    ObjectProperty(std::string name, Value value) : m_name(std::move(name)), m_value(std::move(value)) {}

    const std::string& name() const { return m_name; }
    const Value& value() const { return m_value; }
    void set(Value value) { m_value = std::move(value); }
    double getDouble() const;
    Vec3 getVec3() const;
    std::string getString() const;
    bool getBool() const;
    std::int32_t getInt() const;

    bool connectSrcObject(Object* source);
    const std::vector<Object*>& srcObjects() const { return m_sources; }
    template <typename T> std::vector<T*> srcObjects() const;

private:
    std::string m_name;
    Value m_value;
    std::vector<Object*> m_sources;
};

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    // The class name written into files ("Model", "Geometry", "Material", "Texture", ...).
    virtual std::string_view className() const = 0;
    std::uint64_t uniqueId() const { return m_id; }
    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    Manager& manager() const { return *m_manager; }

    // Properties by exact name; null when the object has none of that name.
    ObjectProperty* findProperty(std::string_view name);
    const ObjectProperty* findProperty(std::string_view name) const;
    const std::vector<ObjectProperty>& properties() const { return m_properties; }

    // Object to object connections: `source` becomes a source of this object (once).
    bool connectSrcObject(Object* source);
    const std::vector<Object*>& srcObjects() const { return m_sources; }
    template <typename T> std::vector<T*> srcObjects() const;

protected:
    Object(Manager& manager, std::string name);
    // Only constructors add properties: their addresses stay fixed afterwards.
    void addProperty(std::string name, ObjectProperty::Value value);

private:
    Manager* m_manager;
    std::uint64_t m_id;
    std::string m_name;
    std::vector<ObjectProperty> m_properties;
    std::vector<Object*> m_sources;
};

template <typename T> std::vector<T*> sourcesOfType(const std::vector<Object*>& sources) {
    std::vector<T*> out;
    for (Object* o : sources)
        if (auto* t = dynamic_cast<T*>(o))
            out.push_back(t);
    return out;
}
template <typename T> std::vector<T*> ObjectProperty::srcObjects() const {
    return sourcesOfType<T>(m_sources);
}
template <typename T> std::vector<T*> Object::srcObjects() const {
    return sourcesOfType<T>(m_sources);
}

// Boolean options by path ("Export|AdvOptGrp|Fbx|EMBEDDED", ...); unknown paths are kept.
class IOSettings : public Object {
public:
    IOSettings(Manager& manager, std::string name) : Object(manager, std::move(name)) {}
    std::string_view className() const override { return "IOSettings"; }
    void setBoolProp(std::string_view path, bool value);
    bool getBoolProp(std::string_view path, bool fallback) const;
    bool hasProp(std::string_view path) const;

private:
    std::vector<std::pair<std::string, bool>> m_values;
};

class Manager {
public:
    Manager();
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;
    // Destroys every object made from this manager.
    ~Manager();

    template <typename T, typename... Args> T* create(Args&&... args) {
        auto object = std::make_unique<T>(*this, std::forward<Args>(args)...);
        T* raw = object.get();
        m_objects.push_back(std::move(object));
        return raw;
    }
    std::size_t objectCount() const { return m_objects.size(); }

    void setIOSettings(IOSettings* settings) { m_settings = settings; }
    IOSettings* ioSettings() const { return m_settings; }

    std::uint64_t nextId() { return ++m_lastId; }

private:
    std::vector<std::unique_ptr<Object>> m_objects;
    IOSettings* m_settings = nullptr;
    std::uint64_t m_lastId = 1000000;
};

// Node attributes, numbered as files and readers number them.
enum class AttributeType : int { Unknown = 0, Null = 1, Camera = 7, Light = 10, Mesh = 4, LodGroup = 18 };

class NodeAttribute : public Object {
public:
    virtual AttributeType attributeType() const = 0;
    // The type name files give ("Mesh", "LodGroup", "Null", "Camera", ...).
    virtual std::string typeName() const = 0;

protected:
    using Object::Object;
};

class NullAttribute : public NodeAttribute {
public:
    NullAttribute(Manager& manager, std::string name) : NodeAttribute(manager, std::move(name)) {}
    std::string_view className() const override { return "NodeAttribute"; }
    AttributeType attributeType() const override { return AttributeType::Null; }
    std::string typeName() const override { return "Null"; }
};

// An attribute read from a file that the model does not hold (camera, light, ...): its type name is kept.
class OtherAttribute : public NodeAttribute {
public:
    OtherAttribute(Manager& manager, std::string name, std::string typeName);
    std::string_view className() const override { return "NodeAttribute"; }
    AttributeType attributeType() const override { return m_type; }
    std::string typeName() const override { return m_typeName; }

private:
    std::string m_typeName;
    AttributeType m_type;
};

class LodGroup : public NodeAttribute {
public:
    LodGroup(Manager& manager, std::string name) : NodeAttribute(manager, std::move(name)) {}
    std::string_view className() const override { return "NodeAttribute"; }
    AttributeType attributeType() const override { return AttributeType::LodGroup; }
    std::string typeName() const override { return "LodGroup"; }
    // The "Thresholds" distances, one between each two levels.
    std::vector<double>& thresholds() { return m_thresholds; }
    const std::vector<double>& thresholds() const { return m_thresholds; }

private:
    std::vector<double> m_thresholds;
};

enum class MappingMode : int {
    None = 0,
    ByControlPoint = 1,
    ByPolygonVertex = 2,
    ByPolygon = 3,
    ByEdge = 4,
    AllSame = 5
};
enum class ReferenceMode : int { Direct = 0, Index = 1, IndexToDirect = 2 };

// A bounds-checked array of layer element data.
template <typename T> class LayerElementArray {
public:
    explicit LayerElementArray(const char* name) : m_name(name) {}
    int add(const T& value) {
        m_data.push_back(value);
        return static_cast<int>(m_data.size() - 1);
    }
    void resize(std::size_t count) { m_data.resize(count); }
    void setAt(std::size_t index, const T& value) { m_data[checked(index)] = value; }
    T getAt(std::size_t index) const { return m_data[checked(index)]; }
    std::size_t count() const { return m_data.size(); }
    std::vector<T>& data() { return m_data; }
    const std::vector<T>& data() const { return m_data; }

private:
    std::size_t checked(std::size_t index) const {
        if (index >= m_data.size())
            throw std::out_of_range(std::string(m_name) + ": index " + std::to_string(index) + " outside size " +
                                    std::to_string(m_data.size()));
        return index;
    }
    const char* m_name;
    std::vector<T> m_data;
};

class LayerElementBase {
public:
    explicit LayerElementBase(std::string name) : m_name(std::move(name)) {}
    virtual ~LayerElementBase();
    const std::string& name() const { return m_name; }
    MappingMode mappingMode() const { return m_mapping; }
    ReferenceMode referenceMode() const { return m_reference; }
    void setMappingMode(MappingMode mode) { m_mapping = mode; }
    void setReferenceMode(ReferenceMode mode) { m_reference = mode; }
    LayerElementArray<int>& indexArray() { return m_index; }
    const LayerElementArray<int>& indexArray() const { return m_index; }

private:
    std::string m_name;
    MappingMode m_mapping = MappingMode::ByControlPoint;
    ReferenceMode m_reference = ReferenceMode::Direct;
    LayerElementArray<int> m_index{"index array"};
};

// An element with a direct array of T; elements read from files may lack it, and reading one then
// throws "FbxLayerElementArrayTemplate - mDirectArray is NULL".
template <typename T> class LayerElementTemplate : public LayerElementBase {
public:
    LayerElementTemplate(std::string name, const char* arrayName)
        : LayerElementBase(std::move(name)), m_direct(std::in_place, arrayName) {}
    bool hasDirectArray() const { return m_direct.has_value(); }
    void dropDirectArray() { m_direct.reset(); }
    LayerElementArray<T>& directArray() {
        if (!m_direct)
            throw std::runtime_error("FbxLayerElementArrayTemplate - mDirectArray is NULL");
        return *m_direct;
    }
    const LayerElementArray<T>& directArray() const { return const_cast<LayerElementTemplate*>(this)->directArray(); }

    // The value for control point `point` or polygon vertex `polygonVertex` of polygon `polygon`
    // under the element's mapping and reference modes; none outside the arrays.
    std::optional<T> valueFor(int point, int polygonVertex, int polygon) const;

private:
    std::optional<LayerElementArray<T>> m_direct;
};

class LayerElementMaterial : public LayerElementBase {
public:
    explicit LayerElementMaterial(std::string name) : LayerElementBase(std::move(name)) {}
};
class LayerElementNormal : public LayerElementTemplate<Vec4> {
public:
    explicit LayerElementNormal(std::string name) : LayerElementTemplate(std::move(name), "normal direct array") {}
};
class LayerElementUV : public LayerElementTemplate<Vec2> {
public:
    explicit LayerElementUV(std::string name) : LayerElementTemplate(std::move(name), "UV direct array") {}
};
class LayerElementHole : public LayerElementTemplate<bool> {
public:
    explicit LayerElementHole(std::string name) : LayerElementTemplate(std::move(name), "hole direct array") {}
};

inline constexpr int kDiffuseTextureChannel = 14;

class Layer {
public:
    LayerElementMaterial* materials() const { return m_materials; }
    LayerElementNormal* normals() const { return m_normals; }
    LayerElementHole* holes() const { return m_holes; }
    // UVs of a texture channel; only the diffuse channel (14) is held.
    LayerElementUV* uvs(int channel = kDiffuseTextureChannel) const {
        return channel == kDiffuseTextureChannel ? m_uvs : nullptr;
    }
    void setMaterials(LayerElementMaterial* e) { m_materials = e; }
    void setNormals(LayerElementNormal* e) { m_normals = e; }
    void setHoles(LayerElementHole* e) { m_holes = e; }
    // False for a channel other than the diffuse one.
    bool setUVs(LayerElementUV* e, int channel = kDiffuseTextureChannel);

private:
    LayerElementMaterial* m_materials = nullptr;
    LayerElementNormal* m_normals = nullptr;
    LayerElementHole* m_holes = nullptr;
    LayerElementUV* m_uvs = nullptr;
};

class Mesh : public NodeAttribute {
public:
    Mesh(Manager& manager, std::string name) : NodeAttribute(manager, std::move(name)) {}
    std::string_view className() const override { return "Geometry"; }
    AttributeType attributeType() const override { return AttributeType::Mesh; }
    std::string typeName() const override { return "Mesh"; }

    // Control points in memory are (x, y, z, 1); files carry three numbers.
    void initControlPoints(std::size_t count) { m_points.assign(count, Vec4{0, 0, 0, 1}); }
    std::size_t controlPointCount() const { return m_points.size(); }
    std::vector<Vec4>& controlPoints() { return m_points; }
    const std::vector<Vec4>& controlPoints() const { return m_points; }

    void beginPolygon(int material = -1, int texture = -1, int group = -1);
    void addPolygon(int vertexIndex, int uvIndex = -1);
    void endPolygon();
    int polygonCount() const { return static_cast<int>(m_polygonStarts.size()) - 1; }
    // -1 for a polygon outside the mesh.
    int polygonSize(int polygon) const;
    // The control point of vertex k of the polygon; -1 outside.
    int polygonVertex(int polygon, int k) const;
    // Index of the polygon's first vertex in the polygon vertex list; -1 outside.
    int polygonVertexStart(int polygon) const;
    const std::vector<int>& polygonVertices() const { return m_polygonVertices; }
    // Whole polygon lists at once (the reader's form): starts hold polygonCount + 1 offsets.
    void setPolygons(std::vector<int> vertices, std::vector<int> starts);

    int layerCount() const { return static_cast<int>(m_layers.size()); }
    Layer* layer(int index);
    const Layer* layer(int index) const;
    int createLayer();

    // Elements are owned by the mesh and set on a layer.
    template <typename E> E* createElement(std::string name) {
        auto element = std::make_unique<E>(std::move(name));
        E* raw = element.get();
        m_elements.push_back(std::move(element));
        return raw;
    }

    // The normal of vertex k of the polygon from layer 0; none when there is no normal there.
    std::optional<Vec3> polygonVertexNormal(int polygon, int k) const;
    // The UV of vertex k of the polygon in the set of that name; `unmapped` is set when the
    // set maps no UV there. None when there is no such set or the index is outside its arrays.
    std::optional<Vec2> polygonVertexUV(int polygon, int k, std::string_view uvSetName, bool& unmapped) const;
    std::vector<std::string> uvSetNames() const;

private:
    std::vector<Vec4> m_points;
    std::vector<int> m_polygonVertices;
    std::vector<int> m_polygonStarts{0};
    bool m_inPolygon = false;
    std::vector<Layer> m_layers;
    std::vector<std::unique_ptr<LayerElementBase>> m_elements;
};

class SurfaceMaterial : public Object {
public:
    std::string_view className() const override { return "Material"; }
    // "Lambert" or "Phong".
    std::string shadingModel() const { return findProperty("ShadingModel")->getString(); }

protected:
    SurfaceMaterial(Manager& manager, std::string name, const char* model);
};

class SurfaceLambert : public SurfaceMaterial {
public:
    SurfaceLambert(Manager& manager, std::string name) : SurfaceMaterial(manager, std::move(name), "Lambert") {}

protected:
    SurfaceLambert(Manager& manager, std::string name, const char* model)
        : SurfaceMaterial(manager, std::move(name), model) {}
};

class SurfacePhong : public SurfaceLambert {
public:
    SurfacePhong(Manager& manager, std::string name);
};

class Texture : public Object {
public:
    std::string_view className() const override { return "Texture"; }

protected:
    Texture(Manager& manager, std::string name);
};

enum class TextureUse : int {
    Standard = 0,
    ShadowMap = 1,
    LightMap = 2,
    SphericalReflectionMap = 3,
    SphereReflectionMap = 4,
    BumpNormalMap = 5
};
enum class MappingType : int {
    Null = 0,
    Planar = 1,
    Spherical = 2,
    Cylindrical = 3,
    Box = 4,
    Face = 5,
    UV = 6,
    Environment = 7
};
enum class MaterialUse : int { ModelMaterial = 0, DefaultMaterial = 1 };
enum class AlphaSource : int { None = 0, RGBIntensity = 1, Black = 2 };

class FileTexture : public Texture {
public:
    FileTexture(Manager& manager, std::string name);
    // False for a name holding a NUL character.
    bool setFileName(std::string_view name);
    bool setRelativeFileName(std::string_view name);
    const std::string& fileName() const { return m_fileName; }
    const std::string& relativeFileName() const { return m_relativeFileName; }

    TextureUse textureUse = TextureUse::Standard;
    MappingType mappingType = MappingType::UV;
    MaterialUse materialUse = MaterialUse::ModelMaterial;
    AlphaSource alphaSource = AlphaSource::None;

private:
    std::string m_fileName;
    std::string m_relativeFileName;
};

class LayeredTexture : public Texture {
public:
    enum BlendMode : int { Translucent = 0, Additive = 1, Modulate = 2, Modulate2 = 3, Over = 4 };
    LayeredTexture(Manager& manager, std::string name) : Texture(manager, std::move(name)) {}
    std::string_view className() const override { return "LayeredTexture"; }
    bool setTextureBlendMode(int layerIndex, BlendMode mode);
    // Translucent for a layer without one.
    BlendMode textureBlendMode(int layerIndex) const;
    const std::vector<int>& blendModes() const { return m_blendModes; }

private:
    std::vector<int> m_blendModes;
};

// A medium of a file texture, with "Filename" and "RelativeFilename" properties; `content`
// holds embedded bytes. The importer hands embedded bytes to the embedded-file callback and
// keeps none; the exporter fills videos from the files on disk.
class Video : public Object {
public:
    Video(Manager& manager, std::string name);
    std::string_view className() const override { return "Video"; }
    std::vector<std::uint8_t> content;
};

class Scene;

class Node : public Object {
public:
    Node(Manager& manager, std::string name);
    std::string_view className() const override { return "Model"; }

    // False when the child already has a parent, is this node or would close a cycle.
    bool addChild(Node* child);
    int childCount() const { return static_cast<int>(m_children.size()); }
    Node* child(int index) const;
    Node* parent() const { return m_parent; }

    void addNodeAttribute(NodeAttribute* attribute);
    int nodeAttributeCount() const { return static_cast<int>(m_attributes.size()); }
    NodeAttribute* nodeAttribute(int index) const;
    // The first attribute, or null.
    NodeAttribute* defaultAttribute() const { return m_attributes.empty() ? nullptr : m_attributes.front(); }
    Mesh* mesh() const { return dynamic_cast<Mesh*>(defaultAttribute()); }

    // Answers the material's index, -1 for a null material.
    int addMaterial(SurfaceMaterial* material);
    int materialCount() const { return static_cast<int>(m_materials.size()); }
    SurfaceMaterial* material(int index) const;

    enum class ShadingMode : int { Hard = 0, WireFrame = 1, Flat = 2, Light = 3, Texture = 4, LightTexture = 5 };
    ShadingMode shadingMode = ShadingMode::Hard;

    // Transform properties ("Lcl Translation", "Lcl Rotation", "Lcl Scaling", offsets, pivots,
    // pre- and post-rotation, rotation order, geometric translation, rotation and scaling).
    Vec3 lclTranslation{};
    Vec3 lclRotation{};
    Vec3 lclScaling{1, 1, 1};
    Vec3 rotationOffset{};
    Vec3 rotationPivot{};
    Vec3 scalingOffset{};
    Vec3 scalingPivot{};
    Vec3 preRotation{};
    Vec3 postRotation{};
    int rotationOrder = 0;
    Vec3 geometricTranslation{};
    Vec3 geometricRotation{};
    Vec3 geometricScaling{1, 1, 1};

    // T x Roff x Rp x Rpre x R x Rpost^-1 x Rp^-1 x Soff x Sp x S x Sp^-1 from the values above.
    Matrix4 localTransform() const;
    // The parent's global transform times the local one; the root carries the scene's conversions.
    Matrix4 globalTransform() const;
    // Geometric translation x rotation x scaling, applied to the attribute only.
    Matrix4 geometricTransform() const;

private:
    friend class Scene;
    Node* m_parent = nullptr;
    std::vector<Node*> m_children;
    std::vector<NodeAttribute*> m_attributes;
    std::vector<SurfaceMaterial*> m_materials;
    // Set on the root only: the unit and axis conversions applied to the scene.
    std::optional<Matrix4> m_conversion;
};

// System unit: `scaleFactor` centimetres per unit, times `multiplier`.
struct SystemUnit {
    double scaleFactor = 1.0;
    double multiplier = 1.0;
    double centimetres() const { return scaleFactor * multiplier; }
    static SystemUnit metre() { return {100.0, 1.0}; }
    static SystemUnit centimetre() { return {1.0, 1.0}; }
};

// Axes as files give them: 0 X, 1 Y, 2 Z, each with a sign. The default is Y up, front axis of
// odd parity (Z), right-handed (X).
struct AxisSystem {
    int upAxis = 1;
    int upSign = 1;
    int frontAxis = 2;
    int frontSign = 1;
    int coordAxis = 0;
    int coordSign = 1;
    bool operator==(const AxisSystem&) const = default;
    // The matrix taking this system's coordinates to (right, up, front).
    Matrix4 toCanonical() const;
};

struct GlobalSettings {
    SystemUnit systemUnit;
    AxisSystem axisSystem;
};

struct DocumentInfo {
    std::string applicationVendor;
    std::string applicationName;
    std::string applicationVersion;
    std::string title;
    std::string subject;
    std::string author;
};

// The scene. Conversions: only transforms exist in this model, so unit and axis conversion act
// on them alone; both go onto the root node, so every node's global transform reflects them (the
// exporter bakes them into the top-level nodes). Materials, lights and cameras have nothing that
// a conversion would change here.
class Scene : public Object {
public:
    Scene(Manager& manager, std::string name);
    std::string_view className() const override { return "Scene"; }

    Node* rootNode() const { return m_root; }
    DocumentInfo& documentInfo() { return m_info; }
    const DocumentInfo& documentInfo() const { return m_info; }
    GlobalSettings& globalSettings() { return m_settings; }
    const GlobalSettings& globalSettings() const { return m_settings; }

    std::string animationStackName = "Take 001";
    std::string animationLayerName = "BaseLayer";

    // Scales every node's global transform to `unit` and makes it the scene's unit.
    void convertUnit(const SystemUnit& unit);
    // Rotates every node's global transform into `axes` and makes it the scene's axis system;
    // nothing happens when the scene already has it.
    void convertAxes(const AxisSystem& axes);

private:
    void applyAtRoot(const Matrix4& m);
    Node* m_root;
    DocumentInfo m_info;
    GlobalSettings m_settings;
};

} // namespace fbxrec
