// The one start-up of GLEW per process. The flag is process-wide, so every case runs in a child
// process of its own (a death test re-running this executable), whatever ran before it.
#include "GLCallLog.h"
#include "gl/GLStartup.h"
#include "gltest/GLContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

using gltest::glCallLog;
using renderer::GLCallId;

// Runs the case in a fresh process; the process exits 0 when every check of the case held.
#define IN_A_PROCESS_OF_ITS_OWN(body)                                                                                  \
    do {                                                                                                               \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                                                \
        EXPECT_EXIT(                                                                                                   \
            {                                                                                                          \
                body;                                                                                                  \
                std::exit(::testing::Test::HasFailure() ? 1 : 0);                                                      \
            },                                                                                                         \
            ::testing::ExitedWithCode(0), "");                                                                         \
    } while (false)

void failedStartThenSuccess() {
    std::string errors = "before|";
    glCallLog().reset();
    try {
        renderer::initGlew(errors);
        ADD_FAILURE() << "initGlew without a context succeeded";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "GLEW init error: Missing GL version");
    }
    EXPECT_EQ(errors, "before|");
    EXPECT_EQ(glCallLog().count(GLCallId::GlewInit), 1u);
    EXPECT_EQ(glCallLog().count(GLCallId::GetError), 0u);

    // The flag stayed unset: with a context the next call runs glewInit again and succeeds.
    gltest::GLContext context;
    glCallLog().reset();
    renderer::initGlew(errors);
    EXPECT_EQ(errors, "before|");
    EXPECT_EQ(glCallLog().count(GLCallId::GlewInit), 1u);
    EXPECT_EQ(glCallLog().count(GLCallId::GetError), 1u);
}

void secondCallMakesNoGLCall() {
    gltest::GLContext context;
    std::string errors;
    renderer::initGlew(errors);
    glCallLog().reset();
    renderer::initGlew(errors);
    EXPECT_EQ(glCallLog().total(), 0u);
    EXPECT_EQ(errors, "");
}

void pendingErrorsAreReportedAndCountAsDone() {
    gltest::GLContext context;
    glCallLog().reset();
    glCallLog().scriptedErrors = {0x0501 /* GL_INVALID_VALUE */, 0};
    std::string errors;
    renderer::initGlew(errors);
    EXPECT_EQ(errors, "GL errors after initGlew: glError: invalid value\n");
    glCallLog().reset();
    renderer::initGlew(errors);
    EXPECT_EQ(glCallLog().total(), 0u);
}

TEST(GLStartup, WithoutAContextItThrowsAndTheNextCallTriesAgain) {
    IN_A_PROCESS_OF_ITS_OWN(failedStartThenSuccess());
}

TEST(GLStartup, ASecondCallAfterASuccessMakesNoGLCall) {
    IN_A_PROCESS_OF_ITS_OWN(secondCallMakesNoGLCall());
}

TEST(GLStartup, PendingErrorsAreReportedAndTheStartCountsAsDone) {
    IN_A_PROCESS_OF_ITS_OWN(pendingErrorsAreReportedAndCountAsDone());
}

} // namespace
