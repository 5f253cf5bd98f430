#include "gnrtest/TempDir.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace gnrtest {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "gnr-test-XXXXXX").string();
    // mkdtemp creates the directory atomically with a unique name, so parallel tests never collide.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    mPath = pattern;
}

TempDir::~TempDir() {
    std::error_code ec; // never throw from a destructor; a leftover directory is harmless
    std::filesystem::remove_all(mPath, ec);
}

} // namespace gnrtest
