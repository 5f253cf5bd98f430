/*
 * Converts materials into Datasmith master material elements and writes the textures they use into
 * the assets directory. UnrealBaseMaterialConverter::convert first merges diffuse and opacity,
 * then adds scalar and colour properties, then the texture maps. Each map passes through
 * addTextureProperty to getTextureElementName, which asks the converter's name cache before
 * createTextureElement writes a file and registers an element with the scene. A material refers to
 * a texture by element name alone, so that name has to be the one the scene received. Textures
 * computed here live in memory buffers and reach the disk through the same path.
 */
#include "unreal/UnrealTextures.h"

#include "unreal/UnrealConstants.h"
#include "unreal/UnrealNamePreparator.h"

#include "common/MaterialTextureHelpers.h"
#include "common/TextureComposer.h"

#include "datasmith/DatasmithCore.h"
#include "gnr/FileOutputCallbacks.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/StatusException.h"
#include "gnrx/URI.h"
#include "gnrx/URIUtils.h"
#include "util/base/LowerCaseASCII.h"
#include "util/base/StringConversion.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace unreal {

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t SOLID_SIZE = 64;
constexpr int32_t PROPERTY_COLOR = 1;
constexpr int32_t PROPERTY_FLOAT = 2;
constexpr int32_t PROPERTY_TEXTURE = 4;

// Wide paths cross to the file system as UTF-8, never through the process locale.
fs::path toPath(const std::wstring& path) {
    return fs::path(util::toOSNarrow(path));
}
std::wstring fromPath(const fs::path& path) {
    return util::fromOSNarrow(path.string());
}

// The file name without directory and extension: "a/wood.png" gives "wood". A texture without a
// URI gives an empty string.
std::wstring stemOf(const TexturePtr& texture) {
    const gnrx::URIPtr uri = texture->getURI();
    return uri ? fromPath(toPath(uri->getPath()).stem()) : std::wstring();
}

// A texture over a new buffer that it takes over, named by the memory URI's texture-name query.
TexturePtr memoryTexture(std::unique_ptr<std::uint8_t[]> pixels, std::uint64_t size, const std::wstring& name,
                         std::uint32_t width, std::uint32_t height, gnrx::Texture::PixelFormat format) {
    // The URI is made from the buffer's address, so it has to be built before release() empties
    // the pointer and hands the buffer to the texture.
    const gnrx::URIPtr uri = gnrx::URIUtils::addQuery(gnrx::URIUtils::createMemoryURI(pixels.get(), size, L".raw"),
                                                      gnrx::URI::QUERY_TEXTURE_NAME, name);
    gnrx::TextureBuilder builder;
    return builder.createTextureAndReset(uri, width, height, format, pixels.release());
}

TexturePtr solid(const std::wstring& name, const std::vector<std::uint8_t>& pixel, gnrx::Texture::PixelFormat format) {
    // The size is a whole multiple of the pixel, so the last copy ends exactly at the buffer's
    // end: three bytes per pixel give 64 * 64 * 3 = 12288 bytes.
    const std::uint64_t size = std::uint64_t(SOLID_SIZE) * SOLID_SIZE * pixel.size();
    std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[size]);
    for (std::uint64_t i = 0; i < size; i += pixel.size())
        std::copy(pixel.begin(), pixel.end(), pixels.get() + i);
    return memoryTexture(std::move(pixels), size, name, SOLID_SIZE, SOLID_SIZE, format);
}

// The low eight bits of the value truncated toward zero (0 for not a number).
std::uint8_t lowByte(double value) {
    // Converting NaN or an infinity to an integer is undefined, hence the early return. Finite
    // values wrap instead of being clamped: 300.7 becomes 300 and then 44.
    if (!std::isfinite(value))
        return 0;
    return static_cast<std::uint8_t>(static_cast<std::int64_t>(value) & 0xFF);
}

