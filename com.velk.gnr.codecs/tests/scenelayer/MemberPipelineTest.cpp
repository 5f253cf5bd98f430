/*
 * Checks that members produced on worker threads reach the output as if they had been written one
 * after the other. The writer tests run GZipWriter over FileSystemWriter into a recording output,
 * once without a thread count as the reference and then with one, and compare names, bytes and
 * calling thread, or see where a failure cuts the sequence. The remaining tests drive
 * MemberPipeline directly with a sink that counts or lists what it is handed. Sleeping producers
 * make the jobs overlap, so an order taken from completion times would show up as a mismatch.
 */
#include "scenelayer/MemberPipeline.h"
#include "scenelayer/FileSystemWriter.h"
#include "scenelayer/GZipWriter.h"

#include "RecordingOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using sltest::RecordingOutput;

// Records the thread of every call into the callbacks.
class ThreadCheckingOutput : public RecordingOutput {
public:
    // One entry per opened member, in the order of the opens.
    std::vector<std::thread::id> threads;
    std::uint64_t open(const wchar_t* encoderId, gnr::ContentType type, const wchar_t* name, StringEncoding encoding,
                       OpenMode mode, gnr::Status* status = nullptr) override {
        threads.push_back(std::this_thread::get_id());
        return RecordingOutput::open(encoderId, type, name, encoding, mode, status);
    }
};

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// A producer that takes `ms` before it answers its members, so that workers finish out of order.
i3s::MemberProducer slowProducer(int ms, std::vector<i3s::ProducedMember> members) {
    // Both values are captured by copy, because the job may run on a worker after the arguments of
    // slowProducer are gone.
    return [ms, members] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return members;
    };
}

// Every kind of write, with producers of falling duration: the later ones finish first.
void writeEverything(i3s::Writer& w) {
    w.open();
    w.writeProduced(10, slowProducer(40, {{L"tex/0.jpg", bytesOf("jpeg bytes"), false, {}},
                                          {L"tex/0_0_1.bin.dds", std::vector<std::uint8_t>(5000, 7), true, {}}}));
    w.writeTextPlain(L"doc.json", std::string(3000, '{'));
    // A producer may answer no member at all: it takes its turn in the order but leaves no trace
    // in the output.
    w.writeProduced(10, slowProducer(25, {}));
    w.writeBinaryPlain(L"plain.bin", reinterpret_cast<const std::uint8_t*>("raw"), 3, false);
    w.writeProduced(10, slowProducer(10, {{L"attr/0.bin", bytesOf("attribute values"), true, {}}}));
    // 251 is prime, so the pattern runs through 251 different bytes before it repeats, and a
    // shifted or reordered block would not compare equal. The vector lives until after close().
    std::vector<std::uint8_t> geometry(20000);
    for (std::size_t i = 0; i < geometry.size(); ++i)
        geometry[i] = static_cast<std::uint8_t>(i * 31 % 251);
    w.writeBinaryPlain(L"geometries/0.bin", geometry.data(), geometry.size(), true);
    w.writeProduced(10, slowProducer(0, {{L"last.json", bytesOf("[]"), true, {}}}));
    w.close();
}

