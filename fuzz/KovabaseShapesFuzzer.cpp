// Shape buffers of the geodatabase stand-in over any bytes: the bytes set as SetShapeBuffer sets
// them, every getter of the typed class of their kind read through to the number of values it
// says the buffer holds, and the conversion to an OGR geometry and back. Must hold: every pointer
// a getter gives, with its values, lies inside the bytes; a geometry that converts writes a
// buffer that converts again; nothing fails but with a status.
#include "FuzzSupport.h"

#include "Geometry.h"

#include <kovabase/KovabaseAPI.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace KovabaseAPI;

volatile std::uint8_t sink;

// Reads every byte of the span the getter gave (AddressSanitizer reports one outside the bytes).
template <class T> void touch(const ShapeBuffer& shape, const T* pointer, std::uint64_t values) {
    if (pointer == nullptr) {
        if (values != 0) {
            gnrfuzz::fail("values without a pointer");
        }
        return;
    }
    const auto* first = reinterpret_cast<const std::uint8_t*>(pointer);
    if (first < shape.bytes || values * sizeof(T) > shape.length ||
        first + values * sizeof(T) > shape.bytes + shape.length) {
        gnrfuzz::fail("a getter's values run past the bytes");
    }
    std::vector<std::uint8_t> copy(values * sizeof(T));
    if (!copy.empty()) {
        std::memcpy(copy.data(), first, copy.size());
        sink = copy.back();
    }
}

template <class S> void setBytes(S& shape, const std::uint8_t* data, std::size_t size) {
    shape.SetEmpty();
    if (!shape.Allocate(size)) {
        return;
    }
    shape.length = size;
    if (size > 0) {
        std::memcpy(shape.bytes, data, size);
    }
}

template <class S> void multiGetters(S& shape) {
    int count = 0;
    shape.GetNumPoints(count);
    std::uint64_t values = 0;
    Point* points = nullptr;
    double* doubles = nullptr;
    std::int32_t* ints = nullptr;
    shape.GetPoints(points, &values);
    touch(shape, reinterpret_cast<const double*>(points), values);
    shape.GetZs(doubles, &values);
    touch(shape, doubles, values);
    shape.GetMs(doubles, &values);
    touch(shape, doubles, values);
    shape.GetIDs(ints, &values);
    touch(shape, ints, values);
    shape.GetExtent(doubles, &values);
    touch(shape, doubles, values);
    shape.GetZExtent(doubles, &values);
    touch(shape, doubles, values);
    shape.GetMExtent(doubles, &values);
    touch(shape, doubles, values);
}

void getters(const std::uint8_t* data, std::size_t size) {
    PointShapeBuffer point;
    setBytes(point, data, size);
    std::uint64_t values = 0;
    Point* p = nullptr;
    double* d = nullptr;
    std::int32_t* i = nullptr;
    point.GetPoint(p, &values);
    touch(point, reinterpret_cast<const double*>(p), values);
    point.GetZ(d, &values);
    touch(point, d, values);
    point.GetM(d, &values);
    touch(point, d, values);
    point.GetID(i, &values);
    touch(point, i, values);

    MultiPointShapeBuffer multipoint;
    setBytes(multipoint, data, size);
    multiGetters(multipoint);
    multipoint.CalculateExtent();

    MultiPartShapeBuffer multipart;
    setBytes(multipart, data, size);
    multiGetters(multipart);
    int count = 0;
    multipart.GetNumParts(count);
    multipart.GetNumCurves(count);
    multipart.GetParts(i, &values);
    touch(multipart, i, values);
    std::uint8_t* curves = nullptr;
    multipart.GetCurves(curves, &values);
    touch(multipart, curves, values);
    multipart.CalculateExtent();
    multipart.PackCurves();
    multiGetters(multipart);

    MultiPatchShapeBuffer patch;
    setBytes(patch, data, size);
    multiGetters(patch);
    patch.GetNumParts(count);
    patch.GetParts(i, &values);
    touch(patch, i, values);
    patch.GetPartDescriptors(i, &values);
    touch(patch, i, values);
    float* f = nullptr;
    patch.GetNormals(f, &values);
    touch(patch, f, values);
    int dimension = 0;
    std::uint64_t more = 0;
    patch.GetTextures(count, dimension, i, f, &values, &more);
    touch(patch, i, values);
    touch(patch, f, more);
    std::uint8_t* materials = nullptr;
    patch.GetMaterials(count, dimension, i, materials, &values, &more);
    touch(patch, i, values);
    touch(patch, materials, more);
    patch.CalculateExtent();
}

void conversion(const std::uint8_t* data, std::size_t size) {
    ShapeBuffer shape;
    setBytes(shape, data, size);
    std::unique_ptr<OGRGeometry> geometry;
    if (detail::shapeToOgr(shape, geometry) != S_OK || geometry == nullptr) {
        return;
    }
    ShapeBuffer back;
    if (detail::ogrToShape(geometry.get(), back) != S_OK) {
        return;
    }
    std::unique_ptr<OGRGeometry> again;
    if (detail::shapeToOgr(back, again) != S_OK) {
        gnrfuzz::fail("a buffer written from a geometry does not convert");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    getters(data, size);
    conversion(data, size);
    return 0;
}
