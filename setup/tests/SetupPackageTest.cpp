#include <gtest/gtest.h>

#include "SetupFixture.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace setuptest {
namespace {

// The runtime archive's items: the real modules of the tests' runtime.
std::vector<Item> runtimeItems() {
    return {
        {.name = "PBCore.so", .bytes = readFile(SETUP_SCRIPTED_PBCORE), .mode = 0755},
        {.name = "pb3dll.so", .bytes = readFile(SETUP_PB3DLL), .mode = 0755},
    };
}

std::string commandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

// The number behind "<field>:" in the text; 0 when there is none.
std::uint64_t numberAfter(const std::string& text, const std::string& field) {
    const std::size_t at = text.find(field + ":");
    if (at == std::string::npos)
        return 0;
    const std::size_t digits = text.find_first_of("0123456789", at + field.size() + 1);
    return digits == std::string::npos ? 0 : std::stoull(text.substr(digits));
}

TEST_F(SetupTest, PackageSlicesAreSoundForReadelfAnd7Zip) {
    const fs::path payload = root() / "p.7z";
    gnrarchivetest::write7z(payload, productItems());
    const fs::path package = root() / "setup";
    const std::string built = commandOutput(std::string(SETUP_PACKAGE_BUILDER) + " package " SETUP_EXTRACTOR " " +
                                            payload.string() + " " SETUP_SCRIPTED_RUNTIME " " + package.string());
    ASSERT_EQ(built.rfind("overlay start ", 0), 0u) << built;
    const std::uint64_t overlay = std::stoull(built.substr(14));
    // The section header table ends the image of the linked program.
    const std::string header = commandOutput("readelf -h -W " + package.string());
    const std::uint64_t tableEnd =
        numberAfter(header, "Start of section headers") +
        numberAfter(header, "Size of section headers") * numberAfter(header, "Number of section headers");
    EXPECT_EQ(tableEnd, overlay);

    const std::uint64_t payloadSize = fs::file_size(payload);
    const std::uint64_t runtimeSize = fs::file_size(SETUP_SCRIPTED_RUNTIME);
    const auto slice = [&](std::uint64_t skip, std::uint64_t count, const fs::path& out) {
        return commandOutput("dd if=" + package.string() + " of=" + out.string() +
                             " iflag=skip_bytes,count_bytes skip=" + std::to_string(skip) +
                             " count=" + std::to_string(count) + " status=none && 7zz t " + out.string() +
                             " >/dev/null && echo sound");
    };
    EXPECT_EQ(slice(overlay + 18, payloadSize, root() / "payload-slice.7z"), "sound\n");
    EXPECT_EQ(slice(overlay + 18 + payloadSize, runtimeSize, root() / "runtime-slice.7z"), "sound\n");
    EXPECT_EQ(fs::file_size(package), overlay + 18 + payloadSize + runtimeSize + setupruntime::TRAILER_SIZE);
}

TEST_F(SetupTest, SilentRunInstallsIntoTheGivenFolderAndCleansUp) {
    const fs::path package = makePackage(productItems());
    const fs::path base = root() / "target";
    ASSERT_EQ(runPackage(package, {"/s", "/d", base.string()}), 0) << mErrors;
    const fs::path folder = installFolder(base);
    EXPECT_EQ(readFile(folder / "docs/readme.txt"), "the product\n");
    EXPECT_EQ(fs::status(folder / "Quarnel2022.1/Setup").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    EXPECT_EQ(lastValue("TOTALEXTFILE"), "2");
    EXPECT_TRUE(leftFolders().empty());
    EXPECT_EQ(logText().find("dialog "), std::string::npos); // no page in silent mode
    EXPECT_FALSE(fs::exists(folder / "Quarnel2022.1/launched"));
}

TEST_F(SetupTest, SwitchesAreWholeArguments) {
    const fs::path package = makePackage(productItems());
    // /l launches the product's setup program after a silent run.
    const fs::path launchBase = root() / "launch";
    ASSERT_EQ(runPackage(package, {"/s", "/d", launchBase.string(), "/l"}), 0) << mErrors << logText();
    EXPECT_TRUE(launched(installFolder(launchBase)));
    // "/l" inside a path is no switch: installed there, nothing launched.
    const fs::path local = root() / "local" / "x";
    ASSERT_EQ(runPackage(package, {"/s", "/d", local.string()}), 0) << mErrors;
    EXPECT_TRUE(fs::exists(installFolder(local) / "docs/readme.txt"));
    // "/s" inside a path does not make the run silent: the destination page is shown.
    const fs::path srv = root() / "srv";
    EXPECT_EQ(runPackage(package, {"/d", srv.string()}, {"dialog dlgwizseldir cmd 2"}), 2);
    EXPECT_NE(logText().find("dialog dlgwizseldir"), std::string::npos);
    EXPECT_FALSE(fs::exists(installFolder(srv)));
    // /d without a third parameter: the documents folder.
    ASSERT_EQ(runPackage(package, {"/s", "/d"}), 0) << mErrors;
    EXPECT_TRUE(fs::exists(installFolder(home() / "Documents") / "docs/readme.txt"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(installFolder(local) / "Quarnel2022.1/launched"));
}

TEST_F(SetupTest, HeaderFaultsExitWithCorruptDataAndCreateNoFolder) {
    const fs::path payload = root() / "p.7z";
    gnrarchivetest::write7z(payload, productItems());
    const std::string payloadBytes = readFile(payload);
    const std::string runtimeBytes = readFile(SETUP_SCRIPTED_RUNTIME);
    struct Case {
        const char* name;
        Layout layout;
        bool cut = false;
        bool stubOnly = false;
    };
    const std::vector<Case> cases = {
        {"second length 0", {.payload = payloadBytes, .runtime = runtimeBytes, .secondLength = 0}},
        {"payload length 0", {.payload = payloadBytes, .runtime = runtimeBytes, .payloadLength = 0}},
        {"wrong digest", {.payload = payloadBytes, .runtime = runtimeBytes, .corruptDigest = true}},
        {"cut file", {.payload = payloadBytes, .runtime = runtimeBytes}, true},
        {"no overlay", {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path package = root() / "faulty";
        if (c.stubOnly) {
            fs::copy_file(SETUP_EXTRACTOR, package, fs::copy_options::overwrite_existing);
        } else {
            writePackage(package, c.layout);
            if (c.cut)
                fs::resize_file(package, fs::file_size(package) - 100);
        }
        EXPECT_EQ(runPackage(package, {"/s", "/d", (root() / "t").string()}), 253);
        EXPECT_NE(mErrors.find("This program has got corrupted internal data: it will exit. Please obtain a new copy."),
                  std::string::npos)
            << mErrors;
        EXPECT_TRUE(leftFolders().empty());
        EXPECT_FALSE(fs::exists(root() / "t"));
    }
}

TEST_F(SetupTest, RuntimeArchiveIsFoundAcrossWindowsPastFalseSignatures) {
    const fs::path payload = root() / "p.7z";
    gnrarchivetest::write7z(payload, productItems());
    const std::string runtimeBytes = readFile(SETUP_SCRIPTED_RUNTIME);
    // A false signature (its start-header CRC does not match) first, then the archive so that its
    // signature straddles the first and second 32 KiB windows.
    std::string filler = std::string("7z\xBC\xAF\x27\x1C", 6) + std::string(40, '\x11');
    filler.resize(32768 - 10, '\0');
    for (const auto& [name, fill] : {std::pair<const char*, std::string>{"straddling", filler}, {"at the start", ""}}) {
        SCOPED_TRACE(name);
        const fs::path package = root() / "setup";
        writePackage(package, {.payload = readFile(payload), .filler = fill, .runtime = runtimeBytes});
        const fs::path base = root() / name;
        ASSERT_EQ(runPackage(package, {"/s", "/d", base.string()}), 0) << mErrors;
        EXPECT_TRUE(fs::exists(installFolder(base) / "docs/readme.txt"));
    }
}

TEST_F(SetupTest, HostileRuntimeArchivesExitWithRuntimeErrorAndWriteNothingOutside) {
    struct Case {
        const char* name;
        Item item;
    };
    const std::vector<Case> cases = {
        {"parent", {.name = "../x", .bytes = "x"}},
        {"absolute", {.name = (root() / "abs").string(), .bytes = "x"}},
        {"symlink", {.name = "link", .linkTarget = (root() / "outside").string()}},
        {"duplicate", {.name = "PBCore.so", .bytes = "again"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Item> runtime = runtimeItems();
        runtime.insert(c.item.name == "PBCore.so" ? runtime.end() : runtime.begin(), c.item);
        const fs::path package = makePackageWithRuntime(productItems(), runtime, "hostile");
        EXPECT_EQ(runPackage(package, {"/s", "/d", (root() / "t").string()}), 254);
        EXPECT_NE(mErrors.find("Cannot create temporary runtime: the program will exit."), std::string::npos)
            << mErrors;
        EXPECT_TRUE(leftFolders().empty());
        EXPECT_FALSE(fs::exists(tmp().parent_path() / "x"));
        EXPECT_FALSE(fs::exists(root() / "abs"));
        EXPECT_FALSE(fs::exists(root() / "t"));
    }
}

TEST_F(SetupTest, DataErrorsInTheRuntimeFailItsExtraction) {
    std::vector<Item> runtime = runtimeItems();
    runtime.push_back({.name = "data.bin", .bytes = std::string(4096, 'Z')});
    const fs::path runtimeArchive = root() / "runtime.7z";
    gnrarchivetest::write7z(runtimeArchive, runtime, true);
    std::string bytes = readFile(runtimeArchive);
    const std::size_t at = bytes.find(std::string(4096, 'Z'));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 100] = 'Y'; // the stored member's CRC no longer matches
    const fs::path payload = root() / "p.7z";
    gnrarchivetest::write7z(payload, productItems());
    const fs::path package = root() / "setup";
    writePackage(package, {.payload = readFile(payload), .runtime = bytes});
    EXPECT_EQ(runPackage(package, {"/s", "/d", (root() / "t").string()}), 254) << mErrors;
    EXPECT_TRUE(leftFolders().empty());
    EXPECT_FALSE(fs::exists(root() / "t"));
}

TEST_F(SetupTest, MissingModules) {
    // Without PBCore.so the script is skipped and the folder removed.
    std::vector<Item> withoutCore = runtimeItems();
    withoutCore.erase(withoutCore.begin());
    const fs::path noCore = makePackageWithRuntime(productItems(), withoutCore, "nocore");
    EXPECT_EQ(runPackage(noCore, {"/s", "/d", (root() / "a").string()}), 254);
    EXPECT_NE(mErrors.find("Unable to load module PBCore"), std::string::npos) << mErrors;
    EXPECT_TRUE(leftFolders().empty());
    // Without pb3dll.so the unpacking fails with -99 and the script ends with 1.
    std::vector<Item> withoutUnpacker = runtimeItems();
    withoutUnpacker.pop_back();
    const fs::path noUnpacker = makePackageWithRuntime(productItems(), withoutUnpacker, "nounpacker");
    EXPECT_EQ(runPackage(noUnpacker, {"/s", "/d", (root() / "b").string()}), 1);
    EXPECT_NE(logText().find("text=Unable to load module pb3dll"), std::string::npos) << logText();
    EXPECT_NE(logText().find("Error code: -99"), std::string::npos) << logText();
    EXPECT_EQ(lastValue("PBEXTERR"), "-99");
    EXPECT_TRUE(leftFolders().empty());
}

TEST_F(SetupTest, HostilePayloadNamesFailTheUnpackingInsideTheDestination) {
    for (const std::string name : {"../escape.txt", "a/../../escape.txt"}) {
        SCOPED_TRACE(name);
        const fs::path package = makePackage({{.name = "ok.txt", .bytes = "ok"}, {.name = name, .bytes = "evil"}});
        const fs::path base = root() / ("dest" + std::to_string(name.size()));
        EXPECT_EQ(runPackage(package, {"/s", "/d", base.string()}), 1) << logText() << mErrors;
        EXPECT_FALSE(fs::exists(base / "escape.txt"));
        EXPECT_FALSE(fs::exists(root() / "escape.txt"));
        EXPECT_TRUE(leftFolders().empty());
    }
    // A link entry in the payload is refused too.
    const fs::path package = makePackage({{.name = "link", .linkTarget = (root() / "outside").string()}});
    EXPECT_EQ(runPackage(package, {"/s", "/d", (root() / "dest2").string()}), 1);
    EXPECT_FALSE(fs::exists(installFolder(root() / "dest2") / "link"));
}

// A payload that unpacks to more than the unpacker's budget (1 MiB in its tests' build) fails
// the unpacking and leaves nothing of it in the destination.
TEST_F(SetupTest, PayloadsOverTheExtractionBudgetLeaveNothing) {
    std::vector<Item> runtime = runtimeItems();
    runtime.back() = {.name = "pb3dll.so", .bytes = readFile(SETUP_PB3DLL_BUDGET), .mode = 0755};
    const std::vector<Item> payload = {{.name = "docs/first.txt", .bytes = "first"},
                                       {.name = "data/big.bin", .bytes = std::string(64 << 20, '\0')}};
    const fs::path package = makePackageWithRuntime(payload, runtime, "bomb");
    ASSERT_LT(fs::file_size(package), 16u << 20);
    const fs::path base = root() / "dest";
    EXPECT_EQ(runPackage(package, {"/s", "/d", base.string()}), 1) << logText() << mErrors;
    EXPECT_EQ(lastValue("PBEXTERR"), "4") << logText(); // a target could not be written
    const fs::path destination = installFolder(base);
    EXPECT_TRUE(!fs::exists(destination) || fs::is_empty(destination));
    EXPECT_TRUE(leftFolders().empty());
    // The same package with a small payload installs.
    const fs::path small = makePackageWithRuntime(productItems(), runtime, "small");
    EXPECT_EQ(runPackage(small, {"/s", "/d", (root() / "ok").string()}), 0) << logText() << mErrors;
    EXPECT_EQ(readFile(installFolder(root() / "ok") / "docs/readme.txt"), "the product\n");
}

// An interactive run: the destination page with `base`, the given overwrite answers, the final
// page with the task unticked.
std::vector<std::string> interactive(const fs::path& base, const std::vector<std::string>& middle) {
    std::vector<std::string> script{"dialog dlgwizseldir set 20 " + installFolder(base).string() + "; cmd 1"};
    script.insert(script.end(), middle.begin(), middle.end());
    script.push_back("dialog dlgwizfinal tick 6 0; cmd 1");
    return script;
}

class OverwriteTest : public SetupTest {
protected:
    void SetUp() override {
        mBase = root() / "dest";
        writeFile(installFolder(mBase) / "Quarnel2022.1/Setup", "old setup");
        writeFile(installFolder(mBase) / "docs/readme.txt", "old readme");
        mPackage = makePackage(productItems());
    }
    std::string setupText() const { return readFile(installFolder(mBase) / "Quarnel2022.1/Setup"); }
    std::string readmeText() const { return readFile(installFolder(mBase) / "docs/readme.txt"); }
    std::size_t questions() const {
        std::size_t count = 0;
        for (std::size_t at = logText().find("dialog dlgoverwrite"); at != std::string::npos;
             at = logText().find("dialog dlgoverwrite", at + 1))
            ++count;
        return count;
    }
    fs::path mBase;
    fs::path mPackage;
};

TEST_F(OverwriteTest, SkipAllAndOverwriteAllAskOnce) {
    ASSERT_EQ(runPackage(mPackage, {}, interactive(mBase, {"dialog dlgoverwrite tick 12 1; cmd 11"})), 0) << logText();
    EXPECT_EQ(questions(), 1u);
    EXPECT_EQ(setupText(), "old setup");
    EXPECT_EQ(readmeText(), "old readme");
    EXPECT_EQ(lastValue("TOTALEXTFILE"), "0");

    ASSERT_EQ(runPackage(mPackage, {}, interactive(mBase, {"dialog dlgoverwrite tick 12 1; cmd 10"})), 0) << logText();
    EXPECT_EQ(questions(), 1u);
    EXPECT_EQ(readmeText(), "the product\n");
    EXPECT_EQ(lastValue("TOTALEXTFILE"), "2");
}

TEST_F(OverwriteTest, SingleAnswersReadOnlyTargetsAndLinks) {
    // A read-only target is replaced; a link in the destination is replaced by a file and its
    // target is left alone.
    fs::permissions(installFolder(mBase) / "docs/readme.txt", fs::perms::owner_read);
    const fs::path outside = root() / "outside.txt";
    writeFile(outside, "outside");
    fs::remove(installFolder(mBase) / "Quarnel2022.1/Setup");
    fs::create_symlink(outside, installFolder(mBase) / "Quarnel2022.1/Setup");
    ASSERT_EQ(
        runPackage(mPackage, {}, interactive(mBase, {"dialog dlgoverwrite cmd 10", "dialog dlgoverwrite cmd 10"})), 0)
        << logText();
    EXPECT_EQ(questions(), 2u);
    EXPECT_EQ(readmeText(), "the product\n");
    EXPECT_FALSE(fs::is_symlink(installFolder(mBase) / "Quarnel2022.1/Setup"));
    EXPECT_EQ(readFile(outside), "outside");
    // The description names the old and the new file.
    EXPECT_NE(lastValue("PBDLGOVERFILE2").find("Location:"), std::string::npos);
    EXPECT_NE(lastValue("PBDLGOVERFILE3").find("readme.txt (12 bytes), modified "), std::string::npos)
        << lastValue("PBDLGOVERFILE3");
}

// A folder link below the destination is never followed: nothing outside is created, its files
// keep their mode and the overwrite question never describes them.
TEST_F(SetupTest, FolderLinksBelowTheDestinationAreNeverFollowed) {
    struct Case {
        const char* what;
        std::string item;
        bool interactive; // with the overwrite question answered yes
    };
    const Case cases[] = {
        {"a folder created through the link", "lib/sub/x.txt", false},
        {"a read-only file replaced through the link", "lib/ro.txt", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path base = root() / ("dest" + std::to_string(++n));
        const fs::path outside = root() / ("outside" + std::to_string(n));
        writeFile(outside / "ro.txt", "outside");
        fs::permissions(outside / "ro.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        fs::create_directories(installFolder(base));
        fs::create_symlink(outside, installFolder(base) / "lib");
        const fs::path package = makePackage({{.name = c.item, .bytes = "new"}}, "setup" + std::to_string(n));
        if (c.interactive)
            runPackage(package, {}, interactive(base, {"dialog dlgoverwrite cmd 10"}));
        else
            runPackage(package, {"/s", "/d", base.string()});
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(outside))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"ro.txt"});
        EXPECT_EQ(readFile(outside / "ro.txt"), "outside");
        EXPECT_EQ(fs::status(outside / "ro.txt").permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        EXPECT_EQ(logText().find("dialog dlgoverwrite"), std::string::npos);
        EXPECT_EQ(lastValue("PBDLGOVERFILE1"), "");
        EXPECT_TRUE(fs::is_symlink(installFolder(base) / "lib"));
    }
}

TEST_F(OverwriteTest, ConfirmedCancelEndsWithTwo) {
    EXPECT_EQ(runPackage(mPackage, {}, interactive(mBase, {"dialog dlgoverwrite cmd 0", "msgbox 6"})), 2) << logText();
    EXPECT_NE(logText().find("text=Do you want to cancel the extraction?"), std::string::npos);
    EXPECT_EQ(logText().find("dialog dlgwizfinal"), std::string::npos);
    // A cancel answered No leaves the question open.
    EXPECT_EQ(
        runPackage(mPackage, {},
                   interactive(mBase, {"dialog dlgoverwrite cmd 0; cmd 11", "msgbox 7", "dialog dlgoverwrite cmd 11"})),
        0)
        << logText();
    EXPECT_EQ(readmeText(), "old readme");
}

TEST_F(SetupTest, FilePropertiesSkipOrRename) {
    const fs::path package = makePackage(productItems());
    const fs::path base = root() / "dest";
    ASSERT_EQ(runPackage(package, {"/s", "/d", base.string()},
                         {"fileprop readme.txt skip", "fileprop Setup rename Setup.new"}),
              0)
        << logText();
    EXPECT_FALSE(fs::exists(installFolder(base) / "docs/readme.txt"));
    EXPECT_TRUE(fs::exists(installFolder(base) / "Quarnel2022.1/Setup.new"));
    EXPECT_FALSE(fs::exists(installFolder(base) / "Quarnel2022.1/Setup"));
    EXPECT_EQ(lastValue("TOTALEXTFILE"), "1");
}

TEST_F(SetupTest, FormatTextsInFileNamesAreShownLiterally) {
    const std::string name = "%n%s%x.txt";
    const fs::path package = makePackage({{.name = name, .bytes = "new"}});
    const fs::path base = root() / "dest";
    writeFile(installFolder(base) / name, "old");
    ASSERT_EQ(runPackage(package, {}, interactive(base, {"dialog dlgoverwrite cmd 10"})), 0) << logText();
    EXPECT_EQ(lastValue("CURFILENAME"), name);
    EXPECT_EQ(lastValue("PBDLGOVERFILE1").rfind(name + " (3 bytes), modified ", 0), 0u) << lastValue("PBDLGOVERFILE1");
    EXPECT_EQ(readFile(installFolder(base) / name), "new");
}

TEST_F(SetupTest, Wizard) {
    const fs::path package = makePackage(productItems());
    const fs::path base = root() / "dest";
    // Cancel on the first page.
    EXPECT_EQ(runPackage(package, {}, {"dialog dlgwizseldir cmd 2"}), 2);
    EXPECT_FALSE(fs::exists(installFolder(base)));
    // A page closed by the runtime (4) ends with 3.
    EXPECT_EQ(runPackage(package, {}, {"dialog dlgwizseldir answer 4"}), 3);
    // An empty folder shows the warning and the page stays; the preset folder is the documents one.
    ASSERT_EQ(runPackage(package, {},
                         {"dialog dlgwizseldir set 20 ; cmd 1; set 20 " + installFolder(base).string() + "; cmd 1",
                          "msgbox 1", "dialog dlgwizfinal tick 6 0; cmd 1"}),
              0)
        << logText();
    EXPECT_NE(logText().find("text=Please enter a destination folder."), std::string::npos);
    EXPECT_NE(logText().find("var DLGSELPATH=" + installFolder(home() / "Documents").string() + "\n"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(installFolder(base) / "docs/readme.txt"));
    EXPECT_EQ(lastValue("PBRUNTASK1S"), "0");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(installFolder(base) / "Quarnel2022.1/launched"));
    // The progress window opened and closed; Back was disabled on both pages; Cancel hidden on the final page.
    EXPECT_NE(logText().find("progress open"), std::string::npos);
    EXPECT_NE(logText().find("progress close"), std::string::npos);
    EXPECT_NE(logText().find("enable dlgwizseldir 3 0"), std::string::npos);
    EXPECT_NE(logText().find("show dlgwizfinal 2 0"), std::string::npos);
    // The final page's text was written with the variables filled in.
    EXPECT_NE(logText().find("var PBDLGRICHTEXT="), std::string::npos);

    // Ticked: the product's setup program starts.
    const fs::path second = root() / "second";
    ASSERT_EQ(runPackage(package, {},
                         {"dialog dlgwizseldir set 20 " + installFolder(second).string() + "; cmd 1",
                          "dialog dlgwizfinal cmd 1"}),
              0)
        << logText();
    EXPECT_TRUE(launched(installFolder(second)));
}

TEST_F(SetupTest, ProgressCancelConfirmedEndsWithTwo) {
    std::vector<Item> items = productItems();
    for (int i = 0; i < 5; ++i)
        items.push_back({.name = "more/" + std::to_string(i) + ".txt", .bytes = std::string(1000, 'a' + i)});
    const fs::path package = makePackage(items);
    const fs::path base = root() / "dest";
    EXPECT_EQ(runPackage(package, {},
                         {"dialog dlgwizseldir set 20 " + installFolder(base).string() + "; cmd 1",
                          "progress cancel-at 2", "msgbox 6"}),
              2)
        << logText();
    EXPECT_EQ(logText().find("dialog dlgwizfinal"), std::string::npos);
    EXPECT_TRUE(leftFolders().empty());
}

TEST_F(SetupTest, ShippedRuntimeWithoutTerminalAnswersTwo) {
    const fs::path payload = root() / "p.7z";
    gnrarchivetest::write7z(payload, productItems());
    const fs::path package = root() / "shipped";
    ASSERT_EQ(run(SETUP_PACKAGE_BUILDER,
                  {"package", SETUP_EXTRACTOR, payload.string(), SETUP_SHIPPED_RUNTIME, package.string()}, {}),
              0);
    // Silent runs need no terminal.
    const fs::path base = root() / "dest";
    EXPECT_EQ(runPackage(package, {"/s", "/d", base.string()}), 0) << mErrors;
    EXPECT_TRUE(fs::exists(installFolder(base) / "docs/readme.txt"));
    // Without a terminal the destination page answers 2 (cancel).
    EXPECT_EQ(runPackage(package, {}), 2);
    EXPECT_TRUE(leftFolders().empty());
}

} // namespace
} // namespace setuptest
