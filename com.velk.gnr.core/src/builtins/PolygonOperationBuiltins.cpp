// Registration of the polygon operations (operations/polygon/): one line per built-in id.
#include "builtins/BuiltinSupport.h"
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/Processor.h"
#include "operations/polygon/Convexify.h"
#include "operations/polygon/Footprint.h"
#include "operations/polygon/InnerRectangle.h"
#include "operations/polygon/Offset.h"

#include <memory>

namespace srb {

using builtins::handle;

// An id's signature letters and its lambda's parameters have to agree: "(D)V" pairs with one
// double after the processor and no result. The form of convexify without a number leaves the
// limit to the operation.
void registerPolygonOperationBuiltins() {
    namespace ops = core::ops;
    handle<builtinId("convexify", "()V")>([](Processor& p) { ops::convexify(p); });
    handle<builtinId("convexify", "(D)V")>([](Processor& p, double limit) { ops::convexify(p, limit); });
    handle<builtinId("footprint", "()V")>([](Processor& p) { ops::footprint(p); });
    handle<builtinId("innerRect", "()V")>([](Processor& p) { ops::innerRect(p); });
    // The cast also gives null for a null tree, so a missing tree skips the operation silently,
    // just as a childless node does; the setback built-ins throw in that case instead.
    handle<builtinId("innerRectangle", "(AlignmentMode,SN)V")>(
        [](Processor& p, srb::sel::Selector<"AlignmentMode"> alignment, const std::shared_ptr<GC::SplitNode>& tree) {
            // A node without children does nothing.
            if (const auto* branches = dynamic_cast<const GC::SplitNodeParent*>(tree.get()))
                ops::innerRectangle(p, alignment, *branches);
        });
    handle<builtinId("offset", "(D)V")>([](Processor& p, double d) { ops::offset(p, d); });
    // The pack takes its types from the signature, and those types select the overload of
    // ops::offset.
    handle<builtinId("offset", "(D,OffsetSelector)V")>([](Processor& p, auto... a) { ops::offset(p, a...); });
}

} // namespace srb
