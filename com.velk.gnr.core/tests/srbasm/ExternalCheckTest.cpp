/*
 * Checks the assembler's class files with the JDK's own tools. For the tests of
 * SrbasmExternalCheck, SetUp compiles a Java harness into a temporary directory; the tests then
 * write class files there and pass their paths to javap or to a JVM that runs the harness.
 * Verdicts come from the exit status and from words in the output. The negative controls start no
 * tool: they tie the refused file to one dup and to the offset where the assembler notices it.
 */
#include "SrbasmFixtures.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace srbasm::test {
namespace {

const char* kHarnessSource = SRBASM_TEST_DIR "/VerifyHarness.java";

struct Outcome {
    int status = -1;
    std::string output;
};

// Runs a shell command, its output and errors collected in a file of `dir`.
Outcome run(const gnrtest::TempDir& dir, const std::string& command) {
    // Each call overwrites the same output.txt, so the text is read into the Outcome before
    // another command can replace it.
    const std::string out = (dir / "output.txt").string();
    Outcome result;
    const int raw = std::system((command + " > '" + out + "' 2>&1").c_str());
    // WEXITSTATUS means something only after a normal exit. A tool killed by a signal gives -1,
    // which no exit status from 0 to 255 can equal.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(out);
    std::ostringstream text;
    text << in.rdbuf();
    result.output = text.str();
    return result;
}

std::string write(const gnrtest::TempDir& dir, const std::string& name, RuleFile& file) {
    const std::string path = (dir / (name + ".class")).string();
    const std::vector<std::uint8_t> bytes = file.build();
    // The unnamed stream closes at the end of this statement, so the bytes are on disk before a
    // tool opens the path.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

class SrbasmExternalCheck : public ::testing::Test {
protected:
    void SetUp() override {
        const Outcome javac = run(mDir, "'" GNR_JAVAC "' -d '" + mDir.path().string() + "' '" + kHarnessSource + "'");
        // A fatal failure in SetUp keeps the test body from running without a compiled harness.
        ASSERT_EQ(javac.status, 0) << javac.output;
    }

    Outcome verify(const std::string& files) {
        return run(mDir, "'" GNR_JAVA "' -XX:+UnlockDiagnosticVMOptions -XX:+BytecodeVerificationLocal "
                         "-XX:+BytecodeVerificationRemote -Xshare:auto -cp '" +
                             mDir.path().string() + "' VerifyHarness " + files);
    }

    gnrtest::TempDir mDir;
};

TEST_F(SrbasmExternalCheck, EveryFixtureIsAcceptedByJavapAndTheVerifier) {
    std::string files;
    for (const Fixture& fixture : fixtures()) {
        SCOPED_TRACE(fixture.name);
        const std::string path = write(mDir, fixture.name, *fixture.make());
        const Outcome javap = run(mDir, "'" GNR_JAVAP "' -v -p '" + path + "'");
        EXPECT_EQ(javap.status, 0) << javap.output;
        // A JVM checks version 49 files by type inference, so they need no StackMapTable.
        EXPECT_NE(javap.output.find("major version: 49"), std::string::npos) << javap.output;
        EXPECT_EQ(javap.output.find("Error"), std::string::npos) << javap.output;
        files += " '" + path + "'";
    }
    const Outcome verified = verify(files);
    EXPECT_EQ(verified.status, 0) << verified.output;
    EXPECT_EQ(verified.output.find("FAIL"), std::string::npos) << verified.output;
    // One "OK " is expected per fixture, so a file that the harness passed over in silence also
    // fails the test.
    std::size_t ok = 0;
    for (std::size_t at = verified.output.find("OK "); at != std::string::npos;
         at = verified.output.find("OK ", at + 1))
        ++ok;
    EXPECT_EQ(ok, fixtures().size()) << verified.output;
}

TEST_F(SrbasmExternalCheck, VerifierRefusesTheWorkedExampleWithoutItsFirstDup) {
    const std::string path = write(mDir, "broken", *workedExampleWithoutFirstDup());
    const Outcome verified = verify("'" + path + "'");
    // A status of -1 would satisfy this line too, so the checks below also ask for the VerifyError
    // and the method's name.
    EXPECT_NE(verified.status, 0) << verified.output;
    EXPECT_NE(verified.output.find("FAIL"), std::string::npos) << verified.output;
    EXPECT_NE(verified.output.find("VerifyError"), std::string::npos) << verified.output;
    EXPECT_NE(verified.output.find("Default$Lot"), std::string::npos) << verified.output;
}

TEST(SrbasmNegativeControl, AssemblerRefusesTheSameMistakeWhenChecked) {
    // Without the dup the root is consumed by _$addSplitNode of the top case, and the side case
    // finds the CompSelector where its parent node belongs (the dup at offset 32).
    auto file = workedExampleWithoutFirstDup(true);
    try {
        file->build();
        FAIL() << "built";
    } catch (const AsmError& e) {
        // In the correct code the side case's dup is at 33; with the byte at 13 gone it moves to
        // 32.
        EXPECT_NE(std::string(e.what()).find("method Default$Lot()V at offset 32"), std::string::npos) << e.what();
    }
}

TEST(SrbasmNegativeControl, TheBrokenFileLacksExactlyTheDupAtOffset13) {
    auto good = workedExample();
    auto broken = workedExampleWithoutFirstDup();
    std::vector<std::uint8_t> expected = codeOf(*read(good->build()), "Default$Lot");
    ASSERT_EQ(expected.at(13), 0x59);
    // Erasing one byte is enough because Default$Lot has no jumps whose distances would change.
    expected.erase(expected.begin() + 13);
    EXPECT_EQ(codeOf(*read(broken->build()), "Default$Lot"), expected);
}

} // namespace
} // namespace srbasm::test
