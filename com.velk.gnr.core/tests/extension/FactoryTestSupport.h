/*
 * Provides scripted decoders, encoders and stream adaptors, with factories whose behaviour a test
 * sets through constructor arguments and public fields. A factory's create hands out a new object,
 * or null once returnNull is set, which lets a test play a failing extension. Factories given a
 * Deaths counter raise it in their destructor, so the counter must outlive them. The stream and
 * question counters are mutable because the methods that raise them are const.
 */
#pragma once

// Small in-process extensions and factories for the extension-framework tests.

#include "gnr/AttributeMapBuilder.h"
#include "gnrx/Decoder.h"
#include "gnrx/DecoderFactory.h"
#include "gnrx/EncoderFactory.h"
#include "gnrx/EncoderInfoBuilder.h"
#include "gnrx/ResolveMapProvider.h"
#include "gnrx/StreamAdaptor.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>

namespace factorytest {

// Counts destructions, so tests see which factories a manager deleted and how often.
struct Deaths {
    // Atomic, so factories destroyed on different threads can share one counter.
    std::atomic<int> count{0};
};

class CountingDecoder : public gnrx::TableDecoder {
public:
    explicit CountingDecoder(std::function<void(std::istream&)> action = {}) : mAction(std::move(action)) {}
    // Adds no content and reports only through the warnings text. The action runs first, so if it
    // throws, "decoded" is not appended and the exception reaches the caller.
    void decode(std::vector<std::shared_ptr<gnrx::Content>>&, std::istream& stream, gnr::Cache*, const std::wstring&,
                const gnrx::ResolveMap*, std::wstring& warnings) override {
        // Calling an empty std::function would throw std::bad_function_call, so a decoder without
        // an action skips this step.
        if (mAction)
            mAction(stream);
        warnings += L"decoded";
    }

private:
    std::function<void(std::istream&)> mAction;
};

// A decoder factory of a given content type and extensions; its decoders run `action`.
class TestDecoderFactory : public gnrx::DecoderFactory {
public:
    // The base class is initialised before the members, so it still sees the full id; only then is
    // id moved into mID. The description is therefore built from mID, which relies on mID being
    // declared before mDescription. For the id "a" it reads "decodes a".
    TestDecoderFactory(std::wstring id, gnr::ContentType type, const std::vector<std::wstring>& extensions,
                       EmbeddedResources embedded = NO_EMBEDDED_RESOURCES, Deaths* deaths = nullptr)
        : gnrx::DecoderFactory(type, id, L"Test decoder", L"decodes " + id, gnrx::FileExtensions(extensions), nullptr,
                               embedded),
          mID(std::move(id)), mDescription(L"decodes " + mID), mType(type), mDeaths(deaths) {}
    ~TestDecoderFactory() override {
        if (mDeaths != nullptr)
            ++mDeaths->count;
    }
    gnrx::Extension* create() const override {
        if (returnNull)
            return nullptr;
        // The decoder gets its own copy of the action, so a test must set the field before create;
        // later changes do not reach decoders already made.
        return new CountingDecoder(action);
    }
    const std::wstring& getID() const override { return mID; }
    const std::wstring& getName() const override { return mName; }
    const std::wstring& getDescription() const override { return mDescription; }
    gnr::ContentType getContentType() const override { return mType; }

    std::function<void(std::istream&)> action;
    bool returnNull = false;

private:
    std::wstring mID;
    std::wstring mName = L"Test decoder";
    std::wstring mDescription;
    gnr::ContentType mType;
    Deaths* mDeaths;
};

// A stream adaptor over a fixed text that counts the streams it hands out and gets back.
class CountingAdaptor : public gnrx::StreamAdaptor {
public:
    explicit CountingAdaptor(std::string text, bool failStream = false)
        : mText(std::move(text)), mFailStream(failStream) {}
    // Each call returns a new stream at the start of the same text. With failStream set the stream
    // is not null but already has its failbit, which lets a test tell a broken stream from a
    // missing one; it still has to be given back.
    std::istream* createStream(gnrx::URIPtr) const override {
        ++created;
        auto* stream = new std::istringstream(mText);
        if (mFailStream)
            stream->setstate(std::ios::failbit);
        return stream;
    }
    // A null stream is counted as well, although deleting it does nothing. Equal created and
    // destroyed counts show that the streams were returned.
    void destroyStream(std::istream* stream) const override {
        ++destroyed;
        delete stream;
    }

