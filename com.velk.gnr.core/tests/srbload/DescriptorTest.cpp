/*
 * Checks how class file type descriptors are decoded: alone, inside a method descriptor, and while
 * a class is loaded. The first two tests call the srb decoders directly with good and bad text.
 * The last one lets a HandClass write a class with one bad descriptor, loads it, and shows that
 * the place of the descriptor decides whether loading fails. Both failure tests go through
 * decodeFailure, which turns the exception into its message so that it can be compared as text.
 */
#include "SrbLoadTestSupport.h"

#include "gnrx/StatusException.h"
#include "rulefile/RuleFileInfoBuilder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using srb::ValueType;
using srbload::test::HandClass;

TEST(Descriptor, TypeCodesAndNextPositions) {
    struct Case {
        std::string descriptor;
        ValueType type;
        // Position just past the decoded type. In "Lcom/velk/gc/Comp;D" the class name with its L
        // and ; takes 18 characters, so decoding stops in front of the D.
        std::size_t next;
    };
    const std::vector<Case> cases = {
        {"D", gnr::AAT_FLOAT, 1},
        {"Z", gnr::AAT_BOOL, 1},
        {"I", gnr::AAT_INT, 1},
        {"V", gnr::AAT_VOID, 1},
        {"J", gnr::AAT_UNKNOWN, 1},
        {"F", gnr::AAT_UNKNOWN, 1},
        {"[D", gnr::AAT_FLOAT_ARRAY, 2},
        {"[Z", gnr::AAT_BOOL_ARRAY, 2},
        {"[I", gnr::AAT_UNKNOWN, 2},
        {"[[D", gnr::AAT_FLOAT_ARRAY, 3},
        {"[V", gnr::AAT_UNKNOWN, 2},
        {"Ljava/lang/String;", gnr::AAT_STR, 18},
        {"[Ljava/lang/String;", gnr::AAT_STR_ARRAY, 19},
        {"Lcom/velk/gc/FloatArray;", gnr::AAT_FLOAT_ARRAY, 24},
        {"[Lcom/velk/gc/FloatArray;", gnr::AAT_FLOAT_ARRAY, 25},
        {"Lcom/velk/gc/BoolArray;", gnr::AAT_BOOL_ARRAY, 23},
        {"Lcom/velk/gc/StringArray;", gnr::AAT_STR_ARRAY, 25},
        {"Lcom/velk/gc/Comp;D", gnr::AAT_UNKNOWN, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.descriptor);
        // Starts as a real type value, so a decoder that left the output untouched would fail each
        // case but "V".
        ValueType type = gnr::AAT_VOID;
        EXPECT_EQ(srb::decodeType(c.descriptor, 0, &type), c.next);
        EXPECT_EQ(type, c.type);
    }

    std::vector<ValueType> types;
    // The return type comes first in the list and the parameters follow in order, while the result
    // counts the parameters alone: four here, for five types.
    EXPECT_EQ(srb::decodeMethodTypes("(DLjava/lang/String;[ZLcom/velk/gc/Comp;)Lcom/velk/gc/FloatArray;", &types), 4u);
    EXPECT_EQ(types, (std::vector<ValueType>{gnr::AAT_FLOAT_ARRAY, gnr::AAT_FLOAT, gnr::AAT_STR, gnr::AAT_BOOL_ARRAY,
                                             gnr::AAT_UNKNOWN}));
    EXPECT_EQ(srb::decodeMethodTypes("()V"), 0u);
}

std::string decodeFailure(const std::function<void()>& action) {
    try {
        action();
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_SRB_ERROR);
        return e.what();
    }
    // Reached when nothing was thrown. The text equals no expected message, so the caller's
    // comparison fails; exceptions of other types pass through to the test.
    return "no failure";
}

TEST(Descriptor, MalformedDescriptorsFailWithoutReadingPastTheText) {
    for (const std::string descriptor :
         {"Q", "(Q)V", "(D", "D)V", "(D)", "(Lfoo)V", "()Lcom/velk/gc/Comp", "(D)[", ""}) {
        SCOPED_TRACE(descriptor);
        // The message carries the whole method descriptor, not just the part that failed: "(Q)V",
        // not "Q".
        EXPECT_EQ(decodeFailure([&] { srb::decodeMethodTypes(descriptor); }),
                  "SRB error. decodeType() failed, desc was " + descriptor);
    }
    // Brackets with no element type behind them, then a start position equal to the text length.
    // Both run out of characters and must end like a bad letter does.
    EXPECT_EQ(decodeFailure([] { srb::decodeType("[[[", 0); }), "SRB error. decodeType() failed, desc was [[[");
    EXPECT_EQ(decodeFailure([] { srb::decodeType("D", 1); }), "SRB error. decodeType() failed, desc was D");
}

// A malformed descriptor stops loading wherever it is decoded, and only there.
TEST(Descriptor, MalformedDescriptorsStopLoadingWhereDecoded) {
    struct Malformed {
        std::string name;
        std::string inParameter; // the fault in a parameter
        std::string inReturn;    // the fault in the return type
    };
    // Without the ) there is no border between parameters and return type, so that fault uses the
    // same text for both columns.
    const std::vector<Malformed> malformed = {
        {"Q", "(Q)V", "()Q"},
        {"missing )", "(D", "(D"},
        {"missing ;", "(Lcom/velk/gc/FloatArray)V", "()Lcom/velk/gc/FloatArray"},
    };
    struct Place {
        std::string name;
        bool fails;
        std::function<std::string(HandClass&, const Malformed&)> write; // returns the descriptor written
    };
    const std::vector<Place> places = {
        {"referenced own method with a local variable table", true,
         [](HandClass& c, const Malformed& m) {
             c.referencedMethod("Default$m", m.inParameter, HandClass::Locals{{"x", "D"}});
             return m.inParameter;
         }},
        {"own-class placeholder", true,
         [](HandClass& c, const Malformed& m) {
             c.ownRef("Default$p", m.inReturn);
             return m.inReturn;
         }},
        {"annotated attribute", true,
         [](HandClass& c, const Malformed& m) {
             c.method("Default$a", m.inReturn, {}, true, {{"_$ATTR", {}}});
             return m.inReturn;
         }},
        {"annotated rule", true,
         [](HandClass& c, const Malformed& m) {
             c.method("Default$r", m.inParameter, HandClass::Locals{{"x", "D"}}, true, {{"_$RULE", {}}});
             return m.inParameter;
         }},
        {"unreferenced, unannotated method", false,
         [](HandClass& c, const Malformed& m) {
             // The method is in the class, but no reference or annotation leads to it, so its bad
             // descriptor must go unnoticed.
             c.method("Default$u", m.inParameter, HandClass::Locals{{"x", "D"}});
             return m.inParameter;
         }},
    };
    for (const Malformed& m : malformed)
        for (const Place& place : places) {
            SCOPED_TRACE(m.name + " in " + place.name);
            // A new class for each pair, so that one load meets exactly one fault.
            HandClass file;
            const std::string descriptor = place.write(file, m);
            if (place.fails) {
                EXPECT_EQ(decodeFailure([&] { file.load(); }),
                          "SRB error. decodeType() failed, desc was " + descriptor);
            } else {
                std::shared_ptr<srb::SRB> srb;
                ASSERT_NO_THROW(srb = file.load());
                EXPECT_TRUE(srb->errors().empty());
                EXPECT_TRUE(srb->warnings().empty());
            }
        }
}

} // namespace
