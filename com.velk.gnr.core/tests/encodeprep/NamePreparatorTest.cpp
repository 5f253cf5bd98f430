/*
 * Pins how names are made legal and then unique, by running tables of inputs through the
 * preparators and comparing the results exactly. Legalizing depends on the preparator and the kind
 * of name, while uniquifying also reads and updates the namespace passed in, so the order of calls
 * within one namespace decides the suffixes. The combined calls legalize first and uniquify the
 * result. The last tests cover what callers can plug in: a namespace of another type, which is
 * refused, and a subclass whose legalizing the combined calls must use.
 */
#include "gnrx/NamePreparator.h"

#include "encodeprep/DefaultNamespaceInfo.h"
#include "gnrx/StatusException.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gnrx::AsciiFileNamePreparator;
using gnrx::DefaultNamePreparator;
using gnrx::NamePreparator;

// The tests need one kind that gets the file name rules and one that does not: "a:b" becomes "a_b"
// under FILE_NAME and stays as it is under MATERIAL.
constexpr std::uint32_t MATERIAL = 0;
constexpr std::uint32_t FILE_NAME = 5;

TEST(NamePreparatorTest, LegalizingTable) {
    DefaultNamePreparator plain;
    AsciiFileNamePreparator ascii;
    struct Case {
        NamePreparator* preparator;
        std::uint32_t kind;
        std::wstring in;
        std::wstring out;
    };
    // Illegal characters are replaced one for one, so the length stays the same. Reserved names
    // match exactly and in lower case: "con" gains an underscore, while "CON" and "con.txt" pass
    // unchanged.
    const Case cases[] = {
        {&plain, FILE_NAME, L"a:b", L"a_b"},
        {&plain, MATERIAL, L"a:b", L"a:b"},
        {&plain, FILE_NAME, L"<>:\"/\\|?*#[]@!", L"______________"},
        {&plain, FILE_NAME, L".hidden ", L"_hidden_"},
        {&plain, FILE_NAME, L".", L"_"},
        {&plain, FILE_NAME, L"", L""},
        {&plain, FILE_NAME, L"a\tb", L"a_b"},
        {&plain, FILE_NAME, L"con", L"con_"},
        {&plain, FILE_NAME, L"lpt9", L"lpt9_"},
        {&plain, FILE_NAME, L"CON", L"CON"},
        {&plain, FILE_NAME, L"con.txt", L"con.txt"},
        {&plain, FILE_NAME, L"aux", L"aux"},
        {&plain, FILE_NAME, L"caf\u00e9", L"caf\u00e9"},
        {&ascii, FILE_NAME, L"caf\u00e9", L"caf_"},
        {&ascii, FILE_NAME, L"caf\U0001F600", L"caf__"}, // two UTF-16 units
        {&ascii, FILE_NAME, L"a\tb", L"a_b"},
        {&ascii, FILE_NAME, L"~con", L"~con"},
        {&ascii, MATERIAL, L"caf\u00e9:", L"caf\u00e9:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.in.begin(), c.in.end()));
        EXPECT_EQ(c.preparator->legalized(c.in, c.kind), c.out);
        // The in-place form has to agree with the one that returns a copy.
        std::wstring inPlace = c.in;
        c.preparator->legalize(inPlace, c.kind);
        EXPECT_EQ(inPlace, c.out);
    }
}

TEST(NamePreparatorTest, UniquifyingSequences) {
    struct Step {
        std::uint32_t kind;
        std::wstring in;
        std::wstring out;
    };
    // The counter belongs to the base name before the last dot, and the suffix goes in front of
    // the extension: "a.b.d" meets the base "a.b" and becomes "a.b_1.d". An empty base is replaced
    // by "unnamed" before it is counted.
    const std::vector<std::vector<Step>> sequences = {
        {{MATERIAL, L"wall", L"wall"},
         {MATERIAL, L"wall", L"wall_1"},
         {MATERIAL, L"wall", L"wall_2"},
         {MATERIAL, L"wall_1", L"wall_1_1"},
         {MATERIAL, L"", L"unnamed"},
         {MATERIAL, L"", L"unnamed_1"}},
        {{FILE_NAME, L"wall.obj", L"wall.obj"}, {FILE_NAME, L"wall.mtl", L"wall_1.mtl"}},
        {{FILE_NAME, L".obj", L"unnamed.obj"}, {FILE_NAME, L"a.b.c", L"a.b.c"}, {FILE_NAME, L"a.b.d", L"a.b_1.d"}},
        // Exact comparison: case matters.
        {{MATERIAL, L"Wall", L"Wall"}, {MATERIAL, L"wall", L"wall"}},
    };
    DefaultNamePreparator preparator;
    for (const auto& sequence : sequences) {
        // Names taken are remembered by the namespace, not by the preparator. With one namespace
        // for all sequences, "wall.obj" would find "wall" taken by the first sequence and get a
        // suffix.
        const auto ns = preparator.newNamespace();
        for (const Step& step : sequence) {
            SCOPED_TRACE(std::string(step.in.begin(), step.in.end()));
            EXPECT_EQ(preparator.uniquified(step.in, step.kind, ns), step.out);
        }
    }
}

TEST(NamePreparatorTest, CounterSkipsNamesAlreadyTaken) {
    DefaultNamePreparator preparator;
    const auto ns = preparator.newNamespace();
    EXPECT_EQ(preparator.uniquified(L"x", MATERIAL, ns), L"x");
    EXPECT_EQ(preparator.uniquified(L"x_1", MATERIAL, ns), L"x_1");
    // The counter for "x" stands at 1, but "x_1" was taken directly, so it moves on to 2.
    EXPECT_EQ(preparator.uniquified(L"x", MATERIAL, ns), L"x_2");
    auto& names = dynamic_cast<core::DefaultNamespaceInfo&>(*ns).names;
    // The map holds the next number to try: 3 for "x" after "x_2" was given out, and 1 for "x_2",
    // which is itself now a taken name.
    EXPECT_EQ(names.at(L"x"), 3u);
    EXPECT_EQ(names.at(L"x_2"), 1u);
    EXPECT_EQ(ns->getTypeTag(), 0);
    ns->clear();
    EXPECT_EQ(preparator.uniquified(L"x", MATERIAL, ns), L"x");
}

TEST(NamePreparatorTest, Delimiters) {
    DefaultNamePreparator preparator(L"-", L"/");
    const auto ns = preparator.newNamespace();
    // File names and other names share the map of base names; each kind has its delimiter.
    EXPECT_EQ(preparator.uniquified(L"a.obj", FILE_NAME, ns), L"a.obj");
    // The file name before took the base "a", so the first number goes to the material, and the
    // next file name continues with 2.
    EXPECT_EQ(preparator.uniquified(L"a", MATERIAL, ns), L"a-1");
    EXPECT_EQ(preparator.uniquified(L"a.obj", FILE_NAME, ns), L"a/2.obj"); // the constructor keeps '/'
    // Unlike the constructor, this setter makes the delimiter legal for file names, so number 3
    // gives "a_3.obj".
    preparator.setFilenameDelimiter(L"/");
    EXPECT_EQ(preparator.uniquified(L"a.obj", FILE_NAME, ns), L"a_3.obj");
    preparator.setDelimiter(L"/");
    EXPECT_EQ(preparator.uniquified(L"a", MATERIAL, ns), L"a/4"); // other kinds keep it unchanged
}

// A valid namespace of a type the default preparator does not know, with a tag other than the 0 of
// its own.
struct ForeignNamespace : NamePreparator::NamespaceInfo {
    void clear() override {}
    int getTypeTag() const override { return 7; }
};

TEST(NamePreparatorTest, ForeignNamespaceIsRefused) {
    DefaultNamePreparator preparator;
    const std::vector<std::shared_ptr<NamePreparator::NamespaceInfo>> foreign = {std::make_shared<ForeignNamespace>(),
                                                                                 nullptr};
    for (const auto& ns : foreign) {
        std::wstring name = L"a:b.obj";
        // A plain EXPECT_THROW would not let the status and the message be compared.
        try {
            preparator.legalizeAndUniquify(name, FILE_NAME, ns);
            ADD_FAILURE() << "no exception";
        } catch (const gnrx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), gnr::STATUS_ILLEGAL_VALUE);
            EXPECT_STREQ(e.what(), "Illegal value. Illegal namespace object.");
        }
        EXPECT_EQ(name, L"a_b.obj"); // legalized before the refusal
        EXPECT_THROW(preparator.uniquified(L"a", MATERIAL, ns), gnrx::StatusException);
    }
}

// An encoder's own preparator overrides legalizing; the shared steps call the override.
class UpperCasePreparator : public DefaultNamePreparator {
public:
    void legalize(std::wstring& name, std::uint32_t kind) override {
        // The base class has to run before the change of case, because reserved names match in
        // lower case only: the file name "con" becomes "con_" and then "CON_", but upper-casing
        // first would leave "CON".
        DefaultNamePreparator::legalize(name, kind);
        for (wchar_t& c : name)
            c = static_cast<wchar_t>(std::towupper(c));
    }
};

TEST(NamePreparatorTest, SharedStepsCallOverrides) {
    UpperCasePreparator preparator;
    const auto ns = preparator.newNamespace();
    EXPECT_EQ(preparator.legalizedAndUniquified(L"wall", MATERIAL, ns), L"WALL");
    // "Wall" is upper-cased before it is looked up and so meets the "WALL" already taken.
    // Uniquified first, "wall" and "Wall" would count as different and both end up as "WALL".
    EXPECT_EQ(preparator.legalizedAndUniquified(L"Wall", MATERIAL, ns), L"WALL_1");
}

} // namespace
