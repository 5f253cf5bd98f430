// Preloaded by the texture decoder's LERC guard: every lerc_* name the raster library may call
// ends the process at once, so no other LERC build ever runs in that test, even if the decoder's
// refusal breaks. No signatures are declared: the functions never return.
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void refuse(const char* name) {
    std::fprintf(stderr, "aborting LERC stand-in called: %s\n", name);
    std::abort();
}

} // namespace

#define GNR_ABORTING_LERC(name)                                                                                        \
    extern "C" __attribute__((visibility("default"))) void name() {                                                    \
        refuse(#name);                                                                                                 \
    }

GNR_ABORTING_LERC(lerc_decode)
GNR_ABORTING_LERC(lerc_decodeToDouble)
GNR_ABORTING_LERC(lerc_decode_4D)
GNR_ABORTING_LERC(lerc_encode)
GNR_ABORTING_LERC(lerc_encodeForVersion)
GNR_ABORTING_LERC(lerc_encode_4D)
GNR_ABORTING_LERC(lerc_computeCompressedSize)
GNR_ABORTING_LERC(lerc_computeCompressedSizeForVersion)
GNR_ABORTING_LERC(lerc_getBlobInfo)
GNR_ABORTING_LERC(lerc_getDataRanges)
