/*
 * Takes stack traces on eight threads at once and checks, after the joins, the last text that each
 * thread stored.
 */
#include "StackTraceForm.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tarnwicktest {
namespace {

TEST(StackTraceConcurrency, EightThreadsTakeTracesAtOnce) {
    std::vector<std::string> traces(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < traces.size(); ++i) {
        threads.emplace_back([&traces, i] {
            for (int round = 0; round < 3; ++round) {
                // A thread writes only its own element, so the vector needs no lock.
                traces[i] = StackTrace::instance().getCurrentStackTrace();
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (const std::string& text : traces) {
        expectStackTraceForm(text);
    }
}

} // namespace
} // namespace tarnwicktest
