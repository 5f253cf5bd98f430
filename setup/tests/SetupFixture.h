#pragma once

#include "setupruntime/Overlay.h"

#include "gnrarchivetest/ArchiveWriters.h"
#include "gnrtest/TempDir.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace setuptest {

namespace fs = std::filesystem;
using gnrarchivetest::Item;

std::string readFile(const fs::path& path);
void writeFile(const fs::path& path, const std::string& bytes);

// A package assembled by hand: the stub's image, the header, the payload bytes, `filler`, the
// runtime bytes and a trailer (with a digest of the bytes unless `digest` is given).
struct Layout {
    std::string payload = {};
    std::string filler = {};
    std::string runtime = {};
    std::uint64_t payloadLength = ~std::uint64_t(0); // the payload's size unless set
    std::uint64_t secondLength = ~std::uint64_t(0);  // the runtime's size unless set
    bool corruptDigest = false;
};
void writePackage(const fs::path& output, const Layout& layout);

// The exit status of a program run with `arguments`, in `environment` (only these variables and
// PATH), its standard error into `errors` when given.
int run(const fs::path& program, const std::vector<std::string>& arguments,
        const std::map<std::string, std::string>& environment, std::string* errors = nullptr);

// Runs a package in a home and temporary folder of its own below the test's folder.
class SetupTest : public ::testing::Test {
protected:
    SetupTest();

    fs::path root() const { return mRoot.path(); }
    fs::path home() const { return mRoot / "home"; }
    fs::path tmp() const { return mRoot / "tmp"; }
    fs::path log() const { return mRoot / "runtime.log"; }

    // The payload the tests install: the product's setup program (a script writing a marker
    // beside itself) and a text file.
    static std::vector<Item> productItems();
    // A package of `payload` items with the scripted runtime; gives its path.
    fs::path makePackage(const std::vector<Item>& payload, const std::string& name = "setup");
    fs::path makePackageWithRuntime(const std::vector<Item>& payload, const std::vector<Item>& runtime,
                                    const std::string& name);
    // Runs the package with the dialog script (lines) and gives its exit status.
    int runPackage(const fs::path& package, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& script = {});
    std::string logText() const;
    // The value a variable was last set to, as the log shows it.
    std::string lastValue(const std::string& variable) const;
    // The private folders left in the temporary folder.
    std::vector<std::string> leftFolders() const;
    bool launched(const fs::path& destination) const;

    std::string mErrors;

private:
    gnrtest::TempDir mRoot;
};

// The folder the package installs into below `base`.
inline fs::path installFolder(const fs::path& base) {
    return base / "Tervix Quarnel 2022.1";
}

} // namespace setuptest
