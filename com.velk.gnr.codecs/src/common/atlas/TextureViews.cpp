/*
 * Wraps material textures in views that report size, format and pixels, and renders them into new
 * textures on request. createMaterialViews builds the four channel views of a material, nesting or
 * combining simpler views, and falls back to constant colours where no usable map exists.
 * Rendering with createTexture works on whole buffers where it can, while getPixel on a combined
 * view renders once and then reads from the cached result. New pixel buffers are handed to
 * createRawTexture, which takes over their ownership. Resizing is done by running the raw encoder
 * with fixed dimensions.
 */
#include "common/atlas/TextureViews.h"

#include "common/TextureComposer.h"

#include "gnr/AttributeMap.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/EncoderInfo.h"
#include "gnr/MemoryOutputCallbacks.h"
#include "gnrx/Content.h"
#include "gnrx/Encoder.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/GNRUtils.h"
#include "gnrx/Material.h"
#include "gnrx/Shader.h"
#include "gnrx/StatusException.h"
#include "gnrx/URI.h"
#include "gnrx/URIUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace common::TextureAtlas {

namespace {

// Options are validated for this encoder and then passed to an encoder created from the same ID,
// so both lookups must use this one constant.
const std::wstring RAW_ENCODER_ID = L"com.velk.gnr.codecs.RAWEncoder";
const std::wstring DEFAULT_NAME = L"<DEFAULT>";
const std::wstring PBR_SHADER = L"QuarnelPBRShader";
const std::string CODECS_NEEDED = "Codecs.dll needed for texture atlasing.";

template <class T> using Owned = gnrx::GNRUtils::ObjectPtr<T>;

// The placeholder keeps each part at its fixed position in a joined name, even when there is no
// texture.
std::wstring nameOf(const ViewPtr& view) {
    return view->isDefault() ? DEFAULT_NAME : view->getName();
}

// Gives six decimals, so 0.5 becomes 0.500000. Text longer than the buffer is cut off but still
// terminated.
std::wstring formatFactor(double factor) {
    char text[64];
    std::snprintf(text, sizeof(text), "%f", factor);
    return std::wstring(text, text + std::strlen(text));
}

std::uint8_t clampToByte(double v) {
    // Written as a negated comparison so that NaN also becomes 0. Converting a double outside the
    // range of a byte is undefined, hence both bounds. A fraction is cut off, so callers choose
    // the rounding beforehand.
    if (!(v > 0.0))
        return 0;
    return v >= 255.0 ? 255 : static_cast<std::uint8_t>(v);
}

// Turns a null manager into an exception, so callers can use the reference without a check.
gnrx::ExtensionManager& manager() {
    gnrx::ExtensionManager* m = gnrx::ExtensionManager::instance();
    if (m == nullptr)
        throw gnrx::StatusException(gnr::STATUS_NOT_INITIALIZED, CODECS_NEEDED);
    return *m;
}

} // namespace

// The general way, one virtual getPixel call per component, for views without a faster override. A
// view whose getPixel itself calls createTexture must override this method, or the two would call
// each other without end.
TexturePtr ITextureView::createTexture() const {
    const gnrx::Texture::PixelFormat format = getFormat();
    const std::uint32_t b = gnrx::Texture::getBytesPerPixel(format);
    const std::uint32_t w = getWidth();
    const std::uint32_t h = getHeight();
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[static_cast<std::size_t>(w) * h * b]());
    std::uint8_t* out = bytes.get();
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            for (std::uint32_t k = 0; k < b; ++k)
                *out++ = getPixel(x, y, k);
    return createRawTexture(bytes.release(), w, h, format, std::wstring());
}

TexturePtr DefaultTexView::createTexture() const {
    // The same 32 x 32 size that a combined view reports when all its parts are default.
    constexpr std::size_t pixels = 32 * 32;
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[pixels * 3]);
    for (std::size_t p = 0; p < pixels; ++p)
        std::memcpy(bytes.get() + 3 * p, mColor.data(), 3);
    return createRawTexture(bytes.release(), 32, 32, gnrx::Texture::RGB8, std::wstring());
}

