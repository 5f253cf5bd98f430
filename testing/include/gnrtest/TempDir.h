#pragma once

#include <filesystem>

namespace gnrtest {

// A fresh, uniquely named directory under the system temp directory, removed with
// everything in it when the object goes away (also when the test using it fails).
class TempDir {
public:
    TempDir();
    ~TempDir();

    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return mPath; }

    // path() / name
    std::filesystem::path operator/(const std::filesystem::path& name) const { return mPath / name; }

private:
    std::filesystem::path mPath;
};

} // namespace gnrtest
