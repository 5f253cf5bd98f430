/*
 * Condenses the report values of an object into running totals per key and per key group, then
 * writes them as JSON arrays. A value goes to its own key and, for a dotted key, also to the
 * group's entry. The writer needs the finished summary, since the shares are taken against group
 * totals.
 */
#include "webscene/ReportStatistics.h"

#include "common/JsonWriter.h"

#include <cmath>

namespace {

// a in percent of b with two decimals; 100 when b is 0.
double percentage(double a, double b) {
    // Scaling by 10000 before rounding keeps two decimals: 1 of 3 gives 3333.33, then 3333, then
    // 33.33.
    return b == 0.0 ? 100.0 : std::rint(a / b * 10000.0) / 100.0;
}

// The key's group: the text before its first "."; false for a key without one.
bool groupOf(const std::string& key, std::string& group) {
    const std::size_t dot = key.find('.');
    if (dot == std::string::npos)
        return false;
    group.assign(key, 0, dot);
    return true;
}

template <class Values>
void addAll(std::map<std::string, ReportStatistics>& summary, const std::map<std::string, Values>& reports,
            double (*toNumber)(typename Values::value_type)) {
    std::string group;
    for (const auto& [key, values] : reports) {
        // References into a std::map survive later insertions, so entry stays valid when the
        // group's entry is created next. Both are created even if the key has no values.
        ReportStatistics& entry = summary[key];
        ReportStatistics* groupEntry = groupOf(key, group) ? &summary[group] : nullptr;
        for (const auto& value : values) {
            const double x = toNumber(value);
            entry.add(x);
            if (groupEntry != nullptr)
                groupEntry->add(x);
        }
    }
}

double number(double value) {
    return value;
}

// NaN makes add raise the count but leave sum, min and max alone.
template <class T> double notANumber(T) {
    return std::numeric_limits<double>::quiet_NaN();
}

} // namespace

void ReportStatistics::add(double value) {
    ++count;
    if (!std::isfinite(value))
        return;
    // The first finite value replaces both start limits, so min and max mean something only once
    // numericCount is above 0.
    ++numericCount;
    sum += value;
    min = std::min(min, value);
    max = std::max(max, value);
}

std::map<std::string, ReportStatistics> summarizeReports(const ReportValues& reports) {
    std::map<std::string, ReportStatistics> summary;
    addAll(summary, reports.floats, &number);
    addAll(summary, reports.bools, &notANumber<bool>);
    addAll(summary, reports.strings, &notANumber<std::string>);
    return summary;
}

void writeWebSceneReports(JsonWriter& writer, const ReportValues& reports) {
    const std::map<std::string, ReportStatistics> summary = summarizeReports(reports);
    writer.String("reports").StartObject();
    std::string group;
    for (const auto& [key, s] : summary) {
        // The lookup cannot fail, because addAll creates the group of each dotted key. A group
        // name holds no dot, so groups do not nest: "a.b.c" belongs to "a".
        const ReportStatistics* g = groupOf(key, group) ? &summary.at(group) : nullptr;
        const bool numbers = s.numericCount > 0;
        writer.String(key.data(), static_cast<std::uint32_t>(key.size()));
        writer.StartArray();
        writer.Uint64(s.count);
        writer.Double(g == nullptr ? 100.0 : percentage(static_cast<double>(s.count), static_cast<double>(g->count)));
        writer.Double(s.sum);
        writer.Double(g == nullptr ? 100.0 : percentage(s.sum, g->sum));
        writer.Double(numbers ? s.sum / static_cast<double>(s.numericCount) : 0.0);
        // Without finite numbers min and max still hold their start limits, so 0 is written
        // instead.
        writer.Double(numbers ? s.min : 0.0);
        writer.Double(numbers ? s.max : 0.0);
        writer.Uint64(s.count - s.numericCount);
        writer.EndArray();
    }
    writer.EndObject();
}
