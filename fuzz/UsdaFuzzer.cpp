// The USDA reader of the USD layer over any text. What must hold: a layer that reads writes as
// text that reads again to a layer writing the same text (or the writer refuses it with
// std::invalid_argument, as for a string holding NUL that an escape made).
#include "FuzzSupport.h"

#include "usdl/UsdaReader.h"
#include "usdl/UsdaWriter.h"

#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = gnrfuzz::bytes(data, size);
    usdl::SdfLayerData layer;
    try {
        layer = usdl::readUsda(text, "input.usda");
    } catch (const std::runtime_error&) {
        return 0;
    }
    std::string written;
    try {
        written = usdl::writeUsda(layer);
    } catch (const std::invalid_argument&) {
        return 0;
    }
    try {
        if (usdl::writeUsda(usdl::readUsda(written, "written.usda")) != written)
            gnrfuzz::fail("a written layer does not read back to the same text");
    } catch (const std::exception& e) {
        gnrfuzz::fail(std::string("a written layer does not read back: ") + e.what());
    }
    return 0;
}
