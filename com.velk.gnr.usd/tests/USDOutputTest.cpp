// Delivery of a USD export: where the files go by file type and bypass, the blocks the callbacks
// receive, the package, the block sizes, and every failure with its status and message.
#include "RecordingCallbacks.h"
#include "USDTestSupport.h"

#include "encoder/USDEncoder.h"
#include "encoder/USDEncoderState.h"
#include "encoder/USDOutput.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnr/FileOutputCallbacks.h"
#include "gnrtest/LogRecorder.h"
#include "gnrtest/NullCallbacks.h"
#include "gnrtest/OwnedObject.h"
#include "gnrx/StatusException.h"
#include "gnrx/Texture.h"

#include "usdl/UsdaReader.h"

#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace fs = std::filesystem;
using objtest::RecordingCallbacks;
using usdtest::fileText;

using Map = gnrtest::Owned<const gnr::AttributeMap>;

// Defaults describe a loose USDC delivery through the callbacks. Tests fill it by position, as in
// {L"USDZ", true, folder}, so the order of the fields matters.
struct Options {
    std::wstring fileType = L"USDC";
    bool bypass = false;
    std::wstring outputPath = std::wstring();
};

// The fixed base name "model" and the layer names "north" and "south" determine the paths the
// tests expect, such as model/layers/north.usdc. Changing them here means changing those lists
// too.
Map optionsOf(const Options& o) {
    const gnrtest::Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    builder->setString(L"baseName", L"model");
    builder->setString(L"fileType", o.fileType.c_str());
    builder->setBool(L"bypassOutputCallbacks", o.bypass);
    // Without a path the key is left out of the map altogether instead of being set to an empty
    // string.
    if (!o.outputPath.empty())
        builder->setString(L"outputPath", o.outputPath.c_str());
    const wchar_t* layers[] = {L"north", L"south"};
    // The last argument is the number of names and has to follow the length of the array above.
    builder->setStringArray(L"layerNames", layers, 2);
    return Map(builder->createAttributeMap());
}

// A 1 by 1 grey texture that serves as a key in the state's texture map. Its URI need not lead to
// a real file, because the delivered bytes are the ones fill writes itself.
std::shared_ptr<gnrx::Texture> someTexture() {
    usdtest::ensureRuntime();
    gnrx::TextureBuilder builder;
    return builder.createTexture(gnrx::URI::create(L"file:/textures/a.png"), 1, 1, gnrx::Texture::GREY8,
                                 new std::uint8_t[1]{7});
}

// What a generation leaves in the state: a root layer, a materials layer, the shared asset, the
// first of the two layers (the second gets its file at delivery) and one texture file.
void fill(USDEncoderState& state, bool withInstances = true) {
    // Callers run setupOutput and readLayers first: this code uses the state's paths, and layer
    // index 0 stands for "north" from optionsOf.
    state.getStage(state.rootLayerPath)->DefinePrim(usdl::SdfPath("/model"), usdl::TfToken("Xform"));
    state.getLayerStage(0)->DefinePrim(usdl::SdfPath("/north"), usdl::TfToken("Xform"));
    // Stopping here leaves three files to deliver, the root and the two layers, instead of six.
    if (!withInstances)
        return;
    state.getStage(state.materialsLayerPath)->DefinePrim(usdl::SdfPath("/Materials"));
    // The unique path is relative, so it is joined to the content directory before a stage is
    // requested for it.
    const fs::path asset =
        state.contentDirectory->path / util::toOSNarrow(state.makeUniqueFilePath(L"assets/generated.usdc"));
    state.assetCache[AssetKey{}] = AssetRef{state.getStage(asset), usdl::SdfPath()};
    // Starts as an error, so the assertion below passes only if open really reports success.
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const std::uint64_t handle =
        state.textureOutput->open(L"test", gnr::CT_TEXTURE, L"a.png", gnr::SimpleOutputCallbacks::SE_NATIVE,
                                  gnr::SimpleOutputCallbacks::ALWAYS, &status);
    // A fatal assertion in a helper returns from the helper alone; the calling test still goes on
    // to its delivery.
    ASSERT_EQ(status, gnr::STATUS_OK);
    // Four bytes are enough, since the tests compare the delivered bytes and never decode them as
    // an image.
    const std::uint8_t png[] = {0x89, 'P', 'N', 'G'};
    state.textureOutput->write(handle, png, sizeof png);
    state.textureOutput->close(handle);
    // The value is the bare file name; the delivery places it under assets/textures.
    state.textureFiles[someTexture()] = L"a.png";
}

