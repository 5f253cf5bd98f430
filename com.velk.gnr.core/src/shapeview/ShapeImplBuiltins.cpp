// The 114 built-in attribute getters of the shape view: the core shape's own values, the initial
// shape's placement and the view's material.
#include "shapeview/ShapeImpl.h"

#include "rulefile/SRLEnums.h"

#include "util/HexColor.h"
#include "util/base/RuntimeErrorST.h"

#include <cmath>
#include <string>

namespace core {

std::wstring compSelectorName(std::int32_t selector) {
    if (selector == -1)
        return {};
    const srb::SRLEnums::ValueMap* values = srb::SRLEnums::instance().values("Comp");
    // The table is unordered: of several names of one value the smallest is taken, so that
    // the answer never depends on hashing.
    const std::string* name = nullptr;
    if (values != nullptr) {
        for (const auto& [text, number] : *values) {
            if (number == selector && (name == nullptr || text < *name))
                name = &text;
        }
    }
    if (name == nullptr)
        throw util::RuntimeErrorST("No enum 'Comp' found in map!");
    std::wstring result(name->begin(), name->end()); // one wide character per byte
    if (const auto dollar = result.find(L'$'); dollar != std::wstring::npos)
        result[dollar] = L'.';
    for (wchar_t& c : result)
        c = static_cast<wchar_t>(static_cast<unsigned char>(c));
    return result;
}

std::wstring colorText(const util::Material& material) {
    return *util::toHexColor(material.color_r(), material.color_g(), material.color_b());
}

bool ShapeImpl::getTrimHorizontal() const {
    return mShape->trimHorizontal;
}

bool ShapeImpl::getTrimVertical() const {
    return mShape->trimVertical;
}

double ShapeImpl::getCompIndex() const {
    return mShape->compIndex;
}

double ShapeImpl::getCompTotal() const {
    return mShape->compTotal;
}

double ShapeImpl::getInitialShapeOriginOx() const {
    return mContext->worldOrientation.x;
}

double ShapeImpl::getInitialShapeOriginOy() const {
    return mContext->worldOrientation.y;
}

double ShapeImpl::getInitialShapeOriginOz() const {
    return mContext->worldOrientation.z;
}

double ShapeImpl::getInitialShapeOriginPx() const {
    return mContext->worldOrigin[0];
}

double ShapeImpl::getInitialShapeOriginPy() const {
    return mContext->worldOrigin[1];
}

double ShapeImpl::getInitialShapeOriginPz() const {
    return mContext->worldOrigin[2];
}

// The view's material answers the material attributes (color.rgb below reads the shape's own).
#define GNR_MATERIAL_ATTRIBUTE(name, ident, Camel, kind, key, element, fallback)                                       \
    GNR_MATERIAL_IF_FLOAT(                                                                                             \
        kind, double ShapeImpl::getMaterial##Camel() const { return material().ident(); })                             \
    GNR_MATERIAL_IF_TEXT(                                                                                              \
        kind, const std::wstring& ShapeImpl::getMaterial##Camel() const { return material().ident(); })
#include "util/MaterialAttributes.def"

double ShapeImpl::getPivotOx() const {
    return mShape->pivotRotation.x;
}

double ShapeImpl::getPivotOy() const {
    return mShape->pivotRotation.y;
}

double ShapeImpl::getPivotOz() const {
    return mShape->pivotRotation.z;
}

double ShapeImpl::getPivotPx() const {
    return mShape->pivotPosition.x;
}

double ShapeImpl::getPivotPy() const {
    return mShape->pivotPosition.y;
}

double ShapeImpl::getPivotPz() const {
    return mShape->pivotPosition.z;
}

double ShapeImpl::getScopeRx() const {
    return mShape->scopeRotation.x;
}

double ShapeImpl::getScopeRy() const {
    return mShape->scopeRotation.y;
}

double ShapeImpl::getScopeRz() const {
    return mShape->scopeRotation.z;
}

double ShapeImpl::getScopeSx() const {
    return mShape->scopeSize.x;
}

double ShapeImpl::getScopeSy() const {
    return mShape->scopeSize.y;
}

double ShapeImpl::getScopeSz() const {
    return mShape->scopeSize.z;
}

double ShapeImpl::getScopeTx() const {
    return mShape->scopeTranslation.x;
}

double ShapeImpl::getScopeTy() const {
    return mShape->scopeTranslation.y;
}

double ShapeImpl::getScopeTz() const {
    return mShape->scopeTranslation.z;
}

double ShapeImpl::getSeedian() const {
    return mShape->random.seed;
}

double ShapeImpl::getSplitIndex() const {
    return mShape->splitIndex;
}

double ShapeImpl::getSplitTotal() const {
    return mShape->splitTotal;
}

const std::wstring& ShapeImpl::getCompSel() const {
    return keep(compSelectorName(mShape->compSelector));
}

const std::wstring& ShapeImpl::getInitialShapeName() const {
    return mContext->initialShapeName;
}

const std::wstring& ShapeImpl::getInitialShapeStartRule() const {
    return mStartRule;
}

const std::wstring& ShapeImpl::getMaterialColorRgb() const {
    return keep(colorText(mShape->material));
}

} // namespace core
