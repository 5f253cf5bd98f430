/*
 * Reduces each group's reports to per-key results. Summary::run calls the virtual summarize for a
 * group and stores or appends what it returns. Cardinality counts directly, while MinMax, Sum and
 * AvgSum go through HandlerSummary, which makes one Handler per key text, feeds it the values and
 * then has it write. Handlers and tallies keep views of the input strings instead of copies, so
 * the input reports must stay alive until the last write; text is copied only when a result is
 * written.
 */
#include "reports/ReportSummaries.h"

#include "constants/ReportConstants.h"

#include <iterator>
#include <limits>
#include <utility>

namespace core {

namespace {

using Key = gnrx::Reports::Key;

// A null pointer reads as empty text, so null and empty keys end up in the same group. The view is
// valid only as long as the string object it came from.
std::wstring_view textOf(const Key& text) {
    return text ? std::wstring_view(*text) : std::wstring_view();
}

// The result owns a copy of both parts, so it may outlive the views passed in.
Key derivedKey(std::wstring_view key, std::wstring_view suffix) {
    std::wstring text;
    text.reserve(key.size() + suffix.size());
    text.append(key).append(suffix);
    return std::make_shared<const std::wstring>(std::move(text));
}

Key newText(std::wstring_view text) {
    return std::make_shared<const std::wstring>(text);
}

template <class T> void moveAppend(std::vector<T>& target, std::vector<T>& source) {
    target.insert(target.end(), std::make_move_iterator(source.begin()), std::make_move_iterator(source.end()));
}

// A strict order: equal texts are not before each other, so a tie leaves the current minimum or
// maximum in place.
bool before(std::wstring_view a, std::wstring_view b) {
    return util::compareUTF16(a, b) < 0;
}

} // namespace

void Summary::run(const gnrx::ReportsMap& input, gnrx::ReportsMap& output) const {
    for (const auto& [key, reports] : input) {
        std::shared_ptr<gnrx::Reports> summary = summarize(reports);
        // The pointer is copied in, not moved, so summary still refers to the new object when the
        // key exists already and its elements have to be appended below.
        const auto [entry, inserted] = output.try_emplace(key, summary);
        if (inserted)
            continue;
        // An entry may exist with a null pointer; it takes over the summary, since there is
        // nothing to append to.
        if (!entry->second) {
            entry->second = std::move(summary);
            continue;
        }
        // The summary is ours alone: its elements move.
        moveAppend(entry->second->bools, summary->bools);
        moveAppend(entry->second->floats, summary->floats);
        moveAppend(entry->second->strings, summary->strings);
    }
}

std::shared_ptr<gnrx::Reports> Cardinality::summarize(const std::shared_ptr<gnrx::Reports>& reports) const {
    auto out = std::make_shared<gnrx::Reports>();
    if (!reports)
        return out;
    // Counted per key object (reports of one rule share them), then per text in order: texts are
    // compared only once per distinct key object.
    std::unordered_map<const std::wstring*, std::uint64_t> perObject;
    for (const auto& report : reports->bools)
        ++perObject[report.first.get()];
    for (const auto& report : reports->floats)
        ++perObject[report.first.get()];
    for (const auto& report : reports->strings)
        ++perObject[report.first.get()];
    // Distinct key objects can carry the same text: counts of 2 and 1 under two objects reading
    // "h" become one entry of 3. A null key counts as empty text.
    std::map<std::wstring_view, std::uint64_t, util::UTF16Less> counts;
    for (const auto& [object, count] : perObject)
        counts[object != nullptr ? std::wstring_view(*object) : std::wstring_view()] += count;
    out->floats.reserve(counts.size());
    for (const auto& [key, count] : counts)
        out->floats.emplace_back(derivedKey(key, constants::REPORT_SUFFIX_N), static_cast<double>(count));
    return out;
}

// The base ignores each value. A handler overrides the overload of its own type, so values of
// another type under the same key drop out: with float 2.0 and bool true under one key, the float
// handler takes 2.0 and the bool lands here.
void Handler::handle(std::wstring_view) {}
void Handler::handle(bool) {}
void Handler::handle(double) {}

// Null input gives an empty object, not a null pointer. Writing happens in key order and while
// reports is still held by the caller, because the map keys and the handlers view its texts.
std::shared_ptr<gnrx::Reports> HandlerSummary::summarize(const std::shared_ptr<gnrx::Reports>& reports) const {
    auto out = std::make_shared<gnrx::Reports>();
    if (!reports)
        return out;
    const Handlers handlers = createHandlers(*reports);
    for (const auto& [key, handler] : handlers)
        handler->write(key, *out);
    return out;
}

HandlerSummary::Handlers HandlerSummary::createHandlers(const gnrx::Reports& reports) const {
    // Found by key object, else by text, while walking; ordered once at the end.
    std::unordered_map<std::wstring_view, std::unique_ptr<Handler>> found;
    std::unordered_map<const std::wstring*, Handler*> byObject;
    // Looks up by pointer first, so a text is hashed only once per distinct key object; make runs
    // only when the text is new too. The returned reference and the pointers in byObject survive a
    // rehash of found, since each handler lives on the heap behind its unique_ptr.
    const auto handlerOf = [&](const Key& key, std::unique_ptr<Handler> (HandlerSummary::*make)() const) -> Handler& {
        const auto [known, fresh] = byObject.try_emplace(key.get(), nullptr);
        // The null placed by try_emplace is replaced before the lambda returns, so a key object
        // met before has a handler here.
        if (!fresh)
            return *known->second;
        auto [entry, inserted] = found.try_emplace(textOf(key));
        if (inserted)
            entry->second = (this->*make)();
        known->second = entry->second.get();
        return *entry->second;
    };
    for (const auto& [key, value] : reports.floats)
        handlerOf(key, &HandlerSummary::makeFloatHandler).handle(value);
    for (const auto& [key, value] : reports.bools)
        handlerOf(key, &HandlerSummary::makeBoolHandler).handle(value);
    for (const auto& [key, value] : reports.strings)
        handlerOf(key, &HandlerSummary::makeStringHandler).handle(textOf(value));
    // The texts are already unique, so no handler is lost on the way into the ordered map.
    // byObject is not used after this.
    return Handlers(std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
}

// The index holds positions, not pointers, because mEntries may reallocate as it grows. The size
// passed to try_emplace is read before push_back and is therefore the position the new entry gets.
void StringTally::enter(std::wstring_view value) {
    const auto [found, inserted] = mIndex.try_emplace(value, mEntries.size());
    if (inserted)
        mEntries.push_back({value, 1});
    else
        ++mEntries[found->second].count;
}

std::wstring_view StringTally::value() const {
    const Entry* best = nullptr;
    for (const Entry& entry : mEntries) {
        // Strictly greater, so the earlier entry wins a tie: b, a, a, b counts two of each and
        // gives b.
        if (best == nullptr || entry.count > best->count)
            best = &entry;
    }
    return best != nullptr ? best->text : std::wstring_view();
}

// MinMax

class MinMax::FloatMinMaxer final : public Handler {
public:
    using Handler::handle;
    // NaN is never below the minimum nor above the maximum.
    void handle(double value) override {
        if (value < mMin)
            mMin = value;
        if (value > mMax)
            mMax = value;
    }
    void write(std::wstring_view key, gnrx::Reports& out) const override {
        out.floats.emplace_back(derivedKey(key, constants::REPORT_SUFFIX_MIN), mMin);
        out.floats.emplace_back(derivedKey(key, constants::REPORT_SUFFIX_MAX), mMax);
    }

private:
    // Both start at the far end of the range, so a first value of 3.0 replaces both and gives 3.0
    // twice.
    double mMin = std::numeric_limits<double>::max();
    double mMax = -std::numeric_limits<double>::max();
};

class MinMax::BoolMinMaxer final : public Handler {
public:
    using Handler::handle;
    void handle(bool value) override {
        // With false below true, the minimum is the "and" of the values and the maximum the "or":
        // true, then false gives false and true.
        mMin = mMin && value;
        mMax = mMax || value;
    }
    void write(std::wstring_view key, gnrx::Reports& out) const override {
        out.bools.emplace_back(derivedKey(key, constants::REPORT_SUFFIX_MIN), mMin);
        out.bools.emplace_back(derivedKey(key, constants::REPORT_SUFFIX_MAX), mMax);
    }

private:
    bool mMin = true;
    bool mMax = false;
};

// An empty value is no value: it neither becomes the minimum nor displaces one, so the result
// does not depend on where it stands. A key of only empty values gives the empty string twice.
class MinMax::StringMinMaxer final : public Handler {
public:
    using Handler::handle;
    void handle(std::wstring_view value) override {
        if (value.empty())
            return;
        // Empty values were turned away above, so an empty mMin can only mean that no value has
        // been taken yet; the first one sets both ends.
        if (mMin.empty()) {
            mMin = value;
            mMax = value;
            return;
        }
        if (before(value, mMin))
            mMin = value;
        if (before(mMax, value))
            mMax = value;
    }
    void write(std::wstring_view key, gnrx::Reports& out) const override {
        out.strings.emplace_back(derivedKey(key, constants::REPORT_SUFFIX_MIN), newText(mMin));
        out.strings.emplace_back(derivedKey(key, constants::REPORT_SUFFIX_MAX), newText(mMax));
    }

private:
    // Views of reported strings; write copies them into new string objects.
    std::wstring_view mMin;
    std::wstring_view mMax;
};

std::unique_ptr<Handler> MinMax::makeFloatHandler() const {
    return std::make_unique<FloatMinMaxer>();
}
std::unique_ptr<Handler> MinMax::makeBoolHandler() const {
    return std::make_unique<BoolMinMaxer>();
}
std::unique_ptr<Handler> MinMax::makeStringHandler() const {
    return std::make_unique<StringMinMaxer>();
}

// Sum

class Sum::FloatSum : public GeneralSum<double> {
public:
    using GeneralSum::GeneralSum;
    using Handler::handle;
    void handle(double value) override { mSum += value; }
    double sum() const override { return mSum; }
    void write(std::wstring_view key, gnrx::Reports& out) const override {
        out.floats.emplace_back(derivedKey(key, mSuffix), sum());
    }

protected:
    // Protected because FloatAvgSum divides it by its own count.
    double mSum = 0.0;
};

// The sum of booleans is their "or". It is kept as a count of the true ones, not as a flag,
// because BoolAvgSum compares that count with the number of values.
class Sum::BoolSum : public GeneralSum<bool> {
public:
    using GeneralSum::GeneralSum;
    using Handler::handle;
    void handle(bool value) override {
        if (value)
            ++mTrueCount;
    }
    bool sum() const override { return mTrueCount > 0; }
    void write(std::wstring_view key, gnrx::Reports& out) const override {
        out.bools.emplace_back(derivedKey(key, mSuffix), sum());
    }

protected:
    std::uint64_t mTrueCount = 0;
};

// Strings are not concatenated: the most frequent one stands for the sum.
class Sum::StringSum : public GeneralSum<std::wstring_view> {
public:
    using GeneralSum::GeneralSum;
    using Handler::handle;
    void handle(std::wstring_view value) override { mTally.enter(value); }
    std::wstring_view sum() const override { return mTally.value(); }
    void write(std::wstring_view key, gnrx::Reports& out) const override {
        out.strings.emplace_back(derivedKey(key, mSuffix), newText(sum()));
    }

protected:
    StringTally mTally;
};

// The empty suffix makes the result key read the same as the reported key, though it is a new
// string object.
std::unique_ptr<Handler> Sum::makeFloatHandler() const {
    return std::make_unique<FloatSum>(std::wstring_view());
}
std::unique_ptr<Handler> Sum::makeBoolHandler() const {
    return std::make_unique<BoolSum>(std::wstring_view());
}
std::unique_ptr<Handler> Sum::makeStringHandler() const {
    return std::make_unique<StringSum>(std::wstring_view());
}

// AvgSum

class AvgSum::FloatAvgSum final : public Sum::FloatSum {
public:
    FloatAvgSum() : FloatSum(constants::REPORT_SUFFIX_SUM) {}
    using FloatSum::handle;
    void handle(double value) override {
        // The base call adds to mSum; leaving it out would count a value that is not in the sum.
        FloatSum::handle(value);
        ++mCount;
    }
    // The count is not zero here: createHandlers makes a float handler only for a float value and
    // hands it over at once. Values 1.0, 2.0 and 6.0 give 9.0 / 3 = 3.0.
    double average() const { return mSum / static_cast<double>(mCount); }
    void write(std::wstring_view key, gnrx::Reports& out) const override {
        FloatSum::write(key, out);
        out.floats.emplace_back(derivedKey(key, constants::REPORT_SUFFIX_AVG), average());
    }

private:
    std::uint64_t mCount = 0;
};

class AvgSum::BoolAvgSum final : public Sum::BoolSum {
public:
    BoolAvgSum() : BoolSum(constants::REPORT_SUFFIX_SUM) {}
    using BoolSum::handle;
    void handle(bool value) override {
        BoolSum::handle(value);
        // False values count too, as average() needs the total: one true of two gives 2 >= 2, so
        // true; one of three gives 2 >= 3, so false.
        ++mCount;
    }
    // True when at least half of the values are.
    bool average() const { return 2 * mTrueCount >= mCount; }
    void write(std::wstring_view key, gnrx::Reports& out) const override {
        BoolSum::write(key, out);
        out.bools.emplace_back(derivedKey(key, constants::REPORT_SUFFIX_AVG), average());
    }

private:
    std::uint64_t mCount = 0;
};

// Sum and average of strings are the same text, so write asks the tally once and lets both results
// share one string object.
class AvgSum::StringAvgSum final : public Sum::StringSum {
public:
    StringAvgSum() : StringSum(constants::REPORT_SUFFIX_SUM) {}
    std::wstring_view average() const { return mTally.value(); }
    void write(std::wstring_view key, gnrx::Reports& out) const override {
        const Key value = newText(sum());
        out.strings.emplace_back(derivedKey(key, mSuffix), value);
        out.strings.emplace_back(derivedKey(key, constants::REPORT_SUFFIX_AVG), value);
    }
};

std::unique_ptr<Handler> AvgSum::makeFloatHandler() const {
    return std::make_unique<FloatAvgSum>();
}
std::unique_ptr<Handler> AvgSum::makeBoolHandler() const {
    return std::make_unique<BoolAvgSum>();
}
std::unique_ptr<Handler> AvgSum::makeStringHandler() const {
    return std::make_unique<StringAvgSum>();
}

} // namespace core
