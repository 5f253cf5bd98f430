// The setup program's appended data: the input follows a minimal ELF image in a file of the
// process's scratch folder; its overlay header is read (without the digest, which an input would
// never match), the runtime archive searched for and extracted into a folder that is emptied
// after every input. Nothing may be written outside that folder.
#include "FuzzSupport.h"

#include "SelfExtractor.h"

#include "setupruntime/Text.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

namespace {

namespace fs = std::filesystem;

std::string minimalElf() {
    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_EXEC;
    header.e_machine = EM_X86_64;
    header.e_version = EV_CURRENT;
    header.e_ehsize = sizeof header;
    return std::string(reinterpret_cast<const char*>(&header), sizeof header);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TMPDIR", gnrfuzz::scratchDirectory().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path scratch = gnrfuzz::scratchDirectory();
    const fs::path file = scratch / "setup";
    const fs::path folder = scratch / "runtime";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << minimalElf() << gnrfuzz::bytes(data, size);
    fs::create_directories(folder);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    setupruntime::OverlayHeader header;
    std::uint64_t position = 0;
    if (fd >= 0 && setupruntime::readOverlayHeader(fd, header) && setup::FindRuntimeArchive(fd, header, position)) {
        if (position < header.searchStart() || position >= header.dataEnd())
            std::abort();
        setup::ExtractRuntime(fd, position, header, setupruntime::toUTF16(folder.string() + "/"));
    }
    if (fd >= 0)
        ::close(fd);
    for (const auto& entry : fs::directory_iterator(scratch))
        if (entry.path() != file && entry.path() != folder)
            std::abort(); // written outside the extraction folder
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}
