/*
 * Forwards the encoder's building steps to the code that carries them out: the encoder's own
 * methods, or the mesh, metadata and reports code. The steps keep no state themselves, so whatever
 * one leaves for a later one lives in the encoder passed to them.
 */
#include "unreal/EncoderSteps.h"

#include "unreal/UnrealEncoder.h"
#include "unreal/UnrealMetadata.h"
#include "unreal/UnrealReportsAccumulator.h"

namespace unreal {

std::shared_ptr<gnrx::ReportsAccumulator> EncoderSteps::makeReportsAccumulator() {
    return UnrealReportsAccumulator::create();
}

// The collected attributes stay with the encoder. The actor code later looks them up by shape id,
// so a leaf has to be collected before the actors that should carry its attributes are made.
void EncoderSteps::collectLeafAttributes(UnrealEncoder& encoder, const gnrx::Shape& leaf) {
    collectShapeAttributes(leaf, encoder.shapeAttributes());
}

void EncoderSteps::addMetadata(UnrealEncoder& encoder, const TSharedRef<IDatasmithActorElement>& rootActor,
                               const std::shared_ptr<gnrx::Reports>& reports, const gnr::AttributeMap* attributes) {
    createRootActorMetadata(encoder, rootActor, reports, attributes);
}

ActorSet EncoderSteps::createActors(UnrealEncoder& encoder, const FinalizedInstances& instances,
                                    const std::wstring& name, const Pivot& pivot) {
    return encoder.createActors(instances, name, pivot);
}

// The mesh is exported through the encoder's scene exporter, not one of its own. The returned
// pointer can be empty, so test it before use.
TSharedPtr<IDatasmithMeshElement> EncoderSteps::createMeshElement(UnrealEncoder& encoder, const UnrealMesh& mesh,
                                                                  const std::wstring& name) {
    return mesh.createMeshElement(encoder.sceneExporter(), name);
}

void EncoderSteps::encodeLevelOfDetail(UnrealEncoder& encoder, const gnrx::InitialShape& initialShape,
                                       const std::shared_ptr<gnrx::Reports>& reports) {
    encoder.encodeLevelOfDetail(initialShape, reports);
}

TSharedPtr<IDatasmithActorElement> EncoderSteps::createLandscape(UnrealEncoder& encoder,
                                                                 const gnrx::InitialShape& initialShape) {
    return encoder.createLandscape(initialShape);
}

void EncoderSteps::bindScenarios(UnrealEncoder& encoder, const TSharedRef<IDatasmithActorElement>& rootActor,
                                 const gnr::AttributeMap* attributes) {
    encoder.bindScenarios(rootActor, attributes);
}

void EncoderSteps::addVariantSets(UnrealEncoder& encoder) {
    encoder.addLevelVariantSets();
}

} // namespace unreal
