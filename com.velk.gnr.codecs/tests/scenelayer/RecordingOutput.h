#pragma once

#include "gnr/SimpleOutputCallbacks.h"
#include "gnrtest/NullCallbacks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace sltest {

// Output callbacks that keep every output in memory and record the calls, with failures chosen
// by the test.
class RecordingOutput : public gnrtest::NullOutputCallbacks {
public:
    struct Output {
        std::wstring encoderId;
        gnr::ContentType type = gnr::CT_UNDEFINED;
        std::wstring name;
        StringEncoding encoding = SE_NATIVE;
        std::vector<std::uint8_t> bytes;
        std::vector<std::size_t> writeSizes;
        bool closed = false;
    };
    struct Stats {
        std::uint64_t handle;
        std::vector<std::uint64_t> indices;
        gnr::ContentType type;
        const gnr::AttributeMap* map;
    };

    std::vector<Output> outputs; // handle = position + 1
    std::vector<Stats> stats;
    std::function<void()> onOpen;  // runs inside open
    bool openLeavesStatus = false; // open answers 0 and leaves the status as it was
    gnr::Status writeStatus = gnr::STATUS_OK;

    std::uint64_t open(const wchar_t* encoderId, gnr::ContentType type, const wchar_t* name, StringEncoding encoding,
                       OpenMode, gnr::Status* status = nullptr) override {
        if (onOpen)
            onOpen();
        if (openLeavesStatus)
            return 0;
        if (status != nullptr)
            *status = gnr::STATUS_OK;
        outputs.push_back({encoderId, type, name, encoding, {}, {}, false});
        return outputs.size();
    }
    gnr::Status write(std::uint64_t handle, const std::uint8_t* bytes, size_t size) override {
        Output& o = outputs.at(handle - 1);
        o.writeSizes.push_back(size);
        if (writeStatus != gnr::STATUS_OK)
            return writeStatus;
        o.bytes.insert(o.bytes.end(), bytes, bytes + size);
        return gnr::STATUS_OK;
    }
    gnr::Status logStats(std::uint64_t handle, const std::uint64_t* indices, size_t count, gnr::ContentType type,
                         const gnr::AttributeMap* map) override {
        stats.push_back({handle, std::vector<std::uint64_t>(indices, indices + count), type, map});
        return gnr::STATUS_OK;
    }
    gnr::Status close(std::uint64_t handle, const std::uint64_t* = nullptr, size_t = 0) override {
        outputs.at(handle - 1).closed = true;
        return gnr::STATUS_OK;
    }
};

// A fresh folder under the build's temporary directory, removed again; while it lives, TMPDIR
// names it. The process id keeps two runs of one test (ctest and the reader script) apart.
class ScopedTempDir {
public:
    ScopedTempDir() {
        const char* old = std::getenv("TMPDIR");
        mHadOld = old != nullptr;
        if (mHadOld)
            mOld = old;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = std::filesystem::current_path() / "scenelayer-tmp" /
               (std::string(info->test_suite_name()) + "." + info->name() + "." + std::to_string(::getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        ::setenv("TMPDIR", path.c_str(), 1);
    }
    ~ScopedTempDir() {
        if (mHadOld)
            ::setenv("TMPDIR", mOld.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
        std::filesystem::remove(path.parent_path(), ec); // only when no other test's folder is left
    }
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    std::vector<std::filesystem::path> entries() const {
        std::vector<std::filesystem::path> out;
        for (const auto& e : std::filesystem::directory_iterator(path))
            out.push_back(e.path());
        return out;
    }

    std::filesystem::path path;

private:
    bool mHadOld = false;
    std::string mOld;
};

inline void writeFile(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a shell command, returns its exit status and puts its output (stdout and stderr) in `out`.
inline int run(const std::string& command, std::string& out) {
    out.clear();
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    const int rc = ::pclose(pipe);
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

} // namespace sltest
