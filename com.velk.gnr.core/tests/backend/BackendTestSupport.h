/*
 * The BackendTest fixture registers the scripted factories and publishes its manager and its
 * Script through process-wide pointers, which its destructor sets back to null. Bytes travel from
 * Streams through the string stream made by TestAdaptor, while ScriptedDecoder ignores its input
 * stream and takes its results from the Script and the key. Since the pointers and the Streams
 * table are shared by the whole process, only one fixture may live at a time, and decoding has to
 * be over before it is destroyed.
 */
#pragma once

// Scripted extensions for the data-backend tests: an adaptor of the scheme "test" that serves
// the bytes a test put under a URI text, and decoders of every content type whose behaviour the
// running test sets.

#include "gnrtest/BuiltinGeometrySeam.h"

#include "assets/BuiltinAssets.h"
#include "extension/ExtensionManagerImpl.h"
#include "texture/TextureImpl.h"

#include "gnrtest/StubMaterial.h"
#include "gnrtest/TestGeometry.h"
#include "gnrtest/TypedDecoderFactory.h"
#include "gnrx/CTString.h"
#include "gnrx/DataBackend.h"
#include "gnrx/Decoder.h"
#include "gnrx/DecoderFactory.h"
#include "gnrx/Geometry.h"
#include "gnrx/Material.h"
#include "gnrx/SRB.h"
#include "gnrx/StreamAdaptor.h"
#include "gnrx/Table.h"
#include "util/SimpleTexture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

namespace backendtest {

class TestSRB final : public gnrx::SRB {};

using gnrtest::TestGeometry;

class TestMaterial final : public gnrtest::StubMaterial {};

// Each object makes its string once and hands out the same shared pointer on every call.
class TestText final : public gnrx::CTString {
public:
    std::shared_ptr<const std::wstring> getString() const override { return mText; }

private:
    std::shared_ptr<const std::wstring> mText = std::make_shared<const std::wstring>(L"text");
};

// An empty table: the counts are zero and agree with the empty vectors, which are made anew on
// each call.
class TestTable final : public gnrx::Table {
public:
    std::size_t getNumColumns() const override { return 0; }
    std::size_t getNumRows() const override { return 0; }
    std::size_t getNumCells() const override { return 0; }
    std::shared_ptr<const Cells> getStrings() const override { return std::make_shared<const Cells>(); }
    std::shared_ptr<const std::vector<double>> getFloats() const override {
        return std::make_shared<const std::vector<double>>();
    }
};

// Derives directly from Content, so a cast to one of the specific content classes fails. Used to
// see what happens when a decoder returns the wrong kind.
class ForeignContent final : public gnrx::Content {};

// What the decoders do in the running test.
struct Script {
    // Atomic because decodes on several threads can count at once. The other fields are plain and
    // should be set before such threads start.
    std::atomic<int> decodes{0};
    int contents = 1;                                    // contents appended per decode
    bool foreign = false;                                // append content of an unrelated class
    std::wstring warnings;                               // appended per decode
    std::function<void(const std::wstring& key)> during; // runs inside decode, before the results
};

// Returns a reference so that the fixture can assign the pointer. As the function is inline, all
// source files that include this header share the one static; it is null while no fixture lives.
inline Script*& currentScript() {
    static Script* script = nullptr;
    return script;
}

class ScriptedDecoder final : public gnrx::Decoder {
public:
    explicit ScriptedDecoder(gnr::ContentType type) : mType(type) {}
    gnr::ContentType getContentType() const override { return mType; }

    // Appends to results and warnings and leaves what they already hold. It dereferences the
    // current script at once, so it may only run while a fixture is alive.
    void decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream&, gnr::Cache*,
                const std::wstring& key, const gnrx::ResolveMap*, std::wstring& warnings) override {
        Script& script = *currentScript();
        // Counted before the hook runs, so the hook already sees its own decode in the number. If
        // the hook throws, the decode still counts but adds no content and no warnings.
        ++script.decodes;
        if (script.during)
            script.during(key);
        // Zero contents leaves results as they were; two contents adds two separate objects made
        // from the same key.
        for (int i = 0; i < script.contents; ++i)
            results.push_back(make(key));
        warnings += script.warnings;
    }

private:
    std::shared_ptr<gnrx::Content> make(const std::wstring& key) const {
        // Checked before the type, so the foreign setting wins for decoders of every content type.
        if (currentScript()->foreign)
            return std::make_shared<ForeignContent>();
        switch (mType) {
        case gnr::CT_SRB:
            return std::make_shared<TestSRB>();
        case gnr::CT_GEOMETRY:
            return std::make_shared<TestGeometry>(gnrx::URI::create(key));
        case gnr::CT_MATERIAL:
            return std::make_shared<TestMaterial>();
        case gnr::CT_STRING:
            return std::make_shared<TestText>();
        case gnr::CT_TABLE:
            return std::make_shared<TestTable>();
        case gnr::CT_TEXTURE: {
            // A texture of 1 by 1 with 3 bytes, matching the sizes passed below. make_unique sets
            // the array to zero, and the move hands it over to the texture.
            auto pixels = std::make_unique<std::uint8_t[]>(3);
            return std::make_shared<core::TextureImpl>(
                gnrx::URI::create(key), std::make_shared<util::SimpleTexture>(key, 1, 1, 3, std::move(pixels)));
        }
        default:
            return std::make_shared<ForeignContent>();
        }
    }

