#include "fbx/FBXEncoder.h"

void FBXEncoder::exportScene(FBXEncoderContext& c, const wchar_t* initialShapeName,
                             const std::size_t* initialShapeIndex) {
    if (&testseams::fbxFileStep != nullptr)
        testseams::fbxFileStep(FBXFileStep::EXPORT_SCENE, initialShapeIndex, initialShapeName, c.scene, c);
    c.resetFile();
}
