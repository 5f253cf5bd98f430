#pragma once

// The summaries the sum and summarizing accumulators finish with: each turns one group's reports
// into a new reports object of per-key results; Summary::run applies one to every group. Keys
// are ordered by their UTF-16 code units. Derived keys and result strings are new string objects.
#include "gnrx/Reports.h"
#include "gnrx/ReportsAccumulator.h"

#include "util/base/UTF16.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace core {

class Summary {
public:
    virtual ~Summary() = default;
    // A new object; the input (possibly an empty pointer) is not changed.
    virtual std::shared_ptr<gnrx::Reports> summarize(const std::shared_ptr<gnrx::Reports>& reports) const = 0;

    // Every group of input gets an entry in output: the summary of its reports, appended to the
    // entry when output already has one, so summaries run one after the other concatenate.
    void run(const gnrx::ReportsMap& input, gnrx::ReportsMap& output) const;
};

// Per key text of any type, its number of values ("_n"), as floats.
class Cardinality final : public Summary {
public:
    std::shared_ptr<gnrx::Reports> summarize(const std::shared_ptr<gnrx::Reports>& reports) const override;
};

// Takes the values of one key (of the type of the first value seen) and writes its results.
// Texts it is handed stay alive until write returns.
class Handler {
public:
    virtual ~Handler() = default;
    virtual void handle(std::wstring_view value);
    virtual void handle(bool value);
    virtual void handle(double value);
    virtual void write(std::wstring_view key, gnrx::Reports& out) const = 0;
};

// Summaries whose results come from one handler per key. The key texts of the map view the
// report keys, so it lives no longer than the reports.
class HandlerSummary : public Summary {
public:
    using Handlers = std::map<std::wstring_view, std::unique_ptr<Handler>, util::UTF16Less>;

    std::shared_ptr<gnrx::Reports> summarize(const std::shared_ptr<gnrx::Reports>& reports) const override;
    // Walks floats, then bools, then strings: the first value of a key makes its handler.
    Handlers createHandlers(const gnrx::Reports& reports) const;

protected:
    virtual std::unique_ptr<Handler> makeFloatHandler() const = 0;
    virtual std::unique_ptr<Handler> makeBoolHandler() const = 0;
    virtual std::unique_ptr<Handler> makeStringHandler() const = 0;
};

// The values most often reported; of equally frequent ones the one reported first.
class StringTally {
public:
    void enter(std::wstring_view value);
    std::wstring_view value() const;

private:
    struct Entry {
        std::wstring_view text;
        std::uint64_t count;
    };
    std::unordered_map<std::wstring_view, std::size_t> mIndex; // text -> position in mEntries
    std::vector<Entry> mEntries;                               // in order of first report
};

// "_min" and "_max" per key.
class MinMax final : public HandlerSummary {
public:
    class FloatMinMaxer;
    class BoolMinMaxer;
    class StringMinMaxer;

protected:
    std::unique_ptr<Handler> makeFloatHandler() const override;
    std::unique_ptr<Handler> makeBoolHandler() const override;
    std::unique_ptr<Handler> makeStringHandler() const override;
};

// The sum per key, under the key itself.
class Sum : public HandlerSummary {
public:
    // A sum written under the key followed by the suffix.
    template <class T> class GeneralSum : public Handler {
    public:
        explicit GeneralSum(std::wstring_view suffix) : mSuffix(suffix) {}
        virtual T sum() const = 0;

    protected:
        std::wstring_view mSuffix;
    };
    class FloatSum;
    class BoolSum;
    class StringSum;

protected:
    std::unique_ptr<Handler> makeFloatHandler() const override;
    std::unique_ptr<Handler> makeBoolHandler() const override;
    std::unique_ptr<Handler> makeStringHandler() const override;
};

// "_sum" and "_avg" per key.
class AvgSum final : public Sum {
public:
    class FloatAvgSum;
    class BoolAvgSum;
    class StringAvgSum;

protected:
    std::unique_ptr<Handler> makeFloatHandler() const override;
    std::unique_ptr<Handler> makeBoolHandler() const override;
    std::unique_ptr<Handler> makeStringHandler() const override;
};

} // namespace core
