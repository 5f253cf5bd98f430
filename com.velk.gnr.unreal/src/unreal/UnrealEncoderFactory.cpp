/*
 * Builds the encoder's factory from one option table, which gives both the default values and the
 * labels the options are shown with, and counts the live factories. The count, guarded by one
 * mutex, decides when the process-wide SDK worker runs: going from 0 to 1 starts it, going back to
 * 0 shuts the SDK down on the worker's thread and then ends that thread. Encoders get the
 * factory's id and do not enter the count.
 */
#include "unreal/UnrealEncoderFactory.h"

#include "unreal/UnrealEncoder.h"
#include "unreal/UnrealOptions.h"
#include "unreal/UnrealOptionsValidator.h"
#include "worker/SdkWorker.h"

#include "datasmith/DatasmithCore.h"
#include "datasmith/DatasmithExport.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnrx/EncodeOptionsAnnotator.h"
#include "gnrx/EncoderInfoBuilder.h"

#include <memory>
#include <mutex>

namespace unreal {

const char* const ICON = "iVBORw0KGgoAAAANSUhEUgAAAEAAAABACAYAAACqaXHeAAAAtklEQVR42u3bsQ2EMAwF0AzBEMx0+w+QDUC0p5NOoGBM/"
                         "IpfBilPKYjttGX9tMppAAAA+M42eQAAAAAAAAAAAAAAiADovdcAODZ6JuUBHsTIBxCMkBMgECEO4CrW9AD/"
                         "IMoAjFg7BUAwQk6AQAQAaQF+"
                         "fac8wA0IuQECTgEAAABeBjAYwQkAAACAP0F3AbdBACpCaoKqwvoCOkN6g7rD5gNMiJgRAgAAAAAAAAAAAODhJAAA1bIDc"
                         "AfM/QPw4xsAAAAASUVORK5CYII=";

namespace {

std::mutex gFactoriesMutex;
int gLiveFactories = 0; // guarded by gFactoriesMutex

// The count rises only after start returns. If start throws, the count stays at 0 and the next
// factory tries again; the failed factory's destructor never runs, so nothing is released twice.
void acquireWorker() {
    std::lock_guard lock(gFactoriesMutex);
    if (gLiveFactories == 0)
        SdkWorker::start();
    ++gLiveFactories;
}

// The lock is held through shutdown and join, so a factory created meanwhile waits and cannot use
// a worker that is ending. Tasks on the worker must therefore not take this mutex.
void releaseWorker() noexcept {
    std::lock_guard lock(gFactoriesMutex);
    if (--gLiveFactories > 0 || !gSdkWorker)
        return;
    // A task's result tells the worker whether to go on: true here keeps it alive for the stop
    // task. Each step has its own try block, so a failure in one does not skip the next, and
    // nothing leaves this noexcept function.
    try {
        gSdkWorker->run([] {
            FDatasmithExporterManager::Shutdown();
            return true;
        });
    } catch (...) {
        // The stop task below still ends the worker.
    }
    try {
        gSdkWorker->run([] { return false; });
    } catch (...) {
    }
    try {
        gSdkWorker->join();
    } catch (...) {
    }
}

void annotate(gnrx::EncoderInfoBuilder& info) {
    const auto rowOf = [](const wchar_t* key) -> const common::OptionRow& {
        for (const common::OptionRow& row : UnrealOptions::rows())
            if (row.key == key)
                return row;
        // Reached when a key below has no row in the option table, so renaming a row without
        // changing its key here makes building the factory fail.
        throw std::logic_error("no option row");
    };
    gnrx::EncodeOptionsAnnotator annotator(info);
    const auto labelled = [&](const wchar_t* key) {
        const common::OptionRow& row = rowOf(key);
        // The annotator keeps the key by reference: the row's key outlives it.
        gnrx::EncodeOptionsAnnotator::OptionAnnotator option = annotator.option(row.key);
        option.setLabel(row.label).setOrder(row.order).setGroup(groupName(row.group), row.group);
        if (row.description != nullptr)
            option.setDescription(row.description);
        return option;
    };
    labelled(L"baseName");
    labelled(L"twinmotionCompatible");
    labelled(L"metadata").setEnumerants(newMetadataEnum());
    labelled(L"exportScenarios");
    labelled(L"globalOffset").flagAsPoint3D();
    // Hidden options get the flag alone, without label, order or group.
    annotator.option(rowOf(L"errorFallback").key).flagAsHidden();
    labelled(L"writeLog");
    labelled(L"meshMerging").setEnumerants(newMeshMergingEnum());
    labelled(L"instancing").setEnumerants(newInstancingEnum());
    labelled(L"useUnrealBaseMaterials");
    labelled(L"useTextureAtlas");
    labelled(L"exportLod");
    annotator.option(rowOf(L"scenarioNames").key).flagAsHidden();
    annotator.option(rowOf(L"scenarioIds").key).flagAsHidden();
}

} // namespace

std::wstring encoderDescription() {
    std::wstring text = L"Encodes geometry into the Datasmith (%1%) format.";
    const FString version = FDatasmithUtils::GetEnterpriseVersionAsString();
    // An empty version leaves empty brackets, "Datasmith () format.", rather than the placeholder.
    text.replace(text.find(L"%1%"), 3, version.IsEmpty() ? L"" : *version);
    return text;
}

UnrealEncoderFactory* makeUnrealEncoderFactory() {
    gnrx::EncoderInfoBuilder info;
    info.setValidator(std::make_shared<UnrealOptionsValidator>());
    info.setID(ENCODER_ID);
    info.setIcon(ICON);
    info.setName(ENCODER_NAME);
    info.setDescription(encoderDescription());
    info.setType(gnr::CT_GEOMETRY);
    info.setExtension(ENCODER_EXTENSION);

    // The deleter calls destroy, so the builder is also released when a later step throws.
    std::unique_ptr<gnr::AttributeMapBuilder, void (*)(gnr::AttributeMapBuilder*)> options(
        gnr::AttributeMapBuilder::create(), [](gnr::AttributeMapBuilder* b) { b->destroy(); });
    common::setDefaultOptions(*options, UnrealOptions::rows());
    info.setDefaultOptions(options->createAttributeMap());
    annotate(info);
    return new UnrealEncoderFactory(info.create());
}

int liveFactoryCount() {
    std::lock_guard lock(gFactoriesMutex);
    return gLiveFactories;
}

} // namespace unreal

UnrealEncoderFactory::UnrealEncoderFactory(const gnr::EncoderInfo* info) : gnrx::EncoderFactory(info) {
    unreal::acquireWorker();
}

UnrealEncoderFactory::~UnrealEncoderFactory() {
    unreal::releaseWorker();
}

gnrx::Encoder* UnrealEncoderFactory::create(const gnr::AttributeMap* options, gnr::Callbacks* callbacks) const {
    return new unreal::UnrealEncoder(getID(), options, callbacks);
}