// Extracts one channel of the first valid texture into a new grey texture of the same dimensions.
// Without a valid texture the result is null, which addTextureProperty later skips.
TexturePtr singleChannel(const std::vector<TexturePtr>& map, std::uint32_t channel, const std::wstring& name) {
    const TexturePtr t = getFirstValidTexture(map);
    if (!t)
        return nullptr;
    const std::uint64_t n = std::uint64_t(t->getWidth()) * t->getHeight();
    const std::uint64_t step = gnrx::Texture::getBytesPerPixel(t->getFormat());
    const ChannelSampler sample = makeChannelSampler(t->getBuffer(), t->getBufferSize(), channel, t->getFormat());
    std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[n]());
    for (std::uint64_t i = 0; i < n; ++i) {
        // The sampler takes a byte offset, so pixel 10 of a three-byte format is read at 30. A
        // sample of 0.5 gives 127.5 and is stored as 127; v != v holds only for NaN.
        const float v = sample(i * step) * 255.0f;
        pixels[i] = v != v ? 0 : lowByte(v);
    }
    return memoryTexture(std::move(pixels), n, name, t->getWidth(), t->getHeight(), gnrx::Texture::GREY8);
}

} // namespace

// Returns the given material itself when there is nothing to combine, otherwise a new one whose
// diffuse map is RGBA8.
MaterialPtr prepareDiffuseOpacity(const MaterialPtr& material) {
    const TexturePtr d = getFirstValidTexture(material->diffuseMap());
    const TexturePtr o = getFirstValidTexture(material->opacityMap());
    if (!d && !o)
        return material;
    // Here one texture already serves as both colour and opacity, with the alpha channel in place.
    if (d && d->getFormat() == gnrx::Texture::RGBA8 && o && *o == *d)
        return material;
    if (d && d->getFormat() == gnrx::Texture::RGB8 && !o)
        return material;
    common::TextureComposer composer;
    composer.name = d && o ? stemOf(d) + L"_" + stemOf(o) : d ? stemOf(d) : stemOf(o);
    // Width and height are chosen independently: maps of 512 x 128 and 256 x 256 give 512 x 256.
    // An absent map counts as 0, so the other one decides.
    composer.width = std::max(d ? d->getWidth() : 0u, o ? o->getWidth() : 0u);
    composer.height = std::max(d ? d->getHeight() : 0u, o ? o->getHeight() : 0u);
    composer.pixelFormat = gnrx::Texture::RGBA8;
    const TexturePtr combined = composer.composeWithOpacity(d, o);
    gnrx::MaterialBuilder builder(material);
    builder.diffuseMap({combined}, {L"diffuseMap"});
    // The opacity map is replaced only if there was one; a material with just a diffuse map must
    // not gain an opacity map through the merge.
    if (o)
        builder.opacityMap({combined}, {L"opacityMap"});
    return builder.createShared();
}

std::wstring getTextureElementName(AbstractUnrealMaterialConverter& converter, const TexturePtr& texture,
                                   const std::wstring& parameterName, bool bypassCache, std::uint8_t addressFlag) {
    const std::uint8_t mode = parameterName == param::NORMAL_MAP ? 3 : 0;
    const TextureRequest request{converter, parameterName, mode, addressFlag};
    // Bypassing skips both the lookup and the insertion, so each such call creates another element
    // and leaves later cached calls unaffected.
    if (bypassCache)
        return createTextureElement(request, texture);
    TextureNameCache& cache = converter.textureNameCache();
    // The mode is part of the key because it is written into the element: a texture used as normal
    // map and as colour map needs two elements.
    const TextureKey key{texture, mode};
    if (const auto found = cache.find(key); found != cache.end())
        return found->second;
    // The name is cached only after creation succeeded, so an exception leaves no entry for an
    // element the scene never got.
    const std::wstring name = createTextureElement(request, texture);
    cache.emplace(key, name);
    return name;
}

