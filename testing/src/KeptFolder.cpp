/*
 * Chooses between a kept and a temporary folder, treating an empty variable like an unset one, and
 * creates the folder before the constructor returns.
 */
#include "gnrtest/KeptFolder.h"

#include <cstdlib>

namespace gnrtest {

KeptFolder::KeptFolder(const char* variable, const std::string& name) {
    const char* root = std::getenv(variable);
    if (root == nullptr || *root == '\0') {
        mTemp.emplace();
        mPath = mTemp->path() / name;
    } else {
        mPath = std::filesystem::path(root) / name;
        std::filesystem::remove_all(mPath);
    }
    std::filesystem::create_directories(mPath);
}

} // namespace gnrtest