// The buffer, format and width are read from the member because the parameter has been moved from;
// mTexture must therefore stay declared before them. The texture must not be null, and holding it
// keeps the buffer pointer valid.
IdentityTexView::IdentityTexView(TexturePtr texture)
    : mTexture(std::move(texture)), mBuffer(mTexture->getBuffer()),
      mBytesPerPixel(gnrx::Texture::getBytesPerPixel(mTexture->getFormat())), mWidth(mTexture->getWidth()) {}

std::wstring IdentityTexView::getName() const {
    const gnrx::URIPtr uri = mTexture->getURI();
    return uri ? uri->getPath() : std::wstring();
}

TexturePtr CutView::createTexture() const {
    // Rows of a cut are runs of the inner texture: copy them instead of pixel by pixel.
    const TexturePtr inner = mInner->createTexture();
    // The format is taken from the rendered texture, so the byte count matches the buffer that is
    // copied from.
    const gnrx::Texture::PixelFormat format = inner->getFormat();
    const std::size_t b = gnrx::Texture::getBytesPerPixel(format);
    const std::size_t w = getWidth();
    const std::size_t h = getHeight();
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[w * h * b]);
    const std::uint8_t* source = inner->getBuffer();
    const std::size_t innerWidth = inner->getWidth();
    // The cut must lie inside the inner texture, as nothing is clipped here. With mX0 = 2, mY0 =
    // 1, an inner width of 8 and 3 bytes per pixel, the first row is read from byte (1 * 8 + 2) *
    // 3 = 30.
    for (std::size_t y = 0; y < h; ++y)
        std::memcpy(bytes.get() + y * w * b, source + ((y + mY0) * innerWidth + mX0) * b, w * b);
    return createRawTexture(bytes.release(), getWidth(), getHeight(), format, std::wstring());
}

ViewPtr AbstractDefaultingTextureView::createTextureView(const TextureArray& textures) {
    const TexturePtr texture = findFirstColorTexture(textures);
    if (!texture)
        return std::make_shared<DefaultTexView>(255, 255, 255);
    // The flag is cleared and not set back by later calls, so in a combined view one real texture
    // among the parts is enough.
    mDefault = false;
    return std::make_shared<IdentityTexView>(texture);
}

// Default parts do not count towards the size: a texture 16 wide beside a default part of 32 gives
// 16. The fallback of 32 applies when there is no real texture at all.
std::uint32_t AbstractMultiTextureView::getWidth() const {
    std::uint32_t w = 0;
    bool any = false;
    for (const ViewPtr& v : mViews)
        if (!v->isDefault()) {
            w = std::max(w, v->getWidth());
            any = true;
        }
    return any ? w : 32;
}

// Found independently of the width, so parts of 64 x 16 and 16 x 64 together give 64 x 64.
std::uint32_t AbstractMultiTextureView::getHeight() const {
    std::uint32_t h = 0;
    bool any = false;
    for (const ViewPtr& v : mViews)
        if (!v->isDefault()) {
            h = std::max(h, v->getHeight());
            any = true;
        }
    return any ? h : 32;
}

// The position in mViews gives a part its role in the derived classes, so the calls must come in
// their order. All parts must be added before the first getPixel, which caches the combined
// result.
void AbstractMultiTextureView::addView(const TextureArray& textures) {
    mViews.push_back(createTextureView(textures));
}

std::uint8_t AbstractMultiTextureView::getPixel(std::uint32_t x, std::uint32_t y, std::uint32_t c) const {
    // The first call renders the whole view and fills the cache although the method is const.
    // There is no lock, so that first call must not run on two threads at once.
    if (!mCombined) {
        mCombined = createTexture();
        mBuffer = mCombined->getBuffer();
        mBytesPerPixel = gnrx::Texture::getBytesPerPixel(mCombined->getFormat());
        mCombinedWidth = mCombined->getWidth();
    }
    // The row length comes from the rendered texture, which is what mBuffer points into, and not
    // from getWidth.
    return mBuffer[(static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * mCombinedWidth) * mBytesPerPixel + c];
}

