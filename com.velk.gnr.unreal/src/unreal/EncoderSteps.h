#pragma once

// The encoder's one way to the building steps that live elsewhere: the reports accumulator, leaf
// attributes and metadata, meshes and actors, levels of detail, landscapes and scenarios (they
// reach the material exporter through the encoder). Each default runs the encoder's own step;
// tests replace single steps.

#include "unreal/UnrealMesh.h"

#include "datasmith/DatasmithElements.h"
#include "gnr/AttributeMap.h"
#include "gnrx/EncodePreparator.h"
#include "gnrx/InitialShape.h"
#include "gnrx/Reports.h"
#include "gnrx/ReportsAccumulator.h"
#include "gnrx/Shape.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace unreal {

class UnrealEncoder;

// The mesh actors and the instances actor made for one name.
struct ActorSet {
    std::vector<TSharedPtr<IDatasmithActorElement>> meshActors;
    TSharedPtr<IDatasmithActorElement> instancesActor;
};

using FinalizedInstances = std::vector<gnrx::EncodePreparator::FinalizedInstance>;

class EncoderSteps {
public:
    virtual ~EncoderSteps() = default;

    // The accumulator of one initial shape's reports.
    virtual std::shared_ptr<gnrx::ReportsAccumulator> makeReportsAccumulator();
    // Collects a leaf shape's attributes for the metadata.
    virtual void collectLeafAttributes(UnrealEncoder& encoder, const gnrx::Shape& leaf);
    // The root actor's metadata element from the reports (may be empty) and the attributes.
    virtual void addMetadata(UnrealEncoder& encoder, const TSharedRef<IDatasmithActorElement>& rootActor,
                             const std::shared_ptr<gnrx::Reports>& reports, const gnr::AttributeMap* attributes);
    // Mesh and instance actors of the instances under the name, the meshes offset by the pivot.
    virtual ActorSet createActors(UnrealEncoder& encoder, const FinalizedInstances& instances, const std::wstring& name,
                                  const Pivot& pivot);
    // The exported mesh element of a mesh (by default UnrealMesh::createMeshElement over the
    // encoder's scene exporter).
    virtual TSharedPtr<IDatasmithMeshElement> createMeshElement(UnrealEncoder& encoder, const UnrealMesh& mesh,
                                                                const std::wstring& name);
    // One generation of an initial shape exported with levels of detail.
    virtual void encodeLevelOfDetail(UnrealEncoder& encoder, const gnrx::InitialShape& initialShape,
                                     const std::shared_ptr<gnrx::Reports>& reports);
    // The landscape of a terrain initial shape (its leaves are in the terrain preparator); empty
    // adds nothing.
    virtual TSharedPtr<IDatasmithActorElement> createLandscape(UnrealEncoder& encoder,
                                                               const gnrx::InitialShape& initialShape);
    // Binds the root actor to the scenarios the attributes name.
    virtual void bindScenarios(UnrealEncoder& encoder, const TSharedRef<IDatasmithActorElement>& rootActor,
                               const gnr::AttributeMap* attributes);
    // Adds the level variant sets at finish.
    virtual void addVariantSets(UnrealEncoder& encoder);
};

} // namespace unreal
