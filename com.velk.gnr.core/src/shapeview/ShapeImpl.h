#pragma once

#include "derivation/DerivationContext.h"
#include "generate/ShapeTree.h"
#include "material/MaterialImpl.h"
#include "shape/Shape.h"

#include "gnrx/Shape.h"

#include "util/Geometry.h"
#include "util/MaterialAttributeKinds.h"
#include "util/Matrix.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace core {

// The shape view handed to encoders: one core shape of a shape tree (or the initial shape of a
// derivation context, without tree) with the context and tree it needs, and the caches that keep
// alive what its getters hand out by reference. Two locks: keyLock for the key list, valueLock for
// the caches, the material and the trim planes; never held together, either may be held while
// the attribute store takes its reader lock. Always made inside a shared pointer.
class ShapeImpl final : public gnrx::Shape {
public:
    // The core shape is owned by the tree or the context and outlives the view.
    ShapeImpl(const core::Shape& shape, std::shared_ptr<DerivationContext> context, std::shared_ptr<ShapeTree> tree);
    ShapeImpl(const ShapeImpl&) = delete;
    ShapeImpl& operator=(const ShapeImpl&) = delete;
    ~ShapeImpl() override;

    const std::vector<std::wstring>& getKeys() const override;
    bool hasKey(const std::wstring& key) const override;
    gnr::Attributable::PrimitiveType getType(const std::wstring& key) const override;
    bool getBool(const std::wstring& key) const override;
    std::int32_t getInt(const std::wstring& key) const override;
    double getFloat(const std::wstring& key) const override;
    const std::wstring& getString(const std::wstring& key) const override;
    const std::vector<std::uint8_t>& getBoolArray(const std::wstring& key) const override;
    // Rule attributes have no int arrays: always refused.
    const std::vector<std::int32_t>& getIntArray(const std::wstring& key) const override;
    const std::vector<double>& getFloatArray(const std::wstring& key) const override;
    const std::vector<std::wstring>& getStringArray(const std::wstring& key) const override;
    // Runs the command a key names on the view's shape tree and answers null
    // (apphooks/ShapeCommandKeys.cpp). std::domain_error "unknown blind data key '<key>'" on the
    // view of an initial shape, for a key that begins with no command name and for one without
    // a data address.
    void* getBlindData(const std::wstring& key) const override;

    std::uint32_t getID() const override;
    std::uint32_t getParentID() const override;
    std::shared_ptr<gnrx::Geometry> getGeometry() const override;
    std::shared_ptr<gnrx::Material> getMaterial() const override;
    const SRLErrors& getSRLErrors() const override;
    const std::wstring& getSRLPrints() const override;
    const BoolReports& getBoolReports() const override;
    const FloatReports& getFloatReports() const override;
    const StringReports& getStringReports() const override;
    std::int32_t getRuleIndex() const override;
    const std::vector<std::shared_ptr<gnrx::TrimPlane>>& getTrimPlanes() const override;

    // For runtime code that gets a view back from an encoder.
    const std::shared_ptr<DerivationContext>& getDerivationContext() const { return mContext; }
    const std::shared_ptr<ShapeTree>& getShapeTree() const { return mTree; }
    const core::Shape& getCoreShape() const { return *mShape; }

    // The built-in attribute getters (ShapeImplBuiltins.cpp); the material ones per row of
    // util/MaterialAttributes.def.
    bool getTrimHorizontal() const override;
    bool getTrimVertical() const override;
    double getCompIndex() const override;
    double getCompTotal() const override;
    double getInitialShapeOriginOx() const override;
    double getInitialShapeOriginOy() const override;
    double getInitialShapeOriginOz() const override;
    double getInitialShapeOriginPx() const override;
    double getInitialShapeOriginPy() const override;
    double getInitialShapeOriginPz() const override;
#define GNR_MATERIAL_ATTRIBUTE(name, ident, Camel, kind, key, element, fallback)                                       \
    GNR_MATERIAL_IF_FLOAT(kind, double getMaterial##Camel() const override;)
#include "util/MaterialAttributes.def"
    double getPivotOx() const override;
    double getPivotOy() const override;
    double getPivotOz() const override;
    double getPivotPx() const override;
    double getPivotPy() const override;
    double getPivotPz() const override;
    double getScopeRx() const override;
    double getScopeRy() const override;
    double getScopeRz() const override;
    double getScopeSx() const override;
    double getScopeSy() const override;
    double getScopeSz() const override;
    double getScopeTx() const override;
    double getScopeTy() const override;
    double getScopeTz() const override;
    double getSeedian() const override;
    double getSplitIndex() const override;
    double getSplitTotal() const override;
    const std::wstring& getCompSel() const override;
    const std::wstring& getInitialShapeName() const override;
    const std::wstring& getInitialShapeStartRule() const override;
#define GNR_MATERIAL_ATTRIBUTE(name, ident, Camel, kind, key, element, fallback)                                       \
    GNR_MATERIAL_IF_SHAPE_TEXT(kind, const std::wstring& getMaterial##Camel() const override;)
#include "util/MaterialAttributes.def"

private:
    // The view's one material object, made on first use.
    MaterialImpl& material() const;
    // Keeps a computed string for the view's life and returns the kept copy.
    const std::wstring& keep(std::wstring text) const;
    // The declared type of a name in the rule file.
    std::int32_t declaredType(const std::wstring& name) const;
    // Rows of the shape's array value of the name for a type (4, 5 or 6); 0 otherwise.
    std::uint64_t arrayRows(const std::wstring& name, std::int32_t type) const;
    // True when the key is one of getKeys().
    bool listsKey(const std::wstring& key) const;

    std::shared_ptr<DerivationContext> mContext;
    std::shared_ptr<ShapeTree> mTree;
    const core::Shape* mShape;
    std::wstring mStartRule;

    mutable std::mutex mKeyLock;
    mutable std::vector<std::wstring> mKeys;
    mutable bool mKeysMade = false;

    mutable std::mutex mValueLock;
    mutable std::shared_ptr<MaterialImpl> mMaterial;
    mutable std::vector<std::shared_ptr<const std::wstring>> mStrings;
    mutable std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> mBoolArrays;
    mutable std::vector<std::shared_ptr<const std::vector<double>>> mFloatArrays;
    mutable std::vector<std::shared_ptr<const std::vector<std::wstring>>> mStringArrays;
    mutable std::vector<std::shared_ptr<gnrx::TrimPlane>> mTrimPlanes;
};

// The name of a component selector value of the enumeration "Comp", its first "$" made "."; the
// empty text for -1. util::RuntimeErrorST "No enum 'Comp' found in map!" for a value it lacks.
std::wstring compSelectorName(std::int32_t selector);
// "#rrggbb" in lower case from the material's colour: each component rint(c * 255) modulo 256.
std::wstring colorText(const util::Material& material);
// The geometry's coordinates into world in double precision, exactly as
// gnrx::ShapeUtils::getGeometryToWorldTrafo forms them: origin, pivot, scope (sizes kept at least
// 1e-5 away from 0) and the fit matrix of the geometry (none: identity).
util::Matrixd geometryToWorldTrafo(const DerivationContext& context, const Shape& shape,
                                   const util::Geometry* geometry);
// The rule name of the context's initial shape as the view's "initialShape.startRule" gives it:
// the method name with its "$" made "."; empty without rule.
std::wstring initialShapeStartRule(const DerivationContext& context);
// The kinds of the declared parameters of the rule at the pool index; empty without rule.
std::vector<std::int32_t> ruleParameterKinds(const srb::SRB* srb, std::int32_t ruleIndex);

} // namespace core
