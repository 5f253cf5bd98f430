/*
 * Checks when srb::refuseIfErrors turns a loaded rule file away and what text its exception then
 * carries. The tests write small class files by hand, load them and pass the result to refusal(),
 * which turns either outcome into one string to compare. Link errors lead to a refusal, while
 * warnings on their own do not.
 */
#include "SrbLoadTestSupport.h"

#include "gnrx/StatusException.h"

#include <gtest/gtest.h>

namespace {

using srbload::test::HandClass;

// The text a refused rule file's exception carries, or "accepted".
std::string refusal(const srb::SRB& srb) {
    try {
        srb::refuseIfErrors(srb);
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_SRB_ERROR);
        return e.what();
    }
    return "accepted";
}

TEST(Refusal, ErrorsJoinedByLineFeedsInUtf8) {
    struct Case {
        std::string name;
        std::vector<std::string> unknownBuiltins; // UTF-8 names, each one link error
        std::string expected;
    };
    // The non-ASCII literals are split before "fe" because f and e are hex digits and would
    // otherwise be read as part of the \xBC escape.
    const std::vector<Case> cases = {
        {"no errors", {}, "accepted"},
        {"one error", {"nosuch"}, "SRB error. Non-recognized builtin method 'nosuch()V'."},
        {"two errors",
         {"first", "second"},
         "SRB error. Non-recognized builtin method 'first()V'.\nNon-recognized builtin method 'second()V'."},
        {"non-ASCII text",
         {"pr\xC3\xBC"
          "fe\xE2\x82\xAC"},
         "SRB error. Non-recognized builtin method 'pr\xC3\xBC"
         "fe\xE2\x82\xAC()V'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandClass file;
        file.referencedMethod("Default$R", "()V");
        for (const std::string& name : c.unknownBuiltins)
            file.builtinRef(name, "()V");
        const auto srb = file.load();
        EXPECT_EQ(refusal(*srb), c.expected);
    }
}

TEST(Refusal, WarningsAloneAreAccepted) {
    HandClass file;
    file.referencedMethod("Default$R", "()V");
    // Calls loadSRB directly, since HandClass::load() would add the version annotation.
    const auto srb = srbasm::loadSRB(file.writer.str()); // no version annotation: two warnings
    EXPECT_EQ(srb->warnings().size(), 2u);
    EXPECT_EQ(refusal(*srb), "accepted");
}

} // namespace