MultiplyTexView::MultiplyTexView(std::vector<double> factors) : mFactors(std::move(factors)) {
    // Components 0 to 3 can then be looked up without a check, and an alpha without a factor
    // passes unchanged.
    if (mFactors.size() < 4)
        mFactors.resize(4, 1.0);
}

std::uint8_t MultiplyTexView::getPixel(std::uint32_t x, std::uint32_t y, std::uint32_t c) const {
    const std::uint8_t v = mInner->getPixel(x, y, c);
    const double f = mFactors[c];
    if (f == 1.0)
        return v;
    // Rounds to nearest: 101 * 0.5 = 50.5 gives 51, where multiplyTexture would truncate to 50.
    return clampToByte(std::round(v * f));
}

TexturePtr MultiplyTexView::createTexture() const {
    const TexturePtr inner = mInner->createTexture();
    const std::size_t b = gnrx::Texture::getBytesPerPixel(inner->getFormat());
    // The table path below reads three components per pixel, so narrower formats take the general
    // way through getPixel.
    if (b < 3)
        return ITextureView::createTexture();
    // Holds the same products as getPixel, computed once per byte value, so both ways give equal
    // colours. The result is RGB8, and an alpha of the inner texture is dropped.
    std::uint8_t table[3][256];
    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < 256; ++v)
            table[k][v] = mFactors[k] == 1.0 ? static_cast<std::uint8_t>(v) : clampToByte(std::round(v * mFactors[k]));
    const std::size_t count = static_cast<std::size_t>(inner->getWidth()) * inner->getHeight();
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[count * 3]);
    const std::uint8_t* in = inner->getBuffer();
    for (std::size_t p = 0; p < count; ++p)
        for (int k = 0; k < 3; ++k)
            bytes[3 * p + k] = table[k][in[b * p + k]];
    return createRawTexture(bytes.release(), inner->getWidth(), inner->getHeight(), gnrx::Texture::RGB8,
                            std::wstring());
}

std::wstring DiffuseOpacityView::getName() const {
    return nameOf(mViews[0]) + L";" + nameOf(mViews[1]);
}

gnrx::Texture::PixelFormat DiffuseOpacityView::getFormat() const {
    // Alpha comes from the opacity part alone; an alpha channel in the diffuse texture does not
    // make the view RGBA8.
    return mViews[1]->isDefault() ? gnrx::Texture::RGB8 : gnrx::Texture::RGBA8;
}

TexturePtr DiffuseOpacityView::createTexture() const {
    const ViewPtr& diffuse = mViews[0];
    const ViewPtr& opacity = mViews[1];
    // With no opacity an RGB8 diffuse texture can be passed on as it is. An RGBA8 one cannot,
    // because getFormat reports RGB8 in that case, so it goes through the composer with a null
    // alpha.
    if (opacity->isDefault() && diffuse->getFormat() == gnrx::Texture::RGB8)
        return diffuse->createTexture();
    const TexturePtr color = diffuse->createTexture();
    const TexturePtr alpha = opacity->isDefault() ? TexturePtr() : opacity->createTexture();
    TextureComposer composer;
    composer.width = color->getWidth();
    composer.height = color->getHeight();
    if (alpha) {
        // Each direction takes the larger value, so neither texture loses detail to the other.
        composer.width = std::max(composer.width, alpha->getWidth());
        composer.height = std::max(composer.height, alpha->getHeight());
    }
    return composer.composeWithOpacity(color, alpha);
}

// A roughness of 0.5 without a map and a metallic of 1 with map m.png might read
// a.png;0.500000*<DEFAULT>;1.000000*m.png.
std::wstring MetalRoughnessView::getName() const {
    return nameOf(mViews[0]) + L";" + formatFactor(mRoughness) + L"*" + nameOf(mViews[1]) + L";" +
           formatFactor(mMetallic) + L"*" + nameOf(mViews[2]);
}

