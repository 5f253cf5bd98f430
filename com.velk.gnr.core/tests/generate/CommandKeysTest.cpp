// Command keys of the shape view: which command a key names, the data address it carries and the
// refusals of getBlindData.
#include "AppHooksTestSupport.h"
#include "GenerateTestSupport.h"

#include "apphooks/CommandKeys.h"
#include "material/MaterialAttributes.h"
#include "shapeview/ShapeImpl.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace interptest;
using core::CommandKey;

namespace {

// Command and address are checked separately for each key because they are found independently: a
// key whose name is not recognised can still carry a readable address.
TEST(CommandKeys, PrefixAndAddress) {
    // Invalid is for text after "data=" that does not begin with a number, OutOfRange for a number
    // of more than 64 bits. Missing "data=" or trailing characters are no error but address 0.
    enum class Outcome { Address, Invalid, OutOfRange };
    struct Case {
        std::wstring key;
        std::optional<CommandKey> command;
        Outcome outcome;
        std::uint64_t address;
    };
    // Addresses are hexadecimal with or without 0x, so "10" is 16. In "5data=6" the letters d and
    // a are digits too: 5da is read, and the t left over makes the address 0. The last row is
    // 2^64, one more than 64 bits can hold.
    const std::vector<Case> cases{
        {L"/QN/extractShapeTree,data=1f", CommandKey::ExtractShapeTree, Outcome::Address, 0x1f},
        // More letters after the name before ",data=": still the command.
        {L"/QN/addShapeTreeToRendererXYZ,data=ab", CommandKey::AddShapeTreeToRenderer, Outcome::Address, 0xab},
        {L"/QN/addShapesToRenderer,data=10", CommandKey::AddShapesToRenderer, Outcome::Address, 0x10},
        {L"/QN/extractAttributesUsage,data=7", CommandKey::ExtractAttributesUsage, Outcome::Address, 7},
        // The name after other text is no command.
        {L"x/QN/extractShapeTree,data=1f", std::nullopt, Outcome::Address, 0x1f},
        // Pointers as Linux prints them, and leading blanks.
        {L"/QN/extractShapeTree,data=0x7ffd12345678", CommandKey::ExtractShapeTree, Outcome::Address, 0x7ffd12345678},
        {L"/QN/extractShapeTree,data=  \t0xAbC", CommandKey::ExtractShapeTree, Outcome::Address, 0xabc},
        // The first "data=" counts.
        {L"/QN/extractShapeTree,data=5data=6", CommandKey::ExtractShapeTree, Outcome::Address, 0},
        // Trailing characters, or no "data=": address 0.
        {L"/QN/extractShapeTree,data=1f ", CommandKey::ExtractShapeTree, Outcome::Address, 0},
        {L"/QN/extractShapeTree", CommandKey::ExtractShapeTree, Outcome::Address, 0},
        {L"/QN/extractShapeTree,data=", CommandKey::ExtractShapeTree, Outcome::Invalid, 0},
        {L"/QN/extractShapeTree,data=zz", CommandKey::ExtractShapeTree, Outcome::Invalid, 0},
        {L"/QN/extractShapeTree,data=10000000000000000", CommandKey::ExtractShapeTree, Outcome::OutOfRange, 0},
    };
    for (const Case& c : cases) {
        // Narrowing character by character keeps the text intact because the keys are plain ASCII.
        SCOPED_TRACE(std::string(c.key.begin(), c.key.end()));
        EXPECT_EQ(core::findCommandKey(c.key), c.command);
        switch (c.outcome) {
        case Outcome::Address:
            EXPECT_EQ(core::commandKeyAddress(c.key), c.address);
            break;
        case Outcome::Invalid:
            try {
                core::commandKeyAddress(c.key);
                ADD_FAILURE() << "no error";
            } catch (const std::invalid_argument& e) {
                // The text is compared as well as the type, so an error with different wording
                // fails the test.
                EXPECT_STREQ(e.what(), "invalid stoull argument");
            }
            break;
        case Outcome::OutOfRange:
            try {
                core::commandKeyAddress(c.key);
                ADD_FAILURE() << "no error";
            } catch (const std::out_of_range& e) {
                EXPECT_STREQ(e.what(), "stoull argument out of range");
            }
            break;
        }
    }
}

// Provides a derived start: rules with one lot, the loaded context and a shape tree on that
// context, from which the tests build views with and without a tree.
class BlindData : public testing::Test {
protected:
    BlindData() {
        core::defineBuiltinShader();
        // The rule has to be in rf before load reads it, and the tree needs the context that load
        // returns.
        addLot(rf);
        l = load(rf);
        tree = std::make_shared<core::ShapeTree>(l.context);
    }

    // Turns a refusal into its message. An accepted key gives the fixed text at the end, so a
    // comparison in the caller fails readably; exceptions of other types pass through.
    static std::string refusal(const core::ShapeImpl& view, const std::wstring& key) {
        try {
            view.getBlindData(key);
        } catch (const std::domain_error& e) {
            return e.what();
        }
        return "(no domain_error)";
    }

    srbasm::RuleFile rf;
    Loaded l;
    std::shared_ptr<core::ShapeTree> tree;
};

// Four ways to be refused: a good key on a view without a tree, an unknown name with a good
// address, a trailing blank that turns the address into 0, and a key without "data=".
TEST_F(BlindData, RefusedKeysCallNothing) {
    QNShapeTreeData data;
    const double origin[3] = {0, 0, 0};
    data.origin = origin;
    // The null tree is what sets this view apart from inTree; the key used with it is good.
    const core::ShapeImpl initial(*l.context->initialShape, l.context, nullptr);
    const core::ShapeImpl inTree(*tree->root, l.context, tree);
    const std::wstring key = hookstest::commandKey(L"/QN/extractShapeTree", &data);
    const std::string narrow(key.begin(), key.end());
    struct Case {
        const core::ShapeImpl* view;
        std::wstring key;
    };
    const std::vector<Case> cases{
        {&initial, key},
        {&inTree, L"/QN/unknown,data=" + key.substr(key.find(L"data=") + 5)},
        {&inTree, key + L" "},
        {&inTree, L"/QN/extractShapeTree"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key.begin(), c.key.end()));
        EXPECT_EQ(refusal(*c.view, c.key), "unknown blind data key '" + std::string(c.key.begin(), c.key.end()) + "'");
    }
    // The first two refused keys carried the real address of data, so the empty arrays show that
    // nothing was written through it.
    EXPECT_TRUE(data.doubleAttributes.empty());
    EXPECT_TRUE(data.attrDef.empty());

    // The same key on the view in the tree is accepted, so the refusals came from the view or the
    // altered key and not from data. The call returns null and its result arrives through the
    // address: one record, starting at 0.
    EXPECT_EQ(inTree.getBlindData(key), nullptr);
    EXPECT_EQ(data.offsets, std::vector<std::int32_t>{0});
}

} // namespace
