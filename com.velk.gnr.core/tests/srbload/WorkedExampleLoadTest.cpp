/*
 * Loads the assembler's worked example and compares the outcome with fixed values. The first test
 * walks the whole constant pool and checks what each slot was resolved to, then looks at two
 * method records in detail. The second test checks the rule file info, attribute types and
 * versions of the same example. The slot numbers are tied to the order in which the assembler
 * fills the pool, so a change there shifts the numbers expected here.
 */
#include "SrbLoadTestSupport.h"

#include "rulefile/ClassInfo.h"
#include "srbasm/RuleFile.h"
#include "srbasm/WorkedExample.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace {

using srb::SRB;
using srbasm::VT;

TEST(WorkedExampleLoad, EntriesAreResolvedAsPinned) {
    // The bytes are kept because they are read twice: once by the loader and once below as a plain
    // class file.
    auto file = srbasm::workedExample();
    const std::vector<std::uint8_t> bytes = file->build();
    const auto srb = srbasm::loadSRB(bytes);

    // Maps a pool index to the number of the builtin that the slot must resolve to.
    const std::map<int, int> builtins = {{38, 620}, {42, 347}, {47, 279}, {51, 66}, {61, 529},
                                         {71, 515}, {75, 502}, {79, 503}, {86, 37}};
    // Maps a pool index to the value and name of the selector found there.
    const std::map<int, std::pair<int, std::wstring>> selectors = {
        {57, {3, L"CompSelector.f"}}, {67, {5, L"Comp.top"}}, {82, {11, L"Comp.side"}}};
    // Pool indexes of the references that must resolve to method records.
    const std::set<int> calls = {8, 12, 16, 19, 22, 25, 28, 31};

    // The pool read back tells which slots hold the annotations' integer and double constants.
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    const srb::ClassInfo info(in);
    const srb::ConstantPool& pool = *info.constantPool;
    // The walk covers every index from 0, so slots that should stay unresolved are checked as well
    // as the resolved ones.
    for (int j = 0; j < pool.count(); ++j) {
        SCOPED_TRACE("pool index " + std::to_string(j));
        const SRB::CPEntry* entry = srb->entry(j);
        // The pinned slots are tested first. What remains is judged by the pool itself: double and
        // integer constants must carry over with their values, and any other slot must have no
        // entry.
        if (calls.count(j)) {
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->kind, SRB::KIND_METHOD);
            ASSERT_NE(entry->method(), nullptr);
            // The record points back to the slot it was reached through.
            EXPECT_EQ(entry->method()->cpIndex, j);
        } else if (j == 32) {
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->kind, SRB::KIND_STRING);
            EXPECT_EQ(**entry->string(), L"Default$height");
        } else if (builtins.count(j)) {
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->kind, SRB::KIND_BUILTIN);
            EXPECT_EQ(*entry->intValue(), builtins.at(j));
        } else if (j == 90) {
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->kind, SRB::KIND_CREATE_SHAPE);
        } else if (selectors.count(j)) {
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->kind, SRB::KIND_SELECTOR);
            EXPECT_EQ((*entry->selector())->value(), selectors.at(j).first);
            // For a slot the pool has no entry for, dynamic_cast of a null pointer yields null, so
            // control ends in the last branch.
            EXPECT_EQ((*entry->selector())->name(), selectors.at(j).second);
        } else if (const auto* number = dynamic_cast<const srb::CPEDouble*>(pool.find(j))) {
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->kind, SRB::KIND_DOUBLE);
            EXPECT_EQ(*entry->doubleValue(), number->value);
        } else if (const auto* integer = dynamic_cast<const srb::CPEInteger*>(pool.find(j))) {
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->kind, SRB::KIND_INTEGER);
            EXPECT_EQ(*entry->intValue(), integer->value);
        } else {
            EXPECT_EQ(entry, nullptr);
        }
    }
    // The loop compares the loader with the pool read from the same bytes. This fixed value also
    // ties one constant to a number that does not come from that reading.
    ASSERT_NE(srb->entry(43), nullptr);
    EXPECT_EQ(*srb->entry(43)->doubleValue(), 10.0);
    EXPECT_TRUE(srb->keyedHandleRefs().empty());
    EXPECT_TRUE(srb->ownFieldRefs().empty());
    EXPECT_TRUE(srb->selectorTypeNames().empty());

    // Methods are found by name and descriptor together.
    const SRB::MethodRecord* count = srb->findMethod(L"Default$count", L"(D)D");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->cpIndex, 16);
    EXPECT_EQ(count->methodIndex, 2);
    EXPECT_FALSE(count->unknown);
    EXPECT_TRUE(count->valid);
    EXPECT_EQ(count->argCount, 1);
    // A double takes two local slots in a class file, so the argument fills two of the four slots
    // and one more variable the other two. That gives two entries in localKinds, one for each
    // variable rather than one for each slot.
    EXPECT_EQ(count->localSlotCount, 4);
    EXPECT_EQ(count->localKinds, (std::vector<std::int32_t>{1, 1}));
    EXPECT_EQ(count->localArrayKinds, (std::vector<std::int32_t>{-1, -1}));
    EXPECT_EQ(count->maxStack, 4);
    EXPECT_EQ(count->code.size(), 24u);
    EXPECT_EQ(count->namePrefix, L"Default");

    const SRB::MethodRecord* lot = srb->findMethod(L"Default$Lot", L"()V");
    ASSERT_NE(lot, nullptr);
    EXPECT_EQ(lot->cpIndex, 19);
    EXPECT_EQ(lot->argCount, 0);
    EXPECT_TRUE(lot->localKinds.empty());
    // The name exists, but with the descriptor ()V, so this lookup has to miss.
    EXPECT_EQ(srb->findMethod(L"Default$Lot", L"(D)V"), nullptr);
}

