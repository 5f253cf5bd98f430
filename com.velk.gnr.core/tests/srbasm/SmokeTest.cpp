/*
 * Prints a minimal file's listing; it has no expectations of its own.
 */
#include "srbasm/RuleFile.h"
#include <gtest/gtest.h>
TEST(Smoke, Builds) {
    srbasm::RuleFile f;
    f.startRule("Lot").code().ret();
    std::cout << f.listing();
}
