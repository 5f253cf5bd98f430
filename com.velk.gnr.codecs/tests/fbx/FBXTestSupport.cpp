#include "FBXTestSupport.h"

#include "fbx/FBXEncoderFactory.h"

#include "gnrx/ExtensionManager.h"

#include <mutex>

namespace fbxtest {

namespace {
FileStepRecorder* gRecorder = nullptr;
} // namespace

bool installFactory() {
    if (!objtest::World::get().running())
        return false;
    static std::once_flag once;
    std::call_once(once, [] { gnrx::ExtensionManager::instance()->addFactory(fbx::makeEncoderFactory()); });
    return true;
}

FileStepRecorder::FileStepRecorder() {
    gRecorder = this;
}

FileStepRecorder::~FileStepRecorder() {
    gRecorder = nullptr;
}

} // namespace fbxtest

void testseams::fbxFileStep(FBXFileStep step, const std::size_t* initialShapeIndex, const wchar_t* initialShapeName,
                            const fbxrec::Scene* scene, const FBXEncoderContext& context) {
    fbxtest::FileStepRecorder* recorder = fbxtest::gRecorder;
    if (recorder == nullptr)
        return;
    fbxtest::FileStep s{step, std::nullopt, std::nullopt, std::nullopt};
    if (initialShapeIndex != nullptr)
        s.index = *initialShapeIndex;
    if (initialShapeName != nullptr)
        s.name = initialShapeName;
    if (scene != nullptr)
        s.scene = scene->name();
    recorder->steps.push_back(s);
    if (recorder->onStep)
        recorder->onStep(recorder->steps.back(), context);
}
