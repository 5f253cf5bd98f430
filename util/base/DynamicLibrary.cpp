#include "util/base/DynamicLibrary.h"

#include "util/base/StringConversion.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include <dlfcn.h>
#include <elf.h>

namespace util {

struct Module {
    bool probe = false;
    void* handle = nullptr;          // dlopen handle of a loaded library
    std::string path;                // the absolute path a loaded library was opened under
    std::set<std::string> functions; // defined function names of a probed file
};

namespace {

// The four names a probe looks for; nothing else of the symbol table is kept.
const std::set<std::string>& probedNames() {
    static const std::set<std::string> names = {"registerExtensionFactories", "unregisterExtensionFactories",
                                                "getVersionMajor", "getVersionMinor"};
    return names;
}

std::string lastDlError() {
    const char* text = dlerror();
    return text != nullptr ? text : "unknown dynamic loader error";
}

// A read-only view of a whole file with bounds-checked access. Extension libraries are read by the
// probe only up to their section headers and dynamic symbols, so the parts are read on demand.
class ElfFile {
public:
    explicit ElfFile(const std::filesystem::path& path) : mIn(path, std::ios::binary) {
        if (!mIn)
            throw std::runtime_error("cannot open file");
        mIn.seekg(0, std::ios::end);
        const std::streamoff end = mIn.tellg();
        if (end < 0)
            throw std::runtime_error("cannot read file size");
        mSize = static_cast<std::uint64_t>(end);
    }

    // Reads `count` bytes at `offset`; the range must lie inside the file.
    void read(std::uint64_t offset, void* out, std::uint64_t count) {
        if (offset > mSize || count > mSize - offset)
            throw std::runtime_error("ELF structure lies outside the file");
        mIn.seekg(static_cast<std::streamoff>(offset));
        mIn.read(static_cast<char*>(out), static_cast<std::streamsize>(count));
        if (!mIn)
            throw std::runtime_error("cannot read file");
    }

    std::vector<char> readBlock(std::uint64_t offset, std::uint64_t count) {
        if (offset > mSize || count > mSize - offset)
            throw std::runtime_error("ELF structure lies outside the file");
        std::vector<char> block(static_cast<std::size_t>(count));
        if (count > 0)
            read(offset, block.data(), count);
        return block;
    }

    std::uint64_t size() const { return mSize; }

private:
    std::ifstream mIn;
    std::uint64_t mSize = 0;
};

// Collects the defined global or weak function symbols among the probed names from the dynamic
// symbol table of an ELF64 little-endian x86-64 shared object. Runs none of the file's code.
std::set<std::string> probeExports(const std::filesystem::path& path) {
    ElfFile file(path);
    if (file.size() < sizeof(Elf64_Ehdr))
        throw std::runtime_error("file too short for an ELF header");
    Elf64_Ehdr header;
    file.read(0, &header, sizeof(header));
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        throw std::runtime_error("not an ELF file");
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_machine != EM_X86_64)
        throw std::runtime_error("not a 64-bit x86-64 ELF object");
    if (header.e_type != ET_DYN)
        throw std::runtime_error("not a shared object");
    if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0)
        throw std::runtime_error("no usable section header table");

    std::vector<Elf64_Shdr> sections(header.e_shnum);
    file.read(header.e_shoff, sections.data(), std::uint64_t{header.e_shnum} * sizeof(Elf64_Shdr));

