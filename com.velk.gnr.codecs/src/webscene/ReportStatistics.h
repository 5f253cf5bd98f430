#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

class JsonWriter;

// One entry of a web scene object's report summary.
struct ReportStatistics {
    std::uint64_t count = 0;        // values added
    std::uint64_t numericCount = 0; // finite numbers among them
    double sum = 0.0;               // of the finite numbers
    double min = std::numeric_limits<double>::max();
    double max = -std::numeric_limits<double>::max();

    // Counts the value; NaN and infinities count but are not numbers.
    void add(double value);
};

// Report values of one object by key (UTF-8), as the object collects them.
struct ReportValues {
    std::map<std::string, std::vector<double>> floats;
    std::map<std::string, std::vector<std::string>> strings;
    std::map<std::string, std::vector<bool>> bools;
};

// Summary by key (byte-wise order): every report key, and the group of each key that has one (the
// part before its first "."), over the values of the key and of the keys in the group. Bool and
// string values count as non-numbers.
std::map<std::string, ReportStatistics> summarizeReports(const ReportValues& reports);

// The "reports" member: per summary key an array of count, count share, sum, sum share, mean, min,
// max and non-numbers. Shares are percentages (two decimals) of the key's group, 100 for a key
// without group; mean, min and max are 0 without numbers.
void writeWebSceneReports(JsonWriter& writer, const ReportValues& reports);
