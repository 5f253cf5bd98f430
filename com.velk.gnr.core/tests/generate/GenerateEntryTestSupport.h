#pragma once

// The generate entry points with test encoders registered on the running runtime's manager. The
// runtime is started once per process and stays up; the encoders write what they are asked to do
// into one journal.
#include "GenerateContextSupport.h"

#include "gnr/API.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnrtest/NullCallbacks.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace gentest {

// Encoder ids: "test.Recorder" and "test.Second" record; "test.RefuseFirst" refuses shape 0;
// "test.ThrowsOnFirst" throws status 21 from encode of shape 0; "test.Sets" also records
// "sets <occlusion set count> handle <occlusion handle>" of every shape it encodes; "test.Deriving" derives the
// shape tree of every shape it encodes; "test.FailsInit" and "test.FailsFinish" throw there.
// Every id takes the one option "opt". Recorded lines: "<id> init", "<id> validate <v>",
// "<id> encode <v>", "<id> finish".
class Journal {
public:
    static Journal& instance();
    void add(std::string line);
    std::vector<std::string> take();

private:
    std::mutex mMutex;
    std::vector<std::string> mLines;
};

// Starts the runtime (once per process) and registers the test encoders. True when the test
// occlusion encoder stands in for the built-in one, which is not registered yet.
bool startRuntimeWithTestEncoders();

// The option maps of n test encoders (each "opt" = 1) and their pointers.
class EncoderOptions {
public:
    explicit EncoderOptions(std::size_t count);
    const gnr::AttributeMap* const* data() const { return mPointers.data(); }

private:
    std::vector<Owned<const gnr::AttributeMap>> mMaps;
    std::vector<const gnr::AttributeMap*> mPointers;
};

struct GenerateError {
    std::size_t index;
    gnr::Status status;
    std::wstring message;
};

// Records generate errors and progress values; answers progress with `answer` from the
// `answerAt`-th call on (1-based; 0 never).
class RecordingCallbacks : public gnrtest::NullCallbacks<> {
public:
    gnr::Status generateError(size_t index, gnr::Status status, const wchar_t* message) override;
    Continuation progress(float percentage) override;

    std::vector<GenerateError> errors;
    std::vector<float> progressValues;
    std::int32_t answer = 0;
    std::size_t answerAt = 0;

private:
    std::mutex mMutex;
};

// generate options with the worker count (and nothing else).
Owned<const gnr::AttributeMap> workerOptions(std::int32_t workers);

} // namespace gentest