    mutable int created = 0;
    mutable int destroyed = 0;

private:
    std::string mText;
    bool mFailStream;
};

// An adaptor factory with a given merit that accepts URIs of one scheme and counts the questions.
class TestAdaptorFactory : public gnrx::StreamAdaptorFactory {
public:
    TestAdaptorFactory(std::wstring id, float merit, std::wstring scheme = L"test", Deaths* deaths = nullptr)
        : mID(std::move(id)), mMerit(merit), mScheme(std::move(scheme)), mDeaths(deaths) {}
    ~TestAdaptorFactory() override {
        if (mDeaths != nullptr)
            ++mDeaths->count;
    }
    // The adaptors serve the one-character text "x", enough to show that a stream came from here.
    gnrx::Extension* create() const override { return returnNull ? nullptr : new CountingAdaptor("x"); }
    const std::wstring& getID() const override { return mID; }
    const std::wstring& getName() const override { return mID; }
    const std::wstring& getDescription() const override { return mID; }
    float getMerit() const override { return mMerit; }
    // The question is counted before the answer is known, so refusals count too. The scheme must
    // match exactly: with the default "test", a "file" URI is refused.
    bool canHandleURI(gnrx::URIPtr uri) const override {
        ++asked;
        return uri->getScheme() == mScheme;
    }

    mutable std::atomic<int> asked{0};
    bool returnNull = false;

private:
    std::wstring mID;
    float mMerit;
    std::wstring mScheme;
    Deaths* mDeaths;
};

class TestEncoder : public gnrx::GeometryEncoder {
public:
    using gnrx::GeometryEncoder::GeometryEncoder;
};

// Describes a geometry encoder whose default options hold the value 1 under each given key. With
// the keys {"opt"} the defaults are a single integer entry, opt = 1. The options builder is
// destroyed here, but the map made from it is handed on to the info builder.
inline const gnr::EncoderInfo* encoderInfo(const std::wstring& id, const std::vector<std::wstring>& optionKeys) {
    gnrx::EncoderInfoBuilder builder;
    builder.setType(gnr::CT_GEOMETRY);
    builder.setID(id);
    builder.setName(L"Test encoder");
    builder.setDescription(L"encodes " + id);
    gnr::AttributeMapBuilder* options = gnr::AttributeMapBuilder::create();
    for (const std::wstring& key : optionKeys)
        options->setInt(key.c_str(), 1);
    builder.setDefaultOptions(options->createAttributeMap());
    options->destroy();
    return builder.create();
}

class TestEncoderFactory : public gnrx::EncoderFactory {
public:
    // The encoder info is built first and passed to the base class, which is where getID in create
    // later finds the id.
    explicit TestEncoderFactory(const std::wstring& id, const std::vector<std::wstring>& optionKeys = {L"opt"},
                                Deaths* deaths = nullptr)
        : gnrx::EncoderFactory(encoderInfo(id, optionKeys)), mDeaths(deaths) {}
    ~TestEncoderFactory() override {
        if (mDeaths != nullptr)
            ++mDeaths->count;
    }
    // The encoder carries this factory's id and receives the caller's options and callbacks
    // unchanged.
    gnrx::Encoder* create(const gnr::AttributeMap* options, gnr::Callbacks* callbacks) const override {
        return returnNull ? nullptr : new TestEncoder(getID(), options, callbacks);
    }

    bool returnNull = false;

private:
    Deaths* mDeaths;
};

// An attribute map with integer entries of the given keys; released by the holder.
inline const gnr::AttributeMap* options(const std::vector<std::wstring>& keys) {
    gnr::AttributeMapBuilder* builder = gnr::AttributeMapBuilder::create();
    for (const std::wstring& key : keys)
        builder->setInt(key.c_str(), 1);
    const gnr::AttributeMap* map = builder->createAttributeMap();
    builder->destroy();
    return map;
}

} // namespace factorytest