TexturePtr MetalRoughnessView::createTexture() const {
    const TexturePtr occlusion = mViews[0]->createTexture();
    const TexturePtr roughness = mViews[1]->createTexture();
    const TexturePtr metallic = mViews[2]->createTexture();
    // Three colour textures of one size: the channels come straight from their bytes, the
    // factors applied as multiplyTexture applies them (truncated), without textures in between.
    const auto sameSize = [&](const TexturePtr& t) {
        return t->getWidth() == occlusion->getWidth() && t->getHeight() == occlusion->getHeight() &&
               gnrx::Texture::getBytesPerPixel(t->getFormat()) >= 3;
    };
    // Each texture is compared with the occlusion texture, so passing all three means one common
    // size. The occlusion texture is tested too, for its component count.
    if (sameSize(occlusion) && sameSize(roughness) && sameSize(metallic))
        return composeScaled(occlusion, roughness, metallic);
    return composeResized(occlusion, roughness, metallic);
}

// Takes red from the first texture, green from the second and blue from the third. The three must
// have equal sizes and at least three components, which createTexture has checked.
TexturePtr MetalRoughnessView::composeScaled(const TexturePtr& t0, const TexturePtr& t1, const TexturePtr& t2) const {
    std::uint8_t roughness[256];
    std::uint8_t metallic[256];
    for (int v = 0; v < 256; ++v) {
        // The product is truncated, so a factor of 0.5 turns 255 into 127. A factor of 1 copies
        // the value.
        roughness[v] = mRoughness == 1.0 ? static_cast<std::uint8_t>(v) : clampToByte(std::trunc(v * mRoughness));
        metallic[v] = mMetallic == 1.0 ? static_cast<std::uint8_t>(v) : clampToByte(std::trunc(v * mMetallic));
    }
    const std::size_t b0 = gnrx::Texture::getBytesPerPixel(t0->getFormat());
    const std::size_t b1 = gnrx::Texture::getBytesPerPixel(t1->getFormat());
    const std::size_t b2 = gnrx::Texture::getBytesPerPixel(t2->getFormat());
    const std::uint8_t* p0 = t0->getBuffer();
    const std::uint8_t* p1 = t1->getBuffer();
    const std::uint8_t* p2 = t2->getBuffer();
    const std::size_t count = static_cast<std::size_t>(t0->getWidth()) * t0->getHeight();
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[count * 3]);
    for (std::size_t p = 0; p < count; ++p) {
        bytes[3 * p] = p0[b0 * p];
        bytes[3 * p + 1] = roughness[p1[b1 * p + 1]];
        bytes[3 * p + 2] = metallic[p2[b2 * p + 2]];
    }
    return createRawTexture(bytes.release(), t0->getWidth(), t0->getHeight(), gnrx::Texture::RGB8, std::wstring());
}

TexturePtr MetalRoughnessView::composeResized(TexturePtr t0, TexturePtr t1, TexturePtr t2) const {
    // The factors are applied at each texture's own size, before the composer brings the channels
    // together. The parameters are copies of the pointers, so reassigning them leaves the caller's
    // textures alone.
    if (mRoughness != 1.0)
        t1 = multiplyTexture(t1, mRoughness, mRoughness, mRoughness, mRoughness);
    if (mMetallic != 1.0)
        t2 = multiplyTexture(t2, mMetallic, mMetallic, mMetallic, mMetallic);
    TextureComposer composer;
    composer.width = std::max({t0->getWidth(), t1->getWidth(), t2->getWidth()});
    composer.height = std::max({t0->getHeight(), t1->getHeight(), t2->getHeight()});
    // An occlusion texture that already has the target size is spared the trip through the
    // encoder.
    if (t0->getWidth() != composer.width || t0->getHeight() != composer.height)
        t0 = resizeTexture(t0, composer.width, composer.height);
    return composer.composeChannels({t0, t1, t2}, {0, 255, 255});
}

