// Shape and material facts for encoders: world transformations and boxes, rule names and
// arguments, material combination.
#include "generate/ShapeTree.h"
#include "material/MaterialImpl.h"
#include "shapeview/ShapeImpl.h"
#include "values/RuleText.h"

#include "gnrx/LogFormatter.h"
#include "gnrx/Shape.h"
#include "util/Geometry.h"
#include "util/GeometryPtr.h"
#include "util/Matrix.h"

#include <limits>
#include <stdexcept>

namespace {

// Every public function that takes a shape goes through this check. The pointer form of
// dynamic_cast gives null for a foreign implementation of the interface, which becomes an
// invalid_argument instead of a bad cast.
const core::ShapeImpl& implOf(const gnrx::Shape& shape) {
    const auto* impl = dynamic_cast<const core::ShapeImpl*>(&shape);
    if (impl == nullptr)
        throw std::invalid_argument("gnrx::ShapeUtils: not a shape of this runtime");
    return *impl;
}

// The material counterpart of implOf; the reference returned belongs to the material and must not
// outlive it.
const util::Material& coreMaterialOf(const gnrx::Material& material) {
    const auto* impl = dynamic_cast<const core::MaterialImpl*>(&material);
    if (impl == nullptr)
        throw std::invalid_argument("gnrx::ShapeUtils: not a material of this runtime");
    return impl->getCoreMaterial();
}

// Replaces the content of the caller's vector with the matrix elements in storage order, which is
// column by column, with the translation at 12 to 14.
void store(const util::Matrixd& m, std::vector<double>& out) {
    out.assign(m.m.begin(), m.m.end());
}

// Copies the 16 elements from float to double so that later products are computed in double
// precision; digits already lost in the float matrix do not come back.
util::Matrixd widen(const util::Matrixf& m) {
    util::Matrixd r;
    for (std::size_t i = 0; i < 16; ++i)
        r.m[i] = m.m[i];
    return r;
}

// T(position) R(angles), the rotation only when an angle is not 0; double precision.
util::Matrixd placement(double x, double y, double z, double ax, double ay, double az) {
    util::Matrixd m = util::Matrixd::identity();
    util::Matrixd::translateXYZ(m, x, y, z);
    util::Matrixd::rotateEuler(m, util::Vector3<double>{ax, ay, az});
    return m;
}

// T(origin position) R(origin rotation of the derivation context).
util::Matrixd objectToWorld(const core::ShapeImpl& shape) {
    // A shape without a derivation context still gets its translation, with the identity standing
    // in for the rotation.
    util::Matrixd t = util::Matrixd::identity();
    util::Matrixd::translateXYZ(t, shape.getInitialShapeOriginPx(), shape.getInitialShapeOriginPy(),
                                shape.getInitialShapeOriginPz());
    util::Matrixd r = util::Matrixd::identity();
    if (const auto& context = shape.getDerivationContext())
        r = widen(context->worldRotation);
    util::Matrixd out;
    // Translation times rotation: a point is rotated about the origin first and moved afterwards.
    // Swapping the factors would rotate the translation too.
    util::Matrixd::multiply(out, t, r);
    return out;
}

double awayFromZero(double s) {
    const double e = static_cast<double>(0.00001f);
    if (s >= 0.0 && s < e)
        return e;
    if (s < 0.0 && s > -e)
        return -e;
    return s;
}

// The geometry may be null, which counts as a fit transformation of identity. The derivation
// context is dereferenced, so the shape must have one.
util::Matrixd geometryToWorld(const core::ShapeImpl& impl, const util::GeometryPtr& geometry) {
    return core::geometryToWorldTrafo(*impl.getDerivationContext(), impl.getCoreShape(), geometry.get());
}

// Null when the shape has no derivation context or the context has no rule file; the callers below
// turn that into an empty text.
const srb::SRB* ruleFileOf(const core::ShapeImpl& shape) {
    const auto& context = shape.getDerivationContext();
    return context ? context->ruleFile.get() : nullptr;
}

} // namespace

