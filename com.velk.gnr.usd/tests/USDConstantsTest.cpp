// The shared vocabulary, text by text: the texts built from others included.
#include "library/USDConstants.h"
#include "decoder/USDDecoder.h"
#include "decoder/USDMaterialReader.h"
#include "encoder/USDEncoder.h"
#include "encoder/USDEncoderState.h"
#include "encoder/USDNamePreparator.h"
#include "encoder/USDOptions.h"
#include "usdz/USDAdaptor.h"
#include "usdz/USDResolveMapProvider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each expected text is written out as a literal, not taken from another constant. A changed
// constant therefore fails here, even where code that reads and writes through that same constant
// would still agree with itself.
TEST(USDConstants, Texts) {
    // The table holds addresses, so the loop below reads the shared token objects themselves. A
    // token is covered only once it has a row here.
    const std::vector<std::pair<const usdl::TfToken*, std::string>> tokens{
        {&usd::TOKEN_PREVIEW_SURFACE, "UsdPreviewSurface"},
        {&usd::TOKEN_UV_TEXTURE, "UsdUVTexture"},
        {&usd::TOKEN_PRIMVAR_READER_FLOAT2, "UsdPrimvarReader_float2"},
        {&usd::TOKEN_PRIMVAR_READER_FLOAT3, "UsdPrimvarReader_float3"},
        {&usd::TOKEN_DIFFUSE_COLOR, "diffuseColor"},
        {&usd::TOKEN_EMISSIVE_COLOR, "emissiveColor"},
        {&usd::TOKEN_USE_SPECULAR_WORKFLOW, "useSpecularWorkflow"},
        {&usd::TOKEN_METALLIC, "metallic"},
        {&usd::TOKEN_ROUGHNESS, "roughness"},
        {&usd::TOKEN_OPACITY, "opacity"},
        {&usd::TOKEN_OPACITY_THRESHOLD, "opacityThreshold"},
        {&usd::TOKEN_NORMAL, "normal"},
        {&usd::TOKEN_OCCLUSION, "occlusion"},
        {&usd::TOKEN_FILE, "file"},
        {&usd::TOKEN_ST, "st"},
        {&usd::TOKEN_WRAP_S, "wrapS"},
        {&usd::TOKEN_WRAP_T, "wrapT"},
        {&usd::TOKEN_REPEAT, "repeat"},
        {&usd::TOKEN_FALLBACK, "fallback"},
        {&usd::TOKEN_R, "r"},
        {&usd::TOKEN_G, "g"},
        {&usd::TOKEN_B, "b"},
        {&usd::TOKEN_A, "a"},
        {&usd::TOKEN_RGB, "rgb"},
        {&usd::TOKEN_RGBA, "rgba"},
        {&usd::TOKEN_VARNAME, "varname"},
        {&usd::TOKEN_RESULT, "result"},
        {&usd::TOKEN_ST_PRIMVAR_NAME, "frame:stPrimvarName"},
        {&usd::TOKEN_XFORM, "Xform"},
        {&usd::TOKEN_NONE, "none"},
        {&usd::TOKEN_PBR_SHADER, "PBRShader"},
    };
    for (const auto& [token, text] : tokens)
        EXPECT_EQ(token->GetString(), text);
    // The size is asserted, not merely expected, because the next line reads element 0, which an
    // empty container does not have.
    ASSERT_EQ(usd::UV_SET_PRIMVARS.size(), 1u);
    EXPECT_EQ(usd::UV_SET_PRIMVARS[0].GetString(), "uv0");
    EXPECT_EQ(usd::GENERATED_PRIM_PATH.GetString(), "/generated");
    EXPECT_EQ(usd::MATERIALS_PRIM_PATH.GetString(), "/Materials");
    EXPECT_EQ(usd::ROOT_PRIM_PATH, "/");
    EXPECT_EQ(usd::MANDATORY_ANNOTATION, L"@Mandatory");
    EXPECT_EQ(usd::ATTRIBUTE_KEY_SEPARATOR, L"/");
    EXPECT_TRUE(usd::EMPTY_TEXTURE_COORDINATES.empty());
    // Vector equality is ordered, so this fixes the sequence of the extensions as well as their
    // texts. The decoder's list must follow the same sequence.
    const std::vector<std::wstring> extensions{usd::EXT_USD, usd::EXT_USDA, usd::EXT_USDC, usd::EXT_USDZ};
    EXPECT_EQ(extensions, (std::vector<std::wstring>{L".usd", L".usda", L".usdc", L".usdz"}));
    EXPECT_EQ(usd::decoderExtensions().items(), extensions);
    // The metadata prefix ends with the separator and the object ID key does not, so a lost or
    // doubled slash shows up here.
    EXPECT_EQ(usd::METADATA_ATTRIBUTE_PREFIX, L"/enc/metaData/");
    EXPECT_EQ(usd::OBJECT_ID_ATTRIBUTE_KEY, L"/enc/objectID");
    EXPECT_EQ(usd::RANDOM_SEED_ATTRIBUTE, "RandomSeed");
    EXPECT_EQ(usd::RULE_FILE_ATTRIBUTE, "RuleFile");
    EXPECT_EQ(usd::START_RULE_ATTRIBUTE, "StartRule");
    using N = usd::AttributeNamespace;
    // A namespace is compared as a whole ordered list. The nested ones repeat their parents'
    // parts, so the rule user namespace has three elements, not one.
    EXPECT_EQ(usd::ROOT_NAMESPACE, (N{"Quarnel"}));
    EXPECT_EQ(usd::OBJECT_NAMESPACE, (N{"Quarnel", "Object"}));
    EXPECT_EQ(usd::ID_NAMESPACE, (N{"Quarnel", "ID"}));
    EXPECT_EQ(usd::REPORTS_NAMESPACE, (N{"Quarnel", "Reports"}));
    EXPECT_EQ(usd::RULE_NAMESPACE, (N{"Quarnel", "Rule"}));
    EXPECT_EQ(usd::RULE_USER_NAMESPACE, (N{"Quarnel", "Rule", "User"}));
    // The folder constants go through wstring() so that they can stand in one list with the plain
    // strings. The order only has to match the expected list below.
    const std::vector<std::wstring> layout{usd::ASSETS_FOLDER.wstring(),   usd::LAYERS_FOLDER.wstring(),
                                           usd::TEXTURES_FOLDER.wstring(), usd::PARENT_FOLDER.wstring(),
                                           usd::MATERIALS_LAYER_NAME,      usd::SHARED_ASSET_NAME,
                                           usd::LAYER_NAME_SEPARATOR};
    EXPECT_EQ(layout,
              (std::vector<std::wstring>{L"assets", L"layers", L"textures", L"..", L"materials", L"generated", L"/"}));
    EXPECT_EQ(usd::MEMBER_SCHEME, L"usd");
    // The joined form puts a semicolon after the last extension too, not just between two.
    EXPECT_EQ(usd::decoderExtensions().toString(), L".usd;.usda;.usdc;.usdz;");
    // The items are read through the index constants, so reordering the encoder's extensions
    // without changing those indices fails here. The size check after them rules out a third item.
    EXPECT_EQ(usd::encoderExtensions().item(usd::LAYER_EXTENSION_ITEM), L".usdc");
    EXPECT_EQ(usd::encoderExtensions().item(usd::PACKAGE_EXTENSION_ITEM), L".usdz");
    EXPECT_EQ(usd::encoderExtensions().items().size(), 2u);

    // The factories' identities, and the same objects the factories and the encoder answer with.
    const std::vector<std::pair<const std::wstring*, std::wstring>> identities{
        {&usd::ENCODER_ID, L"com.velk.gnr.codecs.USDEncoder"},
        {&usd::ENCODER_NAME, L"Universal Scene Description (USD)"},
        {&usd::ENCODER_DESCRIPTION, L"Encodes geometry into the Universal Scene Description."},
        {&usd::DECODER_ID, L"com.velk.gnr.codecs.USDDecoder"},
        {&usd::DECODER_NAME, L"Universal Scene Description (USD)"},
        {&usd::DECODER_DESCRIPTION, L"Decodes geometry from the Universal Scene Description."},
        {&usd::PROVIDER_ID, L"com.velk.gnr.codecs.USDResolveMapProvider"},
        {&usd::PROVIDER_NAME, L"USDResolveMapProvider"},
        {&usd::PROVIDER_DESCRIPTION, L"Resolves URIs for embedded files in USD/USDZ archives."},
        {&usd::ADAPTOR_ID, L"com.velk.gnr.codecs.USDAdaptor"},
        {&usd::ADAPTOR_NAME, L"USD Adaptor"},
        {&usd::ADAPTOR_DESCRIPTION, L"Resolves embedded resources within USD archives."},
    };
    for (const auto& [constant, text] : identities)
        EXPECT_EQ(*constant, text);
    // Addresses are compared, not texts, so a copy with equal text would fail. For the two
    // descriptors this can hold only because their members refer to the constants instead of
    // storing strings of their own.
    EXPECT_EQ(&USDEncoder::ID, &usd::ENCODER_ID);
    EXPECT_EQ(&usd::ADAPTOR_FACTORY.id, &usd::ADAPTOR_ID);
    EXPECT_EQ(&usd::PROVIDER_FACTORY.description, &usd::PROVIDER_DESCRIPTION);
    // The shared asset's key: one object, no geometry, no materials.
    ASSERT_NE(usd::EMPTY_PROTOTYPE_KEY, nullptr);
    EXPECT_EQ(usd::EMPTY_PROTOTYPE_KEY->geometry, nullptr);
    EXPECT_TRUE(usd::EMPTY_PROTOTYPE_KEY->materials.empty());
    EXPECT_TRUE(usd::emptyString().empty());
    // Both calls have to return one and the same object, not a new empty string for each call.
    EXPECT_EQ(&usd::emptyString(), &usd::emptyString());

    const std::map<std::wstring, int> uvSets{{L"diffuseMap", 0},   {L"bumpMap", 1},      {L"specularMap", 3},
                                             {L"opacityMap", 4},   {L"normalMap", 5},    {L"emissiveMap", 6},
                                             {L"occlusionMap", 7}, {L"roughnessMap", 8}, {L"metallicMap", 9}};
    EXPECT_EQ(usd::TEXTURE_UV_SETS, uvSets);
    // The search runs over the expected table, which the comparison before it ties to the
    // constant. The numbers in use are 0, 1 and 3 to 9, and no texture may take 2.
    EXPECT_TRUE(std::none_of(uvSets.begin(), uvSets.end(), [](const auto& entry) { return entry.second == 2; }));
    // The array type carries its length, so adding or removing an encoder stops this comparison
    // from compiling until the list here is adapted. The order counts as well.
    EXPECT_EQ(usd::TEXTURE_ENCODER_IDS,
              (std::array<std::wstring, 6>{L"com.velk.gnr.codecs.PNGEncoder", L"com.velk.gnr.codecs.JPGEncoder",
                                           L"com.velk.gnr.codecs.TIFFEncoder", L"com.velk.gnr.codecs.DxtEncoder",
                                           L"com.velk.gnr.codecs.RAWEncoder", L"com.velk.gnr.codecs.JPGAEncoder"}));
}

