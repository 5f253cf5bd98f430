/*
 * Lets tests see what a generate call asks of its encoders: the encoder calls write lines to one
 * process-wide journal, which tests can drain and compare. A single encoder class serves the plain
 * ids: the factory hands its id to the encoder, and the encoder picks its behaviour by comparing
 * getID(). The factories are registered once, right after the runtime has started, so tests in one
 * process share both the runtime and the journal.
 */
#include "GenerateEntryTestSupport.h"

#include "generate/GenerateContextImpl.h"
#include "generate/OcclusionHandles.h"

#include "gnrx/EncoderFactory.h"
#include "gnrx/EncoderInfoBuilder.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/StatusException.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace gentest {

namespace {

constexpr wchar_t OCCLUSION_ENCODER[] = L"com.velk.gnr.core.OcclusionEncoder";

std::string narrow(const std::wstring& id) {
    return std::string(id.begin(), id.end()); // the ids are ASCII
}

// The methods record first and misbehave afterwards, so a call that throws still leaves its line
// in the journal.
class TestEncoder : public gnrx::Encoder {
public:
    using gnrx::Encoder::Encoder;
    gnr::ContentType getContentType() const override { return gnr::CT_UNDEFINED; }

    void init(gnrx::GenerateContext&) override {
        record("init");
        if (getID() == L"test.FailsInit")
            throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE, "init refused");
    }
    bool validate(gnrx::GenerateContext&, std::size_t index) const override {
        record("validate " + std::to_string(index));
        return !(getID() == L"test.RefuseFirst" && index == 0);
    }
    void encode(gnrx::GenerateContext& context, std::size_t index) override {
        record("encode " + std::to_string(index));
        if (getID() == L"test.ThrowsOnFirst" && index == 0)
            throw gnrx::StatusException(gnr::STATUS_UNABLE_TO_RESOLVE, "encode refused");
        // Written after the plain line: with no occlusion sets and handle 0, shape 1 gives "encode
        // 1" and then "sets 0 handle 0", each after the id.
        if (getID() == L"test.Sets")
            record("sets " + std::to_string(context.getOcclusionSets(index).size()) + " handle " +
                   std::to_string(context.getOcclusionHandle(index)));
        if (getID() == L"test.Deriving" && !core::GenerateContextImpl::of(context).getShapeTree(index))
            throw std::runtime_error("no shape tree");
    }
    void finish(gnrx::GenerateContext&) override {
        record("finish");
        if (getID() == L"test.FailsFinish")
            throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE, "finish refused");
    }

protected:
    void record(const std::string& what) const { Journal::instance().add(narrow(getID()) + " " + what); }
};

// Stands in for the built-in occlusion encoder: every handle 0, as no occluder is made yet.
class TestOcclusionEncoder : public TestEncoder, public core::OcclusionHandleSource {
public:
    using TestEncoder::TestEncoder;
    void init(gnrx::GenerateContext& context) override {
        TestEncoder::init(context);
        // One handle for each initial shape, so that an index valid for the context is valid here
        // too; assign also drops the handles of an earlier init.
        mHandles.assign(context.getInitialShapeCount(), 0);
    }
    const std::vector<std::uint64_t>& occlusionHandles() const override { return mHandles; }

private:
    std::vector<std::uint64_t> mHandles;
};

const gnr::EncoderInfo* info(const std::wstring& id, const wchar_t* option, std::int32_t value) {
    gnrx::EncoderInfoBuilder builder;
    builder.setType(gnr::CT_UNDEFINED);
    builder.setID(id);
    builder.setName(L"Test encoder");
    builder.setDescription(L"records " + id);
    Owned<gnr::AttributeMapBuilder> options(gnr::AttributeMapBuilder::create());
    options->setInt(option, value);
    builder.setDefaultOptions(options->createAttributeMap());
    return builder.create();
}

class TestEncoderFactory : public gnrx::EncoderFactory {
public:
    explicit TestEncoderFactory(const std::wstring& id) : gnrx::EncoderFactory(info(id, L"opt", 1)) {}
    gnrx::Encoder* create(const gnr::AttributeMap* options, gnr::Callbacks* callbacks) const override {
        return new TestEncoder(getID(), options, callbacks);
    }
};

class TestOcclusionEncoderFactory : public gnrx::EncoderFactory {
public:
    TestOcclusionEncoderFactory() : gnrx::EncoderFactory(info(OCCLUSION_ENCODER, L"errorHandling", 2)) {}
    gnrx::Encoder* create(const gnr::AttributeMap* options, gnr::Callbacks* callbacks) const override {
        return new TestOcclusionEncoder(getID(), options, callbacks);
    }
};

} // namespace

Journal& Journal::instance() {
    static Journal journal;
    return journal;
}

void Journal::add(std::string line) {
    const std::lock_guard lock(mMutex);
    mLines.push_back(std::move(line));
}

std::vector<std::string> Journal::take() {
    const std::lock_guard lock(mMutex);
    // Moves the lines out and leaves the journal empty under one lock, so a line added meanwhile
    // lands in this result or in the next. A test that wants only its own lines has to take the
    // earlier ones first.
    return std::exchange(mLines, {});
}

bool startRuntimeWithTestEncoders() {
    // The lambda runs on the first call only; later calls return the stored answer, so no factory
    // is added twice.
    static const bool standIn = [] {
        gnr::Status status = gnr::STATUS_OK;
        // Shut down when the process ends.
        static const Owned<const gnr::Object> handle(gnr::init(nullptr, 0, gnr::LOG_WARNING, &status));
        EXPECT_NE(handle, nullptr) << status;
        gnrx::ExtensionManager* manager = gnrx::ExtensionManager::instance();
        for (const wchar_t* id : {L"test.Recorder", L"test.Second", L"test.RefuseFirst", L"test.ThrowsOnFirst",
                                  L"test.Sets", L"test.Deriving", L"test.FailsInit", L"test.FailsFinish"})
            manager->addFactory(new TestEncoderFactory(id));
        const gnr::EncoderInfo* builtin = gnr::createEncoderInfo(OCCLUSION_ENCODER);
        if (builtin != nullptr) {
            builtin->destroy();
            return false;
        }
        manager->addFactory(new TestOcclusionEncoderFactory());
        return true;
    }();
    return standIn;
}

EncoderOptions::EncoderOptions(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
        builder->setInt(L"opt", 1);
        mMaps.emplace_back(builder->createAttributeMap());
        // The pointer refers to the map itself, not to the slot in mMaps, so it stays good when
        // the vector grows. Both vectors are filled in step, so data()[i] is owned by mMaps[i].
        mPointers.push_back(mMaps.back().get());
    }
}

gnr::Status RecordingCallbacks::generateError(size_t index, gnr::Status status, const wchar_t* message) {
    const std::lock_guard lock(mMutex);
    // The message is copied into a wstring, so it may go away after the call but must not be null.
    errors.push_back({index, status, message});
    return gnr::STATUS_OK;
}

gnr::Callbacks::Continuation RecordingCallbacks::progress(float percentage) {
    const std::lock_guard lock(mMutex);
    progressValues.push_back(percentage);
    // The current value is already counted: with answerAt 3 the first two calls return CONTINUE,
    // the third and later ones the answer.
    if (answerAt != 0 && progressValues.size() >= answerAt)
        return static_cast<Continuation>(answer);
    return CONTINUE;
}

Owned<const gnr::AttributeMap> workerOptions(std::int32_t workers) {
    Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    builder->setInt(L"numberWorkerThreads", workers);
    return Owned<const gnr::AttributeMap>(builder->createAttributeMap());
}

} // namespace gentest
