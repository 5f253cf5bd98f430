// Compiled rule files: the class-file reader and linker behind the compiled-rule decoder, then
// the read accessors a derivation uses on the loaded file.
#include "FuzzSupport.h"

#include "extension/SRBDecoderFactory.h"
#include "rulefile/SRB.h"
#include "rulefile/SRBImpl.h"

#include <exception>
#include <memory>
#include <sstream>
#include <vector>

namespace {

void inspect(const srb::SRB& file) {
    for (const auto& [key, index] : file.methodsByKey()) {
        (void)key;
        try {
            file.getImportPath(index); // may refuse an undeclared import or an entry without a method
        } catch (const std::exception&) {
        }
    }
    for (const auto& entry : file.entries()) {
        if (entry == nullptr)
            continue;
        if (const srb::SRB::MethodRecord* record = entry->method())
            file.findMethod(record->name, record->descriptor);
    }
    for (const auto& [name, type] : file.attributeTypes())
        if (file.getAttributeType(name) != type)
            gnrfuzz::fail("attribute type of a declared attribute differs from its record");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gnrfuzz::addDefaultLimits(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream stream(gnrfuzz::bytes(data, size), std::ios::in | std::ios::binary);
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::wstring warnings;
    try {
        core::SRBDecoder().decode(results, stream, nullptr, L"fuzz.srb", nullptr, warnings);
    } catch (const std::exception&) {
        return 0; // a refused file
    }
    for (const auto& content : results)
        if (const auto* loaded = dynamic_cast<const core::SRBImpl*>(content.get()))
            inspect(*loaded->getSRB());
    return 0;
}
