/*
 * Keeps a scene in memory: objects with named, typed properties, a node tree, meshes with layered
 * normals and UVs, materials, textures, and unit and axis conversion. Objects are linked by plain
 * pointers held in insertion order, and the methods that add a link refuse null, so walks over the
 * links need no null checks. Unit and axis conversions leave the nodes as they are: they gather in
 * one matrix on the root node, which globalTransform() multiplies in on its way up the parents.
 */
#include "fbxrec/Scene.h"

#include <algorithm>

namespace fbxrec {

// --- properties and objects -------------------------------------------------------------------

double ObjectProperty::getDouble() const {
    // Numbers and booleans convert; a Vec3 or a string falls through to 0.0, so getBool() and
    // getInt() give false and 0 for them.
    if (const auto* d = std::get_if<double>(&m_value))
        return *d;
    if (const auto* i = std::get_if<std::int32_t>(&m_value))
        return *i;
    if (const auto* b = std::get_if<bool>(&m_value))
        return *b ? 1.0 : 0.0;
    return 0.0;
}

Vec3 ObjectProperty::getVec3() const {
    if (const auto* v = std::get_if<Vec3>(&m_value))
        return *v;
    // Anything but a Vec3 is spread over the three components: 0.5 reads as {0.5, 0.5, 0.5}, a
    // string as zeros.
    const double d = getDouble();
    return {d, d, d};
}

std::string ObjectProperty::getString() const {
    const auto* s = std::get_if<std::string>(&m_value);
    return s ? *s : std::string();
}

bool ObjectProperty::getBool() const {
    return getDouble() != 0.0;
}
std::int32_t ObjectProperty::getInt() const {
    if (const auto* i = std::get_if<std::int32_t>(&m_value))
        return *i;
    const double d = getDouble();
    // Casting a double outside the int32 range is undefined, hence the clamp first: 1e10 gives
    // 2147483647, and 3.9 is cut to 3. A NaN passes through clamp unchanged, so the d == d test,
    // false just for NaN, turns it into 0.
    return d == d ? static_cast<std::int32_t>(std::clamp(d, -2147483648.0, 2147483647.0)) : 0;
}

// Sources keep the order in which they were connected and are held once each. False means that
// nothing was added, for a null or an already connected source.
bool ObjectProperty::connectSrcObject(Object* source) {
    if (!source || std::find(m_sources.begin(), m_sources.end(), source) != m_sources.end())
        return false;
    m_sources.push_back(source);
    return true;
}

Object::Object(Manager& manager, std::string name)
    : m_manager(&manager), m_id(manager.nextId()), m_name(std::move(name)) {}
Object::~Object() = default;

ObjectProperty* Object::findProperty(std::string_view name) {
    for (ObjectProperty& p : m_properties)
        if (p.name() == name)
            return &p;
    return nullptr;
}

const ObjectProperty* Object::findProperty(std::string_view name) const {
    // The non-const overload only reads, so casting const away changes nothing and the search is
    // written once.
    return const_cast<Object*>(this)->findProperty(name);
}

// The name is not checked against the existing ones. After a second add of the same name
// findProperty() still returns the first entry, while a walk over the properties meets both.
void Object::addProperty(std::string name, ObjectProperty::Value value) {
    m_properties.emplace_back(std::move(name), std::move(value));
}

// Besides null and duplicates, a direct link to itself is refused. Longer loops are not looked
// for, so a recursive walk over sources has to mark what it has visited.
bool Object::connectSrcObject(Object* source) {
    if (!source || source == this || std::find(m_sources.begin(), m_sources.end(), source) != m_sources.end())
        return false;
    m_sources.push_back(source);
    return true;
}

void IOSettings::setBoolProp(std::string_view path, bool value) {
    for (auto& [p, v] : m_values)
        if (p == path) {
            v = value;
            return;
        }
    m_values.emplace_back(std::string(path), value);
}

bool IOSettings::getBoolProp(std::string_view path, bool fallback) const {
    for (const auto& [p, v] : m_values)
        if (p == path)
            return v;
    return fallback;
}

bool IOSettings::hasProp(std::string_view path) const {
    return std::any_of(m_values.begin(), m_values.end(), [&](const auto& e) { return e.first == path; });
}

Manager::Manager() = default;

Manager::~Manager() {
    // Newest first: later objects may refer to earlier ones.
    while (!m_objects.empty())
        m_objects.pop_back();
}

// The type name is kept exactly as given, so a name outside the three below survives with the type
// Unknown. The comparison is case sensitive.
OtherAttribute::OtherAttribute(Manager& manager, std::string name, std::string typeName)
    : NodeAttribute(manager, std::move(name)), m_typeName(std::move(typeName)), m_type(AttributeType::Unknown) {
    if (m_typeName == "Null")
        m_type = AttributeType::Null;
    else if (m_typeName == "Camera")
        m_type = AttributeType::Camera;
    else if (m_typeName == "Light")
        m_type = AttributeType::Light;
}

LayerElementBase::~LayerElementBase() = default;

// --- layer elements and meshes ----------------------------------------------------------------

template <typename T>
std::optional<T> LayerElementTemplate<T>::valueFor(int point, int polygonVertex, int polygon) const {
    // Finds the value in two steps: the mapping mode picks which of the three positions counts,
    // then the reference mode decides whether that position addresses the values directly or
    // through the index array. With ByPolygonVertex and an index array, polygonVertex 5 reads
    // index[5]; if that is 2, the result is direct[2]. A position or index outside its array gives
    // nullopt.
    int at = -1;
    switch (mappingMode()) {
    case MappingMode::ByControlPoint:
        at = point;
        break;
    case MappingMode::ByPolygonVertex:
        at = polygonVertex;
        break;
    case MappingMode::ByPolygon:
        at = polygon;
        break;
    case MappingMode::AllSame:
        at = 0;
        break;
    default:
        return std::nullopt;
    }
    if (at < 0)
        return std::nullopt;
    const auto& direct = directArray();
    if (referenceMode() != ReferenceMode::Direct) {
        const auto& index = indexArray();
        if (static_cast<std::size_t>(at) >= index.count())
            return std::nullopt;
        // The stored index is data from the scene and may be negative; it is tested before the
        // cast to size_t would turn it into a huge number.
        at = index.getAt(static_cast<std::size_t>(at));
        if (at < 0)
            return std::nullopt;
    }
    if (static_cast<std::size_t>(at) >= direct.count())
        return std::nullopt;
    return direct.getAt(static_cast<std::size_t>(at));
}

// The template's body is in this source file, so the instances used elsewhere must be listed here
// or they would not link.
template class LayerElementTemplate<Vec4>;
template class LayerElementTemplate<Vec2>;
template class LayerElementTemplate<bool>;

// There is one UV slot per layer, for the diffuse channel; further UV sets go into further layers.
bool Layer::setUVs(LayerElementUV* e, int channel) {
    if (channel != kDiffuseTextureChannel)
        return false;
    m_uvs = e;
    return true;
}

// An open polygon is closed first, so a missing endPolygon() does not merge two polygons. The
// three arguments are ignored.
void Mesh::beginPolygon(int, int, int) {
    if (m_inPolygon)
        endPolygon();
    m_inPolygon = true;
}

void Mesh::addPolygon(int vertexIndex, int) {
    if (!m_inPolygon)
        beginPolygon();
    m_polygonVertices.push_back(vertexIndex);
}

// m_polygonStarts holds one offset more than there are polygons, and its last entry is where the
// next polygon starts. With starts {0, 3}, closing after four more vertices appends 7, which makes
// polygons of three and four vertices.
void Mesh::endPolygon() {
    if (!m_inPolygon)
        return;
    m_inPolygon = false;
    if (static_cast<int>(m_polygonVertices.size()) == m_polygonStarts.back())
        return; // a polygon without vertices is not kept
    m_polygonStarts.push_back(static_cast<int>(m_polygonVertices.size()));
}

// Replaces the whole topology. The caller must pass starts in the same form that endPolygon()
// builds: ascending offsets from 0 that end with the vertex count, with no empty polygon between.
// Empty starts become {0}, since endPolygon() reads the last entry.
void Mesh::setPolygons(std::vector<int> vertices, std::vector<int> starts) {
    m_polygonVertices = std::move(vertices);
    m_polygonStarts = std::move(starts);
    if (m_polygonStarts.empty())
        m_polygonStarts.push_back(0);
    m_inPolygon = false;
}

int Mesh::polygonSize(int polygon) const {
    if (polygon < 0 || polygon >= polygonCount())
        return -1;
    return m_polygonStarts[static_cast<std::size_t>(polygon) + 1] - m_polygonStarts[static_cast<std::size_t>(polygon)];
}

int Mesh::polygonVertexStart(int polygon) const {
    if (polygon < 0 || polygon >= polygonCount())
        return -1;
    return m_polygonStarts[static_cast<std::size_t>(polygon)];
}

int Mesh::polygonVertex(int polygon, int k) const {
    // A bad polygon gives size -1, so the test below rejects any k as well.
    const int size = polygonSize(polygon);
    if (k < 0 || k >= size)
        return -1;
    return m_polygonVertices[static_cast<std::size_t>(m_polygonStarts[static_cast<std::size_t>(polygon)] + k)];
}

Layer* Mesh::layer(int index) {
    return index >= 0 && index < layerCount() ? &m_layers[static_cast<std::size_t>(index)] : nullptr;
}

const Layer* Mesh::layer(int index) const {
    return const_cast<Mesh*>(this)->layer(index);
}

int Mesh::createLayer() {
    m_layers.emplace_back();
    return layerCount() - 1;
}

// Only layer 0 is asked. The stored normal has a fourth component, which is dropped.
std::optional<Vec3> Mesh::polygonVertexNormal(int polygon, int k) const {
    const Layer* l = layer(0);
    const int point = polygonVertex(polygon, k);
    if (!l || !l->normals() || point < 0)
        return std::nullopt;
    const auto n = l->normals()->valueFor(point, polygonVertexStart(polygon) + k, polygon);
    if (!n)
        return std::nullopt;
    return Vec3{(*n)[0], (*n)[1], (*n)[2]};
}

// The first layer whose UV set has the wanted name decides, even if it has no value for this
// corner. `unmapped` starts as true and turns false only when a value is returned.
std::optional<Vec2> Mesh::polygonVertexUV(int polygon, int k, std::string_view uvSetName, bool& unmapped) const {
    unmapped = true;
    const int point = polygonVertex(polygon, k);
    if (point < 0)
        return std::nullopt;
    for (const Layer& l : m_layers) {
        const LayerElementUV* uv = l.uvs();
        if (!uv || uv->name() != uvSetName)
            continue;
        if (uv->mappingMode() == MappingMode::None)
            return std::nullopt;
        auto value = uv->valueFor(point, polygonVertexStart(polygon) + k, polygon);
        unmapped = !value.has_value();
        return value;
    }
    return std::nullopt;
}

std::vector<std::string> Mesh::uvSetNames() const {
    std::vector<std::string> names;
    for (const Layer& l : m_layers)
        if (l.uvs())
            names.push_back(l.uvs()->name());
    return names;
}

// --- materials and textures -------------------------------------------------------------------

SurfaceMaterial::SurfaceMaterial(Manager& manager, std::string name, const char* model)
    : Object(manager, std::move(name)) {
    // The C++ type of each default selects the property's type, and with it how the exporter
    // writes it: 1.0 must not become 1, which would be an integer property. Names that end in
    // "Color" are written as colours, other Vec3 values as vectors.
    addProperty("ShadingModel", std::string(model));
    addProperty("AmbientColor", Vec3{0.2, 0.2, 0.2});
    addProperty("AmbientFactor", 1.0);
    addProperty("DiffuseColor", Vec3{0.8, 0.8, 0.8});
    addProperty("DiffuseFactor", 1.0);
    addProperty("TransparentColor", Vec3{0, 0, 0});
    addProperty("TransparencyFactor", 0.0);
    addProperty("Bump", Vec3{0, 0, 0});
    addProperty("NormalMap", Vec3{0, 0, 0});
    addProperty("BumpFactor", 1.0);
    if (std::string_view(model) == "Phong") {
        addProperty("SpecularColor", Vec3{0.2, 0.2, 0.2});
        addProperty("SpecularFactor", 1.0);
        addProperty("ShininessExponent", 20.0);
        addProperty("ReflectionColor", Vec3{0, 0, 0});
        addProperty("ReflectionFactor", 1.0);
    }
}

SurfacePhong::SurfacePhong(Manager& manager, std::string name) : SurfaceLambert(manager, std::move(name), "Phong") {}

Texture::Texture(Manager& manager, std::string name) : Object(manager, std::move(name)) {
    addProperty("UVSwap", false);
    addProperty("Translation", Vec3{0, 0, 0});
    addProperty("Rotation", Vec3{0, 0, 0});
    addProperty("Scaling", Vec3{1, 1, 1});
    addProperty("UVSet", std::string("default"));
}

FileTexture::FileTexture(Manager& manager, std::string name) : Texture(manager, std::move(name)) {}

// A name with an embedded NUL is refused, as C file functions would stop reading at it. The former
// name then stays.
bool FileTexture::setFileName(std::string_view name) {
    if (name.find('\0') != std::string_view::npos)
        return false;
    m_fileName.assign(name);
    return true;
}

bool FileTexture::setRelativeFileName(std::string_view name) {
    if (name.find('\0') != std::string_view::npos)
        return false;
    m_relativeFileName.assign(name);
    return true;
}

bool LayeredTexture::setTextureBlendMode(int layerIndex, BlendMode mode) {
    // The upper limit bounds the memory that one large index could claim in the resize below.
    if (layerIndex < 0 || layerIndex > 1 << 20)
        return false;
    // Skipped layers get Translucent: setting layer 3 on an empty list makes four entries, of
    // which 0 to 2 are Translucent. textureBlendMode() gives the same default beyond the end.
    if (static_cast<std::size_t>(layerIndex) >= m_blendModes.size())
        m_blendModes.resize(static_cast<std::size_t>(layerIndex) + 1, Translucent);
    m_blendModes[static_cast<std::size_t>(layerIndex)] = mode;
    return true;
}

LayeredTexture::BlendMode LayeredTexture::textureBlendMode(int layerIndex) const {
    if (layerIndex < 0 || static_cast<std::size_t>(layerIndex) >= m_blendModes.size())
        return Translucent;
    return static_cast<BlendMode>(m_blendModes[static_cast<std::size_t>(layerIndex)]);
}

Video::Video(Manager& manager, std::string name) : Object(manager, std::move(name)) {
    addProperty("Filename", std::string());
    addProperty("RelativeFilename", std::string());
}

// --- nodes and scenes -------------------------------------------------------------------------

Node::Node(Manager& manager, std::string name) : Object(manager, std::move(name)) {}

bool Node::addChild(Node* child) {
    if (!child || child->m_parent || child == this)
        return false;
    // Walking up the parents refuses a child that is an ancestor of this node. That keeps the tree
    // free of loops, without which globalTransform() would never end.
    for (const Node* n = this; n; n = n->m_parent)
        if (n == child)
            return false;
    child->m_parent = this;
    m_children.push_back(child);
    return true;
}

Node* Node::child(int index) const {
    return index >= 0 && index < childCount() ? m_children[static_cast<std::size_t>(index)] : nullptr;
}

void Node::addNodeAttribute(NodeAttribute* attribute) {
    if (attribute && std::find(m_attributes.begin(), m_attributes.end(), attribute) == m_attributes.end())
        m_attributes.push_back(attribute);
}

NodeAttribute* Node::nodeAttribute(int index) const {
    return index >= 0 && index < nodeAttributeCount() ? m_attributes[static_cast<std::size_t>(index)] : nullptr;
}

// Unlike attributes, materials may repeat: each call makes a new slot, and the returned index is
// that slot's number.
int Node::addMaterial(SurfaceMaterial* material) {
    if (!material)
        return -1;
    m_materials.push_back(material);
    return materialCount() - 1;
}

SurfaceMaterial* Node::material(int index) const {
    return index >= 0 && index < materialCount() ? m_materials[static_cast<std::size_t>(index)] : nullptr;
}

Matrix4 Node::localTransform() const {
    auto neg = [](const Vec3& v) { return Vec3{-v[0], -v[1], -v[2]}; };
    // The product applies from right to left: scaling about its pivot, then the rotations about
    // theirs, then the translation. With scaling pivot x = 1 and scale 2, a point at x = 3 goes to
    // 2, then 4, then 5. The post rotation enters inverted.
    const Matrix4 rpost = Matrix4::rotation(postRotation).affineInverse();
    return Matrix4::translation(lclTranslation) * Matrix4::translation(rotationOffset) *
           Matrix4::translation(rotationPivot) * Matrix4::rotation(preRotation) *
           Matrix4::rotation(lclRotation, rotationOrder) * rpost * Matrix4::translation(neg(rotationPivot)) *
           Matrix4::translation(scalingOffset) * Matrix4::translation(scalingPivot) * Matrix4::scaling(lclScaling) *
           Matrix4::translation(neg(scalingPivot));
}

Matrix4 Node::globalTransform() const {
    // Iterative: trees read from files may be deep.
    Matrix4 global;
    for (const Node* n = this; n; n = n->m_parent) {
        Matrix4 local = n->localTransform();
        // The conversion goes to the left of the node's own transform, so it acts on everything
        // below that node after all other transforms.
        if (n->m_conversion)
            local = *n->m_conversion * local;
        global = local * global;
    }
    return global;
}

// This matrix is not part of globalTransform(), so it does not reach child nodes; a caller that
// places the node's geometry has to multiply it in.
Matrix4 Node::geometricTransform() const {
    return Matrix4::translation(geometricTranslation) * Matrix4::rotation(geometricRotation) *
           Matrix4::scaling(geometricScaling);
}

// With coordAxis 0, upAxis 2, frontAxis 1 and signs 1, 1 and -1, the point (1, 2, 3) becomes (1,
// 3, -2): right, up, front.
Matrix4 AxisSystem::toCanonical() const {
    // Rows: the right, up and front directions of this system.
    Matrix4 m;
    for (int c = 0; c < 3; ++c) {
        m.at(0, c) = c == coordAxis ? coordSign : 0;
        m.at(1, c) = c == upAxis ? upSign : 0;
        m.at(2, c) = c == frontAxis ? frontSign : 0;
    }
    return m;
}

Scene::Scene(Manager& manager, std::string name)
    : Object(manager, std::move(name)), m_root(manager.create<Node>("RootNode")) {}

void Scene::applyAtRoot(const Matrix4& m) {
    // A later conversion is multiplied on the left, so it acts on the result of the earlier ones.
    m_root->m_conversion = m_root->m_conversion ? m * *m_root->m_conversion : m;
}

void Scene::convertUnit(const SystemUnit& unit) {
    const double from = m_settings.systemUnit.centimetres();
    const double to = unit.centimetres();
    if (from > 0 && to > 0 && from != to) {
        // A length is multiplied by the old unit and divided by the new: from metres (100) to
        // centimetres (1) f is 100, so 1 becomes 100. If either unit is not positive, nothing is
        // scaled and only the setting changes.
        const double f = from / to;
        applyAtRoot(Matrix4::scaling({f, f, f}));
    }
    m_settings.systemUnit = unit;
}

void Scene::convertAxes(const AxisSystem& axes) {
    if (m_settings.axisSystem == axes)
        return;
    // Source to canonical, then canonical to the target (the transpose of an orthonormal matrix).
    const Matrix4 target = axes.toCanonical();
    Matrix4 back;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            back.at(r, c) = target.at(c, r);
    applyAtRoot(back * m_settings.axisSystem.toCanonical());
    m_settings.axisSystem = axes;
}

} // namespace fbxrec
