#pragma once

#include "gnr/Export.h"
#include "gnrx/Attributable.h"
#include "gnrx/BuiltinShapeAttributes.h"
#include "gnrx/Geometry.h"
#include "gnrx/Material.h"
#include "gnrx/SRLError.h"
#include "gnrx/TrimPlane.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gnrx {

// A generated shape as encoders see it: its attributes (built-in keys, then the rule attributes,
// then ".ID", ".parentID" and ".shapeSymbol"), identity, geometry, material, trim planes and what
// its rules recorded. Every reference handed out stays valid while the shape lives. A refused key
// throws std::domain_error. A shape may be read from several threads.
class GNR_API Shape : public Attributable, public BuiltinShapeAttributes {
public:
    using ReportKey = std::shared_ptr<const std::wstring>;
    using BoolReports = std::vector<std::pair<ReportKey, bool>>;
    using FloatReports = std::vector<std::pair<ReportKey, double>>;
    using StringReports = std::vector<std::pair<ReportKey, std::shared_ptr<const std::wstring>>>;
    using SRLErrors = std::vector<std::shared_ptr<SRLError>>;

    ~Shape() override;

    virtual std::uint32_t getID() const = 0;
    // 0 for a shape without parent.
    virtual std::uint32_t getParentID() const = 0;
    virtual std::shared_ptr<Geometry> getGeometry() const = 0;
    // The same object on every call.
    virtual std::shared_ptr<Material> getMaterial() const = 0;
    virtual const SRLErrors& getSRLErrors() const = 0;
    virtual const std::wstring& getSRLPrints() const = 0;
    virtual const BoolReports& getBoolReports() const = 0;
    virtual const FloatReports& getFloatReports() const = 0;
    virtual const StringReports& getStringReports() const = 0;
    virtual std::int32_t getRuleIndex() const = 0;
    virtual const std::vector<std::shared_ptr<TrimPlane>>& getTrimPlanes() const = 0;

    Shape(const Shape&) = default;

protected:
    Shape() = default;
    Shape& operator=(const Shape&) = default;
};

namespace ShapeUtils {

// out = M (x, y, z, 1), the first three rows; M is column-major (row r, column c at 4c + r). In
// and out may be the same vector. std::invalid_argument for a matrix of fewer than 16 values or
// a point of fewer than 3; out is made 3 long when it is shorter.
GNR_API void transformPoint(const std::vector<double>& matrix, const std::vector<double>& in, std::vector<double>& out);

// The shape functions below read shapes of this runtime only: another implementation's shape
// throws std::invalid_argument. Matrices are column-major, 16 values (resized and overwritten).

// The initial shape's object coordinates into world: T(origin position) R(origin rotation).
GNR_API void getObjectToWorldTrafo(const Shape& shape, std::vector<double>& matrix);
// The shape's pivot coordinates into world: the object matrix times T(pivot) R(pivot rotation).
GNR_API void getPivotToWorldTrafo(const Shape& shape, std::vector<double>& matrix);
// The shape's geometry coordinates into world, in double precision: origin, pivot, scope (sizes
// kept at least 1e-5 away from 0) and the geometry's fit matrix.
GNR_API void getGeometryToWorldTrafo(const Shape& shape, std::vector<double>& matrix);
// The world box of the geometry's vertices: xmin, ymin, zmin, xmax, ymax, zmax (box resized to
// 6). Without vertices the box stays empty (min the largest double, max the lowest); a mesh
// without vertices is logged as a warning and skipped.
GNR_API void getBoundingBoxWorld(const Shape& shape, std::vector<double>& box);

// The other material's values overridden by those the first material sets itself. Both must be
// materials of this runtime (else std::invalid_argument).
GNR_API std::shared_ptr<Material> combineMaterials(const Material& material, const Material& other);

// The names of the rule that made the shape; "" for a shape without rule or with a rule index
// outside the rule table. "Default$imp$Roof": getRuleName "imp.Roof", getStyledRuleName
// "Default$imp.Roof".
GNR_API std::wstring getRuleName(const Shape& shape);
GNR_API std::wstring getStyledRuleName(const Shape& shape);
// One letter per parameter in parentheses (b f s B F S): "(fS)".
GNR_API std::wstring getRuleParameters(const Shape& shape);
// The styled name followed by the parameter letters: "Default$Lot(fS)".
GNR_API std::wstring getStyledRuleSignature(const Shape& shape);
// The shape's rule arguments: "(2.5, red, true)"; an array as "[]", an object argument the rule
// does not declare as "<?>".
GNR_API std::wstring getRuleArguments(const Shape& shape);

} // namespace ShapeUtils

} // namespace gnrx
