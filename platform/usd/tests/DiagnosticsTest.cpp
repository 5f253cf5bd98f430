#include "usdl/Diagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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
    manager.AddDelegate(nullptr);
    manager.PostError("e");
    manager.PostFatalError("f");
    manager.PostStatus("s");
    manager.PostWarning("w");
    const std::vector<std::string> all{"error e", "fatal f", "status s", "warning w"};
    EXPECT_EQ(first.seen, all);
    EXPECT_EQ(second.seen, all);

    manager.RemoveDelegate(&first);
    manager.RemoveDelegate(&first);
    EXPECT_FALSE(manager.HasDelegate(&first));
    EXPECT_TRUE(manager.HasDelegate(&second));
    manager.PostWarning("again");
    EXPECT_EQ(first.seen.size(), 4u);
    EXPECT_EQ(second.seen.back(), "warning again");
    manager.RemoveDelegate(&second);

    // With no delegate a diagnostic goes nowhere.
    manager.PostError("dropped");
    EXPECT_EQ(second.seen.size(), 5u);
}

// A delegate that removes itself while it is called.
TEST(UsdDiagnostics, ADelegateMayRemoveItselfWhileCalled) {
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

} // namespace
