// The loading layer: probing extension libraries without running them, loading, unloading and
// the path of the own module.
#include "util/base/DynamicLibrary.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// Root of the prepared library files, given by a macro; "good" holds a loadable library and "bad"
// files that have to be refused or lack the exports.
const fs::path TREE = GNR_PLUGIN_TREE;

std::wstring wide(const fs::path& path) {
    return path.wstring();
}

// Returns the text of the failure, or "no error" if the load succeeded. A module that does load is
// released at once, so no test leaves one behind.
std::string loadError(const fs::path& path, int mode) {
    try {
        util::ModuleHandle module = util::loadLibrary(wide(path), mode);
        util::unloadLibrary(module);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream is a temporary and closes at the end of the statement, so the file is complete before
// a probe opens it.
void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(DynamicLibrary, ProbeFindsTheExportsOfAnExtensionLibrary) {
    util::ModuleHandle probe = util::loadLibrary(wide(TREE / "good/libgood.so"), util::LOAD_PROBE);
    ASSERT_NE(probe, nullptr);
    // Probes and really loaded libraries share one handle type, and this query tells them apart.
    EXPECT_TRUE(util::isProbe(probe));
    for (const char* name :
         {"registerExtensionFactories", "unregisterExtensionFactories", "getVersionMajor", "getVersionMinor"})
        EXPECT_NE(util::loadFunction(probe, name), nullptr) << name;
    // Probing maps nothing into the process.
    EXPECT_EQ(dlopen((TREE / "good/libgood.so").c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    // Unloading also sets the caller's handle to null, so it cannot be used again by accident.
    util::unloadLibrary(probe);
    EXPECT_EQ(probe, nullptr);
}

TEST(DynamicLibrary, ProbeOfALibraryWithoutExportsNamesTheMissingFunction) {
    // The probe itself succeeds: a shared object without the expected exports fails only when a
    // function is looked up.
    util::ModuleHandle probe = util::loadLibrary(wide(TREE / "bad/libnoexports.so"), util::LOAD_PROBE);
    try {
        util::loadFunction(probe, "registerExtensionFactories");
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        // A search backwards from position 0 can match only at the start, so this checks the
        // prefix and leaves the reason after it open.
        EXPECT_EQ(std::string(e.what()).rfind("error while loading function 'registerExtensionFactories': ", 0), 0u)
            << e.what();
    }
    util::unloadLibrary(probe);
    EXPECT_EQ(probe, nullptr);
    util::unloadLibrary(probe); // null: nothing happens
}

TEST(DynamicLibrary, ProbeRefusesWhatIsNoX8664SharedObject) {
    gnrtest::TempDir dir;
    const std::string good = bytesOf(TREE / "good/libgood.so");
    // The cases below overwrite header fields in place, which needs a file longer than the ELF
    // header.
    ASSERT_GT(good.size(), sizeof(Elf64_Ehdr));

    // The 64-bit ELF header takes 64 bytes, so 40 bytes end in the middle of it.
    std::string truncated = good.substr(0, 40);
    std::string narrow = good;
    // Changes one byte of the identification, so the file claims to be 32-bit while the rest stays
    // intact.
    narrow[EI_CLASS] = ELFCLASS32;
    std::string executable = good;
    const Elf64_Half exec = ET_EXEC;
    // Copied bytewise, since the field inside the string need not be aligned for its type.
    std::memcpy(&executable[offsetof(Elf64_Ehdr, e_type)], &exec, sizeof(exec));
    std::string farSections = good;
    // This offset is 256 below 2 to the power of 63: far outside the file, and a table of more
    // than 256 bytes there would end beyond the signed 64-bit range.
    const Elf64_Off far = 0x7fffffffffffff00ull;
    std::memcpy(&farSections[offsetof(Elf64_Ehdr, e_shoff)], &far, sizeof(far));
    std::string cutSections = good.substr(0, good.size() / 2); // symbol and section tables lie beyond

    const std::pair<const char*, std::string> cases[] = {
        {"text.so", "not a shared object\n"},
        {"empty.so", ""},
        {"truncated.so", truncated},
        {"elf32.so", narrow},
        {"exec.so", executable},
        {"far.so", farSections},
        {"cut.so", cutSections},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const fs::path path = dir.path() / name;
        write(path, bytes);
        const std::string error = loadError(path, util::LOAD_PROBE);
        // Each refusal carries the same prefix with the full path, whatever the reason after it.
        EXPECT_EQ(error.rfind("error while loading library '" + path.string() + "': ", 0), 0u) << error;
    }
    EXPECT_EQ(loadError(TREE / "bad/junk.so", util::LOAD_PROBE)
                  .rfind("error while loading library '" + (TREE / "bad/junk.so").string() + "': ", 0),
              0u);
}

TEST(DynamicLibrary, LoadFailuresNameThePathAndTheLoaderReason) {
    const fs::path missing = TREE / "no-such-library.so";
    const std::string error = loadError(missing, util::LOAD_FULL);
    EXPECT_EQ(error.rfind("error while loading library '" + missing.string() + "': ", 0), 0u) << error;
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    // The library is the one the first test opens without trouble, so here the mode 2 is what gets
    // refused.
    EXPECT_EQ(loadError(TREE / "good/libgood.so", 2).rfind("error while loading library '", 0), 0u);
}

TEST(DynamicLibrary, CurrentModulePathIsAbsoluteAndExists) {
    // The old content must be replaced: a path appended to it would begin with "previous" and not
    // be absolute.
    std::wstring path = L"previous";
    util::getCurrentModulePath(path);
    EXPECT_TRUE(fs::path(path).is_absolute());
    EXPECT_TRUE(fs::exists(fs::path(path)));
}

} // namespace
