#include "settingsstore/SettingsStore.h"
#include "settingsstore/StoreProblems.h"

#include "util/base/TestSeam.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {
std::filesystem::path gMachineStore;
} // namespace

namespace testseams {
std::filesystem::path settingsMachineStorePath() {
    return gMachineStore;
}
} // namespace testseams

namespace {

using namespace settingsstore;

class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_CONFIG_HOME", mDir.path().c_str(), 1);
        gMachineStore = mDir / "machine.json";
    }
    gnrtest::TempDir mDir;
};

TEST_F(SettingsStore, TypesStayDistinctAndNamesIgnoreCase) {
    ASSERT_TRUE(writeDword("SOFTWARE\\VELK\\Tervix Online\\", "DebugLog", 1));
    ASSERT_TRUE(writeString("Software\\VELK", "RTLUI", "FALSE"));
    { std::ofstream(gMachineStore) << "{}"; }
    ASSERT_TRUE(writeExpandString("Software\\VELK", "Path", "%HOME%/x"));
    ASSERT_TRUE(writeBinary("Software\\VELK", "Blob", {0, 0xAB, 0x10}));

    EXPECT_EQ(readDword(Hive::CurrentUser, "Software\\Velk\\tervix online", "debuglog"), 1u);
    EXPECT_EQ(readString(Hive::CurrentUser, "SOFTWARE\\VELK", "rtlui"), "FALSE");
    EXPECT_EQ(readExpandString(Hive::CurrentUser, "Software\\VELK", "PATH"), "%HOME%/x");
    EXPECT_EQ(readBinary(Hive::CurrentUser, "Software\\VELK", "blob"), (std::vector<std::uint8_t>{0, 0xAB, 0x10}));

    // A read of another type fails as a missing value does.
    EXPECT_FALSE(readString(Hive::CurrentUser, "SOFTWARE\\VELK\\Tervix Online", "DebugLog"));
    EXPECT_FALSE(readDword(Hive::CurrentUser, "Software\\VELK", "RTLUI"));
    EXPECT_FALSE(readString(Hive::CurrentUser, "Software\\VELK", "Path"));
    EXPECT_FALSE(readDword(Hive::CurrentUser, "Software\\VELK", "Missing"));

    EXPECT_TRUE(keyExists(Hive::CurrentUser, "software\\velk"));
    EXPECT_TRUE(keyExists(Hive::CurrentUser, "Software"));
    EXPECT_FALSE(keyExists(Hive::CurrentUser, "Software\\Velk\\DontDeleteTemp"));
    ASSERT_TRUE(createKey("Software\\Velk\\DontDeleteTemp"));
    EXPECT_TRUE(keyExists(Hive::CurrentUser, "SOFTWARE\\VELK\\DONTDELETETEMP"));

    // One value per name, whatever its spelling.
    ASSERT_TRUE(writeDword("software\\velk\\tervix online", "DEBUGLOG", 0));
    EXPECT_EQ(readDword(Hive::CurrentUser, "SOFTWARE\\VELK\\Tervix Online", "DebugLog"), 0u);
    ASSERT_TRUE(deleteValue("Software\\VELK\\Tervix Online", "debuglog"));
    EXPECT_FALSE(readDword(Hive::CurrentUser, "SOFTWARE\\VELK\\Tervix Online", "DebugLog"));
}

TEST_F(SettingsStore, FileIsPrivateAndReadByPythonJson) {
    ASSERT_TRUE(writeDword("Software\\VELK", "UILANGID", 1036));
    ASSERT_TRUE(writeString("Software\\VELK", "Name", "\xE4\xB8\xAD"));
    const std::filesystem::path file = storePath(Hive::CurrentUser);
    EXPECT_EQ(file, mDir / "velk" / "settings.json");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const std::string script =
        std::string(GNR_PYTHON3) +
        " -c 'import json,sys; d=json.load(open(sys.argv[1])); v=d[\"keys\"][\"Software\\\\VELK\"];"
        " assert v[\"UILANGID\"]=={\"type\":\"dword\",\"data\":1036}, v;"
        " assert v[\"Name\"][\"data\"]==\"\\u4e2d\", v' '" +
        file.string() + "'";
    EXPECT_EQ(std::system(script.c_str()), 0);
}

TEST_F(SettingsStore, MalformedStoreIsNeitherReadNorOverwritten) {
    std::filesystem::create_directories(mDir / "velk");
    { std::ofstream(mDir / "velk" / "settings.json") << "{not json"; }
    EXPECT_FALSE(readDword(Hive::CurrentUser, "Software\\VELK", "UILANGID"));
    EXPECT_FALSE(writeDword("Software\\VELK", "UILANGID", 1));
    std::ifstream in(mDir / "velk" / "settings.json");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "{not json");
}

std::vector<std::string> gProblems;

TEST_F(SettingsStore, AMalformedStoreIsReportedOnceByTheWritesThatMeetIt) {
    setProblemReporter([](std::string_view message) { gProblems.emplace_back(message); });
    std::filesystem::create_directories(mDir / "velk");
    const std::filesystem::path file = mDir / "velk" / "settings.json";
    const char* damaged[] = {"{not json", "[1, 2]", "{\"keys\": {}", "\"text\""};
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        gProblems.clear();
        // Each damage is another file, reported anew.
        const std::filesystem::path dir = mDir / ("home-" + std::to_string(std::hash<std::string>()(text)));
        std::filesystem::create_directories(dir / "velk");
        ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        { std::ofstream(dir / "velk" / "settings.json") << text; }
        EXPECT_FALSE(readDword(Hive::CurrentUser, "Software\\VELK", "UILANGID"));
        EXPECT_TRUE(gProblems.empty()); // reads stay silent
        EXPECT_FALSE(writeDword("Software\\VELK", "UILANGID", 1));
        EXPECT_FALSE(writeString("Software\\VELK", "Name", "x"));
        EXPECT_FALSE(createKey("Software\\VELK\\Other"));
        EXPECT_FALSE(deleteValue("Software\\VELK", "UILANGID"));
        ASSERT_EQ(gProblems.size(), 1u);
        EXPECT_NE(gProblems[0].find((dir / "velk" / "settings.json").string()), std::string::npos);
        EXPECT_NE(gProblems[0].find("not valid JSON"), std::string::npos);
        std::ifstream in(dir / "velk" / "settings.json");
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), text);
    }
    // A sound store reports nothing.
    gProblems.clear();
    ::setenv("XDG_CONFIG_HOME", mDir.path().c_str(), 1);
    std::filesystem::remove(file);
    EXPECT_TRUE(writeDword("Software\\VELK", "UILANGID", 1));
    EXPECT_TRUE(gProblems.empty());
    setProblemReporter(nullptr);
}

TEST_F(SettingsStore, MachineStoreIsReadOnlyAtItsPath) {
    { std::ofstream(gMachineStore) << R"({"keys":{"Software\\VELK":{"X":{"type":"dword","data":7}}}})"; }
    EXPECT_EQ(readDword(Hive::LocalMachine, "SOFTWARE\\velk", "x"), 7u);
    EXPECT_FALSE(readDword(Hive::CurrentUser, "SOFTWARE\\velk", "x"));
}

} // namespace
