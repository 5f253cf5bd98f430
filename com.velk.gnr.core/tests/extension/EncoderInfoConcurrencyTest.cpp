/*
 * Runs eight threads that copy one encoder info, validate options with their copies and compare
 * the results with what a single thread got before. The copies share the option states and the
 * validator, so a change made during one validation must not show up in another. Worker threads
 * only count their failures, and the main thread checks the counts after joining them. The
 * prototype has to outlive the threads, which keep reading from it.
 */
#include "ExtensionTestSupport.h"

#include "extension/EncoderInfoImpl.h"

#include "gnrx/EncoderInfoBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Has no members, so one instance can serve many threads without a lock; whatever it changes
// belongs to the validation that called it.
class HidingValidator : public gnrx::EncodeOptionsValidator {
public:
    void validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                  gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                  std::shared_ptr<gnrx::OptionStates>& states) override {
        if (options->getInt(L"n") > 5)
            states->setState(L"s", gnrx::OptionStates::HIDDEN);
        builder->setString(L"s", L"checked");
    }
};

} // namespace

// Copies of one prototype share the option states and the validator; many threads read and
// validate at once.
TEST(EncoderInfoConcurrency, CopiesAreReadAndValidatedInParallel) {
    gnrx::EncoderInfoBuilder builder;
    builder.setExtensions(gnrx::FileExtensions(std::vector<std::wstring>{L".a", L".b"}));
    builder.setDefaultOptions(exttest::makeMap([](gnr::AttributeMapBuilder& b) {
        b.setInt(L"n", 1);
        b.setString(L"s", L"");
    }));
    builder.setValidator(std::make_shared<HidingValidator>());
    const gnr::EncoderInfo* prototype = builder.create();
    // Taken before the threads start, as the reference for each later read.
    const std::string expectedXML = exttest::xmlOf(*prototype);

    constexpr int kThreads = 8;
    // One element per thread, so no two threads write the same int and no lock is needed.
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop changes it while earlier threads are
        // running.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                // Copying is part of the load: in each of the 20 rounds the threads read the same
                // prototype at the same time.
                const gnr::EncoderInfo* copy =
                    new core::EncoderInfoImpl(dynamic_cast<const core::EncoderInfoImpl&>(*prototype));
                const gnr::AttributeMap* options =
                    exttest::makeMap([&](gnr::AttributeMapBuilder& b) { b.setInt(L"n", t); });
                const gnr::AttributeMap* validated = nullptr;
                const gnr::AttributeMap* states = nullptr;
                // Threads 6 and 7 pass an n above 5 and must see HIDDEN, threads 0 to 5 ENABLED.
                // States leaking from one validation into another would mix these up.
                if (copy->createValidatedOptionsAndStates(options, &validated, &states) != gnr::STATUS_OK)
                    ++failures[t];
                else if (std::wstring(states->getString(L"s")) != (t > 5 ? L"HIDDEN" : L"ENABLED") ||
                         validated->getInt(L"n") != t)
                    ++failures[t];
                if (std::wstring(copy->getExtensions()) != L".a;.b;" || exttest::xmlOf(*copy) != expectedXML)
                    ++failures[t];
                // Both pointers start as null, so the checks keep the cleanup correct after a
                // failed validation.
                if (validated != nullptr)
                    validated->destroy();
                if (states != nullptr)
                    states->destroy();
                options->destroy();
                copy->destroy();
            }
        });
    }
    // Joining makes the counters readable here and ensures that no thread still uses the prototype
    // when it is destroyed.
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[t], 0) << t;
    prototype->destroy();
}
