#include "StackTraceForm.h"

#include <gtest/gtest.h>

namespace tarnwicktest {
namespace {

TEST(StackTrace, StartsWithTheHeaderAndHasAtMost64LinesOfTheForm) {
    const std::string text = StackTrace::instance().getCurrentStackTrace();
    expectStackTraceForm(text);
}

// The release preset builds with -g: this file's own frame is resolved with its line.
TEST(StackTrace, NamesThisSourceFileWithALine) {
    const std::string text = StackTrace::instance().getCurrentStackTrace();
    EXPECT_NE(lineNaming(text, "StackTraceTest.cpp"), "") << text;
}

// At most 64 addresses, however deep the stack. The empty asm keeps every frame a real call.
__attribute__((noinline)) int deep(int depth, std::string& text) {
    if (depth == 0) {
        text = StackTrace::instance().getCurrentStackTrace();
        return 0;
    }
    int below = deep(depth - 1, text);
    asm volatile("" : "+r"(below));
    return below + 1;
}

TEST(StackTrace, DeepStacksStopAt64Addresses) {
    std::string text;
    EXPECT_EQ(deep(100, text), 100);
    expectStackTraceForm(text);
    EXPECT_EQ(lineCount(text), 64u) << text;
}

} // namespace
} // namespace tarnwicktest