// The first-use constants: the cube tables of the cube builder (24 and 18 values, six faces of
// four vertex and four normal indices), the two layer options' shared label and description,
// the character sets.
TEST(USDConstants, FirstUseConstants) {
    // With an edge of 1.0 the cube has 8 corners of 3 coordinates, which makes 24 values, and one
    // normal of 3 coordinates for each of 6 faces, which makes 18. The corners are shared between
    // faces, not repeated.
    const std::shared_ptr<gnrx::Mesh> cube = createCubeMesh(1.0);
    EXPECT_EQ(cube->getVertexCoords().size(), 24u);
    EXPECT_EQ(cube->getVertexNormalsCoords().size(), 18u);
    ASSERT_EQ(cube->getFaceCount(), 6u);
    for (std::uint32_t f = 0; f < 6; ++f) {
        EXPECT_EQ(cube->getFaceVertexCount(f), 4u);
        EXPECT_EQ(cube->getFaceVertexNormalCount(f), 4u);
    }
    // Each coordinate is 0.5 or -0.5, so the cube is centred on the origin. Exact comparison works
    // because 0.5 has an exact binary form.
    for (const double c : cube->getVertexCoords())
        EXPECT_EQ(std::fabs(c), 0.5);
    EXPECT_EQ(&defaultMaterial(), &defaultMaterial());

    EXPECT_EQ(std::wstring(usd::LAYER_NAMES_LABEL), L"Layer Names");
    EXPECT_EQ(std::wstring(usd::LAYER_NAMES_DESCRIPTION), L"Layer Names.");

    // Here the lower-case letters come first. The sets tested below are read out in character code
    // order instead, where the upper-case letters precede the lower-case ones.
    EXPECT_EQ(usd::letters(), L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(usd::digits(), L"0123456789");
    std::wstring identifier;
    std::wstring fileName;
    std::wstring path;
    // Walking the codes upwards makes the collected strings sorted by code, whatever order the
    // sets were built in. Characters from 128 up are not examined.
    for (wchar_t c = 0; c < 128; ++c) {
        if (usd::identifierCharacters().contains(c))
            identifier += c;
        if (usd::fileNameCharacters().contains(c))
            fileName += c;
        if (usd::pathCharacters().contains(c))
            path += c;
    }
    // 10 digits, 26 upper-case letters, the underscore and 26 lower-case letters make 63. File
    // names add the hyphen and the dot, and paths add the slash and the colon to those.
    EXPECT_EQ(identifier.size(), 63u);
    EXPECT_EQ(identifier, L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(fileName, L"-.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(path, L"-./0123456789:ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz");
}

// Sixteen threads calling the path-set accessor first at once get one object.
TEST(USDConstantsConcurrency, FirstUseFromSixteenThreads) {
    // The vector has its full size before any thread starts, and each thread writes only its own
    // element, so no lock is needed.
    std::vector<const usd::CharacterSet*> seen(16, nullptr);
    // This is a spinning start gate: each thread counts it down and waits for zero. It must equal
    // the number of threads, since a higher start value would leave them all spinning for ever.
    std::atomic<int> waiting{16};
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            --waiting;
            while (waiting.load() > 0) {
            }
            seen[i] = &usd::pathCharacters();
        });
    // Joining makes the threads' writes visible to the loop below. It also has to precede the end
    // of the test, because the threads use its locals by reference and destroying a joinable
    // thread terminates the process.
    for (std::thread& t : threads)
        t.join();
    for (const usd::CharacterSet* set : seen)
        EXPECT_EQ(set, seen[0]);
    EXPECT_TRUE(seen[0]->contains(L':'));
    EXPECT_TRUE(seen[0]->contains(L'/'));
    EXPECT_FALSE(seen[0]->contains(L' '));
}

} // namespace

