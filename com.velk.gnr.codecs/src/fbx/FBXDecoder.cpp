/*
 * Reads an FBX stream into a scene, brings it to the target unit and axes, and has
 * FBXSceneImporter turn it into geometry. The order in decode matters: the stream is measured
 * before the importer is initialised, the embedded-file callback is set before the scene is
 * imported, and the names it collects are taken only afterwards. Failures up to initialisation go
 * through one function that logs and throws, before anything is added to the results. The factory
 * at the end describes the decoder to the runtime and creates it.
 */
#include "fbx/FBXDecoder.h"

#include "Icons.h"
#include "fbx/FBXEmbeddedMedia.h"
#include "fbx/FBXSceneImport.h"
#include "fbx/FBXStreamReader.h"

#include "fbxrec/Scene.h"
#include "fbxrec/SceneIO.h"

#include "gnrx/LogFormatter.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/URIUtils.h"
#include "util/base/StringConversion.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <system_error>

namespace {

const char* const QUERY_REMOVED = "FBX decoder removed query from URI prior to decoding.";
const char* const INIT_FAILED = "FBXDecoder: An error occurred during file initialization: ";
const char* const INIT_FAILED_LOG = "FBXDecoder: An error occurred during file initialization: %s";
const char* const DONE = "FBXDecoder::decode done";

// Written as a negated "<=" so that NaN counts as different; a plain ">" would treat NaN as equal.
bool differs(double value, double expected) {
    return !(std::fabs(value - expected) <= 1e-6);
}

// Each appended piece closes the quote opened by the one before it, giving "...: '<status>'; fbx
// warnings: '<warnings>'; uri = <uri>". Without warnings the middle piece drops out and the quotes
// still match.
[[noreturn]] void failInitialization(const std::string& status, const std::wstring& warnings, const gnrx::URIPtr& uri) {
    gnrx::LogFormatter(gnr::LOG_ERROR, INIT_FAILED_LOG) % status;
    std::string message = "FBXDecoder exception occurred: '" + std::string(INIT_FAILED) + status;
    if (!warnings.empty())
        message += "'; fbx warnings: '" + util::toUTF8FromUTF16(warnings);
    message += "'; uri = " + uri->getTextUTF8();
    throw std::runtime_error(message);
}

// Removes the reserved extraction folder, if anything made it, without following links.
struct ExtractionFolder {
    std::filesystem::path path;
    ~ExtractionFolder() {
        // The error_code overload keeps remove_all from reporting file system errors by exception,
        // which matters because this destructor may run while another exception is unwinding.
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

} // namespace

namespace fbx {

std::string makeExtractionFolderName() {
    static constexpr char HEX[] = "0123456789abcdef";
    // One engine per thread, seeded once, so concurrent decodes need no lock.
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string name = "%%%%-%%%%-%%%%-%%%%";
    for (char& c : name)
        if (c == '%')
            c = HEX[random() & 15u];
    return name;
}

} // namespace fbx

FBXDecoder::FBXDecoder() = default;
FBXDecoder::~FBXDecoder() = default;

void FBXDecoder::decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream, gnr::Cache* cache,
                        const std::wstring& key, const gnrx::ResolveMap* resolveMap, std::wstring& warnings) {
    // The resolved URI is used only for the query warning and the error text; the scene importer
    // later gets the original key.
    gnrx::URIPtr uri = gnrx::ResolveMap::resolveKeyWithURIFallback(resolveMap, key);
    if (!uri->getQuery().empty()) {
        uri = gnrx::URIUtils::removeQuery(uri);
        gnrx::LogFormatter(gnr::LOG_WARNING, QUERY_REMOVED);
    }

    fbxrec::Manager manager;
    auto* settings = manager.create<fbxrec::IOSettings>("IOSRoot");
    settings->setBoolProp("Import|AdvOptGrp|FileFormat|Fbx|Gobo", false);
    settings->setBoolProp("Import|AdvOptGrp|FileFormat|Fbx|Animation", false);
    manager.setIOSettings(settings);

    auto* scene = manager.create<fbxrec::Scene>("");
    FBXStreamReader reader(stream, fbx::fbxReaderId());
    std::string sizeError;
    try {
        reader.setSize(fbx::measureStream(stream));
    } catch (const std::length_error& e) {
        // Kept instead of thrown at once, so that an oversized stream is reported by
        // failInitialization in the same form as an importer failure.
        sizeError = e.what();
    }

    auto* importer = manager.create<fbxrec::Importer>("");
    // The layer extracts nothing to disk: the folder is reserved by name only and removed on the
    // way out should anything have made it.
    ExtractionFolder folder{std::filesystem::temp_directory_path() / fbx::makeExtractionFolderName()};

    if (!sizeError.empty())
        failInitialization(sizeError, warnings, uri);
    // Still shows the warnings passed in by the caller, since they are replaced only at the very
    // end of a successful decode.
    if (!importer->initialize(&reader, -1, manager.ioSettings()))
        failInitialization(importer->statusText(), warnings, uri);

    // Filled through the callback during importScene. The names tell the scene importer which
    // media the file itself carries.
    FBXUtils::EmbeddedNameCollector collector;
    fbxrec::EmbeddedFileCallback callback("EmbeddedFileCallback");
    callback.registerReadFunction(&FBXUtils::readEmbeddedFile, &collector);
    importer->setEmbeddedFileCallback(&callback);
    importer->importScene(scene);

    // A scale of 100 with multiplier 1 is already metres and is left alone; a centimetre file with
    // scale 1 is converted. The axis conversion below runs in either case.
    const fbxrec::SystemUnit unit = scene->globalSettings().systemUnit;
    if (differs(unit.scaleFactor, 100.0) || differs(unit.multiplier, 1.0))
        scene->convertUnit(fbxrec::SystemUnit::metre());
    scene->convertAxes(fbxrec::AxisSystem{});

    FBXSceneImporter sceneImporter(key, resolveMap, cache, collector.takeNames());
    sceneImporter.processScene(*scene);
    sceneImporter.compile(results);

    std::wstring messages;
    for (const std::wstring& message : sceneImporter.messages()) {
        messages += message;
        messages += L'\n';
    }
    // Replaces the caller's text, and does so only after compile, so an exception on the way
    // leaves the old warnings in place.
    warnings = std::move(messages);
    gnrx::LogFormatter(gnr::LOG_INFO, DONE);
}

namespace {

// These are free functions because the factory passes them to its base constructor, when its own
// virtual getters cannot be used yet. The static strings also outlive every factory that returns
// them by reference.
const std::wstring& decoderID() {
    static const std::wstring id = fbx::DECODER_ID;
    return id;
}
const std::wstring& decoderName() {
    static const std::wstring name = fbx::DECODER_NAME;
    return name;
}
const std::wstring& decoderDescription() {
    static const std::wstring description = fbx::DECODER_DESCRIPTION;
    return description;
}

} // namespace

// Embedded resources on: the resolve-map builder asks FBXResolveMapProvider for the media an FBX
// file embeds.
FBXDecoderFactory::FBXDecoderFactory()
    : gnrx::DecoderFactory(gnr::CT_GEOMETRY, decoderID(), decoderName(), decoderDescription(),
                           gnrx::FileExtensions(std::vector<std::wstring>{L".fbx"}), codecs::ICON_FBX,
                           HAS_EMBEDDED_RESOURCES) {}

FBXDecoderFactory::~FBXDecoderFactory() = default;

gnrx::Extension* FBXDecoderFactory::create() const {
    return new FBXDecoder();
}
const std::wstring& FBXDecoderFactory::getID() const {
    return decoderID();
}
const std::wstring& FBXDecoderFactory::getName() const {
    return decoderName();
}
const std::wstring& FBXDecoderFactory::getDescription() const {
    return decoderDescription();
}
gnr::ContentType FBXDecoderFactory::getContentType() const {
    return gnr::CT_GEOMETRY;
}

namespace fbx {

// A new factory on each call; nothing here keeps or deletes it.
gnrx::ExtensionFactory* makeDecoderFactory() {
    return new FBXDecoderFactory();
}

} // namespace fbx
