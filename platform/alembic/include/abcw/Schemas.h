#pragma once
// The geometry and material objects of the archive layout, with the layout's property names,
// POD types, extents and metadata. Each wraps an Object made by `create`.
#include "abcw/Archive.h"

#include <array>
#include <span>
#include <string_view>
#include <utility>

namespace abcw {

// min x, y, z then max x, y, z.
using Box = std::array<double, 6>;

class Xform {
public:
    static Xform create(Object& parent, std::string_view name);
    Object& object() { return *object_; }

    // The one sample: a translation (op 0x10, 3 values) or a 4x4 matrix in row-vector convention,
    // translation in the last row (op 0x30, 16 values). `isNotConstantIdentity` is written only when
    // the sample is not the identity.
    void setTranslation(const std::array<double, 3>& t);
    void setMatrix(const std::array<double, 16>& m);
    // `.childBnds`; may be set at any time before the archive closes, also after the children.
    void setChildBounds(const Box& bounds);

private:
    Xform(Object& object, Compound& schema) : object_(&object), schema_(&schema) {}
    void setOp(std::uint8_t op, std::span<const double> values, bool identity);
    Object* object_;
    Compound* schema_;
};

// Geometry parameters: an array property with the layout's `isGeomParam` metadata.
enum class GeoScope { CONSTANT, UNIFORM, VARYING, VERTEX, FACE_VARYING };
void addGeomParam(Compound& compound, std::string_view name, std::span<const float> values, std::uint8_t extent,
                  std::string_view interpretation, GeoScope scope);

struct PolyMeshSample {
    Box selfBounds{};
    std::span<const float> positions; // x, y, z per vertex
    std::span<const std::int32_t> faceIndices;
    std::span<const std::int32_t> faceCounts;
    std::span<const float> uvs;     // u, v per face corner; none when empty
    std::span<const float> normals; // x, y, z per face corner; none when empty
};

class PolyMesh {
public:
    static PolyMesh create(Object& parent, std::string_view name);
    Object& object() { return *object_; }
    void set(const PolyMeshSample& sample);
    // Made on first use, after the properties set so far.
    Compound& arbGeomParams();
    Compound& userProperties();

private:
    PolyMesh(Object& object, Compound& schema) : object_(&object), schema_(&schema) {}
    Object* object_;
    Compound* schema_;
    Compound* arbGeomParams_ = nullptr;
    Compound* userProperties_ = nullptr;
};

class Points {
public:
    static Points create(Object& parent, std::string_view name);
    Object& object() { return *object_; }
    // positions: x, y, z per point. No velocities or widths are written.
    void set(const Box& selfBounds, std::span<const float> positions, std::span<const std::uint64_t> ids);
    // `.userProperties`, made on first use, after the properties set so far.
    Compound& userProperties();

private:
    Points(Object& object, Compound& schema) : object_(&object), schema_(&schema) {}
    Object* object_;
    Compound* schema_;
    Compound* userProperties_ = nullptr;
};

class Material {
public:
    static Material create(Object& parent, std::string_view name);
    Object& object() { return *object_; }
    // The compound "<target>.<type>.params".
    Compound& shaderParams(std::string_view target, std::string_view type);
    // `.shaderNames` ("<target>.<type>", shader name); once per material.
    void setShader(std::string_view target, std::string_view type, std::string_view shaderName);

private:
    Material(Object& object, Compound& schema) : object_(&object), schema_(&schema) {}
    Object* object_;
    Compound* schema_;
};

} // namespace abcw
