#pragma once

// Exports of the export benches' scene into counting output callbacks (the web scene and scene
// layer benches). Include it after ExportBenchWorld.h in one bench program.
#include "ExportBenchWorld.h"

#include "gnr/SimpleOutputCallbacks.h"
#include "gnrtest/NullCallbacks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

namespace exportbench {

// Output that counts the bytes it is given (and keeps them when `keep` is set), numbers its
// entities, and notes when the first one opens and the first generate error.
class CountingOutput : public gnrtest::NullOutputCallbacks {
public:
    std::wstring firstError;
    gnr::Status generateError(size_t, gnr::Status, const wchar_t* message) override {
        if (firstError.empty() && message != nullptr)
            firstError = message;
        return gnr::STATUS_OK;
    }

    std::uintmax_t bytes = 0;
    std::vector<std::uint8_t>* keep = nullptr;
    std::chrono::steady_clock::time_point firstOpen{};
    bool opened = false;

    std::uint64_t open(const wchar_t*, gnr::ContentType, const wchar_t*, StringEncoding, OpenMode,
                       gnr::Status* status) override {
        if (!opened) {
            opened = true;
            firstOpen = std::chrono::steady_clock::now();
        }
        if (status != nullptr)
            *status = gnr::STATUS_OK;
        return ++mHandles;
    }
    gnr::Status write(std::uint64_t, const std::uint8_t* data, size_t size) override {
        bytes += size;
        if (keep != nullptr)
            keep->insert(keep->end(), data, data + size);
        return gnr::STATUS_OK;
    }
    gnr::Status write(std::uint64_t, const wchar_t* text) override {
        bytes += std::wcslen(text);
        return gnr::STATUS_OK;
    }

    std::uint64_t handles() const { return mHandles; }

private:
    std::uint64_t mHandles = 0;
};

// The benchmark body of an export into counting output: per run the generation of `shapes` with
// the encoder (the kept bytes cleared first); counters export_ms, finish_ms (from the first entity
// opened to the end of the call), bytes and triangles/s. The last run's output counts.
struct CountedExport {
    std::uintmax_t bytes = 0;
    std::uint64_t entities = 0;
};
inline CountedExport measureCountedExport(benchmark::State& state, const std::vector<const gnr::InitialShape*>& shapes,
                                          const wchar_t* encoder, const gnr::AttributeMap* options,
                                          std::vector<std::uint8_t>* keep = nullptr) {
    using Clock = std::chrono::steady_clock;
    double seconds = 0, finishSeconds = 0;
    CountedExport last;
    for (auto _ : state) {
        CountingOutput output;
        output.keep = keep;
        if (keep != nullptr)
            keep->clear();
        const gnr::AttributeMap* optionPointers[] = {options};
        const wchar_t* encoders[] = {encoder};
        const auto start = Clock::now();
        const gnr::Status status = gnr::generate(shapes.data(), shapes.size(), nullptr, encoders, 1, optionPointers,
                                                 &output, nullptr, nullptr);
        const auto end = Clock::now();
        if (status != gnr::STATUS_OK) {
            const std::string why = std::string(gnr::getStatusDescription(status)) + " " +
                                    std::string(output.firstError.begin(), output.firstError.end());
            state.SkipWithError(why.c_str());
            break;
        }
        seconds += std::chrono::duration<double>(end - start).count();
        if (output.opened)
            finishSeconds += std::chrono::duration<double>(end - output.firstOpen).count();
        last = {output.bytes, output.handles()};
    }
    const double runs = double(state.iterations());
    state.counters["export_ms"] = seconds / runs * 1e3;
    state.counters["finish_ms"] = finishSeconds / runs * 1e3;
    state.counters["bytes"] = double(last.bytes);
    state.counters["triangles/s"] = benchmark::Counter(double(TRIANGLES) * runs, benchmark::Counter::kIsRate);
    return last;
}

} // namespace exportbench
