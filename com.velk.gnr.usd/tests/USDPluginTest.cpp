// The library's entry points and factories: registration order and failure, identity, URI tests,
// and the built plug-in loaded by runtime start-up.
#include "RecordingManager.h"

#include "decoder/USDDecoder.h"
#include "encoder/USDEncoder.h"
#include "library/USDConstants.h"
#include "library/USDDiagnosticDelegate.h"
#include "library/USDRegistration.h"
#include "usdz/USDAdaptor.h"
#include "usdz/USDResolveMapProvider.h"

#include "extension/ExtensionManagerImpl.h"
#include "gnr/Runtime.h"
#include "gnrtest/LogRecorder.h"
#include "gnrtest/OwnedObject.h"
#include "gnrtest/TempDir.h"
#include "gnrx/ExtensionLibraryExports.h"
#include "gnrx/URIUtils.h"
#include "usdl/Diagnostics.h"
#include "usdl/Stage.h"
#include "usdl/UsdaReader.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using codecstest::RecordingManager;

// What the registration seam throws before the factory of index 1 (the decoder's).
enum class Failure { NONE, STANDARD, OTHER };
// Read by usdBeforeFactory during a registration. A test that sets it puts it back to NONE, or
// later registrations in the same process would stop after the encoder.
Failure failure = Failure::NONE;

// In registration order, so an index here is also the index of the factory in the manager. The
// encoder is 0 and the decoder 1, the one that the seam can make fail.
const std::vector<std::wstring> IDS{L"com.velk.gnr.codecs.USDEncoder", L"com.velk.gnr.codecs.USDDecoder",
                                    L"com.velk.gnr.codecs.USDResolveMapProvider", L"com.velk.gnr.codecs.USDAdaptor"};

// Keeps the manager's order, so one comparison with IDS checks count, order and identity together.
std::vector<std::wstring> idsOf(const RecordingManager& manager) {
    std::vector<std::wstring> ids;
    for (const auto& factory : manager.factories())
        ids.push_back(factory->getID());
    return ids;
}

gnrx::URIPtr uri(const std::wstring& text) {
    return gnrx::URI::create(text);
}

// Archive and entry stay the same and only the scheme varies, so a different answer for "usd" and
// "zip" can come only from the scheme.
gnrx::URIPtr memberURI(const std::wstring& scheme) {
    return gnrx::URIUtils::createCompositeURI(uri(L"file:/data/city.usdz"), scheme, L"/textures/a.png");
}

} // namespace

namespace testseams {
// The index counts from zero. Throwing at 1 means that the encoder is already added and the
// decoder is not; with Failure::NONE both conditions are false and registration goes on.
void usdBeforeFactory(std::size_t index) {
    if (index != 1)
        return;
    // The placeholders %1% and %s must reach the log record unchanged, which shows that the
    // exception text is not treated as a format string.
    if (failure == Failure::STANDARD)
        throw std::runtime_error("no decoder today: %1% %s");
    // An int is not a std::exception, so only a catch-all handler can take it, and there is no
    // text to add to the log message.
    if (failure == Failure::OTHER)
        throw 42;
}
} // namespace testseams

