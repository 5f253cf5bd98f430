/*
 * Gives asset tests a small in-memory world in place of real files. A test files a script with
 * AssetTest::file, which stores the bytes in backendtest::Streams and points a key of the
 * RecordingMap at them; a request made through a processor then resolves the key, reads the bytes
 * and reaches a ScriptDecoder, which counts the decode and acts out the script. The extension
 * instance, the streams and the decode counts are shared by the whole process, so the fixture's
 * destructor resets them for the next test.
 */
#pragma once

// Rule assets served by a scripted extension world: a resolve map that records every key it is
// asked for, an adaptor of the scheme "test" serving the bytes a test filed under a URI text,
// and decoders of ".ast" files that read those bytes as a script:
//   "ok"            content of the kind (text: the URI text, material: one named "m0")
//   "warn <text>"   content and the warning text
//   "fail <text>"   std::runtime_error with the text
//   "failwarn"      the warning "w", then std::runtime_error "broken"
//   "odd"           a throw of an int
//   "materials <n>" n materials named m0, m1, ...
//   "at <x> <y> <z>" geometry: a 2 by 2 square centred on the point

#include "../backend/BackendTestSupport.h"
#include "../interpreter/InterpreterTestSupport.h"

#include "assets/AssetResolution.h"
#include "material/MaterialAttributes.h"

#include "extgeometry/GeometryImpl.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/SRLError.h"
#include "util/Geometry.h"
#include "util/SimpleTexture.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace assettest {

// A resolve map over fixed entries that records the keys it is asked for.
class RecordingMap final : public gnrx::ResolveMap {
public:
    explicit RecordingMap(std::map<std::wstring, std::wstring> entries = {}) : mEntries(std::move(entries)) {}

    // The key is noted before the lookup, so asked() lists misses and repeats too: two requests
    // for one unknown key leave two entries. An unknown key gives null. The method is const, hence
    // the mutable mutex and list.
    gnrx::URIPtr resolveKey(const std::wstring& key) const override {
        const std::lock_guard<std::mutex> lock(mMutex);
        mAsked.push_back(key);
        const auto found = mEntries.find(key);
        return found == mEntries.end() ? nullptr : gnrx::URI::create(found->second);
    }
    void set(const std::wstring& key, const std::wstring& uri) {
        const std::lock_guard<std::mutex> lock(mMutex);
        mEntries[key] = uri;
    }
    // Returns a copy made under the lock, so the caller can walk it while further keys are being
    // recorded.
    std::vector<std::wstring> asked() const {
        const std::lock_guard<std::mutex> lock(mMutex);
        return mAsked;
    }
    // Empties the log of asked keys; the entries stay mapped.
    void forget() {
        const std::lock_guard<std::mutex> lock(mMutex);
        mAsked.clear();
    }

    // From here on the interface is filled with fixed answers that do not look at mEntries: hasKey
    // says false even for a key that resolveKey answers. Code under test therefore sees the
    // entries through resolveKey alone.
    std::vector<std::wstring> findKeys(const gnrx::URIPtr&) const override { return {}; }
    std::wstring searchKey(const std::wstring&, const std::wstring&) const override { return {}; }
    const wchar_t* searchKey(const wchar_t*, const wchar_t*, wchar_t*, size_t*, gnr::Status*) const override {
        return nullptr;
    }
    // Reports zero keys by writing through count, which must not be null.
    const wchar_t* const* getKeys(size_t* count, gnr::Status*) const override {
        *count = 0;
        return nullptr;
    }
    bool hasKey(const wchar_t*, gnr::Status*) const override { return false; }
    PrimitiveType getType(const wchar_t*, gnr::Status*) const override { return PT_UNDEFINED; }
    bool getBool(const wchar_t*, gnr::Status*) const override { return false; }
    std::int32_t getInt(const wchar_t*, gnr::Status*) const override { return 0; }
    double getFloat(const wchar_t*, gnr::Status*) const override { return 0; }
    const wchar_t* getString(const wchar_t*, gnr::Status*) const override { return nullptr; }
    const bool* getBoolArray(const wchar_t*, size_t*, gnr::Status*) const override { return nullptr; }
    const std::int32_t* getIntArray(const wchar_t*, size_t*, gnr::Status*) const override { return nullptr; }
    const double* getFloatArray(const wchar_t*, size_t*, gnr::Status*) const override { return nullptr; }
    const wchar_t* const* getStringArray(const wchar_t*, size_t*, gnr::Status*) const override { return nullptr; }
    const char* toXML(char* buffer, size_t*, gnr::Status*) const override { return buffer; }

private:
    std::map<std::wstring, std::wstring> mEntries;
    mutable std::mutex mMutex;
    mutable std::vector<std::wstring> mAsked;
};

