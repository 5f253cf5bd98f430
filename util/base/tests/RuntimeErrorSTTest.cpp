/*
 * Checks that the exception keeps its message and trace text when copied, and that a handler for
 * std::exception catches it.
 */
#include "util/base/RuntimeErrorST.h"

#include <gtest/gtest.h>

TEST(RuntimeErrorST, KeepsMessageAndTraceThroughCopies) {
    const util::RuntimeErrorST error("Merge failed : Vertex (1, 2, 3) not found in octree.");
    EXPECT_STREQ(error.what(), "Merge failed : Vertex (1, 2, 3) not found in octree.");
    // The trace is expected to be this fixed text, not a list of frames.
    EXPECT_EQ(error.stackTrace(), "<Stacktrace not available>");

    const util::RuntimeErrorST copy(error);
    EXPECT_STREQ(copy.what(), error.what());
    EXPECT_EQ(copy.stackTrace(), error.stackTrace());
}

TEST(RuntimeErrorST, IsCaughtAsStdException) {
    try {
        throw util::RuntimeErrorST("");
    } catch (const std::exception& e) {
        // An empty message must come back empty, with no text put in its place.
        EXPECT_STREQ(e.what(), "");
    }
}
