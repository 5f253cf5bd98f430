#pragma once

// What the USD library's tests share: the system temporary folder pointed into a test folder, a
// started runtime, file texts and layers read by their content.

#include "gnr/API.h"

#include "gnrtest/TempDir.h"

#include "usdl/UsdaReader.h"
#include "usdl/UsdaWriter.h"
#include "usdl/UsdcReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace usdtest {

// TMPDIR names a fresh folder while the object lives.
class ScopedTempDirectory {
public:
    ScopedTempDirectory() : mFolder(mDir / "tmp") {
        std::filesystem::create_directory(mFolder);
        if (const char* old = std::getenv("TMPDIR"); old != nullptr)
            mSaved = old;
        ::setenv("TMPDIR", mFolder.c_str(), 1);
    }
    ~ScopedTempDirectory() {
        if (mSaved)
            ::setenv("TMPDIR", mSaved->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    const std::filesystem::path& path() const { return mFolder; }
    // The test folder the temporary one lies in, for files of the test's own.
    const gnrtest::TempDir& dir() const { return mDir; }
    // What the temporary folder holds, by name.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(mFolder))
            names.push_back(entry.path().filename().string());
        return names;
    }

private:
    gnrtest::TempDir mDir;
    std::filesystem::path mFolder;
    std::optional<std::string> mSaved;
};

inline std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A layer's model from its bytes, crate or text by their content.
inline usdl::SdfLayerData readLayer(const std::string& bytes, const std::string& name) {
    return usdl::isUsdc(bytes) ? usdl::readUsdc(bytes) : usdl::readUsda(bytes, name);
}

inline usdl::SdfLayerData readLayerFile(const std::filesystem::path& path) {
    return readLayer(fileText(path), path.string());
}

// A layer file as USDA text: a text layer as it is, a crate layer through the text writer.
inline std::string layerText(const std::filesystem::path& path) {
    const std::string bytes = fileText(path);
    return usdl::isUsdc(bytes) ? usdl::writeUsda(usdl::readUsdc(bytes)) : bytes;
}

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The runtime, started once for the process with no plug-in unless a test started it with its
// plug-ins first (the export tests' world).
// Its handle stays for the process, held here (a dropped handle is a leak).
inline void ensureRuntime() {
    static gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    static const gnr::Object* const handle = [] {
        const wchar_t* paths[] = {L"/nonexistent-plugin-folder"};
        return gnr::init(paths, 1, gnr::LOG_WARNING, &status);
    }();
    ASSERT_TRUE(handle != nullptr || status == gnr::STATUS_ALREADY_INITIALIZED) << "status " << status;
}

} // namespace usdtest
