// .srlmat files through the running runtime with the codecs plug-in: the input as a memory URI
// ending in ".srlmat", resolved as material by the data backend (its table decoder, then the
// SRL material decoder). Must hold: exactly one material comes back, or a standard exception.
#include "FuzzSupport.h"

#include "gnr/Runtime.h"
#include "gnrx/DataBackend.h"
#include "gnrx/Material.h"
#include "gnrx/URIUtils.h"

#include <memory>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gnrfuzz::addDefaultLimits(argc, argv);
    const std::wstring plugin = util::toUTF16FromUTF8(GNR_FUZZ_CODECS_PLUGIN);
    const wchar_t* paths[] = {plugin.c_str()};
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    // Kept for the whole process: the runtime cannot start twice.
    static const gnr::Object* runtime = gnr::init(paths, 1, gnr::LOG_NO, &status);
    if (runtime == nullptr || status != gnr::STATUS_OK)
        gnrfuzz::fail("the runtime did not start with the codecs plug-in");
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
