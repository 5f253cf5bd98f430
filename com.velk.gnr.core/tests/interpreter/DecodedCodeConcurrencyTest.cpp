#include "InterpreterTestSupport.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

using namespace interptest;

// Processors on many threads enter a method none has run before: each gets the one decoding.
TEST(DecodedCodeConcurrencyTest, ThreadsShareTheFirstDecoding) {
    srbasm::RuleFile rf;
    addLot(rf);
    // Adds two floats, drops the sum and branches over an opcode that would fail the run.
    rf.rawMethod("Default$work", "()V")
        .code()
        .unchecked()
        .raw({0x0F, 0x0F, 0x63, 0x58, 0x04, 0x9A, 0x00, 0x04, 0x00, 0xB1});
    const Loaded l = load(rf);
    const srb::SRB::MethodRecord* method = l.method("Default$work", "()V");
    ASSERT_NE(method, nullptr);
    ASSERT_EQ(method->decodedCode.get(), nullptr);

    constexpr int THREADS = 8;
    std::latch start(THREADS);
    std::vector<int> errors(THREADS, 1);
    std::vector<const srb::MethodCode*> seen(THREADS, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            srb::Processor proc(l.context, false, false);
            core::Shape shape(*l.shape());
            start.arrive_and_wait();
            errors[static_cast<std::size_t>(t)] = proc.run(&shape, method, nullptr, 1).error;
            seen[static_cast<std::size_t>(t)] = &method->decoded();
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < THREADS; ++t) {
        EXPECT_EQ(errors[static_cast<std::size_t>(t)], 0);
        EXPECT_EQ(seen[static_cast<std::size_t>(t)], method->decodedCode.get());
    }
}