namespace {
// Set by the retry test and cleared by the seam function below, so it stays false for all other
// tests.
std::atomic<bool> failNextLettersBuild{false};
} // namespace

namespace testseams {
// Armed by the test below: the next build of the letters throws.
bool failFirstLettersBuild() {
    // The exchange reads and clears the flag in one step, so arming it once makes one build fail
    // and the retry succeeds.
    return failNextLettersBuild.exchange(false);
}
} // namespace testseams

namespace {

// A first-use build that throws leaves the constant unbuilt; the next call builds it. (CTest runs
// each test in a process of its own, so the letters are not built yet here.)
TEST(USDConstants, FirstUseRetriesAfterAThrow) {
    // The flag must be set before the first call to letters(), since a constant that is already
    // built would not run its build again and nothing would throw.
    failNextLettersBuild = true;
    EXPECT_THROW(usd::letters(), std::runtime_error);
    EXPECT_EQ(usd::letters().size(), 52u);
}

} // namespace

#include <dlfcn.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// In a child process: the never-registered library of the same objects loads, reads every
// constant and unloads (a load without loading then finds nothing), four more times, each reading
// the same values. Nothing stays behind: the heap does not grow from round to round, and under
// AddressSanitizer LeakSanitizer finds no leak before the child ends.
TEST(USDConstants, LoadUnloadAndReload) {
#if defined(__SANITIZE_ADDRESS__)
    // With leak detection switched off in either variable the later leak check would prove
    // nothing, so the test fails at once. An unset variable is accepted.
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS"}) {
        const char* options = std::getenv(name);
        ASSERT_TRUE(options == nullptr || std::strstr(options, "detect_leaks=0") == nullptr)
            << name << " turns the leak check off";
    }
