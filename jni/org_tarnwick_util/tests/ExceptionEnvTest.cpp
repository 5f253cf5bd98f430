/*
 * Checks the text an Exception builds from its message and optional source location, and how
 * Env::set treats its overwrite flag. The rows of one table run in order in a single test, and the
 * Env rows share one environment variable, so each of them relies on the value left by the row
 * before.
 */
#include "org_tarnwick_util/Env.h"
#include "org_tarnwick_util/Exception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

bool endsWith(const std::string& text, const std::string& suffix) {
    // The size test comes first because the subtraction would wrap for a text shorter than the
    // suffix.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

struct Case {
    const char* what;
    std::function<void()> check;
};

// Exception texts and Env::set, one row each.
TEST(ExceptionAndEnv, Table) {
    const Case cases[] = {
        {"a message alone is what()",
         [] {
             const Exception e("plain message");
             EXPECT_STREQ(e.what(), "plain message");
         }},
        {"a message with a source location has no closing parenthesis",
         [] {
             const Exception e("M", __FILE__, 12);
             const std::string what = e.what();
             EXPECT_EQ(what.rfind("M (", 0), 0u) << what;
             // The directory part of __FILE__ depends on how the build names the source, so only
             // the start and the end of the text are compared.
             EXPECT_TRUE(endsWith(what, "ExceptionEnvTest.cpp : 12")) << what;
         }},
        {"a copy keeps the text, and it is caught as std::exception",
         [] {
             try {
                 const Exception original("copied", "f.cpp", -3);
                 // The thrown object is a copy, and original is destroyed during unwinding before
                 // the handler reads the text.
                 throw Exception(original);
             } catch (const std::exception& e) {
                 EXPECT_STREQ(e.what(), "copied (f.cpp : -3");
             }
         }},
        {"Env::set without overwrite on an unset variable sets it",
         [] {
             ::unsetenv("TARNWICK_ENV_TEST");
             // The variable is removed first, since the process may have inherited one of that
             // name.
             EXPECT_EQ(Env::get("TARNWICK_ENV_TEST"), nullptr);
             Env::set("TARNWICK_ENV_TEST", "first", 0);
             ASSERT_NE(Env::get("TARNWICK_ENV_TEST"), nullptr);
             EXPECT_STREQ(Env::get("TARNWICK_ENV_TEST"), "first");
         }},
        {"a second Env::set without overwrite keeps the first value",
         [] {
             // Needs the value "first" from the row above.
             Env::set("TARNWICK_ENV_TEST", "second", 0);
             EXPECT_STREQ(Env::get("TARNWICK_ENV_TEST"), "first");
         }},
        {"with overwrite the new value wins",
         [] {
             Env::set("TARNWICK_ENV_TEST", "third", 1);
             EXPECT_STREQ(Env::get("TARNWICK_ENV_TEST"), "third");
             // Reading through the C library as well shows that the process environment itself
             // changed.
             EXPECT_STREQ(std::getenv("TARNWICK_ENV_TEST"), "third");
         }},
    };
    for (const Case& c : cases) {
        // Names the row in any failure reported inside its function.
        SCOPED_TRACE(c.what);
        c.check();
    }
}

} // namespace