// Keeps the order of the recorded entities, so comparing the result checks the delivery order
// along with the paths.
std::vector<std::wstring> blockNames(const RecordingCallbacks& callbacks) {
    std::vector<std::wstring> names;
    for (const auto& e : callbacks.entities)
        names.push_back(e.name);
    return names;
}

TEST(USDOutput, LayersMaterialsAssetsAndTexturesAsBlocksInOrder) {
    const usdtest::ScopedTempDirectory tmp;
    RecordingCallbacks callbacks;
    const Map options = optionsOf({});
    {
        // The inner scope destroys the state before the temporary folder is checked below. The
        // callbacks are declared outside it so that their recorded blocks can still be read.
        USDEncoderState state(&callbacks);
        state.setupOutput(options.get());
        state.readLayers(options.get());
        fill(state);
        state.deliver(options.get());
        // Delivery is expected to let go of the stages itself, not leave that to the state's
        // destructor.
        EXPECT_TRUE(state.stages.empty());
    }
    EXPECT_EQ(blockNames(callbacks),
              (std::vector<std::wstring>{L"model/model.usdc", L"model/assets/materials.usdc",
                                         L"model/assets/generated.usdc", L"model/layers/north.usdc",
                                         L"model/layers/south.usdc", L"model/assets/textures/a.png"}));
    std::vector<gnr::ContentType> types;
    for (const auto& e : callbacks.entities) {
        types.push_back(e.type);
        EXPECT_EQ(e.encoderId, USDEncoder::ID);
        EXPECT_EQ(e.encoding, gnr::SimpleOutputCallbacks::SE_NATIVE);
        EXPECT_EQ(e.mode, gnr::SimpleOutputCallbacks::ALWAYS);
        EXPECT_TRUE(e.closed);
    }
    // The types run parallel to the names above: the materials layer is the one CT_MATERIAL, the
    // image the one CT_TEXTURE, and the shared asset counts as geometry like the root and the
    // layers.
    EXPECT_EQ(types, (std::vector<gnr::ContentType>{gnr::CT_GEOMETRY, gnr::CT_MATERIAL, gnr::CT_GEOMETRY,
                                                    gnr::CT_GEOMETRY, gnr::CT_GEOMETRY, gnr::CT_TEXTURE}));
    // Parsing the recorded bytes back shows that the block holds a complete, readable layer and
    // not merely the right name.
    const auto& root = callbacks.entities[0].bytes;
    const usdl::SdfLayerData layer = usdtest::readLayer(std::string(root.begin(), root.end()), "model.usdc");
    EXPECT_NE(layer.findPrim(usdl::SdfPath("/model")), nullptr);
    EXPECT_EQ(layer.metersPerUnit, 1.0);
    EXPECT_EQ(callbacks.entities[5].bytes, (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'}));
    EXPECT_TRUE(tmp.entries().empty()) << "nothing stays in the temporary folder";
}

TEST(USDOutput, BypassWritesIntoTheOutputFolderAndNeverIntoAnExistingOne) {
    const usdtest::ScopedTempDirectory tmp;
    const fs::path out = tmp.dir() / "out";
    // The output folder has to exist beforehand, as a missing one is refused. The encoder creates
    // the "model" folder inside it.
    fs::create_directory(out);
    RecordingCallbacks callbacks;
    const Map options = optionsOf({L"USDC", true, out.wstring()});
    {
        USDEncoderState state(&callbacks);
        state.setupOutput(options.get());
        state.readLayers(options.get());
        fill(state);
        state.deliver(options.get());
    }
    EXPECT_TRUE(callbacks.entities.empty());
    EXPECT_TRUE(fs::is_regular_file(out / "model" / "model.usdc"));
    EXPECT_TRUE(fs::is_regular_file(out / "model" / "layers" / "south.usdc"));
    // The hex escape ends at P, which is not a hex digit, so this literal is exactly the four
    // bytes written by fill.
    EXPECT_EQ(fileText(out / "model" / "assets" / "textures" / "a.png"), "\x89PNG");
    EXPECT_TRUE(tmp.entries().empty());

    // Again into the same folder: refused before anything is written, nothing logged.
    const std::string before = fileText(out / "model" / "model.usdc");
    // Created after the first delivery, so that it records nothing but the refused attempt.
    gnrtest::ScopedLogRecorder log;
    USDEncoderState again(&callbacks);
    try {
        again.setupOutput(options.get());
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        // The message names the "model" folder, not its parent: the output folder must be there,
        // while a folder with the base name inside it must not.
        EXPECT_EQ(std::string(e.what()),
                  "output directory " + (out / "model").string() + " already exists, cannot continue");
    }
    EXPECT_TRUE(log.records.empty());
    EXPECT_EQ(fileText(out / "model" / "model.usdc"), before);
    std::size_t files = 0;
    for (auto it = fs::recursive_directory_iterator(out); it != fs::recursive_directory_iterator(); ++it)
        files += it->is_regular_file();
    // Directories add 0, so this counts the root, materials and asset files, the two layers and
    // the texture. A seventh would mean the refused run had written something.
    EXPECT_EQ(files, 6u);
}

TEST(USDOutput, MissingOutputFolderIsLoggedAndThrown) {
    const usdtest::ScopedTempDirectory tmp;
    const fs::path out = tmp.dir() / "missing";
    // The folder check applies to loose files and to the package alike, so both types must fail in
    // the same way.
    for (const wchar_t* type : {L"USDC", L"USDZ"}) {
        gnrtest::ScopedLogRecorder log;
        // No callbacks are needed, because setupOutput is expected to throw before anything could
        // be delivered.
        USDEncoderState state;
        const Map options = optionsOf({type, true, out.wstring()});
        try {
            state.setupOutput(options.get());
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& e) {
            // The exception says "output directory" where the log line below says "output path";
            // these are two separate texts, and both are compared in full.
            EXPECT_EQ(std::string(e.what()), "output directory does not exist: " + out.string());
        }
        EXPECT_EQ(log.lines(gnr::LOG_ERROR),
                  std::vector<std::wstring>{L"output path does not exist: " + out.wstring()});
    }
    // The refusal must not create the missing folder as a side effect.
    EXPECT_FALSE(fs::exists(out));
}

// Lists the members in archive order through Python's zipfile module, a reader independent of the
// code that wrote the package. It needs python3 on the search path; if the script cannot run, the
// list comes back empty and the caller's comparison fails.
std::vector<std::string> packageNames(const fs::path& package) {
    // The doubled backslash leaves \n for Python to interpret, so the names are printed one per
    // line.
    const std::string command =
        "python3 -c \"import sys, zipfile; print('\\n'.join(zipfile.ZipFile(sys.argv[1]).namelist()))\" '" +
        package.string() + "'";
    std::vector<std::string> names;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return names;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string name(line);
        // fgets keeps the line break, which would otherwise make each name differ from the
        // expected one.
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        names.push_back(name);
    }
    ::pclose(pipe);
    return names;
}

// The order is that of the loose delivery, but the paths are relative to the package root and so
// lack the "model/" prefix.
const std::vector<std::string> PACKAGE_MEMBERS{"model.usdc",        "assets/materials.usdc", "assets/generated.usdc",
                                               "layers/north.usdc", "layers/south.usdc",     "assets/textures/a.png"};

TEST(USDOutput, PackageAsOneBlockOrBesideTheOutput) {
    const usdtest::ScopedTempDirectory tmp;
    {
        RecordingCallbacks callbacks;
        const Map options = optionsOf({L"USDZ", false});
        {
            USDEncoderState state(&callbacks);
            state.setupOutput(options.get());
            state.readLayers(options.get());
            fill(state);
            state.deliver(options.get());
        }
        // Fatal because entities[0] is read next. The package arrives as a single block with no
        // folder in its name.
        ASSERT_EQ(blockNames(callbacks), std::vector<std::wstring>{L"model.usdz"});
        EXPECT_EQ(callbacks.entities[0].type, gnr::CT_GEOMETRY);
        const auto& bytes = callbacks.entities[0].bytes;
        // packageNames opens a file by path, so the recorded block has to be put on disk first.
        usdtest::writeFile(tmp.dir() / "block.usdz", std::string(bytes.begin(), bytes.end()));
        EXPECT_EQ(packageNames(tmp.dir() / "block.usdz"), PACKAGE_MEMBERS);
        EXPECT_TRUE(tmp.entries().empty());
    }
    const fs::path out = tmp.dir() / "out";
    fs::create_directory(out);
    RecordingCallbacks callbacks;
    const Map options = optionsOf({L"USDZ", true, out.wstring()});
    {
        USDEncoderState state(&callbacks);
        state.setupOutput(options.get());
        state.readLayers(options.get());
        fill(state);
        state.deliver(options.get());
    }
    EXPECT_TRUE(callbacks.entities.empty());
    EXPECT_EQ(packageNames(out / "model.usdz"), PACKAGE_MEMBERS);
    // Lists the top level of the output folder, so a loose "model" folder left beside the package
    // would show up here.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(out))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"model.usdz"});
    EXPECT_TRUE(tmp.entries().empty()) << "the temporary content folder is gone";
}

// A generation without instances has no materials layer and no asset: its root and layer files
// are delivered all the same.
TEST(USDOutput, GenerationWithoutInstancesSucceeds) {
    for (const wchar_t* type : {L"USDC", L"USDZ"}) {
        const usdtest::ScopedTempDirectory tmp;
        RecordingCallbacks callbacks;
        const Map options = optionsOf({type, false});
        {
            USDEncoderState state(&callbacks);
            state.setupOutput(options.get());
            state.readLayers(options.get());
            fill(state, false);
            EXPECT_NO_THROW(state.deliver(options.get()));
        }
        // Converted to a string because comparing the two pointers would compare addresses, not
        // text.
        if (std::wstring(type) == L"USDC") {
            EXPECT_EQ(blockNames(callbacks), (std::vector<std::wstring>{L"model/model.usdc", L"model/layers/north.usdc",
                                                                        L"model/layers/south.usdc"}));
        } else {
            ASSERT_EQ(blockNames(callbacks), std::vector<std::wstring>{L"model.usdz"});
            const auto& bytes = callbacks.entities[0].bytes;
            usdtest::writeFile(tmp.dir() / "block.usdz", std::string(bytes.begin(), bytes.end()));
            EXPECT_EQ(packageNames(tmp.dir() / "block.usdz"),
                      (std::vector<std::string>{"model.usdc", "layers/north.usdc", "layers/south.usdc"}));
        }
        EXPECT_TRUE(tmp.entries().empty());
    }
}

// A file of exactly one block and an empty file each end with one write of 0 bytes.
TEST(USDOutput, BlocksOfTheCopyEndWithAShorterOne) {
    gnrtest::TempDir dir;
    usdtest::writeFile(dir / "empty.bin", "");
    usdtest::writeFile(dir / "full.bin", "");
    // Extends the empty file to exactly one block; the added bytes read as zeros.
    fs::resize_file(dir / "full.bin", usd::COPY_BLOCK_SIZE);
    usdtest::writeFile(dir / "small.bin", "abc");
    RecordingCallbacks callbacks;
    // One buffer serves the three copies. Since full.bin comes first and fills it, leftovers of
    // that block would show up in the bytes of small.bin if a copy wrote more than it had read.
    usd::CopyBuffer buffer;
    for (const char* name : {"full.bin", "empty.bin", "small.bin"})
        usd::copyToCallbacks(callbacks, {dir / name, gnr::CT_TEXTURE}, dir.path(), buffer);
    ASSERT_EQ(callbacks.entities.size(), 3u);
    // The copy ends with a write shorter than a block. A full block is not shorter, so a write of
    // 0 bytes must follow, while the three bytes of small.bin already end it with their first
    // write.
    EXPECT_EQ(callbacks.entities[0].byteWriteSizes, (std::vector<std::size_t>{usd::COPY_BLOCK_SIZE, 0}));
    EXPECT_EQ(callbacks.entities[0].bytes.size(), usd::COPY_BLOCK_SIZE);
    EXPECT_EQ(callbacks.entities[1].byteWriteSizes, std::vector<std::size_t>{0});
    EXPECT_EQ(callbacks.entities[2].byteWriteSizes, std::vector<std::size_t>{3});
    EXPECT_EQ(callbacks.entities[2].bytes, (std::vector<std::uint8_t>{'a', 'b', 'c'}));
}

// A file another encoder already wrote through the same file output is written under a suffixed
// name: the root layer (nothing names it) may be; a file the layers name fails the delivery
// (status 7, the log names the file) instead of leaving them naming the other encoder's file.
TEST(USDOutput, ARenamedFileThatLayersNameFailsTheDelivery) {
    struct Case {
        bool referenced;
        gnr::Status status;
        const char* second; // the file the second copy made, relative to the output
    };
    // Both cases end up with the renamed file on disk; they differ in whether the rename is
    // reported as a failure.
    const Case cases[] = {{false, gnr::STATUS_OK, "model/t_1.png"},
                          {true, gnr::STATUS_FILE_ALREADY_EXISTS, "model/t_1.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.referenced);
        gnrtest::TempDir source;
        gnrtest::TempDir out;
        // The subfolder makes the path relative to the source root "model/t.png", which is also
        // the name used below the output folder.
        fs::create_directories(source / "model");
        usdtest::writeFile(source / "model" / "t.png", "png");
        const gnrtest::Owned<gnr::FileOutputCallbacks> output(
            gnr::FileOutputCallbacks::create(out.path().wstring().c_str()));
        ASSERT_NE(output, nullptr);
        usd::CopyBuffer buffer;
        const usd::FileEntry entry{source / "model" / "t.png", gnr::CT_TEXTURE, c.referenced};
        // This first copy plays the other encoder and takes the name t.png. It stands outside the
        // try block because it must succeed even for a referenced file, as nothing is renamed yet.
        usd::copyToCallbacks(*output, entry, source.path(), buffer);
        gnrtest::ScopedLogRecorder log;
        // Stays at OK unless the copy throws, so one comparison below covers both cases.
        gnr::Status status = gnr::STATUS_OK;
        try {
            usd::copyToCallbacks(*output, entry, source.path(), buffer);
        } catch (const gnrx::StatusException& e) {
            status = e.getStatus();
        }
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(usdtest::fileText(out / "model" / "t.png"), "png");
        EXPECT_TRUE(fs::exists(out / c.second));
        const auto errors = log.lines(gnr::LOG_ERROR);
        if (c.status == gnr::STATUS_OK) {
            EXPECT_TRUE(errors.empty());
            EXPECT_EQ(usdtest::fileText(out / c.second), "png");
        } else {
            ASSERT_EQ(errors.size(), 1u);
            // The error has to name the source file as well as the new name it was given.
            EXPECT_NE(errors[0].find((source / "model" / "t.png").wstring()), std::wstring::npos) << errors[0];
            EXPECT_NE(errors[0].find(L"model/t_1.png"), std::wstring::npos) << errors[0];
        }
    }
}

// The layers are saved and their stages released before the kind of the callbacks is rejected, so
// the root layer's text can be read from disk although nothing was delivered.
TEST(USDOutput, CallbacksOfAnotherKindAreStatus27AfterTheLayersWereSaved) {
    const usdtest::ScopedTempDirectory tmp;
    gnrtest::NullCallbacks<> plain;
    const Map options = optionsOf({});
    gnrtest::ScopedLogRecorder log;
    {
        USDEncoderState state(&plain);
        state.setupOutput(options.get());
        state.readLayers(options.get());
        fill(state);
        try {
            state.deliver(options.get());
            ADD_FAILURE() << "no exception";
        } catch (const gnrx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), gnr::STATUS_ILLEGAL_CALLBACK_OBJECT);
        }
        EXPECT_TRUE(state.stages.empty());
        // Read while the state is still alive, because its temporary files are expected to be gone
        // once it has been destroyed.
        EXPECT_NE(usdtest::layerText(state.rootLayerPath).find("def Xform \"model\""), std::string::npos) << "saved";
    }
    // Unlike the failures tested below, this one is reported by the exception alone, without an
    // error line.
    EXPECT_TRUE(log.lines(gnr::LOG_ERROR).empty());
    EXPECT_TRUE(tmp.entries().empty());
}

