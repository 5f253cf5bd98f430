#pragma once

#include "gnrtest/TempDir.h"

#include <filesystem>
#include <optional>
#include <string>

namespace gnrtest {

// A folder for the files one test writes. When the environment variable is set, it is
// <variable's folder>/<name>, emptied first and kept for the independent readers that run after
// the tests; otherwise a temporary folder removed with the object.
class KeptFolder {
public:
    KeptFolder(const char* variable, const std::string& name);

    const std::filesystem::path& path() const { return mPath; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return mPath / name; }
    bool kept() const { return !mTemp.has_value(); }

private:
    std::optional<TempDir> mTemp;
    std::filesystem::path mPath;
};

} // namespace gnrtest