TEST(WorkedExampleLoad, RuleFileInfoVersionsAndAttributeTypes) {
    auto file = srbasm::workedExample();
    const auto srb = srbasm::loadSRB(*file);

    const core::RuleFileInfoImpl& info = *srb->ruleFileInfo();
    ASSERT_EQ(info.getAttributeCount(), 1u);
    const gnr::RuleFileInfo::Entry* height = info.getAttribute(0);
    EXPECT_STREQ(height->getName(), L"Default$height");
    EXPECT_EQ(height->getReturnType(), gnr::AAT_FLOAT);
    EXPECT_EQ(height->getParameterCount(), 0u);
    ASSERT_EQ(height->getAnnotationCount(), 3u);
    EXPECT_STREQ(height->getAnnotation(0)->getName(), L"_$ATTR");
    EXPECT_EQ(height->getAnnotation(0)->getArgumentCount(), 0u);
    const gnr::Annotation* range = height->getAnnotation(1);
    EXPECT_STREQ(range->getName(), L"@Range");
    ASSERT_EQ(range->getArgumentCount(), 2u);
    EXPECT_EQ(range->getArgument(0)->getType(), gnr::AAT_FLOAT);
    EXPECT_STREQ(range->getArgument(0)->getKey(), L"min");
    EXPECT_EQ(range->getArgument(0)->getFloat(), 0.0);
    EXPECT_EQ(range->getArgument(1)->getType(), gnr::AAT_FLOAT);
    EXPECT_STREQ(range->getArgument(1)->getKey(), L"max");
    EXPECT_EQ(range->getArgument(1)->getFloat(), 20.0);
    const gnr::Annotation* order = height->getAnnotation(2);
    EXPECT_STREQ(order->getName(), L"$Order");
    ASSERT_EQ(order->getArgumentCount(), 1u);
    EXPECT_EQ(order->getArgument(0)->getType(), gnr::AAT_FLOAT);
    EXPECT_EQ(order->getArgument(0)->getFloat(), 1.0);

    // The rules come in sorted order, with Lot last.
    ASSERT_EQ(info.getRuleCount(), 3u);
    EXPECT_STREQ(info.getRule(0)->getName(), L"Default$Roof");
    EXPECT_STREQ(info.getRule(1)->getName(), L"Default$Wall");
    EXPECT_STREQ(info.getRule(2)->getName(), L"Default$Lot");
    EXPECT_EQ(info.getRule(2)->getReturnType(), gnr::AAT_VOID);

    ASSERT_EQ(info.getAnnotationCount(), 1u);
    EXPECT_STREQ(info.getAnnotation(0)->getName(), L"@_VERSION");

    // The attribute is recorded under its full name and under the name without its prefix, both
    // with the float code 2.
    EXPECT_EQ(srb->attributeTypes(),
              (std::unordered_map<std::wstring, std::int32_t>{{L"Default$height", 2}, {L"height", 2}}));
    EXPECT_EQ(srb->getAttributeType(L"height"), 2);
    // An unknown name gives 0 rather than an error.
    EXPECT_EQ(srb->getAttributeType(L"width"), 0);
    EXPECT_EQ(srb->compilerVersion(), (util::Version{1, 19}));
    EXPECT_EQ(srb->languageVersion(), (util::Version{2019, 0}));
    EXPECT_TRUE(srb->errors().empty());
    EXPECT_TRUE(srb->warnings().empty());
    EXPECT_NO_THROW(srb::refuseIfErrors(*srb));
}

} // namespace