namespace core {

// Multiplies world placement, pivot, scope with size, and geometry fit in that order. A vertex
// therefore meets them from right to left: it is fitted, scaled by the scope size, placed in the
// scope, then in the pivot, then in the world.
util::Matrixd geometryToWorldTrafo(const DerivationContext& context, const Shape& shape,
                                   const util::Geometry* geometry) {
    const util::Matrixd mo =
        placement(context.worldOrigin[0], context.worldOrigin[1], context.worldOrigin[2], context.worldOrientation.x,
                  context.worldOrientation.y, context.worldOrientation.z);
    const util::Matrixd mp = placement(shape.pivotPosition.x, shape.pivotPosition.y, shape.pivotPosition.z,
                                       shape.pivotRotation.x, shape.pivotRotation.y, shape.pivotRotation.z);
    util::Matrixd ms = placement(shape.scopeTranslation.x, shape.scopeTranslation.y, shape.scopeTranslation.z,
                                 shape.scopeRotation.x, shape.scopeRotation.y, shape.scopeRotation.z);
    const double size[3] = {awayFromZero(shape.scopeSize.x), awayFromZero(shape.scopeSize.y),
                            awayFromZero(shape.scopeSize.z)};
    // Scales the first three columns, which equals multiplying by a scale matrix on the right.
    // With size 2, 3, 4, elements 0 to 3 are doubled, 4 to 7 tripled and 8 to 11 quadrupled, while
    // the translation in column 3 stays as it is.
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 4; ++r)
            ms.m[4 * c + r] *= size[c];
    }
    const util::Matrixd mg = geometry != nullptr ? widen(geometry->getFitTrafo()) : util::Matrixd::identity();

    // Two matrices take turns as the target, so that no product is written over one of its own
    // factors; the last one ends in a.
    util::Matrixd a, b;
    util::Matrixd::multiply(a, mo, mp);
    util::Matrixd::multiply(b, a, ms);
    util::Matrixd::multiply(a, b, mg);
    return a;
}

// Gives the kinds of a rule's parameters, read from the front of the method's local variable
// kinds. No rule file, an index of 0 or below, or an entry that is no method all give an empty
// list.
std::vector<std::int32_t> ruleParameterKinds(const srb::SRB* srb, std::int32_t ruleIndex) {
    std::vector<std::int32_t> kinds;
    if (srb == nullptr || ruleIndex <= 0)
        return kinds;
    const srb::SRB::CPEntry* entry = srb->entry(ruleIndex);
    const srb::SRB::MethodRecord* method = entry != nullptr ? entry->method() : nullptr;
    // The count is limited from both sides: a negative argCount becomes 0 before the unsigned
    // cast, and the list size caps it from above. With argCount 3 and 5 kinds the first 3 are
    // taken; with argCount 3 and 2 kinds, both.
    if (method != nullptr) {
        const std::size_t count =
            std::min(static_cast<std::size_t>(std::max(method->argCount, 0)), method->localArrayKinds.size());
        kinds.assign(method->localArrayKinds.begin(),
                     method->localArrayKinds.begin() + static_cast<std::ptrdiff_t>(count));
    }
    return kinds;
}

} // namespace core

