#include "scenelayer/FloatAnalyzer.h"

#include "common/JsonWriter.h"

#include <algorithm>
#include <cmath>

namespace i3s {

namespace {

// The single-precision 1e-25, widened.
constexpr double EQUAL_RANGE = static_cast<double>(1e-25f);

} // namespace

FloatAnalyzer::Histogram::~Histogram() = default;

void FloatAnalyzer::Histogram::write(JsonWriter& json) const {
    json.String("histogram").StartObject();
    json.String("minimum").Double(minimum);
    json.String("maximum").Double(maximum);
    json.String("counts").StartArray();
    for (std::uint32_t c : counts)
        json.Uint(c);
    json.EndArray().EndObject();
}

FloatAnalyzer::FixedHistogram::FixedHistogram(const std::map<double, std::int32_t>& values, double min, double max) {
    minimum = min;
    maximum = max;
    counts.assign(BINS, 0);
    const double range = maximum - minimum;
    for (const auto& [v, c] : values) {
        std::uint32_t bin = 0;
        if (!(std::abs(range) < EQUAL_RANGE)) {
            const double clamped = std::clamp(v, minimum, maximum);
            bin = std::min(static_cast<std::uint32_t>(BINS * (clamped - minimum) / range), BINS - 1);
        }
        counts[bin] += static_cast<std::uint32_t>(c);
    }
}

FloatAnalyzer::FloatAnalyzer(const std::map<double, std::int32_t>& values) {
    if (values.empty()) {
        histogram = std::make_unique<FixedHistogram>(values, 0.0, 0.0);
        return;
    }
    for (const auto& [v, c] : values) {
        count += c;
        sum += c * v;
    }
    min = values.begin()->first;
    max = values.rbegin()->first;
    avg = sum / static_cast<double>(count);
    for (const auto& [v, c] : values)
        variance += c * (v - avg) * (v - avg);
    variance /= static_cast<double>(count);
    stddev = std::sqrt(variance);
    histogram = std::make_unique<FixedHistogram>(values, min, max);
    frequencies.reserve(values.size());
    for (const auto& [v, c] : values)
        frequencies.emplace_back(c, v);
    std::sort(frequencies.begin(), frequencies.end());
}

void FloatAnalyzer::write(JsonWriter& json) const {
    json.String("min").Double(min);
    json.String("max").Double(max);
    json.String("sum").Double(sum);
    json.String("avg").Double(avg);
    json.String("variance").Double(variance);
    json.String("stddev").Double(stddev);
    histogram->write(json);
    json.String("mostFrequentValues").StartArray();
    const std::size_t n = std::min(frequencies.size(), MAX_FREQUENT_VALUES);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& [c, v] = frequencies[frequencies.size() - 1 - i];
        json.StartObject().String("value").Double(v).String("count").Int(c).EndObject();
    }
    json.EndArray();
}

} // namespace i3s