#endif
    // The child gets its own copy of the heap and the loader state, so the loads and the
    // measurement do not touch the test runner. It reports through its exit code, because
    // assertion results recorded in the child would not reach the parent.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        using Digest = std::uint64_t (*)();
        // Returns false if the library or its symbol is not found, if closing fails, or if the
        // library is still resident afterwards. RTLD_NOLOAD yields a handle only for a library
        // that is already loaded, so null is the wanted answer.
        const auto readOnce = [](std::uint64_t& digest) {
            void* library = dlopen(GNR_USD_RELOAD_PLUGIN, RTLD_NOW | RTLD_LOCAL);
            if (library == nullptr)
                return false;
            const auto read = reinterpret_cast<Digest>(dlsym(library, "gnrUsdTestConstantsDigest"));
            if (read == nullptr)
                return false;
            digest = read();
            return dlclose(library) == 0 && dlopen(GNR_USD_RELOAD_PLUGIN, RTLD_NOW | RTLD_NOLOAD) == nullptr;
        };
        std::uint64_t first = 0;
        // A digest of 0 counts as failure, so the library must not answer 0 for its constants.
        if (!readOnce(first) || first == 0)
            _exit(1);
        // The first round also makes what the loader keeps for good.
        const std::size_t before = mallinfo2().uordblks;
        constexpr int ROUNDS = 4;
        for (int i = 0; i < ROUNDS; ++i) {
            std::uint64_t again = 0;
            if (!readOnce(again) || again != first)
                _exit(2);
        }
        const std::size_t after = mallinfo2().uordblks;
        // The first condition keeps the unsigned subtraction from wrapping when the heap shrank.
        // The division drops the remainder: growth of 8192 bytes over 4 rounds averages 2048 and
        // passes, while 8196 averages 2049 and fails.
        if (after > before && (after - before) / ROUNDS > 2048)
            _exit(3);
#if defined(__SANITIZE_ADDRESS__)
        // The recoverable form returns a result instead of ending the process, so the child can
        // choose its own code. It must be called explicitly because _exit skips the check made at
        // normal exit.
        if (__lsan_do_recoverable_leak_check() != 0)
            _exit(4);
#endif
        // _exit skips the exit handlers and stream flushing inherited from the parent, which would
        // otherwise run in both processes.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal, for example a crash while unloading, has no exit code, so this
    // must hold before WEXITSTATUS is read.
    ASSERT_TRUE(WIFEXITED(status));
    // 1: the first round failed, 2: a later round failed or read other values, 3: the heap grew,
    // 4: LeakSanitizer reported a leak (its report is above).
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
