#include "encoders/CoreEncoders.h"

#include "derivation/DerivationContext.h"
#include "generate/GenerateContextImpl.h"
#include "generate/OcclusionPreparation.h"
#include "occlusion/OcclusionSetImpl.h"

#include <stdexcept>

namespace core {

void OcclusionEncoder::init(gnrx::GenerateContext& context) {
    mHandles.assign(context.getInitialShapeCount(), gnr::OcclusionSet::Handle{0});
}

void OcclusionEncoder::encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) {
    auto* runtimeContext = dynamic_cast<GenerateContextImpl*>(&context);
    if (runtimeContext == nullptr || runtimeContext->getOcclusionSet() == nullptr)
        return;
    protect([&] {
        auto* set = dynamic_cast<OcclusionSetImpl*>(runtimeContext->getOcclusionSet());
        if (set == nullptr)
            throw std::invalid_argument("OcclusionEncoder::encode : the occlusion set was not made by "
                                        "gnr::OcclusionSet::create");
        const std::shared_ptr<ShapeTree> tree = runtimeContext->getShapeTree(initialShapeIndex);
        if (!tree)
            return;
        const std::wstring name = tree->derivationContext ? tree->derivationContext->initialShapeName : std::wstring();
        const std::uint64_t handle = PrepareInterOcclusionVisitor::prepare(*tree, set->getInterOccluder(), name);
        if (initialShapeIndex < mHandles.size())
            mHandles[initialShapeIndex] = handle;
    });
}

void OcclusionEncoder::finish(gnrx::GenerateContext& /*context*/) {}

} // namespace core
