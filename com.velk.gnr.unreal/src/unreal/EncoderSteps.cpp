#include "unreal/EncoderSteps.h"

#include "unreal/UnrealEncoder.h"
#include "unreal/UnrealReportsAccumulator.h"

namespace unreal {

std::shared_ptr<gnrx::ReportsAccumulator> EncoderSteps::makeReportsAccumulator() {
  return UnrealReportsAccumulator::create();
}

void EncoderSteps::collectLeafAttributes(UnrealEncoder&, const gnrx::Shape&) {}

void EncoderSteps::addMetadata(UnrealEncoder&, const TSharedRef<IDatasmithActorElement>&,
                               const std::shared_ptr<gnrx::Reports>&, const gnr::AttributeMap*) {}

ActorSet EncoderSteps::createActors(UnrealEncoder&, const FinalizedInstances&, const std::wstring&, const Pivot&) {
  return {};
}

TSharedPtr<IDatasmithMeshElement> EncoderSteps::createMeshElement(UnrealEncoder& encoder, const UnrealMesh& mesh,
                                                                  const std::wstring& name) {
  return mesh.createMeshElement(encoder.sceneExporter(), name);
}

void EncoderSteps::encodeLevelOfDetail(UnrealEncoder&, const gnrx::InitialShape&,
                                       const std::shared_ptr<gnrx::Reports>&) {}

TSharedPtr<IDatasmithActorElement> EncoderSteps::createLandscape(UnrealEncoder&, const gnrx::InitialShape&) {
  return nullptr;
}

void EncoderSteps::bindScenarios(UnrealEncoder&, const TSharedRef<IDatasmithActorElement>&, const gnr::AttributeMap*) {}

void EncoderSteps::addVariantSets(UnrealEncoder&) {}

} // namespace unreal