TEST(MemberPipelineConcurrencyTest, PipelinedWriterGivesTheDirectWritersMembersInOrderOnTheCallingThread) {
    // The output is declared outside the writer's scope since the writer holds its address; the
    // results are read once the writer is destroyed.
    RecordingOutput direct;
    {
        i3s::GZipWriter writer(std::make_unique<i3s::FileSystemWriter>(L"", &direct, false));
        writeEverything(writer);
    }
    // Seven names for seven real members: the empty producer adds none. Compressed members and
    // text gain ".gz", the two with a false compress flag keep their path.
    const std::vector<std::wstring> expectedNames = {L"tex/0.jpg",   L"tex/0_0_1.bin.dds.gz", L"doc.json.gz",
                                                     L"plain.bin",   L"attr/0.bin.gz",        L"geometries/0.bin.gz",
                                                     L"last.json.gz"};
    ASSERT_EQ(direct.outputs.size(), expectedNames.size());
    for (std::size_t i = 0; i < expectedNames.size(); ++i)
        EXPECT_EQ(direct.outputs[i].name, expectedNames[i]);

    // One worker checks the hand-over by itself, three let the later, shorter producers overtake
    // the 40 ms one.
    for (const unsigned threads : {1u, 3u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        ThreadCheckingOutput piped;
        {
            i3s::GZipWriter writer(std::make_unique<i3s::FileSystemWriter>(L"", &piped, false), threads);
            writeEverything(writer);
        }
        ASSERT_EQ(piped.outputs.size(), direct.outputs.size());
        for (std::size_t i = 0; i < direct.outputs.size(); ++i) {
            EXPECT_EQ(piped.outputs[i].name, direct.outputs[i].name);
            // Compressed bytes must match too, so the gzip data may not depend on the thread or
            // the time of compression.
            EXPECT_EQ(piped.outputs[i].bytes, direct.outputs[i].bytes) << i;
            EXPECT_TRUE(piped.outputs[i].closed);
        }
        for (const std::thread::id& id : piped.threads)
            EXPECT_EQ(id, std::this_thread::get_id());
    }
}

TEST(MemberPipelineConcurrencyTest, AFailureStopsTheMembersAtItsPlace) {
    struct Case {
        const char* what;
        bool producerFails; // else the callbacks refuse the third member's write
    };
    for (const Case& c : {Case{"producer", true}, Case{"callbacks", false}}) {
        SCOPED_TRACE(c.what);
        RecordingOutput output;
        std::string message;
        std::size_t writes = 0;
        {
            i3s::GZipWriter writer(std::make_unique<i3s::FileSystemWriter>(L"", &output, false), 2);
            output.onOpen = [&] {
                // Opens are counted in output order: a.bin.gz, b.json.gz, then c.bin.gz as the
                // third, whose write then gets status 5. In the producer case the first operand is
                // false and nothing is counted.
                if (!c.producerFails && ++writes == 3)
                    output.writeStatus = static_cast<gnr::Status>(5);
            };
            // The failure arises on another thread or at a later hand-over, so it may surface from
            // a following write or from close(); the whole sequence therefore sits inside the try.
            try {
                writer.open();
                writer.writeProduced(1, slowProducer(30, {{L"a.bin", bytesOf("a"), true, {}}}));
                writer.writeTextPlain(L"b.json", "{}");
                // This producer does not sleep, so it can fail while the 30 ms one before it is
                // still running; a and b must reach the output all the same.
                writer.writeProduced(1, [producerFails = c.producerFails] {
                    if (producerFails)
                        throw std::runtime_error("cannot encode");
                    return std::vector<i3s::ProducedMember>{{L"c.bin", bytesOf("c"), true, {}}};
                });
                writer.writeProduced(1, slowProducer(0, {{L"d.bin", bytesOf("d"), true, {}}}));
                writer.writeTextPlain(L"e.json", "[]");
                writer.close();
            } catch (const std::runtime_error& e) {
                message = e.what();
            }
        }
        // If nothing was thrown the message is still empty and this check fails.
        EXPECT_EQ(message, c.producerFails ? "cannot encode" : "Error writing member 'c.bin.gz'. Status: 5");
        std::vector<std::wstring> names;
        for (const auto& o : output.outputs)
            names.push_back(o.name);
        // A failed producer leaves no member to open. A refused write comes after the open, so
        // c.bin.gz is listed in that case, but d and e are absent in both.
        const std::vector<std::wstring> before = {L"a.bin.gz", L"b.json.gz"};
        const std::vector<std::wstring> withFailed = {L"a.bin.gz", L"b.json.gz", L"c.bin.gz"};
        EXPECT_EQ(names, c.producerFails ? before : withFailed);
    }
}

TEST(MemberPipelineConcurrencyTest, JobsAndWeightInFlightStayWithinTheBounds) {
    struct Case {
        std::size_t maxJobs;
        std::uint64_t maxWeight;
        std::uint64_t weight;
        // The tighter limit decides: three jobs of weight 10 stop at the job limit 3; weight 60
        // allows one, as 120 exceeds 100; weight 30 allows three, as 90 fits and 120 does not;
        // weight 0 is still held by the job limit 1.
        std::size_t mostInFlight;
    };
    for (const Case& c : {Case{3, 1000, 10, 3}, Case{8, 100, 60, 1}, Case{8, 100, 30, 3}, Case{1, 1000, 0, 1}}) {
        SCOPED_TRACE(std::to_string(c.maxJobs) + " jobs, weight " + std::to_string(c.maxWeight));
        std::vector<std::wstring> sunk;
        const std::thread::id caller = std::this_thread::get_id();
        bool sunkElsewhere = false;
        std::size_t most = 0;
        {
            i3s::MemberPipeline pipeline(
                2,
                [&](i3s::ProducedMember& m) {
                    // The sink runs on the submitting thread, which is why sunk and this flag need
                    // no lock. The comparison is collected here and asserted after the run.
                    sunkElsewhere = sunkElsewhere || std::this_thread::get_id() != caller;
                    sunk.push_back(m.path);
                },
                c.maxWeight, c.maxJobs);
            for (int i = 0; i < 12; ++i) {
                pipeline.submit(c.weight, slowProducer(5, {{std::to_wstring(i), {}, false, {}}}));
                // Measured right after each submit, when the new job has just been added and the
                // count is at its highest for the caller.
                most = std::max(most, pipeline.inFlight());
            }
            // Without the drain, jobs still in flight at the end of the scope would be dropped and
            // the count of 12 below would fail.
            pipeline.drain();
            EXPECT_EQ(pipeline.inFlight(), 0u);
        }
        EXPECT_LE(most, c.mostInFlight);
        EXPECT_FALSE(sunkElsewhere);
        ASSERT_EQ(sunk.size(), 12u);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(sunk[i], std::to_wstring(i));
    }
}

TEST(MemberPipelineConcurrencyTest, DestructionDropsWhatWasNotHandedOver) {
    std::size_t sunk = 0;
    {
        // Six jobs of weight 1 stay far below both limits, so no submit has to wait for room. The
        // scope then ends without a drain.
        i3s::MemberPipeline pipeline(
            1, [&](i3s::ProducedMember&) { ++sunk; }, 1u << 20, 16);
        for (int i = 0; i < 6; ++i)
            pipeline.submit(1, slowProducer(20, {{L"m", {}, false, {}}}));
    }
    // Some jobs may have been handed over during the loop, so the exact number is left open; all
    // six would mean that destruction waited and delivered.
    EXPECT_LT(sunk, 6u);
}

} // namespace