std::wstring createTextureElement(const TextureRequest& request, const TexturePtr& texture) {
    AbstractUnrealMaterialConverter& converter = request.converter;
    const fs::path directory = toPath(converter.assetsOutputPath());
    std::error_code ignored;
    // A failed status query counts as not existing, and create_directory then throws with the
    // actual reason. It makes only the last path level, so the parent has to exist.
    if (!fs::exists(fs::status(directory, ignored)))
        fs::create_directory(directory);

    std::wstring fileName;
    const gnrx::URIPtr uri = texture ? texture->getURI() : nullptr;
    if (uri && uri->isFilePath()) {
        const fs::path source = toPath(uri->getPath());
        // Regular files only: a FIFO or a device would block or never end.
        if (!fs::is_regular_file(source))
            throw fs::filesystem_error("unreal encoder: not a regular file", source,
                                       std::make_error_code(std::errc::invalid_argument));
        fileName = converter.namePreparator().legalizedAndUniquified(
            fromPath(source.stem()) + fromPath(source.extension()), NAME_KIND_FILE, converter.textureFileNamespace());
        // Without overwrite_existing, copy_file would fail on a file of the same name already in
        // the directory, as when exporting twice to one place.
        fs::copy_file(source, directory / toPath(fileName), fs::copy_options::overwrite_existing);
    } else {
        gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
        // The deleter calls destroy() instead of delete and also runs when the check below throws.
        std::unique_ptr<gnr::FileOutputCallbacks, void (*)(gnr::FileOutputCallbacks*)> callbacks(
            gnr::FileOutputCallbacks::create(fromPath(directory).c_str(), gnr::SimpleOutputCallbacks::SE_NATIVE,
                                             nullptr, &status),
            [](gnr::FileOutputCallbacks* c) {
                if (c != nullptr)
                    c->destroy();
            });
        if (status != gnr::STATUS_OK || callbacks == nullptr) {
            gnrx::LogFormatter(gnr::LOG_ERROR, "cannot create callback object for writing asset files");
            // A null object may come with an OK status; it is replaced so that the exception never
            // carries OK.
            throw gnrx::StatusException(status != gnr::STATUS_OK ? status : gnr::STATUS_UNSPECIFIED_ERROR);
        }
        fileName = common::writeTexture(texture, callbacks.get(), converter.namePreparator(),
                                        converter.textureFileNamespace(), L"", 0, 0);
    }

    std::wstring file = fromPath(directory);
    // Adds a separator only where one is missing: both "/out" and "/out/" lead to "/out/wood.png".
    if (!file.empty() && file.back() != L'/')
        file += L'/';
    file += fileName;
    // The stem is made unique again in a namespace of its own: wood.png and wood.jpg are different
    // files but would give the same element name.
    const std::wstring name =
        TEXTURE_PREFIX + converter.namePreparator().legalizedAndUniquified(
                             fromPath(toPath(fileName).stem()), NAME_KIND_TEXTURE, converter.textureNamespace());
    const TSharedRef<IDatasmithTextureElement> element = FDatasmithSceneFactory::CreateTexture(name.c_str());
    element->SetFile(file.c_str());
    element->SetTextureMode(request.textureMode);
    element->SetTextureAddressX(request.addressFlag);
    element->SetTextureAddressY(request.addressFlag);
    // Other parameters leave the colour space as the factory set it; normal maps are told apart by
    // the texture mode instead.
    if (request.parameterName == param::ROUGHNESS_MAP || request.parameterName == param::METALLIC_MAP ||
        request.parameterName == param::OCCLUSION_MAP)
        element->SetColorSpace(2);
    converter.scene()->AddTexture(element);
    return name;
}

void addTextureProperty(AbstractUnrealMaterialConverter& converter, IDatasmithMasterMaterialElement& element,
                        const std::wstring& parameterName, const TexturePtr& texture) {
    // A null texture adds no property, so callers can pass an absent map without testing it.
    if (!texture)
        return;
    const TSharedRef<IDatasmithKeyValueProperty> property =
        FDatasmithSceneFactory::CreateKeyValueProperty(parameterName.c_str());
    // The element's name becomes the property's value and is the link between material and
    // texture. The call may return a cached name, in which case no file is written.
    const std::wstring name = getTextureElementName(converter, texture, parameterName, false, 0);
    property->SetPropertyType(PROPERTY_TEXTURE);
    property->SetValue(name.c_str());
    element.AddProperty(property);
}

void addFirstTextureProperty(AbstractUnrealMaterialConverter& converter, IDatasmithMasterMaterialElement& element,
                             const std::wstring& parameterName, const std::vector<TexturePtr>& textures) {
    addTextureProperty(converter, element, parameterName, getFirstValidTexture(textures));
}

TSharedRef<IDatasmithKeyValueProperty> makeFloatProperty(const std::wstring& name, double value) {
    const TSharedRef<IDatasmithKeyValueProperty> property =
        FDatasmithSceneFactory::CreateKeyValueProperty(name.c_str());
    property->SetPropertyType(PROPERTY_FLOAT);
    // The 1 asks for at least one fractional digit, so a whole number is written as "1.0".
    property->SetValue(*FString::SanitizeFloat(value, 1));
    return property;
}

