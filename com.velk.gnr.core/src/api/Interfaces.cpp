// Out-of-line destructors anchor the interface classes' virtual tables and type info in the
// runtime library, so dynamic_cast and exceptions work across libraries.
#include "gnr/Annotation.h"
#include "gnr/Callbacks.h"
#include "gnr/DecoderInfo.h"
#include "gnr/EncoderInfo.h"
#include "gnr/OcclusionSet.h"
#include "gnr/RuleFileInfo.h"

#include <cmath>
#include <cstdint>

namespace gnr {

AnnotationArgument::~AnnotationArgument() = default;
Annotation::~Annotation() = default;
RuleFileInfo::Parameter::~Parameter() = default;
RuleFileInfo::Entry::~Entry() = default;
RuleFileInfo::~RuleFileInfo() = default;
EncoderInfo::~EncoderInfo() = default;
DecoderInfo::~DecoderInfo() = default;
OcclusionSet::~OcclusionSet() = default;
Callbacks::~Callbacks() = default;

namespace {

// Length of the equator in metres (2 pi x 6378137).
constexpr double kEquatorLength = 40075016.68557849;

} // namespace

double Callbacks::srlGetCoord(size_t /*isIndex*/, CoordSelector selector, double x, double y, double z,
                              Status* status) {
    if (status != nullptr)
        *status = STATUS_OK;
    switch (static_cast<std::uint32_t>(selector)) {
    case 0:
        return x;
    case 1:
        return -z;
    case 2:
        return std::fmod(-z * 360.0 / kEquatorLength, 90.0);
    case 3:
        return std::fmod(x * 360.0 / kEquatorLength, 180.0);
    case 4:
        return y;
    case 5:
    case 6:
    case 7:
        return 0.0;
    default:
        if (status != nullptr)
            *status = STATUS_UNSPECIFIED_ERROR;
        return 0.0;
    }
}

Callbacks::Continuation Callbacks::progress(float /*percentageCompleted*/) {
    return CONTINUE;
}

} // namespace gnr
