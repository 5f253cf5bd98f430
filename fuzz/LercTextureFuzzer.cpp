// The LERC texture decoder on outside bytes: bit 0 of the first input byte picks the row order
// (set: "flipH=false"), the rest is the stream. Must hold: a decode gives one FLOAT32 texture
// whose buffer is width x height floats, or throws std::runtime_error with one of the decoder's
// three texts, or the decode budget's refusal (textures::DecodeBudgetError); nothing else escapes.
#include "FuzzSupport.h"

#include "textures/DecodeBudget.h"
#include "textures/LercEncoder.h"

#include "gnrx/Texture.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gnrfuzz::addDefaultLimits(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::wstring key = (data[0] & 1) != 0 ? L"file:/fuzz/blob.lerc?flipH=false" : L"file:/fuzz/blob.lerc2";
    std::istringstream stream(gnrfuzz::bytes(data + 1, size - 1));
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::wstring warnings;
    try {
        LercDecoder().decode(results, stream, nullptr, key, nullptr, warnings);
    } catch (const textures::DecodeBudgetError&) {
        return 0;
    } catch (const std::runtime_error& e) {
        const char* texts[] = {"lerc decoder: failed to decode metadata", "lerc decoder: unsupported datatype",
                               "lerc decoder: failed to decode encoded lerc data"};
        for (const char* text : texts)
            if (std::strcmp(e.what(), text) == 0)
                return 0;
        gnrfuzz::fail("an unexpected failure text");
    }
    if (results.size() != 1)
        gnrfuzz::fail("a decode gave no texture");
    const auto texture = std::dynamic_pointer_cast<gnrx::Texture>(results.front());
    if (texture == nullptr || texture->getFormat() != gnrx::Texture::FLOAT32 ||
        texture->getBufferSize() != std::uint64_t(texture->getWidth()) * texture->getHeight() * 4)
        gnrfuzz::fail("texture size does not match its buffer");
    if (texture->getBufferSize() > 0)
        (void)texture->getBuffer()[texture->getBufferSize() - 1];
    return 0;
}
