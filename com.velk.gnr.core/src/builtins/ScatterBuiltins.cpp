// Registration of scatter (operations/scatter/): the long form with mean anchor, scale and
// deviation, and the short one (centre, REL, 0.16).
#include "builtins/BuiltinSupport.h"
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/Processor.h"
#include "operations/scatter/Scatter.h"

#include <cstdint>

namespace srb {

using builtins::handle;

void registerScatterBuiltins() {
    namespace ops = core::ops;
    // The distribution selector is there to match the signature; it is unnamed and its value is
    // dropped. The flag after count is fixed to false, so this form never asks for a uniform
    // scatter.
    handle<builtinId("scatter", "(Domain,D,DistributionType1,ScatterMean,Scale,D,I)V")>(
        [](Processor& p, ops::ScatterDomain domain, double count, sel::Selector<"DistributionType1">,
           ops::ScatterMean mean, ops::ScatterScale scale, double deviation,
           std::int32_t opSeq) { ops::scatter(p, domain, count, false, mean, scale, deviation, opSeq); });
    handle<builtinId("scatter", "(Domain,D,DistributionType,I)V")>(
        [](Processor& p, ops::ScatterDomain domain, double count, sel::Selector<"DistributionType"> type,
           std::int32_t opSeq) {
            // The selector shrinks to one flag: "uniform" gives true and any other value gives
            // false. Mean, scale and deviation are passed in both cases, so the operation receives
            // them for a uniform scatter too.
            ops::scatter(p, domain, count, type == sel::Selector<"DistributionType">::of("uniform"),
                         ops::ScatterMean::of("center"), ops::ScatterScale::of("REL"), 0.16, opSeq);
        });
}

} // namespace srb
