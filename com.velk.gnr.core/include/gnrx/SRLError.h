#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace gnrx {

// A rule error, warning or info of a derivation: its level (0 error, 1 warning, 2 info), the
// method it happened in and the code position there (-1 when unknown), and its text.
class SRLError {
public:
    SRLError(std::int32_t level, std::int32_t methodId, std::int32_t pc, std::wstring message)
        : level(level), methodId(methodId), pc(pc), message(std::move(message)) {}

    std::int32_t level;
    std::int32_t methodId;
    std::int32_t pc;
    std::wstring message;
};

} // namespace gnrx