namespace {

TEST(USDRegistration, FourNewFactoriesInOrderWithTheirIdentity) {
    gnrtest::ScopedLogRecorder log;
    RecordingManager manager;
    registerExtensionFactories(&manager);
    // Fatal on purpose: the loop below indexes the factories by the rows of the table and needs
    // four of them.
    ASSERT_EQ(idsOf(manager), IDS);
    struct Expected {
        std::wstring name, description;
        gnr::ContentType content;
        gnrx::Extension::ExtensionType type;
        float merit;
    };
    // Row i describes factory i, in the order of IDS. Only the adaptor has merit 2; the other
    // three have 1.
    const std::vector<Expected> expected{
        {L"Universal Scene Description (USD)", L"Encodes geometry into the Universal Scene Description.",
         gnr::CT_GEOMETRY, gnrx::Extension::ET_ENCODER, 1.0f},
        {L"Universal Scene Description (USD)", L"Decodes geometry from the Universal Scene Description.",
         gnr::CT_GEOMETRY, gnrx::Extension::ET_DECODER, 1.0f},
        {L"USDResolveMapProvider", L"Resolves URIs for embedded files in USD/USDZ archives.", gnr::CT_UNDEFINED,
         gnrx::Extension::ET_RESOLVEMAP_PROVIDER, 1.0f},
        {L"USD Adaptor", L"Resolves embedded resources within USD archives.", gnr::CT_UNDEFINED,
         gnrx::Extension::ET_STREAM_ADAPTOR, 2.0f},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const gnrx::ExtensionFactory& factory = *manager.factories()[i];
        EXPECT_EQ(factory.getName(), expected[i].name);
        EXPECT_EQ(factory.getDescription(), expected[i].description);
        EXPECT_EQ(factory.getContentType(), expected[i].content);
        EXPECT_EQ(factory.getExtensionType(), expected[i].type);
        // Exact comparison of floats is fine here, since 1.0 and 2.0 have exact binary
        // representations.
        EXPECT_EQ(factory.getMerit(), expected[i].merit);
    }
    EXPECT_TRUE(log.records.empty());

    // Every registration builds new factories, each owned by its manager.
    RecordingManager second;
    // The first manager still holds its factories, so the two sets exist at the same time and
    // different addresses really mean different objects.
    registerExtensionFactories(&second);
    ASSERT_EQ(idsOf(second), IDS);
    for (std::size_t i = 0; i < IDS.size(); ++i)
        EXPECT_NE(second.factories()[i].get(), manager.factories()[i].get()) << i;

    // Unregistering touches nothing.
    std::vector<const gnrx::ExtensionFactory*> before;
    // The raw pointers are kept for comparison only; the manager goes on owning the factories.
    for (const auto& factory : manager.factories())
        before.push_back(factory.get());
    // The managers' contents must be the same after this call: the same count and the same
    // addresses in the same order.
    unregisterExtensionFactories(&manager);
    ASSERT_EQ(manager.factories().size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(manager.factories()[i].get(), before[i]);
    // Calls into the factory, because an equal pointer alone does not show that the object behind
    // it still exists.
    EXPECT_EQ(manager.factories()[0]->getID(), IDS[0]);

    // These are the functions linked into the test program; the plug-in test asks the loaded
    // library for the same two numbers.
    EXPECT_EQ(getVersionMajor(), 2);
    EXPECT_EQ(getVersionMinor(), 7);
}

// Registration stops at the first failure but does not undo what was added, and the exception does
// not reach the caller.
TEST(USDRegistration, AFailureLeavesTheFactoriesBeforeItAndOneErrorRecord) {
    const struct {
        Failure failure;
        std::wstring message;
    } cases[] = {
        {Failure::STANDARD, L"caught exception during USD extension registration: no decoder today: %1% %s"},
        {Failure::OTHER, L"caught unknown exception during USD extension registration"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.failure));
        failure = c.failure;
        gnrtest::ScopedLogRecorder log;
        RecordingManager manager;
        registerExtensionFactories(&manager);
        // Put back before the checks, since a failing ASSERT leaves the test at once and would
        // leave the switch set for the tests after it.
        failure = Failure::NONE;
        // The encoder at index 0 was added before the throw. The factories at 2 and 3 are missing
        // too, although the seam does nothing for them, so the loop is not resumed after a
        // failure.
        EXPECT_EQ(idsOf(manager), std::vector<std::wstring>{IDS[0]});
        ASSERT_EQ(log.records.size(), 1u);
        // A record is a pair of message and level.
        EXPECT_EQ(log.records[0].first, c.message);
        EXPECT_EQ(log.records[0].second, gnr::LOG_ERROR);
    }
}

// The delegate comes before the factories, also when a factory fails, and takes every diagnostic
// of the USD layer without a log record.
TEST(USDRegistration, TheDiagnosticDelegateDropsTheLayersDiagnostics) {
    usdl::TfDiagnosticMgr& diagnostics = usdl::TfDiagnosticMgr::GetInstance();
    // The diagnostic manager is one object for the whole process, and an earlier test may have
    // registered the delegate. Taking it out first makes the later HasDelegate check speak for
    // this registration alone.
    diagnostics.RemoveDelegate(&usd::diagnosticDelegate());
    failure = Failure::OTHER;
    {
        gnrtest::ScopedLogRecorder log;
        RecordingManager manager;
        registerExtensionFactories(&manager);
        // The one record is the failed factory's, not a diagnostic's.
        EXPECT_EQ(log.records.size(), 1u);
    }
    failure = Failure::NONE;
    // The second factory failed, yet the delegate is in place, so it must have been added before
    // the throw.
    EXPECT_TRUE(diagnostics.HasDelegate(&usd::diagnosticDelegate()));

    RecordingManager manager;
    registerExtensionFactories(&manager); // added again: still once
    // Starts after the registration, so what it records can come only from the diagnostics raised
    // below.
    gnrtest::ScopedLogRecorder log;
    // One diagnostic for each of four severities. The fatal one must return as well, or the test
    // process would end here.
    diagnostics.PostError("layer error");
    diagnostics.PostFatalError("layer fatal error");
    diagnostics.PostStatus("layer status");
    diagnostics.PostWarning("layer warning");
    // Raised by the layer itself: unknown metadata kept, a set that did not apply.
    usdl::readUsda("#usda 1.0\n(\n    flavour = 1\n)\n", "kept.usda");
    // Declared before the stage, so the folder outlives the stage that has its file in it.
    gnrtest::TempDir dir;
    const usdl::UsdStageRefPtr stage = usdl::UsdStage::CreateNew((dir / "s.usda").string());
    // The new stage has no prim at /none, so the attribute has nothing to write to and Set returns
    // false.
    EXPECT_FALSE(usdl::UsdAttribute(stage.get(), usdl::SdfPath("/none.size")).Set(usdl::VtValue(1.0f)));
    EXPECT_TRUE(log.records.empty());
    // One removal is enough after two registrations, as the delegate was held once. It also leaves
    // the shared manager without the delegate for later tests.
    diagnostics.RemoveDelegate(&usd::diagnosticDelegate());
    EXPECT_FALSE(diagnostics.HasDelegate(&usd::diagnosticDelegate()));
}

// A delegate taken out when it goes: a later diagnostic does not reach it.
TEST(USDRegistration, AReleasedDelegateIsNoLongerCalled) {
    usdl::TfDiagnosticMgr& diagnostics = usdl::TfDiagnosticMgr::GetInstance();
    const usdl::TfDiagnosticMgr::Delegate* released = nullptr;
    {
        // The constructor takes the diagnostic manager, but the delegate is called only once
        // AddDelegate has been given its address; leaving the scope must undo that.
        usd::USDDiagnosticDelegate delegate(diagnostics);
        diagnostics.AddDelegate(&delegate);
        ASSERT_TRUE(diagnostics.HasDelegate(&delegate));
        // Only the address is kept, to ask the manager about it after the scope. It must not be
        // dereferenced there.
        released = &delegate;
    }
    EXPECT_FALSE(diagnostics.HasDelegate(released));
    diagnostics.PostError("after the release"); // under AddressSanitizer: no use after scope
}

TEST(USDFactories, URITests) {
    const USDDecoderFactory decoder;
    const USDResolveMapProviderFactory provider;
    const USDAdaptorFactory adaptor;
    struct Case {
        gnrx::URIPtr uri;
        bool decoder, provider, adaptor;
    };
    // The flags are the expected answers of decoder, provider and adaptor. B.USDA shows that case
    // does not matter, and .usdfoo that the provider is looser than the decoder. The adaptor needs
    // a composite URI with the scheme usd: the same scheme without an enclosing archive is
    // refused.
    const std::vector<Case> cases{
        {uri(L"file:/data/B.USDA"), true, true, false},
        {uri(L"file:/data/b.usd"), true, true, false},
        {uri(L"file:/data/b.usdc"), true, true, false},
        {uri(L"file:/data/b.usdz"), true, true, false},
        {uri(L"file:/data/b.usdfoo"), false, true, false},
        {uri(L"file:/data/b.obj"), false, false, false},
        {memberURI(L"usd"), false, false, true},
        {memberURI(L"zip"), false, false, false},
        {uri(L"usd:/textures/a.png"), false, false, false},
    };
    for (const Case& c : cases) {
        // Copies character by character from wide to narrow, which keeps the text intact because
        // these URIs are plain ASCII.
        SCOPED_TRACE(std::string(c.uri->getText().begin(), c.uri->getText().end()));
        EXPECT_EQ(decoder.canHandleURI(c.uri), c.decoder);
        EXPECT_EQ(provider.canHandleURI(c.uri), c.provider);
        EXPECT_EQ(adaptor.canHandleURI(c.uri), c.adaptor);
    }
    // A null URI gets the answer false from these two instead of being dereferenced.
    EXPECT_FALSE(provider.canHandleURI(nullptr));
    EXPECT_FALSE(adaptor.canHandleURI(nullptr));
}

TEST(USDFactories, DecoderInfoAndExtensions) {
    const USDDecoderFactory decoder;
    const gnrtest::Owned<const gnr::DecoderInfo> info(decoder.createDecoderInfo());
    ASSERT_NE(info, nullptr);
    // One string in which a semicolon follows each extension, the last one included.
    EXPECT_EQ(std::wstring(info->getExtensions()), L".usd;.usda;.usdc;.usdz;");
    EXPECT_TRUE(info->canHandleEmbeddedResources());
    std::size_t lines = 0;
    const char* const* icon = info->getIconLines(&lines);
    // The count comes back through the pointer argument; the fatal check protects the access to
    // icon[0].
    ASSERT_EQ(lines, 1u);
    EXPECT_STREQ(icon[0], usd::ICON);

    // A layer without geometry decodes to nothing.
    std::unique_ptr<gnrx::Extension> decoding(decoder.create());
    // create() gives the general extension type, so the cast is needed to reach decode().
    auto* geometryDecoder = dynamic_cast<gnrx::Decoder*>(decoding.get());
    ASSERT_NE(geometryDecoder, nullptr);
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::wstring warnings;
    // The header alone is a valid layer without prims. Opening it therefore succeeds, and the
    // failure comes from the missing geometry.
    std::istringstream stream("#usda 1.0\n");
    try {
        geometryDecoder->decode(results, stream, nullptr, L"a.usda", nullptr, warnings);
        ADD_FAILURE() << "decoded";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No decodable geometry contained in this file.");
    }
    // A failed decode leaves both output arguments empty.
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(warnings.empty());

    // The factory is a temporary that is destroyed at the end of this statement, so the extension
    // must be usable without the factory that made it.
    std::unique_ptr<gnrx::Extension> providing(USDResolveMapProviderFactory().create());
    EXPECT_NE(dynamic_cast<USDResolveMapProvider*>(providing.get()), nullptr);
    std::unique_ptr<gnrx::Extension> adapting(USDAdaptorFactory().create());
    EXPECT_NE(dynamic_cast<USDAdaptor*>(adapting.get()), nullptr);
}

// The built plug-in in a folder of its own, loaded by runtime start-up. One process per test:
// the runtime starts once.
TEST(USDPlugin, LoadsAtStartupAndRegistersItsFourFactories) {
    gnrtest::TempDir dir;
    const fs::path plugin(GNR_USD_PLUGIN);
    // The link is the only entry in the folder, which is why start-up is expected to count exactly
    // one library.
    fs::create_symlink(plugin, dir / plugin.filename());
    gnrtest::ScopedLogRecorder log(gnr::LOG_WARNING);
    // Must stay alive during init, because paths holds a pointer into this string.
    const std::wstring folder = fs::path(dir.path()).wstring();
    const wchar_t* paths[] = {folder.c_str()};
    // Starts as an error, so STATUS_OK below shows that init wrote the status.
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const gnr::Object* runtime = gnr::init(paths, 1, gnr::LOG_WARNING, &status);
    ASSERT_NE(runtime, nullptr);
    EXPECT_EQ(status, gnr::STATUS_OK);
    // The interface is cast to the implementation to reach the library count and the factory
    // lookup used below.
    const auto* manager = dynamic_cast<const core::ExtensionManagerImpl*>(gnrx::ExtensionManager::instance());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->libraryCount(), 1u);

