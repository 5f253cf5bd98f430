#include <gtest/gtest.h>

#include "SetupFixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace setuptest {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

namespace {

void appendLE64(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

void writePackage(const fs::path& output, const Layout& layout) {
    std::string bytes = readFile(SETUP_EXTRACTOR);
    const std::size_t imageEnd = bytes.size();
    bytes += std::string(2, '\0');
    appendLE64(bytes, layout.payloadLength != ~std::uint64_t(0) ? layout.payloadLength : layout.payload.size());
    appendLE64(bytes, layout.secondLength != ~std::uint64_t(0) ? layout.secondLength : layout.runtime.size());
    bytes += layout.payload + layout.filler + layout.runtime;
    writeFile(output, bytes);
    const int fd = ::open(output.c_str(), O_RDONLY);
    std::array<unsigned char, 32> digest{};
    setupruntime::sha256OfRange(fd, imageEnd, bytes.size(), digest);
    ::close(fd);
    if (layout.corruptDigest)
        digest[0] ^= 1;
    std::ofstream(output, std::ios::binary | std::ios::app) << setupruntime::makeTrailer(digest);
    fs::permissions(output, fs::perms(0755));
}

int run(const fs::path& program, const std::vector<std::string>& arguments,
        const std::map<std::string, std::string>& environment, std::string* errors) {
    std::vector<std::string> argumentTexts{program.string()};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : argumentTexts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<std::string> environmentTexts{"PATH=/usr/bin:/bin"};
    for (const auto& [name, value] : environment)
        environmentTexts.push_back(name + "=" + value);
    // Sanitizer settings of the test run reach the program too.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(name))
            environmentTexts.push_back(std::string(name) + "=" + value);
    std::vector<char*> envp;
    for (std::string& text : environmentTexts)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    const fs::path errorFile = fs::temp_directory_path() / ("setup-errors-" + std::to_string(::getpid()));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // No controlling terminal: the shipped engine answers every dialog with 2.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    const int started = ::posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (started != 0)
        return -1;
    int status = 0;
    ::waitpid(child, &status, 0);
    if (errors != nullptr)
        *errors = readFile(errorFile);
    fs::remove(errorFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

SetupTest::SetupTest() {
    fs::create_directories(home() / "Documents");
    fs::create_directories(tmp());
}

std::vector<Item> SetupTest::productItems() {
    return {
        {.name = "Quarnel2022.1/Setup",
         .bytes = "#!/bin/sh\necho launched > \"$(dirname \"$0\")/launched\"\n",
         .mode = 0755,
         .mtime = 1600000000},
        {.name = "docs/readme.txt", .bytes = "the product\n", .mtime = 1600000000},
    };
}

fs::path SetupTest::makePackage(const std::vector<Item>& payload, const std::string& name) {
    const fs::path archive = root() / (name + "-payload.7z");
    gnrarchivetest::write7z(archive, payload);
    const fs::path package = root() / name;
    EXPECT_EQ(run(SETUP_PACKAGE_BUILDER,
                  {"package", SETUP_EXTRACTOR, archive.string(), SETUP_SCRIPTED_RUNTIME, package.string()}, {}),
              0);
    return package;
}

fs::path SetupTest::makePackageWithRuntime(const std::vector<Item>& payload, const std::vector<Item>& runtime,
                                           const std::string& name) {
    const fs::path archive = root() / (name + "-payload.7z");
    const fs::path runtimeArchive = root() / (name + "-runtime.7z");
    gnrarchivetest::write7z(archive, payload);
    gnrarchivetest::write7z(runtimeArchive, runtime);
    const fs::path package = root() / name;
    EXPECT_EQ(run(SETUP_PACKAGE_BUILDER,
                  {"package", SETUP_EXTRACTOR, archive.string(), runtimeArchive.string(), package.string()}, {}),
              0);
    return package;
}

int SetupTest::runPackage(const fs::path& package, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& script) {
    const fs::path scriptFile = root() / "script.txt";
    std::string text;
    for (const std::string& line : script)
        text += line + "\n";
    writeFile(scriptFile, text);
    fs::remove(log());
    return run(package, arguments,
               {{"HOME", home().string()},
                {"TMPDIR", tmp().string()},
                {"SETUP_RUNTIME_SCRIPT", scriptFile.string()},
                {"SETUP_RUNTIME_LOG", log().string()}},
               &mErrors);
}

std::string SetupTest::logText() const {
    return readFile(log());
}

std::string SetupTest::lastValue(const std::string& variable) const {
    std::istringstream lines(logText());
    std::string line, value;
    const std::string prefix = "var " + variable + "=";
    while (std::getline(lines, line))
        if (line.rfind(prefix, 0) == 0)
            value = line.substr(prefix.size());
    return value;
}

std::vector<std::string> SetupTest::leftFolders() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(tmp()))
        names.push_back(entry.path().filename().string());
    return names;
}

bool SetupTest::launched(const fs::path& destination) const {
    const fs::path marker = destination / "Quarnel2022.1" / "launched";
    for (int i = 0; i < 100 && !fs::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return fs::exists(marker);
}

} // namespace setuptest