FColor materialColorBytes(const std::vector<double>& color) {
    // Missing components count as 0: the colour {0.5} gives the bytes 127, 0, 0. Alpha is fixed at
    // 255 and ignores a fourth component.
    const auto component = [&](std::size_t i) { return lowByte(i < color.size() ? color[i] * 255.0 : 0.0); };
    return FColor(component(0), component(1), component(2), 255);
}

std::wstring linearColorText(const FLinearColor& c) {
    // %f writes six decimals, so 0.5 appears as 0.500000. The returned wstring copies the text
    // before the temporary FString is gone.
    return *FString::PrintfImpl(L"(R=%f,G=%f,B=%f,A=%f)", double(c.R), double(c.G), double(c.B), double(c.A));
}

TSharedRef<IDatasmithKeyValueProperty> makeTintColorProperty(const std::vector<double>& color) {
    const TSharedRef<IDatasmithKeyValueProperty> property =
        FDatasmithSceneFactory::CreateKeyValueProperty(L"TintColor");
    property->SetPropertyType(PROPERTY_COLOR);
    // Building FLinearColor from an FColor converts from sRGB to linear, so a component of 0.5
    // becomes byte 127 and is written as about 0.212.
    property->SetValue(linearColorText(FLinearColor(materialColorBytes(color))).c_str());
    return property;
}

// Roughness is read from channel 1 and metallic from channel 2, so one packed texture can serve
// both maps. Either result can be null on its own.
std::pair<TexturePtr, TexturePtr> extractRoughnessAndMetallic(const gnrx::Material& material) {
    TexturePtr roughness = singleChannel(material.roughnessMap(), 1, L"roughnessMap");
    TexturePtr metallic = singleChannel(material.metallicMap(), 2, L"metallicMap");
    return {roughness, metallic};
}

TexturePtr createSolidTexture(const std::wstring& name, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return solid(name, {red, green, blue}, gnrx::Texture::RGB8);
}

TexturePtr createSolidTextureWithAlpha(const std::wstring& name, std::uint8_t red, std::uint8_t green,
                                       std::uint8_t blue, std::uint8_t alpha) {
    return solid(name, {red, green, blue, alpha}, gnrx::Texture::RGBA8);
}

std::vector<double> getTextureTransform(const gnrx::Material& material, const std::wstring& mapName) {
    try {
        // The key is the map name in lower case plus the suffix, so "diffuseMap" is looked up as
        // "diffusemap" followed by param::TRAFO.
        return material.getFloatArray(util::toLowerASCII(mapName) + param::TRAFO);
    } catch (const std::invalid_argument&) {
        return {}; // a key neither the material nor its shader holds
    }
}

std::vector<double> getFiveValueTransform(const gnrx::Material& material, const std::wstring& mapName) {
    std::vector<double> transform = getTextureTransform(material, mapName);
    static constexpr double IDENTITY[] = {1.0, 1.0, 0.0, 0.0, 0.0};
    // The count is taken before resize, which would hide how many values were given. A transform
    // of {2} keeps its 2 and is filled up to {2, 1, 0, 0, 0}; values past the fifth are dropped.
    const std::size_t given = std::min<std::size_t>(transform.size(), 5);
    transform.resize(5);
    std::copy(std::begin(IDENTITY) + given, std::end(IDENTITY), transform.begin() + given);
    return transform;
}