MaterialViews createMaterialViews(const gnrx::Material& material) {
    MaterialViews views;
    auto diffuse = std::make_shared<DiffuseOpacityView>();
    // Diffuse must be added before opacity, since DiffuseOpacityView reads them as parts 0 and 1.
    diffuse->addView(material.diffuseMap());
    diffuse->addView(material.opacityMap());
    views[0] = diffuse;

    if (const TexturePtr normal = findFirstColorTexture(material.normalMap()))
        views[3] = std::make_shared<IdentityTexView>(normal);
    else
        views[3] = std::make_shared<DefaultTexView>(127, 127, 255);

    const std::shared_ptr<gnrx::Shader> shader = material.getShader();
    // Without a shader, or with one of another name, channels 1 and 2 get default views in the
    // same constant colours that channelDescriptions lists.
    if (shader && shader->getName() == PBR_SHADER) {
        auto orm = std::make_shared<MetalRoughnessView>(material.roughness(), material.metallic());
        // Occlusion, roughness and metallic must keep this order, as MetalRoughnessView finds them
        // and their factors by index.
        orm->addView(material.occlusionMap());
        orm->addView(material.roughnessMap());
        orm->addView(material.metallicMap());
        views[1] = orm;
        auto emissive = std::make_shared<MultiplyTexView>(material.emissiveColor());
        // The member createTextureView is called on the emissive view itself, because it also
        // clears that view's default flag; the free function of the same name would not. Without a
        // map the inner view is white, so a factor of 0.2 gives 51.
        emissive->setInner(emissive->createTextureView(material.emissiveMap()));
        views[2] = emissive;
    } else {
        views[1] = std::make_shared<DefaultTexView>(255, 255, 0);
        views[2] = std::make_shared<DefaultTexView>(0, 0, 0);
    }
    return views;
}

// The array order decides between several usable textures. Null, invalid and differently formatted
// ones are passed over, and null is returned when none is left.
TexturePtr findFirstColorTexture(const TextureArray& textures) {
    for (const TexturePtr& t : textures)
        if (t && t->isValid() && (t->getFormat() == gnrx::Texture::RGB8 || t->getFormat() == gnrx::Texture::RGBA8))
            return t;
    return TexturePtr();
}

ViewPtr createTextureView(const TextureArray& textures) {
    if (const TexturePtr texture = findFirstColorTexture(textures))
        return std::make_shared<IdentityTexView>(texture);
    return std::make_shared<DefaultTexView>(255, 255, 255);
}

// Takes ownership of buffer, which must come from new[] and hold width x height pixels of the
// format.
TexturePtr createRawTexture(std::uint8_t* buffer, std::uint32_t width, std::uint32_t height,
                            gnrx::Texture::PixelFormat format, const std::wstring& name) {
    // Frees the buffer if building the URI throws; ownership leaves this pointer at the final
    // call.
    std::unique_ptr<std::uint8_t[]> owned(buffer);
    // Widened before multiplying, as the product of two 32-bit sizes can exceed 32 bits.
    const std::uint64_t size = static_cast<std::uint64_t>(width) * height * gnrx::Texture::getBytesPerPixel(format);
    gnrx::URIPtr uri = gnrx::URIUtils::createMemoryURI(buffer, size, L".raw");
    if (!name.empty())
        uri = gnrx::URIUtils::addQuery(uri, gnrx::URI::QUERY_TEXTURE_NAME, name);
    gnrx::TextureBuilder builder;
    return builder.createTexture(uri, width, height, format, owned.release());
}