    // The loaded library's version.
    void* handle = dlopen(GNR_USD_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD gives a handle only for a library already in the process. A non-null handle thus
    // shows that start-up loaded this file, although it came in through the link.
    ASSERT_NE(handle, nullptr) << dlerror();
    // Looked up in the handle, so the plug-in's own function is called and not the one linked into
    // this test program. The plain name is found only if the function is exported with C linkage.
    auto major = reinterpret_cast<int (*)()>(dlsym(handle, "getVersionMajor"));
    auto minor = reinterpret_cast<int (*)()>(dlsym(handle, "getVersionMinor"));
    ASSERT_NE(major, nullptr);
    ASSERT_NE(minor, nullptr);
    EXPECT_EQ(major(), 2);
    EXPECT_EQ(minor(), 7);
    // Gives back only the reference taken by dlopen above; the library stays loaded for the
    // lookups that follow.
    dlclose(handle);

    std::vector<std::wstring> encoders;
    std::vector<std::wstring> decoders;
    manager->listEncoderIds(encoders);
    manager->listDecoderIds(decoders);
    // Counts one ID instead of comparing the whole list, so further encoders in the runtime would
    // not matter.
    EXPECT_EQ(std::count(encoders.begin(), encoders.end(), IDS[0]), 1);
    EXPECT_EQ(std::count(decoders.begin(), decoders.end(), IDS[1]), 1);

    using gnrx::Extension;
    // Gives the ID of the factory that the manager prefers for a type, content and URI, so the
    // acceptance rules of the URI test are checked here through the real lookup.
    const auto best = [&](Extension::ExtensionType type, gnr::ContentType content, const gnrx::URIPtr& u) {
        return manager->findBestFactoryId(type, content, u);
    };
    EXPECT_EQ(best(Extension::ET_DECODER, gnr::CT_GEOMETRY, uri(L"file:/data/B.USDA")), IDS[1]);
    // Only rules out this decoder; whether some other factory takes .obj is left open.
    EXPECT_NE(best(Extension::ET_DECODER, gnr::CT_GEOMETRY, uri(L"file:/data/b.obj")), IDS[1]);
    for (const wchar_t* accepted : {L"file:/data/b.usdz", L"file:/data/b.USDA", L"file:/data/b.usdfoo"})
        EXPECT_EQ(best(Extension::ET_RESOLVEMAP_PROVIDER, gnr::CT_UNDEFINED, uri(accepted)), IDS[2]);
    EXPECT_NE(best(Extension::ET_RESOLVEMAP_PROVIDER, gnr::CT_UNDEFINED, uri(L"file:/data/b.obj")), IDS[2]);
    EXPECT_EQ(best(Extension::ET_STREAM_ADAPTOR, gnr::CT_UNDEFINED, memberURI(L"usd")), IDS[3]);
    EXPECT_NE(best(Extension::ET_STREAM_ADAPTOR, gnr::CT_UNDEFINED, memberURI(L"zip")), IDS[3]);
    // A plain archive file is not a composite URI, so there is no entry in it for the adaptor to
    // open.
    EXPECT_NE(best(Extension::ET_STREAM_ADAPTOR, gnr::CT_UNDEFINED, uri(L"file:/data/b.usdz")), IDS[3]);

    const gnrtest::Owned<const gnr::EncoderInfo> info(manager->createEncoderInfo(IDS[0]));
    ASSERT_NE(info, nullptr);
    // The encoder offers two formats, whereas the decoder reads four.
    EXPECT_EQ(std::wstring(info->getExtensions()), L".usdc;.usdz;");

    // Decoders with embedded resources: the four extensions.
    for (const wchar_t* extension : {L".usd", L".usda", L".usdc", L".usdz"})
        EXPECT_EQ(manager->embeddedResourceExtensions().count(extension), 1u);

    EXPECT_TRUE(log.lines(gnr::LOG_ERROR).empty());
    // Comes after the last use of the manager, which belongs to the running runtime.
    runtime->destroy();
}

} // namespace

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A process that registers the library, raises a diagnostic and leaves through the normal exit
// (static objects released, the delegate with them) ends with 0; under AddressSanitizer with no
// report.
TEST(USDRegistration, AProcessThatRegistersAndRaisesExitsCleanly) {
    // The exit has to happen in a process of its own, because it would otherwise end the test run.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RecordingManager manager;
        registerExtensionFactories(&manager);
        usdl::TfDiagnosticMgr::GetInstance().PostWarning("raised before the exit");
        // std::exit destroys static objects but not the locals of this block, so the delegate and
        // the diagnostic manager go in static order. The result travels as the exit code, since a
        // failed expectation in the child would not reach the parent's test result.
        std::exit(usdl::TfDiagnosticMgr::GetInstance().HasDelegate(&usd::diagnosticDelegate()) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Checked first, because WEXITSTATUS has a meaning only after a normal exit. A child killed by
    // a signal fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
