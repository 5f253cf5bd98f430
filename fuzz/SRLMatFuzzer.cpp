// .srlmat files through the running runtime with the codecs plug-in: the input as a memory URI
// ending in ".srlmat", resolved as material by the data backend (its table decoder, then the
// SRL material decoder). Must hold: exactly one material comes back, or a standard exception.
#include "FuzzRuntime.h"
#include "FuzzSupport.h"

#include "gnr/Runtime.h"
#include "gnrx/DataBackend.h"
#include "gnrx/Material.h"
#include "gnrx/URIUtils.h"

#include <memory>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gnrfuzz::addDefaultLimits(argc, argv);
    gnrfuzz::startRuntime(GNR_FUZZ_CODECS_PLUGIN, "the codecs plug-in");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const gnrx::URIPtr uri = gnrx::URIUtils::createMemoryURI(data, size, L".srlmat");
    std::vector<std::shared_ptr<gnrx::Material>> materials;
    std::wstring warnings;
    try {
        gnrx::DataBackend::resolveMaterial(nullptr, materials, uri->getText(), nullptr, &warnings);
        if (materials.size() != 1 || materials.front() == nullptr)
            gnrfuzz::fail("an .srlmat decode gave other than one material");
    } catch (const std::exception&) {
    } catch (...) {
        gnrfuzz::fail("an .srlmat decode threw something other than a standard exception");
    }
    return 0;
}
