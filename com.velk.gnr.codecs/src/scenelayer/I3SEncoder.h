#pragma once

// Writes generated models as scene layer packages: one 3D-object layer per layer of the options,
// each as one package (or, for debugging, as a folder of members).

#include "EncoderFactorySingleton.h"
#include "common/EncoderBase.h"
#include "scenelayer/I3SOptionsValidator.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace gnrx {
class GenerateContext;
}

namespace i3s {
class Layer;
}

class I3SEncoderContext;

class I3SEncoder : public EncoderBase<I3SEncoder> {
public:
    I3SEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks);
    ~I3SEncoder() override;

    // gnrx::StatusException 27 when the callbacks are not output callbacks.
    void init(gnrx::GenerateContext& context) override;
    void encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) override;
    // Writes every layer whose store received a content; a writer error leaves with the layers
    // after it unwritten.
    void finish(gnrx::GenerateContext& context) override;

    // "<baseName>[_<i>_<layer name>].slpk", legalised and unique, under the output callbacks;
    // nothing when the target exists at "outputPath" and existing files are skipped.
    void writeLayerPackage(i3s::Layer& layer, std::size_t layerIndex);
    // The members under "<baseName>/layers/<i>/".
    void writeLayerFolder(i3s::Layer& layer, std::size_t layerIndex);

    I3SEncoderContext& getContext() { return *mContext; }

private:
    std::unique_ptr<I3SEncoderContext> mContext;
    bool mErrorFallback = true;
};

class I3SEncoderFactory : public EncoderFactorySingleton<I3SEncoderFactory, I3SEncoder, i3s::I3SOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
};

namespace i3s {
// A new encoder factory around a new info (registration row 28).
gnrx::ExtensionFactory* makeEncoderFactory();
} // namespace i3s
