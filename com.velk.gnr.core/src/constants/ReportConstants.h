#pragma once

#include <array>
#include <string_view>

namespace constants {

// Suffixes appended to a report's key by the summarising accumulator, in this order:
// sum, average, number of values, smallest and largest value.
inline constexpr std::wstring_view REPORT_SUFFIX_SUM = L"_sum";
inline constexpr std::wstring_view REPORT_SUFFIX_AVG = L"_avg";
inline constexpr std::wstring_view REPORT_SUFFIX_N = L"_n";
inline constexpr std::wstring_view REPORT_SUFFIX_MIN = L"_min";
inline constexpr std::wstring_view REPORT_SUFFIX_MAX = L"_max";

inline constexpr std::array<std::wstring_view, 5> REPORT_SUFFIXES = {
    REPORT_SUFFIX_SUM, REPORT_SUFFIX_AVG, REPORT_SUFFIX_N, REPORT_SUFFIX_MIN, REPORT_SUFFIX_MAX};

} // namespace constants