    gnr::ContentType mType;
};

// The bytes behind "test" URIs, by URI text; an unknown URI has the bytes "payload".
class Streams {
public:
    // Replaces the bytes already stored under the same text.
    static void set(const std::wstring& uri, std::string bytes) {
        const std::lock_guard<std::mutex> lock(mutex());
        table()[uri] = std::move(bytes);
    }
    // Returns a copy made under the lock, so a later set or clear cannot change bytes that a
    // stream is using. A URI set to empty bytes gives an empty stream, not "payload".
    static std::string get(const std::wstring& uri) {
        const std::lock_guard<std::mutex> lock(mutex());
        const auto found = table().find(uri);
        return found == table().end() ? "payload" : found->second;
    }
    static void clear() {
        const std::lock_guard<std::mutex> lock(mutex());
        table().clear();
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::map<std::wstring, std::string>& table() {
        static std::map<std::wstring, std::string> t;
        return t;
    }
};

class TestAdaptor final : public gnrx::StreamAdaptor {
public:
    // Keeps a reference to the counter of the factory, so the factory has to outlive its adaptors.
    explicit TestAdaptor(std::atomic<int>& streams) : mStreams(streams) {}
    // Makes a new stream on each call, so readers of one URI do not share a read position. The
    // caller gives it back through destroyStream, which deletes it.
    std::istream* createStream(gnrx::URIPtr uri) const override {
        ++mStreams;
        return new std::istringstream(Streams::get(uri->getText()));
    }
    void destroyStream(std::istream* stream) const override { delete stream; }

private:
    std::atomic<int>& mStreams;
};

class TestAdaptorFactory final : public gnrx::StreamAdaptorFactory {
public:
    gnrx::Extension* create() const override { return new TestAdaptor(streams); }
    const std::wstring& getID() const override { return mID; }
    const std::wstring& getName() const override { return mID; }
    const std::wstring& getDescription() const override { return mID; }
    // With acceptInvalid off, only the scheme decides. With it on, a URI that is not valid is
    // taken whatever its scheme, while a valid one of another scheme is still refused.
    bool canHandleURI(gnrx::URIPtr uri) const override {
        return uri->getScheme() == L"test" || (acceptInvalid && !uri->isValid());
    }

    // Counts the streams opened by all adaptors of this factory. It is mutable because the const
    // create passes it on for writing.
    mutable std::atomic<int> streams{0};
    bool acceptInvalid = false; // also serve URIs that did not parse

private:
    std::wstring mID = L"com.example.TestAdaptor";
};

// A manager with the test adaptor and a scripted decoder of every content type the backend
// decodes, installed as the process-wide instance while the fixture lives.
class BackendTest : public testing::Test {
protected:
    BackendTest() {
        adaptors = new TestAdaptorFactory();
        manager.addFactory(adaptors);
        for (const auto& [id, type] :
             std::vector<std::pair<std::wstring, gnr::ContentType>>{{L"com.example.SRB", gnr::CT_SRB},
                                                                    {L"com.example.Geometry", gnr::CT_GEOMETRY},
                                                                    {L"com.example.Material", gnr::CT_MATERIAL},
                                                                    {L"com.example.Text", gnr::CT_STRING},
                                                                    {L"com.example.Table", gnr::CT_TABLE},
                                                                    {L"com.example.Texture", gnr::CT_TEXTURE}})
            manager.addFactory(new gnrtest::TypedDecoderFactory<ScriptedDecoder>(id, type, {L".tst"}));
        // Set before the manager is published, so a decoder found through the instance does not
        // meet a null script.
        currentScript() = &script;
        gnrx::ExtensionManager::setInstance(&manager);
    }
    // Withdraws the manager before the script, the reverse of the constructor. The geometries and
    // stream bytes are cleared because they are process-wide and would otherwise carry over into
    // the next test.
    ~BackendTest() override {
        gnrx::ExtensionManager::setInstance(nullptr);
        currentScript() = nullptr;
        gnrtest::clearBuiltinGeometries();
        Streams::clear();
    }

    core::ExtensionManagerImpl manager;
    // The same object that was added to the manager, kept so that tests can read its stream count
    // or turn on acceptInvalid.
    TestAdaptorFactory* adaptors;
    Script script;
};

} // namespace backendtest