namespace gnrx {

void ShapeUtils::getObjectToWorldTrafo(const Shape& shape, std::vector<double>& matrix) {
    store(objectToWorld(implOf(shape)), matrix);
}

// The pivot is relative to the object, so its matrix stands to the right of the object's own:
// pivot coordinates become object coordinates first, then world coordinates.
void ShapeUtils::getPivotToWorldTrafo(const Shape& shape, std::vector<double>& matrix) {
    const core::ShapeImpl& impl = implOf(shape);
    util::Matrixf pivot;
    impl.getCoreShape().getPivotTrafo(pivot);
    util::Matrixd out;
    util::Matrixd::multiply(out, objectToWorld(impl), widen(pivot));
    store(out, matrix);
}

void ShapeUtils::getGeometryToWorldTrafo(const Shape& shape, std::vector<double>& matrix) {
    const core::ShapeImpl& impl = implOf(shape);
    const util::GeometryPtr geometry = impl.getCoreShape().geometry; // held while it is read
    store(geometryToWorld(impl, geometry), matrix);
}

// Returns six numbers, the minimum x, y, z followed by the maximum x, y, z, taken over the
// transformed vertices of all meshes.
void ShapeUtils::getBoundingBoxWorld(const Shape& shape, std::vector<double>& box) {
    const core::ShapeImpl& impl = implOf(shape);
    constexpr double largest = std::numeric_limits<double>::max();
    // Starts inside out, so the first vertex sets both ends. A shape without geometry or without
    // vertices keeps this state, which a caller can recognise by a minimum above its maximum.
    box.assign({largest, largest, largest, -largest, -largest, -largest});
    const util::GeometryPtr geometry = impl.getCoreShape().geometry;
    const util::Matrixd m = geometryToWorld(impl, geometry);
    if (!geometry)
        return;
    for (std::size_t i = 0; i < geometry->getMeshCount(); ++i) {
        const util::Mesh& mesh = geometry->getMesh(i);
        // A mesh without vertices adds nothing to the box, so it costs a warning but does not stop
        // the others from being measured.
        if (mesh.vertices.empty()) {
            LogFwd<1, gnr::LOG_WARNING>(
                "ShapeUtils::getBoundingBoxWorld() : mesh with no vertices encountered, ignoring.");
            continue;
        }
        for (const util::Vector3f& v : mesh.vertices) {
            const double x = v.x, y = v.y, z = v.z;
            for (int a = 0; a < 3; ++a) {
                // Row a of the matrix times the point, with 1 as fourth coordinate. If m[0] is 2,
                // m[4] and m[8] are 0 and m[12] is 10, a vertex with x = 3 lands at 16.
                const double w = m.m[a] * x + m.m[4 + a] * y + m.m[8 + a] * z + m.m[12 + a];
                box[a] = std::min(box[a], w);
                box[3 + a] = std::max(box[3 + a], w);
            }
        }
    }
}

// The arguments have different roles: other serves as the base, and of material only the values it
// sets itself are passed on to the merge. Swapping them changes the result.
std::shared_ptr<Material> ShapeUtils::combineMaterials(const Material& material, const Material& other) {
    const util::Material& own = coreMaterialOf(material);
    const util::Material& base = coreMaterialOf(other);
    return std::make_shared<core::MaterialImpl>(util::Material::merge(base, own.getOwnValues()));
}

// The name is looked up in the rule file, so without one the text is empty and no exception is
// thrown.
std::wstring ShapeUtils::getRuleName(const Shape& shape) {
    const core::ShapeImpl& impl = implOf(shape);
    const srb::SRB* srb = ruleFileOf(impl);
    return srb != nullptr ? core::getRuleName(*srb, impl.getCoreShape()) : std::wstring();
}

std::wstring ShapeUtils::getStyledRuleName(const Shape& shape) {
    const core::ShapeImpl& impl = implOf(shape);
    const srb::SRB* srb = ruleFileOf(impl);
    return srb != nullptr ? core::getRuleNameWithStyle(*srb, impl.getCoreShape()) : std::wstring();
}

std::wstring ShapeUtils::getRuleParameters(const Shape& shape) {
    const core::ShapeImpl& impl = implOf(shape);
    const srb::SRB* srb = ruleFileOf(impl);
    return srb != nullptr ? core::getRuleSignature(*srb, impl.getCoreShape()) : std::wstring();
}

// Joins the styled name and the parameter signature without a separator. The early return keeps
// both halves together: either both are looked up or the text is empty.
std::wstring ShapeUtils::getStyledRuleSignature(const Shape& shape) {
    const core::ShapeImpl& impl = implOf(shape);
    const srb::SRB* srb = ruleFileOf(impl);
    if (srb == nullptr)
        return {};
    return core::getRuleNameWithStyle(*srb, impl.getCoreShape()) + core::getRuleSignature(*srb, impl.getCoreShape());
}

// Unlike the name functions, this still formats the arguments when there is no rule file; the
// formatter then gets an empty list of kinds.
std::wstring ShapeUtils::getRuleArguments(const Shape& shape) {
    const core::ShapeImpl& impl = implOf(shape);
    return core::formatRuleArguments(impl.getCoreShape().pendingArgs.entries(),
                                     core::ruleParameterKinds(ruleFileOf(impl), impl.getRuleIndex()));
}

} // namespace gnrx
