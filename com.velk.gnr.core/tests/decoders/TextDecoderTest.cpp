// The text decoder: one shared text per decode, nothing on failure.
#include "decoders/TextDecoder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace {

// Checks that decoding replaces whatever the result list held with one shared text, and that
// ill-formed input throws and leaves the list as it was.
TEST(TextDecoder, ReplacesTheResultsWithOneText) {
    // A hex escape takes in every hex digit that follows, so the text after the mark must not
    // begin with a to f or a digit.
    std::istringstream stream("\xEF\xBB\xBFline\r\n\x0C\tend");
    std::vector<std::shared_ptr<gnrx::Content>> results{nullptr, nullptr};
    std::wstring warnings;
    core::TextDecoder decoder;
    EXPECT_EQ(decoder.getContentType(), gnr::CT_STRING);
    decoder.decode(results, stream, nullptr, L"a.txt", nullptr, warnings);
    ASSERT_EQ(results.size(), 1u);
    const auto text = std::dynamic_pointer_cast<gnrx::CTString>(results.front());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(*text->getString(), L"line\n?\tend");
    EXPECT_EQ(text->getString(), text->getString()); // shared, not copied
    EXPECT_TRUE(warnings.empty());
}

TEST(TextDecoder, IllFormedTextAppendsNothing) {
    std::istringstream stream("ok\xFF");
    // The null entry must survive, so the list may be changed only once the text has been read.
    std::vector<std::shared_ptr<gnrx::Content>> results{nullptr};
    std::wstring warnings;
    try {
        core::TextDecoder().decode(results, stream, nullptr, L"a.txt", nullptr, warnings);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Ill-formed UTF-8 at byte offset 2");
    }
    EXPECT_EQ(results.size(), 1u);
    EXPECT_EQ(results.front(), nullptr);
}

} // namespace
