#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class JsonWriter;

namespace i3s {

// Summary of a float attribute's value counts: moments, a fixed histogram and the value
// frequencies. Without values every number is 0 and the frequency list is empty.
class FloatAnalyzer {
public:
    class Histogram {
    public:
        virtual ~Histogram();
        // The "histogram" member.
        void write(JsonWriter& json) const;

        double minimum = 0;
        double maximum = 0;
        std::vector<std::uint32_t> counts;
    };

    class FixedHistogram final : public Histogram {
    public:
        static constexpr std::uint32_t BINS = 256;
        FixedHistogram(const std::map<double, std::int32_t>& values, double minimum, double maximum);
        std::uint32_t bins = BINS;
    };

    // Longest "mostFrequentValues" list.
    static constexpr std::size_t MAX_FREQUENT_VALUES = 500;

    explicit FloatAnalyzer(const std::map<double, std::int32_t>& values);

    // The members of the open "stats" object.
    void write(JsonWriter& json) const;

    std::int64_t count = 0;
    double min = 0;
    double max = 0;
    double sum = 0;
    double avg = 0;
    double variance = 0;
    double stddev = 0;
    std::vector<std::pair<std::int32_t, double>> frequencies; // ascending by (count, value)
    std::unique_ptr<Histogram> histogram;
};

} // namespace i3s