// Decodes per key, counted.
inline std::map<std::wstring, int>& decodeCounts() {
    // A static inside an inline function is one object for the whole program, so a test can read
    // the counts of decoders it holds no pointer to.
    static std::map<std::wstring, int> counts;
    return counts;
}
// Guards decodeCounts(), which takes no lock itself: hold this mutex for as long as the returned
// map is in use.
inline std::mutex& decodeMutex() {
    static std::mutex m;
    return m;
}
// Uses find rather than operator[], so asking about a key that was never decoded gives 0 without
// adding an entry.
inline int decodesOf(const std::wstring& key) {
    const std::lock_guard<std::mutex> lock(decodeMutex());
    const auto found = decodeCounts().find(key);
    return found == decodeCounts().end() ? 0 : found->second;
}

// The square is horizontal at height y and reaches 1 to each side in x and z: "at 5 0 0" spans x
// from 4 to 6 and z from -1 to 1.
inline util::GeometryPtr squareAt(const std::string& name, double x, double y, double z) {
    const auto fx = static_cast<float>(x), fy = static_cast<float>(y), fz = static_cast<float>(z);
    const std::vector<util::Vector3f> square{
        {fx - 1, fy, fz - 1}, {fx + 1, fy, fz - 1}, {fx + 1, fy, fz + 1}, {fx - 1, fy, fz + 1}};
    // The corner order 0, 3, 2, 1 makes the square face up: its first two edges are (0,0,2) and
    // (2,0,0), whose cross product is (0,4,0). The order 0, 1, 2, 3 would face down.
    auto m =
        std::make_unique<util::Mesh>(name, square, std::vector<util::Mesh::Polygon>{util::Mesh::Polygon({0, 3, 2, 1})});
    // The polygon was built from indices alone, so its normal has to be computed before the mesh
    // is handed over.
    util::mesh::updateFaceNormals(*m);
    return util::GeometryPtr(new util::Geometry(name, std::move(m)));
}

// One class serves all content kinds; the kind given at construction decides what make() builds
// from the same script.
class ScriptDecoder final : public gnrx::Decoder {
public:
    explicit ScriptDecoder(gnr::ContentType type) : mType(type) {}
    gnr::ContentType getContentType() const override { return mType; }

    void decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream, gnr::Cache*,
                const std::wstring& key, const gnrx::ResolveMap* map, std::wstring& warnings) override {
        {
            // Counted before the script is read, so a decode that goes on to throw counts as well.
            // The block releases the lock before the rest of the work.
            const std::lock_guard<std::mutex> lock(decodeMutex());
            ++decodeCounts()[key];
        }
        const gnrx::URIPtr uri = gnrx::ResolveMap::resolveKeyWithURIFallback(map, key);
        std::string word;
        stream >> word;
        if (word == "fail") {
            std::string text;
            // std::ws drops the blank after the command word and getline keeps the others: "fail
            // no such file" throws "no such file".
            std::getline(stream >> std::ws, text);
            throw std::runtime_error(text);
        }
        if (word == "failwarn") {
            // The warning goes into the caller's string before the throw, so it is there even
            // though no content is delivered.
            warnings += L"w";
            throw std::runtime_error("broken");
        }
        // An int is not a std::exception, so a handler for std::exception does not catch it; this
        // exercises the catch-all path.
        if (word == "odd")
            throw 7;
        // Does not return: the content is still made below. Each byte becomes one wide character,
        // which suits ASCII texts.
        if (word == "warn") {
            std::string text;
            std::getline(stream >> std::ws, text);
            warnings += std::wstring(text.begin(), text.end());
        }
        // A word that matches no command, or an empty script, ends up here and yields one content,
        // just like "ok". "materials 0" yields none and does not throw.
        int count = 1;
        if (word == "materials")
            stream >> count;
        // The point matters for geometry alone; the other kinds ignore it.
        double at[3] = {0, 0, 0};
        if (word == "at")
            stream >> at[0] >> at[1] >> at[2];
        for (int i = 0; i < count; ++i)
            results.push_back(make(uri, i, at));
    }