// The caller owns the returned map. It is the validated set that the encoder's info makes from the
// given dimensions, not the map built here.
const gnr::AttributeMap* createFixedDimensionsOptions(std::uint32_t width, std::uint32_t height) {
    Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    const std::int32_t dimensions[] = {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
    builder->setIntArray(L"textureFixedDimensions", dimensions, 2);
    const Owned<const gnr::AttributeMap> given(builder->createAttributeMap());
    const Owned<const gnr::EncoderInfo> info(manager().createEncoderInfo(RAW_ENCODER_ID));
    if (!info)
        throw gnrx::StatusException(gnr::STATUS_ENCODER_NOT_FOUND, CODECS_NEEDED);
    const gnr::AttributeMap* validated = nullptr;
    const gnr::Status status = info->createValidatedOptionsAndStates(given.get(), &validated, nullptr);
    if (status != gnr::STATUS_OK) {
        // A failed validation may still have produced a map, which nobody would own once the
        // exception leaves.
        if (validated != nullptr)
            validated->destroy();
        throw gnrx::StatusException(status, CODECS_NEEDED);
    }
    return validated;
}

TexturePtr resizeTexture(const TexturePtr& texture, std::uint32_t width, std::uint32_t height) {
    const gnrx::Texture::PixelFormat format = texture->getFormat();
    // The encoder has to deliver exactly this many bytes, in the format of the source texture.
    const std::uint64_t expected = static_cast<std::uint64_t>(width) * height * gnrx::Texture::getBytesPerPixel(format);
    // Released on every path, the failures included.
    const Owned<gnr::MemoryOutputCallbacks> output(gnr::MemoryOutputCallbacks::create());
    try {
        // Output and options are declared before the encoder that uses them, so they are destroyed
        // after it.
        const Owned<const gnr::AttributeMap> options(createFixedDimensionsOptions(width, height));
        const std::shared_ptr<gnrx::Encoder> encoder =
            manager().createEncoder(RAW_ENCODER_ID, options.get(), output.get());
        if (!encoder)
            throw gnrx::StatusException(gnr::STATUS_ENCODER_NOT_FOUND);
        encoder->encode(std::vector<std::shared_ptr<gnrx::Content>>{texture});
    } catch (const gnrx::StatusException& e) {
        // Keeps the status but replaces the message, so failures in here read alike whichever step
        // threw.
        throw gnrx::StatusException(e.getStatus(), CODECS_NEEDED);
    }
    std::size_t size = 0;
    // The raw result is expected in block 0; with no blocks at all the null pointer leads to the
    // failure below.
    const std::uint8_t* block = output->getNumBlocks() > 0 ? output->getBlock(0, &size) : nullptr;
    // The texture reads width x height pixels: a missing or short block is a failed encode.
    if (block == nullptr || size != expected)
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED, CODECS_NEEDED);
    // The pixels are copied because the block belongs to the output object, which goes away on
    // return, while the texture needs a buffer of its own.
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size]);
    std::memcpy(bytes.get(), block, size);
    return createRawTexture(bytes.release(), width, height, format, std::wstring());
}

TexturePtr multiplyTexture(const TexturePtr& texture, double f0, double f1, double f2, double f3) {
    // Returns the same texture and not a copy, so the result may be shared with the caller's.
    if (f0 == 1.0 && f1 == 1.0 && f2 == 1.0 && f3 == 1.0)
        return texture;
    const TexturePtr source = toEightBitTexture(texture);
    const gnrx::Texture::PixelFormat format = source->getFormat();
    const std::size_t b = gnrx::Texture::getBytesPerPixel(format);
    const std::size_t count = static_cast<std::size_t>(source->getWidth()) * source->getHeight();
    const double factors[4] = {f0, f1, f2, f3};
    // One table per channel: 256 products instead of one per byte.
    std::uint8_t table[4][256];
    // Only the rows for existing components are filled, which is enough because the lookup uses i
    // % b. With 3 components, byte 4 is the green of the second pixel and uses table 1.
    for (std::size_t k = 0; k < b; ++k)
        for (int v = 0; v < 256; ++v)
            table[k][v] = clampToByte(std::trunc(v * factors[k]));
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[count * b]);
    const std::uint8_t* in = source->getBuffer();
    for (std::size_t i = 0; i < count * b; ++i)
        bytes[i] = table[i % b][in[i]];
    return createRawTexture(bytes.release(), source->getWidth(), source->getHeight(), format, std::wstring());
}

// A view that already fits is returned unchanged. Otherwise it is rendered and resized, and the
// result is a view over a new memory texture, so the source name has to be read from the original
// view.
ViewPtr fitViewToSize(const ViewPtr& view, std::uint32_t width, std::uint32_t height) {
    if (view->getWidth() == width && view->getHeight() == height)
        return view;
    return std::make_shared<IdentityTexView>(resizeTexture(view->createTexture(), width, height));
}

} // namespace common::TextureAtlas
