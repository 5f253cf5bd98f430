// The crate reader of the USD layer over any bytes. What must hold: a file that reads writes as a
// crate file (or the writer refuses its model with std::invalid_argument), and after one more
// round, where the reader's forms settle, writing what was read gives the same bytes.
#include "FuzzSupport.h"

#include "usdl/UsdcReader.h"
#include "usdl/UsdcWriter.h"

#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = gnrfuzz::bytes(data, size);
    usdl::SdfLayerData layer;
    try {
        layer = usdl::readUsdc(bytes);
    } catch (const std::runtime_error&) {
        return 0;
    }
    std::string written;
    try {
        written = usdl::writeUsdc(usdl::readUsdc(usdl::writeUsdc(layer)));
    } catch (const std::invalid_argument&) {
        return 0;
    } catch (const std::exception& e) {
        gnrfuzz::fail(std::string("a written layer does not read back: ") + e.what());
    }
    try {
        if (usdl::writeUsdc(usdl::readUsdc(written)) != written)
            gnrfuzz::fail("a written layer does not read back to the same bytes");
    } catch (const std::exception& e) {
        gnrfuzz::fail(std::string("a written layer does not read back: ") + e.what());
    }
    return 0;
}