    std::set<std::string> found;
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_type != SHT_DYNSYM)
            continue;
        if (section.sh_entsize != sizeof(Elf64_Sym) || section.sh_link >= sections.size())
            throw std::runtime_error("malformed dynamic symbol table");
        const Elf64_Shdr& strings = sections[section.sh_link];
        if (strings.sh_type != SHT_STRTAB)
            throw std::runtime_error("malformed dynamic string table");
        const std::vector<char> names = file.readBlock(strings.sh_offset, strings.sh_size);
        const std::uint64_t count = section.sh_size / sizeof(Elf64_Sym);
        const std::vector<char> symbolBytes = file.readBlock(section.sh_offset, count * sizeof(Elf64_Sym));
        for (std::uint64_t i = 0; i < count; ++i) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, symbolBytes.data() + i * sizeof(Elf64_Sym), sizeof(Elf64_Sym));
            const unsigned bind = ELF64_ST_BIND(symbol.st_info);
            const unsigned type = ELF64_ST_TYPE(symbol.st_info);
            if ((bind != STB_GLOBAL && bind != STB_WEAK) || (type != STT_FUNC && type != STT_GNU_IFUNC) ||
                symbol.st_shndx == SHN_UNDEF || symbol.st_name >= names.size())
                continue;
            const char* begin = names.data() + symbol.st_name;
            const void* end = std::memchr(begin, '\0', names.size() - symbol.st_name);
            if (end == nullptr)
                continue; // a name without its terminator inside the table is no name
            std::string name(begin, static_cast<const char*>(end));
            if (probedNames().count(name) != 0)
                found.insert(std::move(name));
        }
    }
    return found;
}

} // namespace

ModuleHandle loadLibrary(const std::wstring& path, int mode) {
    const std::string narrow = toOSNarrow(path);
    const auto fail = [&narrow](const std::string& reason) {
        return std::runtime_error("error while loading library '" + narrow + "': " + reason);
    };
    std::filesystem::path absolute;
    try {
        absolute = std::filesystem::absolute(std::filesystem::path(narrow));
    } catch (const std::exception& e) {
        throw fail(e.what());
    }
    if (mode == LOAD_PROBE) {
        auto module = std::make_unique<Module>();
        module->probe = true;
        try {
            module->functions = probeExports(absolute);
        } catch (const std::exception& e) {
            throw fail(e.what());
        }
        return module.release();
    }
    if (mode != LOAD_FULL)
        throw fail("unknown load mode " + std::to_string(mode));
    dlerror();
    void* handle = dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        throw fail(lastDlError());
    auto module = std::make_unique<Module>();
    module->handle = handle;
    module->path = absolute.string();
    return module.release();
}

void pinLibrary(ModuleHandle module) {
    if (module == nullptr || module->probe)
        return;
    // Opening the loaded library again with RTLD_NODELETE marks it for good; the extra reference
    // is dropped at once.
    dlerror();
    void* again = dlopen(module->path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD | RTLD_NODELETE);
    if (again == nullptr)
        throw std::runtime_error("error while pinning library '" + module->path + "': " + lastDlError());
    dlclose(again);
}

void* loadFunction(ModuleHandle module, const std::string& name) {
    const auto fail = [&name](const std::string& reason) {
        return std::runtime_error("error while loading function '" + name + "': " + reason);
    };
    if (module == nullptr)
        throw fail("no module");
    if (module->probe) {
        if (module->functions.count(name) == 0)
            throw fail("no defined function of this name in the dynamic symbol table");
        // Any non-null value does: a probe's functions are looked up, never called.
        return const_cast<std::string*>(&*module->functions.find(name));
    }
    dlerror();
    void* address = dlsym(module->handle, name.c_str());
    if (address == nullptr)
        throw fail(lastDlError());
    return address;
}

void unloadLibrary(ModuleHandle& module) {
    if (module == nullptr)
        return;
    if (!module->probe) {
        dlerror();
        if (dlclose(module->handle) != 0)
            throw std::runtime_error("!!! error while unloading extension library: " + lastDlError());
    }
    delete module;
    module = nullptr;
}

void getCurrentModulePath(std::wstring& path) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&getCurrentModulePath), &info) == 0 || info.dli_fname == nullptr)
        throw std::runtime_error("error while trying to get current module handle': " + lastDlError());
    std::filesystem::path modulePath;
    try {
        modulePath = std::filesystem::absolute(std::filesystem::path(info.dli_fname));
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("error while trying to get current module path': ") + e.what());
    }
    path = fromOSNarrow(modulePath.string());
}

bool isProbe(ModuleHandle module) {
    return module != nullptr && module->probe;
}

} // namespace util
