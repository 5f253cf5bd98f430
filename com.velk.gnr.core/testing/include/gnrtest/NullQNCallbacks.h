/*
 * Answers the application codec's deliveries with fixed values, so code that needs such callbacks
 * can run with no host behind it. The base templates answer the reports and stream calls, and the
 * class here adds open and the scene deliveries. It holds no state: no call changes the answer to
 * a later one, and no order of calls is checked.
 */
#pragma once

// Application-codec callbacks that take every delivery and keep nothing: open answers handle 1,
// every IQNCallbacks operation STATUS_OK, and no renderer, picker or intersector is offered.
// Hosts, tests and benches override what they use.

#include "gnrtest/NullCallbacks.h"
#include "qn/IQNCallbacks.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gnrtest {

// Passing IQNCallbacks as the base keeps a single inheritance chain, so an object of this class
// can be handed over directly as an IQNCallbacks.
class NullQNCallbacks : public NullOutputCallbacksOf<IQNCallbacks> {
public:
    // Each open answers the same handle, so two streams open at once cannot be told apart by it; a
    // test that needs that overrides this.
    std::uint64_t open(const wchar_t*, gnr::ContentType, const wchar_t*, StringEncoding, OpenMode,
                       gnr::Status* status = nullptr) override {
        // The status is optional and is written only when the caller passes one.
        if (status != nullptr)
            *status = gnr::STATUS_OK;
        return 1;
    }
    gnr::Status startGeometry(std::size_t) override { return gnr::STATUS_OK; }
    // None of the pointers or counts is read, so null arrays and counts that do not fit together
    // are accepted as well.
    gnr::Status addMesh(std::size_t, const char*, const double*, std::uint32_t, const std::uint32_t*, std::uint32_t,
                        const double*, std::uint32_t, const std::uint32_t*, std::uint32_t, const std::uint32_t*,
                        std::uint32_t, const char* const*, std::uint32_t, const std::uint32_t*, std::uint32_t,
                        const std::uint32_t*, std::uint32_t) override {
        return gnr::STATUS_OK;
    }
    gnr::Status addModel(std::size_t, std::uint64_t, std::uint64_t, const float*) override { return gnr::STATUS_OK; }
    gnr::Status addReadAttributes(std::size_t, const std::vector<char16_t>&,
                                  const std::vector<std::int32_t>&) override {
        return gnr::STATUS_OK;
    }
    // The arrays are not compared with each other, so differing lengths go unnoticed.
    gnr::Status addShapeTree(std::size_t, const std::vector<std::int32_t>&, const std::vector<std::int32_t>&,
                             const std::vector<std::int32_t>&, const std::vector<std::int32_t>&,
                             const std::vector<std::int32_t>&, const std::vector<double>&, const std::vector<char16_t>&,
                             const std::vector<std::uint8_t>&) override {
        return gnr::STATUS_OK;
    }
    gnr::Status setPickerHandle(std::size_t, std::uint64_t) override { return gnr::STATUS_OK; }
    gnr::Status addShapeAttributes(std::size_t, std::int32_t, const std::vector<std::string>&,
                                   const std::vector<std::uint8_t>&, const std::vector<std::string>&,
                                   const std::vector<double>&, const std::vector<std::string>&,
                                   const std::vector<std::string>&) override {
        return gnr::STATUS_OK;
    }
    gnr::Status setShapeRenderHandle(std::size_t, std::uint64_t) override { return gnr::STATUS_OK; }
    // Code run against these callbacks must cope with null from this getter and the two after it,
    // or the test overrides the one it needs.
    Renderer* getRenderer() override { return nullptr; }
    Intersector* getIntersector() override { return nullptr; }
    Picker* getPicker() override { return nullptr; }
};

} // namespace gnrtest
