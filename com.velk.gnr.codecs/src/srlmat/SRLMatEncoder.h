#pragma once

// Collects the materials of the generated leaf shapes and writes each distinct one as
// <baseName>/<name>/<name>.srlmat, with its textures beside it.

#include "common/OutputCallbacksCast.h"

#include "gnrx/Encoder.h"
#include "gnrx/Material.h"
#include "gnrx/NamePreparator.h"

#include <memory>
#include <set>
#include <string>

namespace gnr {
class SimpleOutputCallbacks;
}

class SRLMatEncoder : public gnrx::MaterialEncoder {
public:
    static const std::wstring ID; // "com.velk.gnr.codecs.SRLMatEncoder"

    SRLMatEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks);
    ~SRLMatEncoder() override;

    void init(gnrx::GenerateContext& context) override;
    // Every leaf's material combined with its geometry's first mesh material (the leaf's own
    // material alone when there is none) joins the set unless an equal one is there.
    void encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) override;
    // One file per material of the set, in set order. Status 27 for callbacks that are not
    // output callbacks; a missing "baseName" falls back to "srlmat_default_name".
    void finish(gnrx::GenerateContext& context) override;

    // Writes one material's file and its textures; the name space holds the material names
    // written so far. Status 8 when the file cannot be opened, 1 "unexpected prefix" when a
    // texture lands outside the material's folder, 43 when a write or the close fails (the file
    // is closed then).
    static void writeMaterialFile(gnr::SimpleOutputCallbacks& callbacks, gnrx::NamePreparator& preparator,
                                  const gnrx::NamePreparator::NamespaceInfoPtr& ns, const std::wstring& baseName,
                                  const std::shared_ptr<gnrx::Material>& material);

    std::size_t materialCount() const { return mMaterials.size(); }

private:
    std::set<std::shared_ptr<gnrx::Material>, common::ContentLess> mMaterials;
};