TSharedRef<IDatasmithBaseMaterialElement> UnrealBaseMaterialConverter::convert(const MaterialPtr& material,
                                                                               const UVChannels&,
                                                                               const std::wstring& elementName, bool,
                                                                               OpacityMode) {
    const TSharedRef<IDatasmithMasterMaterialElement> element =
        FDatasmithSceneFactory::CreateMasterMaterial(elementName.c_str());
    const MaterialPtr prepared = prepareDiffuseOpacity(material);
    element->SetQuality(0);
    element->SetMaterialType(4);
    // The diffuse test looks at the original material on purpose: with an opacity map alone, the
    // prepared one has gained a combined diffuse map and would no longer count as translucent.
    // Opacity 0.4 without a diffuse map is translucent, with one it is opaque.
    const bool translucent = prepared->opacity() < 1.0 && !getFirstValidTexture(material->diffuseMap());
    element->SetCustomMaterialPathName(translucent ? STD_TRANSLUCENT_MATERIAL : STD_OPAQUE_MATERIAL);
    element->AddProperty(makeTintColorProperty(prepared->diffuseColor()));
    element->AddProperty(makeFloatProperty(L"MetallicAmount", prepared->metallic()));
    element->AddProperty(makeFloatProperty(L"RoughnessAmount", prepared->roughness()));
    element->AddProperty(makeFloatProperty(L"NormalMapAmount", 1.0));
    if (translucent) {
        const TSharedRef<IDatasmithKeyValueProperty> property =
            FDatasmithSceneFactory::CreateKeyValueProperty(L"OpacityAndRefraction");
        property->SetPropertyType(PROPERTY_COLOR);
        // Built from floats, the colour skips the sRGB conversion that the tint goes through.
        // Opacity 0.4 is written as (R=0.400000,G=1.520000,B=5.000000,A=1.000000).
        property->SetValue(
            linearColorText(FLinearColor(FVector4(static_cast<float>(prepared->opacity()), 1.52, 5.0, 1.0))).c_str());
        element->AddProperty(property);
        // A translucent element ends here and gets no texture maps and no luminance properties.
        return element;
    }
    addFirstTextureProperty(*this, *element, param::COLOR_MAP, prepared->diffuseMap());
    addFirstTextureProperty(*this, *element, param::NORMAL_MAP, prepared->normalMap());
    const auto [roughness, metallic] = extractRoughnessAndMetallic(*prepared);
    addTextureProperty(*this, *element, param::METALLIC_MAP, metallic);
    addTextureProperty(*this, *element, param::ROUGHNESS_MAP, roughness);

    // Luminance: the emissive colour baked into the emissive texture (the white default without one).
    const std::vector<double>& e = prepared->emissiveColor();
    // t is dereferenced below without a test, so the default white texture has to exist whenever
    // the material has no emissive map.
    const TexturePtr t = getFirstValidTexture(prepared->emissiveMap(), defaultTextures().whiteEmissive);
    double amount = 1.0;
    TexturePtr filter = t;
    // all_of is true for an empty list, so a material without emissive colour counts as white and
    // uses the texture unchanged with amount 1.0.
    const bool white = std::all_of(e.begin(), e.end(), [](double c) { return c == 1.0; });
    const gnrx::Texture::PixelFormat format = t->getFormat();
    // Only formats with one byte per channel can be scaled byte by byte; a texture of another
    // format is passed on as it is, with amount 1.0.
    if (!white && (format == gnrx::Texture::RGB8 || format == gnrx::Texture::RGBA8)) {
        // Splits the colour into its largest component, which becomes the amount, and per-channel
        // factors. For (2, 1, 0) the amount is 2 and the factors are 1, 0.5 and 0, so a green byte
        // of 200 becomes 100. For non-negative colours no factor exceeds 1, which keeps lowByte
        // from wrapping.
        double m = e.empty() ? 0.0 : e[0];
        for (const double c : e)
            if (c > m)
                m = c;
        if (m == 0.0) {
            amount = 0.0;
            // With no filter, neither luminance property is added further down. This branch also
            // avoids dividing by zero.
            filter = nullptr;
        } else {
            const std::uint32_t channels = format == gnrx::Texture::RGBA8 ? 4 : 3;
            std::vector<double> factors(channels, 1.0); // alpha stays as it is
            for (std::uint32_t c = 0; c < 3; ++c)
                factors[c] = (c < e.size() ? e[c] : 0.0) / m;
            const std::uint64_t size = t->getBufferSize();
            const std::uint8_t* source = t->getBuffer();
            std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[size]);
            // i % channels finds the channel only if the pixels lie back to back, without padding
            // between rows.
            for (std::uint64_t i = 0; i < size; ++i)
                pixels[i] = lowByte(source[i] * factors[i % channels]);
            const gnrx::URIPtr uri = t->getURI();
            // The baked texture takes over the source's texture-name query, which is empty if the
            // source has no URI.
            const std::wstring name = uri ? uri->getQueryValue(gnrx::URI::QUERY_TEXTURE_NAME) : std::wstring();
            filter = memoryTexture(std::move(pixels), size, name, t->getWidth(), t->getHeight(), format);
            amount = m;
        }
    }
    // Map and amount are added together, since the bytes in the filter are scaled relative to that
    // amount.
    if (filter) {
        addTextureProperty(*this, *element, L"LuminanceFilterMap", filter);
        element->AddProperty(makeFloatProperty(L"LuminanceAmount", amount));
    }
    return element;
}

} // namespace unreal
