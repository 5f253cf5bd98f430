/*
 * Pins the numeric status codes to their texts and checks how the status exception builds its own
 * text from them. The description lookup is tested first, because the exception's `what()` starts
 * with the same description. The remaining tests cover copying and catching the exception through
 * its standard base class.
 */
#include "gnr/Status.h"
#include "gnrx/StatusException.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

TEST(Status, EveryCodeHasItsFixedText) {
    // The codes are plain numbers rather than enumerators, so renumbering the enum fails here even
    // though other code would still compile. Texts are compared character by character, including
    // punctuation. Code 3 is a gap inside the range and gets the same fallback text as 50, 1000
    // and -1, which lie outside it.
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "Ok."},
        {1, "Unspecified error."},
        {2, "Out of memory."},
        {4, "Not all initial shapes could be generated. Check generate errors."},
        {5, "Initial shape not compatible with encoder."},
        {6, "File not found."},
        {7, "File already exists."},
        {8, "Could not open file."},
        {9, "Could not close file."},
        {10, "Could not write to file."},
        {11, "Could not read from file."},
        {12, "Could not seek in file."},
        {13, "Could not tell write position in file."},
        {14, "Seeking not supported by callback object."},
        {15, "Empty file."},
        {16, "Invalid URI."},
        {17, "StreamAdaptor not found."},
        {18, "ResolveMapProvider not found."},
        {19, "Decoder not found."},
        {20, "Encoder not found."},
        {21, "Unable to resolve."},
        {22, "Check error parameter."},
        {23, "Key not found."},
        {24, "Key already taken."},
        {25, "Key not supported."},
        {26, "String truncated."},
        {27, "Illegal callback object."},
        {28, "Illegal log handler."},
        {29, "Illegal log level."},
        {30, "Illegal value."},
        {31, "No rule file."},
        {32, "No initial shape."},
        {33, "SRB error."},
        {34, "Not initialized."},
        {35, "Already initialized."},
        {36, "Inconsistent texture parameters."},
        {37, "Canceled."},
        {38, "Unknown attribute."},
        {39, "Unknown rule."},
        {40, "Arguments mismatch."},
        {41, "Buffer to small."},
        {42, "Unknown format."},
        {43, "Encode failed"},
        {44, "Attributes already set."},
        {45, "Attributes not set."},
        {46, "Geometry already set."},
        {47, "Geometry not set."},
        {48, "Illegal geometry."},
        {49, "No geometry."},
        {3, "Unknown status code."},
        {50, "Unknown status code."},
        {1000, "Unknown status code."},
        {-1, "Unknown status code."},
    };
    // The code is streamed into the failure message because the fallback text alone would not show
    // which entry failed.
    for (const auto& [code, text] : cases)
        EXPECT_EQ(gnr::getStatusDescription(static_cast<gnr::Status>(code)), text) << "status " << code;
}

// An extra text is appended to the description after one space. Without it `what()` is the bare
// description, with no trailing space.
TEST(StatusException, WhatIsTheDescriptionOrDescriptionAndText) {
    const gnrx::StatusException bare(gnr::STATUS_ENCODER_NOT_FOUND);
    EXPECT_STREQ(bare.what(), "Encoder not found.");
    EXPECT_EQ(bare.getStatus(), gnr::STATUS_ENCODER_NOT_FOUND);

    const gnrx::StatusException withText(gnr::STATUS_ENCODER_NOT_FOUND, "com.example.Missing");
    EXPECT_STREQ(withText.what(), "Encoder not found. com.example.Missing");

    // Starts with a different status, so the checks below can pass only if the assignment replaces
    // both the status and the text.
    gnrx::StatusException copy(gnr::STATUS_OK);
    copy = withText;
    EXPECT_EQ(copy.getStatus(), gnr::STATUS_ENCODER_NOT_FOUND);
    EXPECT_STREQ(copy.what(), withText.what());
}

TEST(StatusException, IsCaughtAsStdException) {
    try {
        throw gnrx::StatusException(gnr::STATUS_SRB_ERROR, "bad magic");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "SRB error. bad magic");
    }
}