private:
    std::shared_ptr<gnrx::Content> make(const gnrx::URIPtr& uri, int i, const double at[3]) const {
        switch (mType) {
        case gnr::CT_GEOMETRY:
            return std::make_shared<core::GeometryImpl>(uri, squareAt(uri->getTextUTF8(), at[0], at[1], at[2]));
        case gnr::CT_MATERIAL: {
            gnrx::MaterialBuilder builder;
            // The running index gives the materials of one script distinct names, so a test can
            // tell which one was picked.
            builder.setString(L"name", L"m" + std::to_wstring(i));
            return builder.createShared();
        }
        case gnr::CT_STRING:
            return std::make_shared<backendtest::TestText>();
        case gnr::CT_TABLE:
            return std::make_shared<backendtest::TestTable>();
        case gnr::CT_TEXTURE: {
            // One pixel of three bytes; make_unique zeroes the array, so the pixel is black.
            auto pixels = std::make_unique<std::uint8_t[]>(3);
            return std::make_shared<core::TextureImpl>(
                uri, std::make_shared<util::SimpleTexture>(uri->getText(), 1, 1, 3, std::move(pixels)));
        }
        default:
            return std::make_shared<backendtest::ForeignContent>();
        }
    }

    gnr::ContentType mType;
};

// The scripted world installed, a rule file whose imported rule "/p/..." gives the project "p"
// and a derivation context over `map`.
class AssetTest : public testing::Test {
protected:
    AssetTest() {
        core::defineBuiltinShader();
        manager.addFactory(new backendtest::TestAdaptorFactory());
        // The decoder is registered once per content kind, each time for ".ast", so the kind asked
        // for, not the file name, tells the five apart.
        for (const auto& [id, type] :
             std::vector<std::pair<std::wstring, gnr::ContentType>>{{L"com.example.AstGeometry", gnr::CT_GEOMETRY},
                                                                    {L"com.example.AstMaterial", gnr::CT_MATERIAL},
                                                                    {L"com.example.AstText", gnr::CT_STRING},
                                                                    {L"com.example.AstTable", gnr::CT_TABLE},
                                                                    {L"com.example.AstTexture", gnr::CT_TEXTURE}})
            manager.addFactory(new gnrtest::TypedDecoderFactory<ScriptDecoder>(id, type, {L".ast"}));
        // The manager becomes the process-wide instance once its factories are in place.
        gnrx::ExtensionManager::setInstance(&manager);
        rules.import("imp", "/p/rules/imp.srl");
        interptest::addLot(rules);
        rules.importedRule("imp", "Use").code().ret();
        loaded = interptest::load(rules);
        // The context gets a plain pointer to the member map, and a newly loaded context needs it
        // set again.
        loaded.context->resolveMap = &map;
    }
    ~AssetTest() override {
        // Runs before the members are destroyed, so the global instance never points at a dead
        // manager.
        gnrx::ExtensionManager::setInstance(nullptr);
        gnrtest::clearBuiltinGeometries();
        backendtest::Streams::clear();
        const std::lock_guard<std::mutex> lock(decodeMutex());
        decodeCounts().clear();
    }

    // Files the script under "test:<name>.ast" and maps `key` to it.
    void file(const std::wstring& key, const std::wstring& name, const std::string& script) {
        // The key may end in anything, such as "ok.png"; it is the URI, "test:ok.ast", that
        // carries the extension the decoders are registered for.
        const std::wstring uri = L"test:" + name + L".ast";
        backendtest::Streams::set(uri, script);
        map.set(key, uri);
    }

    // A processor inside the imported rule (project "p"), or in none (project "").
    // The frame is dropped before the processor goes (an unfinished run would be logged).
    std::shared_ptr<srb::Processor> processor(bool inProject = true) {
        std::shared_ptr<srb::Processor> p(new srb::Processor(loaded.context, false, false), [](srb::Processor* q) {
            q->frameStack.clear();
            delete q;
        });
        if (inProject)
            p->pushFrame(loaded.method("Default$imp$Use", "()V"));
        return p;
    }

    std::vector<gnrx::AssetErrorPtr> records() const {
        std::vector<gnrx::AssetErrorPtr> out;
        // Gathers the records of all the context's caches into one list, cache by cache.
        for (const core::AssetCache& cache : loaded.context->assetCaches)
            cache.appendErrors(out);
        return out;
    }

    static std::vector<std::wstring> messages(const srb::Processor& p, std::int32_t level) {
        std::vector<std::wstring> out;
        for (const auto& e : p.out().record.srlErrors) {
            // Picks the messages of exactly this level, in logging order; errors have level 0.
            if (e->level == level)
                out.push_back(e->message);
        }
        return out;
    }

    // Members die in reverse order, so the loaded context goes before the map and the manager it
    // uses. Keep this order.
    core::ExtensionManagerImpl manager;
    RecordingMap map;
    srbasm::RuleFile rules;
    interptest::Loaded loaded;
};

} // namespace assettest
