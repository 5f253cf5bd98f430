#pragma once

#include "common/EncoderBase.h"
#include "obj/OBJNamePreparator.h"

#include "obj/OBJOptions.h"
#include "obj/OBJOptionsValidators.h"

#include <cstddef>
#include <memory>
#include <string>

namespace gnrx {
class GenerateContext;
}

// Writes generated models as Wavefront OBJ files with one shared MTL material library.
class OBJEncoder : public EncoderBase<OBJEncoder> {
public:
    static const std::wstring ID; // "com.velk.gnr.codecs.OBJEncoder"

    struct ExportState;

    OBJEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks);
    ~OBJEncoder() override;

    void init(gnrx::GenerateContext& context) override;
    void encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) override;
    void finish(gnrx::GenerateContext& context) override;

    const gnr::AttributeMap* options() const { return getOptions(); }

private:
    void readOptions();
    void writeFile(ExportState& state, const wchar_t* initialShapeName);
    void writeMaterialLibrary(ExportState& state);

    std::unique_ptr<ExportState> mState;
};

// Inside an exception handler: true when "errorFallback" is absent or true, else rethrows the
// exception in flight.
bool checkErrorFallback(const OBJEncoder& encoder);
