// The GDAL texture decoder on its memory path: the first input byte picks the asset's file
// extension (kExtensions), the rest is the asset. Must hold: a decode gives one texture whose
// buffer is width x height x bytes per pixel, or throws; no in-memory file outlives the decode.
#include "FuzzSupport.h"

#include "textures/GDALRegistration.h"
#include "textures/GDALTextureDecoder.h"

#include "gnrx/ExtensionManager.h"

#include "RecordingManager.h"
#include "gnrx/Texture.h"

#include <cpl_string.h>
#include <cpl_vsi.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

const wchar_t* const kExtensions[] = {L".png", L".jpg", L".tif", L".bmp", L".gif", L".jpga", L".ntf", L".img",
                                      L".asc", L".xpm", L".pix", L".grd", L".hgt", L".ers",  L".xyz", L".dem"};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gnrfuzz::addDefaultLimits(argc, argv);
    static codecstest::RecordingManager manager;
    registerGDALTextureDecoders(manager);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::wstring key =
        std::wstring(L"memory://fuzz/asset") + kExtensions[data[0] % (sizeof kExtensions / sizeof kExtensions[0])];
    std::istringstream stream(gnrfuzz::bytes(data + 1, size - 1));
    GDALTextureDecoder decoder;
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::wstring warnings;
    try {
        decoder.decode(results, stream, nullptr, key, nullptr, warnings);
        if (results.size() != 1)
            gnrfuzz::fail("a decode gave no texture");
        const auto texture = std::dynamic_pointer_cast<gnrx::Texture>(results.front());
        if (texture == nullptr || texture->getBufferSize() != std::uint64_t(texture->getWidth()) *
                                                                  texture->getHeight() *
                                                                  gnrx::Texture::getBytesPerPixel(texture->getFormat()))
            gnrfuzz::fail("texture size does not match its buffer");
        if (texture->getBufferSize() > 0)
            (void)texture->getBuffer()[texture->getBufferSize() - 1];
    } catch (const std::exception&) {
    }
    char** left = VSIReadDir("/vsimem/");
    const bool leftOver = CSLCount(left) != 0;
    CSLDestroy(left);
    if (leftOver)
        gnrfuzz::fail("an in-memory file outlived its decode");
    return 0;
}
