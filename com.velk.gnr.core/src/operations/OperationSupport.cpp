/*
 * Gives operations one way to take the current shape's geometry into metres, put a result back and
 * keep its size in bounds. scopeMetricCopy bakes fit and scope size into a new geometry, leaving
 * the shape's own as it was; installScopeMetric hands an edited one back and refits the scope. The
 * budget check ends a run by exception, while the numeric helpers turn odd rule floats into
 * defined results. Nothing here keeps state between calls.
 */
#include "operations/OperationSupport.h"

#include "derivation/SRLEnvironment.h"

#include "util/Geometry.h"
#include "util/Matrix.h"

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace core::ops {

core::Shape& currentShape(OperationContext& context, const char* what) {
    core::Shape* shape = context.topShape();
    if (shape == nullptr)
        throw std::runtime_error(std::string("SPU: ") + what + " without a current shape");
    return *shape;
}

bool hasPrimitives(const util::Geometry* geometry) {
    if (geometry == nullptr)
        return false;
    for (std::size_t i = 0; i < geometry->getMeshCount(); ++i) {
        const util::Mesh& m = geometry->getMesh(i);
        if (!m.faces.empty() || !m.edges.empty() || !m.points.empty())
            return true;
    }
    return false;
}

bool hasFaces(const util::Geometry* geometry) {
    for (std::size_t i = 0; geometry != nullptr && i < geometry->getMeshCount(); ++i)
        if (!geometry->getMesh(i).faces.empty())
            return true;
    return false;
}

util::GeometryPtr scopeMetricCopy(const core::Shape& shape) {
    if (!shape.geometry)
        return {};
    util::Matrixf size, m;
    shape.getScopeSizeTrafo(size);
    // The fit transform applies first and the scope size second, so the factors can't be swapped.
    util::Matrixf::multiply(m, size, shape.geometry->getFitTrafo());
    return util::GeometryPtr(new util::Geometry(*shape.geometry, m));
}

void installScopeMetric(core::Shape& shape, util::GeometryPtr geometry) {
    // The geometry must be in place before the fit, which works on the shape's current geometry.
    shape.setGeometry(std::move(geometry));
    shape.fitScopeToGeometry();
}

std::uint64_t geometryBudget(const OperationContext& context) {
    const core::SRLSettings* settings = context.settings();
    const std::int32_t budget = settings != nullptr ? settings->maxGeometryFaces : core::DEFAULT_MAX_GEOMETRY_FACES;
    // A negative setting cast directly would become a huge limit (-1 gives 2^64 - 1); as 0 it
    // refuses even one face.
    return budget > 0 ? static_cast<std::uint64_t>(budget) : 0;
}

std::uint64_t budgetedFaces(const util::Geometry* geometry) {
    std::uint64_t faces = 0;
    for (std::size_t i = 0; geometry != nullptr && i < geometry->getMeshCount(); ++i)
        faces += geometry->getMesh(i).faces.size();
    return faces;
}

void checkGeometryBudget(OperationContext& context, const std::string& operation, std::uint64_t faces) {
    const std::uint64_t budget = geometryBudget(context);
    if (faces <= budget)
        return;
    context.addSRLError(L"the result would hold " + std::to_wstring(faces) +
                        L" faces, more than the geometry budget of " + std::to_wstring(budget) +
                        L" faces per shape (/srlenv/maxGeometryFaces); the shape ends here.");
    throw std::runtime_error(operation + ": geometry budget exceeded");
}

double resolveScaleValue(int axis, const util::Vector3f& size, srb::sel::Selector<"Scale"> mode, double value) {
    using Scale = srb::sel::Selector<"Scale">;
    const double s = axis == 0 ? size.x : axis == 1 ? size.y : size.z;
    if (mode == Scale::of("ABS"))
        return value;
    if (mode == Scale::of("REL"))
        return s * value;
    if (mode == Scale::of("FLT")) {
        if (std::fabs(value) <= 1e-25)
            return s;
        // Size 10 and value 3 give 3 parts of 3.33; value 4 gives 2.5, a tie that goes to even, so
        // 2 parts of 5. A value at least twice the size rounds to 0 parts and yields the whole
        // size.
        const double n = std::nearbyint(std::fabs(s) / std::fabs(value));
        return n >= 1.0 ? std::fabs(s) / n : std::fabs(s);
    }
    if (mode == Scale::of("RATIO"))
        return 0.0;
    return value;
}

std::int32_t countFromFloat(double value) {
    // nearbyint rounds half to even in the default rounding mode.
    const double r = std::nearbyint(value);
    // The negated test also catches NaN, for which both comparisons are false, and keeps the cast
    // below within the int range, outside which it is undefined.
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

namespace {

template <class Char> std::basic_string<Char> fixedSixText(double value) {
    std::basic_ostringstream<Char> out;
    // A global locale with a decimal comma or digit grouping would otherwise change the text;
    // 1234.5 must come out as 1234.500000.
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(6);
    out << value;
    return out.str();
}

} // namespace

std::wstring fixedSix(double value) {
    return fixedSixText<wchar_t>(value);
}

std::string fixedSixNarrow(double value) {
    return fixedSixText<char>(value);
}

} // namespace core::ops
