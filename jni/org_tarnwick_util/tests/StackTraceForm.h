/*
 * Helpers that check the text of a stack trace. expectStackTraceForm tests the header and hands
 * the lines after it to isTraceLine, which lineNaming also uses before it accepts a line that
 * names a file.
 */
#pragma once

#include "org_tarnwick_util/StackTrace.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace tarnwicktest {

// Counts the lines after the first. Without a newline, npos + 1 wraps to 0 and the whole text is
// counted.
inline std::size_t lineCount(const std::string& text) {
    std::istringstream lines(text.substr(text.find('\n') + 1));
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line);) {
        ++count;
    }
    return count;
}

// "0x<16 lower-case hex digits> : <file> : <line>" or "0x<16 lower-case hex digits> : <?>".
inline bool isTraceLine(const std::string& line) {
    // 2 for "0x", 16 digits and 3 for the separator make 21, so 22 leaves at least one character
    // of location and keeps the fixed offsets in range.
    if (line.size() < 22 || line.compare(0, 2, "0x") != 0 || line.compare(18, 3, " : ") != 0) {
        return false;
    }
    for (std::size_t i = 2; i < 18; ++i) {
        const char c = line[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    const std::string location = line.substr(21);
    if (location == "<?>") {
        return true;
    }
    // The last separator is taken, so a file name may hold " : " itself.
    const std::size_t colon = location.rfind(" : ");
    if (colon == std::string::npos || colon == 0 || colon + 3 == location.size()) {
        return false;
    }
    return location.find_first_not_of("0123456789", colon + 3) == std::string::npos;
}

// The line of `text` that names `file` with a line number, or "".
inline std::string lineNaming(const std::string& text, const std::string& file) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find(file + " : ");
        if (isTraceLine(line) && at != std::string::npos && (at == 0 || line[at - 1] == '/')) {
            return line;
        }
    }
    return "";
}

// "Stacktrace:\n", then at most 64 lines of the form above.
inline void expectStackTraceForm(const std::string& text) {
    ASSERT_EQ(text.rfind("Stacktrace:\n", 0), 0u) << text;
    // The check above returns on failure, so back() is not reached with an empty text.
    ASSERT_EQ(text.back(), '\n') << text;
    std::istringstream lines(text.substr(12));
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        EXPECT_TRUE(isTraceLine(line)) << line;
    }
    EXPECT_GE(count, 1u);
    EXPECT_LE(count, 64u);
}

} // namespace tarnwicktest
