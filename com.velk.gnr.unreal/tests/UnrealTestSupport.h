#pragma once

// What the Datasmith encoder tests share: option maps from the table with edits, a generate
// context of the test's own, annotations as text and a factory that keeps the SDK worker up.

#include "unreal/UnrealEncoderFactory.h"
#include "unreal/UnrealOpacity.h"
#include "unreal/UnrealOptions.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnr/EncoderInfo.h"
#include "gnrtest/OwnedObject.h"
#include "gnrx/GenerateContext.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/Texture.h"
#include "gnrx/URI.h"
#include "gnrx/URIUtils.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace unrealtest {

using gnrtest::Owned;
using OptionEdit = std::function<void(gnr::AttributeMapBuilder&)>;

// The table's defaults, then the edit.
inline Owned<const gnr::AttributeMap> options(const OptionEdit& edit = {}) {
    Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    common::setDefaultOptions(*builder, unreal::UnrealOptions::rows());
    if (edit)
        edit(*builder);
    return Owned<const gnr::AttributeMap>(builder->createAttributeMap());
}

// A context over the given shapes without the runtime's generation.
struct TestContext : gnrx::GenerateContext {
    explicit TestContext(gnr::Callbacks* callbacks = nullptr)
        : gnrx::GenerateContext(nullptr, 0, callbacks, nullptr, nullptr) {}
};

// Each annotation of the key as "name(arg,arg)": strings as they are, floats as %g, bools
// true/false.
inline std::vector<std::wstring> annotationTexts(const gnr::EncoderInfo& info, const wchar_t* key) {
    std::vector<std::wstring> texts;
    gnr::Status status = gnr::STATUS_OK;
    const std::size_t count = info.getAnnotationCount(key, &status);
    for (std::size_t i = 0; i < count; ++i) {
        const gnr::Annotation* a = info.getAnnotation(key, i);
        std::wostringstream out;
        out << a->getName() << L"(";
        for (std::size_t k = 0; k < a->getArgumentCount(); ++k) {
            const gnr::AnnotationArgument* arg = a->getArgument(k);
            if (k > 0)
                out << L",";
            switch (arg->getType()) {
            case gnr::AAT_STR:
                out << arg->getStr();
                break;
            case gnr::AAT_FLOAT:
                out << arg->getFloat();
                break;
            case gnr::AAT_BOOL:
                out << (arg->getBool() ? L"true" : L"false");
                break;
            default:
                out << L"?";
            }
        }
        out << L")";
        texts.push_back(out.str());
    }
    return texts;
}

// A texture over a copy of the bytes, named by its memory URI (or over the given URI).
inline unreal::TexturePtr texture(gnrx::Texture::PixelFormat format, std::uint32_t width, std::uint32_t height,
                                  const std::vector<std::uint8_t>& bytes, const std::wstring& name = L"tex",
                                  gnrx::URIPtr uri = nullptr) {
    auto* pixels = new std::uint8_t[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), pixels);
    if (!uri)
        uri = gnrx::URIUtils::addQuery(gnrx::URIUtils::createMemoryURI(pixels, bytes.size(), L".raw"),
                                       gnrx::URI::QUERY_TEXTURE_NAME, name);
    gnrx::TextureBuilder builder;
    return builder.createTextureAndReset(uri, width, height, format, pixels);
}

// width x height pixels of one value per channel.
inline unreal::TexturePtr filled(gnrx::Texture::PixelFormat format, std::uint32_t width, std::uint32_t height,
                                 const std::vector<std::uint8_t>& pixel, const std::wstring& name = L"tex") {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t i = 0; i < width * height; ++i)
        bytes.insert(bytes.end(), pixel.begin(), pixel.end());
    return texture(format, width, height, bytes, name);
}

using Edit = std::function<void(gnrx::MaterialBuilder&)>;

inline unreal::MaterialPtr material(const Edit& edit = {}) {
    gnrx::MaterialBuilder builder;
    builder.shader(L"QuarnelShader");
    builder.name(L"mat");
    if (edit)
        edit(builder);
    return builder.createShared();
}

// Keeps a factory, and so the SDK worker, alive.
struct WorkerScope {
    std::unique_ptr<UnrealEncoderFactory> factory{unreal::makeUnrealEncoderFactory()};
};

// Runs xmllint with the scene schema; its exit status.
inline int xmllint(const std::filesystem::path& file) {
    const std::string command = std::string(GNR_XMLLINT) + " --noout --nonet --schema '" + GNR_UNREAL_SCHEMA + "' '" +
                                file.string() + "' >/dev/null 2>&1";
    return std::system(command.c_str());
}

// Runs pngcheck on a .png file, jpeginfo -c on any other; its exit status.
inline int checkImage(const std::filesystem::path& file) {
    const std::string tool = file.extension() == ".png" ? GNR_PNGCHECK " -q" : GNR_JPEGINFO " -c";
    return std::system((tool + " '" + file.string() + "' >/dev/null").c_str());
}

} // namespace unrealtest