// Each failure: its status, its one error line, the blocks before it delivered, nothing left in
// the temporary folder.
TEST(USDOutput, FailuresStopTheDeliveryAtTheirEntry) {
    // For each case, arrange runs after fill and before deliver, so it can spoil a finished
    // generation or tell the callbacks to fail for one file. The message is a function because the
    // paths in it are known only once the state has set up its output.
    struct Case {
        const char* what;
        std::wstring fileType;
        std::function<void(RecordingCallbacks&, USDEncoderState&)> arrange;
        gnr::Status status;
        std::function<std::wstring(const USDEncoderState&)> message;
        std::size_t delivered; // blocks opened before the failure
    };
    // The materials layer is the second file delivered, so a failure there shows that the root
    // came through before it and that nothing followed.
    const std::wstring materials = L"model/assets/materials.usdc";
    auto path = [](const fs::path& p) { return p.wstring(); };
    const std::vector<Case> cases{
        {"open", L"USDC",
         [&](RecordingCallbacks& c, USDEncoderState&) { c.openStatus[materials] = gnr::STATUS_FILE_WRITE_FAILED; },
         gnr::STATUS_FILE_WRITE_FAILED,
         [&](const USDEncoderState& s) {
             // The refused open is not recorded as an entity, which leaves the root as the one
             // delivered block.
             return L"Unable to open a callback handle for file " + path(s.materialsLayerPath) + L": status = " +
                    common::statusText(gnr::STATUS_FILE_WRITE_FAILED);
         },
         1},
        {"write", L"USDC",
         [&](RecordingCallbacks& c, USDEncoderState&) { c.writeStatus[materials] = gnr::STATUS_OUT_OF_MEM; },
         gnr::STATUS_OUT_OF_MEM,
         [&](const USDEncoderState& s) {
             // The root had handle 1 and the materials layer gets 2. Its open succeeded, so the
             // failing block itself is included in the count of 2.
             return L"Unable to write to callback handle 2 for file " + path(s.materialsLayerPath) + L": status = " +
                    common::statusText(gnr::STATUS_OUT_OF_MEM);
         },
         2},
        {"close", L"USDC",
         [&](RecordingCallbacks& c, USDEncoderState&) { c.closeStatus[materials] = gnr::STATUS_FILE_WRITE_FAILED; },
         gnr::STATUS_FILE_WRITE_FAILED,
         [&](const USDEncoderState& s) {
             return L"Unable to close callback handle 2 for file " + path(s.materialsLayerPath) + L": status = " +
                    common::statusText(gnr::STATUS_FILE_WRITE_FAILED);
         },
         2},
        {"unreadable texture", L"USDC",
         [&](RecordingCallbacks&, USDEncoderState& s) { fs::remove(s.texturesDirectory / "a.png"); },
         gnr::STATUS_FILE_READ_FAILED,
         [&](const USDEncoderState& s) {
             // The texture comes last, after the root, the materials, the asset and the two
             // layers, hence five blocks before the failure.
             return L"Unable to open temporary file at " + path(s.texturesDirectory / "a.png");
         },
         5},
        {"unsavable layer", L"USDC",
         [&](RecordingCallbacks&, USDEncoderState& s) { fs::remove_all(s.assetsDirectory); },
         gnr::STATUS_FILE_WRITE_FAILED,
         [&](const USDEncoderState& s) {
             // Removing the folder affects materials.usdc as well, yet a single error naming
             // generated.usdc is expected: saving stops at the first failure. No block is opened,
             // because saving the layers comes before the first of them.
             return L"Unable to save USD layer at " + path(s.assetsDirectory / "generated.usdc");
         },
         0},
        {"texture missing from the package", L"USDZ",
         [&](RecordingCallbacks&, USDEncoderState& s) { fs::remove(s.texturesDirectory / "a.png"); },
         gnr::STATUS_FILE_WRITE_FAILED,
         [&](const USDEncoderState& s) {
             // The package is handed over only once it is complete, so a missing member means that
             // no block is opened at all.
             return L"Failed to add file to USDZ: " + path(s.texturesDirectory / "a.png");
         },
         0},
        {"package not creatable", L"USDZ",
         [&](RecordingCallbacks&, USDEncoderState& s) { fs::remove_all(s.outputRoot->path); },
         gnr::STATUS_COULD_NOT_OPEN_FILE,
         [&](const USDEncoderState& s) {
             return L"Unable to open file for writing to USDZ at " + path(s.outputRoot->path / "model.usdz");
         },
         0},
        {"package not savable", L"USDZ",
         [&](RecordingCallbacks&, USDEncoderState& s) {
             // Writing a file below model.usdz turns that name into a folder, which the package
             // cannot replace. The error therefore comes when the package is saved, with another
             // status than in the case above, where it could not be opened.
             usdtest::writeFile(s.outputRoot->path / "model.usdz" / "x", "");
         },
         gnr::STATUS_FILE_WRITE_FAILED,
         [&](const USDEncoderState& s) {
             return L"Failed to write USDZ file at " + path(s.outputRoot->path / "model.usdz");
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const usdtest::ScopedTempDirectory tmp;
        RecordingCallbacks callbacks;
        const Map options = optionsOf({c.fileType, false});
        std::wstring expected;
        gnrtest::ScopedLogRecorder log;
        {
            USDEncoderState state(&callbacks);
            state.setupOutput(options.get());
            state.readLayers(options.get());
            fill(state);
            c.arrange(callbacks, state);
            // Evaluated after arrange and before deliver, from the paths this particular state
            // uses.
            expected = c.message(state);
            try {
                state.deliver(options.get());
                ADD_FAILURE() << "no exception";
            } catch (const gnrx::StatusException& e) {
                // An exception of another type is not caught here and fails the test.
                EXPECT_EQ(e.getStatus(), c.status);
            }
        }
        // Comparing the whole list also rejects a second error line for the same failure.
        EXPECT_EQ(log.lines(gnr::LOG_ERROR), std::vector<std::wstring>{expected});
        EXPECT_EQ(callbacks.entities.size(), c.delivered);
        // The last block may be the one that failed, so it is left out. Writing i + 1 < size()
        // keeps the loop from running for the cases with no blocks, where size() - 1 would wrap
        // around to a huge number.
        for (std::size_t i = 0; i + 1 < callbacks.entities.size(); ++i)
            EXPECT_TRUE(callbacks.entities[i].closed);
        // Checked after the inner scope, since the state must clean up its temporary files even
        // when the delivery was broken off.
        EXPECT_TRUE(tmp.entries().empty());
    }
}

} // namespace
