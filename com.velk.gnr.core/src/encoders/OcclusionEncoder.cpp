#include "encoders/CoreEncoders.h"

#include "generate/GenerateContextImpl.h"

#include <stdexcept>

namespace core {

void OcclusionEncoder::init(gnrx::GenerateContext& context) {
    mHandles.assign(context.getInitialShapeCount(), gnr::OcclusionSet::Handle{0});
}

void OcclusionEncoder::encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) {
    const auto* runtimeContext = dynamic_cast<const GenerateContextImpl*>(&context);
    if (runtimeContext == nullptr || runtimeContext->getOcclusionSet() == nullptr)
        return;
    protect([&] {
        throw std::logic_error("OcclusionEncoder::encode : entering shape trees into an occlusion set is not "
                               "supported yet (initial shape " +
                               std::to_string(initialShapeIndex) + ")");
    });
}

void OcclusionEncoder::finish(gnrx::GenerateContext& /*context*/) {}

} // namespace core
