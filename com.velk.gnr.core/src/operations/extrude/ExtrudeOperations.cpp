#include "operations/extrude/ExtrudeOperations.h"

#include "operations/OperationSupport.h"
#include "operations/extrude/Extrude.h"

#include "util/Matrix.h"

#include <array>
#include <string>

namespace core::ops {

namespace {

// Without a face, edge or point: a warning. A worker failure is a rule error with its text; a
// distance too small changes nothing, silently.
void run(OperationContext& context, double distance, const util::Matrixf& frame, ExtrusionMode mode) {
    core::Shape& shape = currentShape(context, "extrude");
    if (!hasPrimitives(shape.geometry.get())) {
        context.addSRLWarning(L"Processor::extrude(): empty mesh encountered, aborting execution.");
        return;
    }
    // The prisms are counted before any is built: a rule that extrudes its own prisms again
    // multiplies its faces with every call.
    checkGeometryBudget(context, "extrude", extrudedFaceCount(shape, static_cast<float>(distance), mode));
    std::wstring error;
    if (!extrude(shape, static_cast<float>(distance), frame, &error, mode))
        context.addSRLError(L"Extrude failed : " + error);
}

} // namespace

void extrude(OperationContext& context, double distance) {
    static const util::Matrixf identity = util::Matrixf::identity();
    run(context, distance, identity, ExtrusionMode::FACE_NORMAL);
}

void extrude(OperationContext& context, srb::sel::Selector<"AxisWorld"> axis, double distance) {
    // By the selector's number: world$x, world$y, world$z, x, y, z, world$up, world$up$flatTop,
    // face$normal, vertex$normal.
    static constexpr std::array<ExtrusionMode, 10> modes{ExtrusionMode::WORLD_X,     ExtrusionMode::WORLD_Y,
                                                         ExtrusionMode::WORLD_Z,     ExtrusionMode::WORLD_X,
                                                         ExtrusionMode::WORLD_Y,     ExtrusionMode::WORLD_Z,
                                                         ExtrusionMode::WORLD_Y,     ExtrusionMode::WORLD_Y_FLAT_TOP,
                                                         ExtrusionMode::FACE_NORMAL, ExtrusionMode::VERTEX_NORMAL};
    using A = srb::sel::Selector<"AxisWorld">;
    static_assert(A::of("world$x").value() == 0 && A::of("x").value() == 3 && A::of("world$up$flatTop").value() == 7 &&
                  A::of("vertex$normal").value() == 9);
    const std::int32_t value = axis.value();
    const ExtrusionMode mode = value >= 0 && value < static_cast<std::int32_t>(modes.size())
                                   ? modes[static_cast<std::size_t>(value)]
                                   : ExtrusionMode::FACE_NORMAL;
    run(context, distance, context.objectRotation(), mode);
}

} // namespace core::ops
