/*
 * Checks how the shared diagnostic manager passes posted messages to its registered delegates, and
 * which messages come out of reading a layer and setting attributes. A recording delegate turns
 * each call into one string, so a test can compare a whole sequence, order included. The manager
 * is one instance for all the tests here, and delegates are registered by address. Each test
 * therefore has its delegates taken off before they go out of scope, or a later post would reach a
 * dead object.
 */
#include "usdl/Diagnostics.h"
#include "usdl/Stage.h"
#include "usdl/UsdaReader.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The kind is kept as a prefix, so a message that arrives through the wrong callback shows up as a
// difference: PostError("e") has to leave "error e".
class Recording : public usdl::TfDiagnosticMgr::Delegate {
public:
    void IssueError(const std::string& m) override { seen.push_back("error " + m); }
    void IssueFatalError(const std::string& m) override { seen.push_back("fatal " + m); }
    void IssueStatus(const std::string& m) override { seen.push_back("status " + m); }
    void IssueWarning(const std::string& m) override { seen.push_back("warning " + m); }
    std::vector<std::string> seen;
};

TEST(UsdDiagnostics, DelegatesGetEachKindOnceInTheirOrder) {
    usdl::TfDiagnosticMgr& manager = usdl::TfDiagnosticMgr::GetInstance();
    EXPECT_EQ(&manager, &usdl::TfDiagnosticMgr::GetInstance());
    Recording first;
    Recording second;
    manager.AddDelegate(&first);
    manager.AddDelegate(&first); // already there: nothing changes
    manager.AddDelegate(&second);
    // Null has to be accepted without effect, as the four posts below go through the same list.
    manager.AddDelegate(nullptr);
    manager.PostError("e");
    manager.PostFatalError("f");
    manager.PostStatus("s");
    manager.PostWarning("w");
    const std::vector<std::string> all{"error e", "fatal f", "status s", "warning w"};
    EXPECT_EQ(first.seen, all);
    EXPECT_EQ(second.seen, all);

    manager.RemoveDelegate(&first);
    // Removing a delegate that is no longer registered must change nothing, just like adding one
    // twice.
    manager.RemoveDelegate(&first);
    EXPECT_FALSE(manager.HasDelegate(&first));
    EXPECT_TRUE(manager.HasDelegate(&second));
    manager.PostWarning("again");
    EXPECT_EQ(first.seen.size(), 4u);
    EXPECT_EQ(second.seen.back(), "warning again");
    manager.RemoveDelegate(&second);

    // With no delegate a diagnostic goes nowhere.
    manager.PostError("dropped");
    // Still the four kinds plus "again"; the dropped message was not queued for anyone.
    EXPECT_EQ(second.seen.size(), 5u);
}

// A delegate that removes itself while it is called.
TEST(UsdDiagnostics, ADelegateMayRemoveItselfWhileCalled) {
    // Records first, then takes itself off the list while the manager is still delivering. The
    // second post must find it gone, and no removal is needed at the end of the test.
    struct Leaving : Recording {
        void IssueWarning(const std::string& m) override {
            Recording::IssueWarning(m);
            usdl::TfDiagnosticMgr::GetInstance().RemoveDelegate(this);
        }
    } leaving;
    usdl::TfDiagnosticMgr& manager = usdl::TfDiagnosticMgr::GetInstance();
    manager.AddDelegate(&leaving);
    manager.PostWarning("one");
    manager.PostWarning("two");
    EXPECT_EQ(leaving.seen, std::vector<std::string>{"warning one"});
}

// What the layer notices without failing reaches the delegates, never standard output or error.
TEST(UsdDiagnostics, TheLayerReportsKeptMetadataAndSetsThatDidNotApply) {
    usdl::TfDiagnosticMgr& manager = usdl::TfDiagnosticMgr::GetInstance();
    Recording recording;
    manager.AddDelegate(&recording);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();

    const usdl::SdfLayerData layer = usdl::readUsda("#usda 1.0\n(\n    startTimeCode = 1\n    shade = 2\n)\n"
                                                    "def \"A\" (\n    hidden = true\n    flavour = \"x\"\n)\n{\n"
                                                    "    int n = 1 (\n        interpolation = \"constant\"\n"
                                                    "        colour = 3\n    )\n}\n",
                                                    "d.usda");
    // Both startTimeCode and shade are kept here, but only shade is expected to cause a warning.
    // The prim likewise keeps hidden silently and flavour with a warning.
    ASSERT_EQ(layer.otherMetadata.size(), 2u);
    EXPECT_EQ(layer.rootPrims[0].otherMetadata.size(), 2u);

    gnrtest::TempDir dir;
    const usdl::UsdStageRefPtr stage = usdl::UsdStage::CreateNew((dir / "s.usda").string());
    const usdl::UsdPrim prim = stage->DefinePrim(usdl::SdfPath("/P"));
    const usdl::UsdAttribute size = prim.CreateAttribute(usdl::TfToken("size"), usdl::SdfValueTypeNames->Float);
    // The literal is a double and the attribute a float: Set does not convert, it returns false
    // and posts an error.
    EXPECT_FALSE(size.Set(usdl::VtValue(1.0)));
    EXPECT_FALSE(usdl::UsdAttribute(stage.get(), usdl::SdfPath("/P.gone")).Set(usdl::VtValue(1.0f)));

    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    manager.RemoveDelegate(&recording);
    // Messages are expected in the order of the calls. Positions are line:column counted from 1:
    // shade stands on the fourth line after four spaces, hence 4:5.
    const std::vector<std::string> expected{
        "warning d.usda:4:5: unknown metadata \"shade\" kept",
        "warning d.usda:8:5: unknown metadata \"flavour\" kept",
        "warning d.usda:13:9: unknown metadata \"colour\" kept",
        "error cannot set /P.size: the value is not of type float",
        "error cannot set /P.gone: no such attribute",
    };
    EXPECT_EQ(recording.seen, expected);
}

} // namespace
