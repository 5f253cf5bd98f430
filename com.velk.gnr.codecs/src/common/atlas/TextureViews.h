#pragma once

#include "gnrx/Texture.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gnr {
class AttributeMap;
}

namespace gnrx {
class Material;
}

namespace common::TextureAtlas {

using TexturePtr = std::shared_ptr<gnrx::Texture>;
using TextureArray = std::vector<TexturePtr>;

// What the atlas sees of one channel of a material: a real texture, a constant colour, a cut of
// another view or a combination of textures, always 8 bits per channel.
class ITextureView {
public:
    virtual ~ITextureView() = default;
    virtual std::uint32_t getWidth() const = 0;
    virtual std::uint32_t getHeight() const = 0;
    virtual std::wstring getName() const = 0;
    // Channel c of pixel (x, y), row 0 first; arguments are not checked.
    virtual std::uint8_t getPixel(std::uint32_t x, std::uint32_t y, std::uint32_t c) const = 0;
    // A texture of the view's pixels; by default built pixel by pixel from getPixel.
    virtual TexturePtr createTexture() const;
    virtual gnrx::Texture::PixelFormat getFormat() const = 0;
    // True when the view stands for an absent texture.
    virtual bool isDefault() const = 0;
    // How the source texture relates to the view: source size / view size and view start /
    // source size (only a cut changes them).
    virtual double getScaleU() const { return 1.0; }
    virtual double getScaleV() const { return 1.0; }
    virtual double getOffsetU() const { return 0.0; }
    virtual double getOffsetV() const { return 0.0; }
};

using ViewPtr = std::shared_ptr<ITextureView>;
using ViewList = std::vector<ViewPtr>;
// Views of one material by atlas channel: 0 diffuse, 1 occlusion-roughness-metallic, 2 emissive,
// 3 normal.
using MaterialViews = std::array<ViewPtr, 4>;

// A view of one texture, answered from its buffer.
class IdentityTexView : public ITextureView {
public:
    explicit IdentityTexView(TexturePtr texture);
    std::uint32_t getWidth() const override { return mTexture->getWidth(); }
    std::uint32_t getHeight() const override { return mTexture->getHeight(); }
    std::wstring getName() const override;
    std::uint8_t getPixel(std::uint32_t x, std::uint32_t y, std::uint32_t c) const override {
        return mBuffer[(static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * mWidth) * mBytesPerPixel + c];
    }
    TexturePtr createTexture() const override { return mTexture; }
    gnrx::Texture::PixelFormat getFormat() const override { return mTexture->getFormat(); }
    bool isDefault() const override { return false; }

private:
    TexturePtr mTexture;
    const std::uint8_t* mBuffer;
    std::uint32_t mBytesPerPixel;
    std::uint32_t mWidth;
};

// A constant RGB colour of 32 x 32 pixels, named "<DEFAULT>".
class DefaultTexView : public ITextureView {
public:
    DefaultTexView(std::uint8_t r, std::uint8_t g, std::uint8_t b) : mColor{r, g, b} {}
    std::uint32_t getWidth() const override { return 32; }
    std::uint32_t getHeight() const override { return 32; }
    std::wstring getName() const override { return L"<DEFAULT>"; }
    std::uint8_t getPixel(std::uint32_t, std::uint32_t, std::uint32_t c) const override { return mColor[c]; }
    TexturePtr createTexture() const override;
    gnrx::Texture::PixelFormat getFormat() const override { return gnrx::Texture::RGB8; }
    bool isDefault() const override { return true; }

private:
    std::array<std::uint8_t, 3> mColor;
};

// Columns x0 <= x < x1 and rows y0 <= y < y1 of another view.
class CutView : public ITextureView {
public:
    CutView(ViewPtr inner, std::uint32_t x0, std::uint32_t x1, std::uint32_t y0, std::uint32_t y1)
        : mInner(std::move(inner)), mX0(x0), mX1(x1), mY0(y0), mY1(y1) {}
    std::uint32_t getWidth() const override { return mX1 - mX0; }
    std::uint32_t getHeight() const override { return mY1 - mY0; }
    std::wstring getName() const override { return mInner->getName(); }
    std::uint8_t getPixel(std::uint32_t x, std::uint32_t y, std::uint32_t c) const override {
        return mInner->getPixel(x + mX0, y + mY0, c);
    }
    TexturePtr createTexture() const override;
    gnrx::Texture::PixelFormat getFormat() const override { return mInner->getFormat(); }
    bool isDefault() const override { return false; }
    double getScaleU() const override { return double(mInner->getWidth()) / double(getWidth()); }
    double getScaleV() const override { return double(mInner->getHeight()) / double(getHeight()); }
    double getOffsetU() const override { return double(mX0) / double(mInner->getWidth()); }
    double getOffsetV() const override { return double(mY0) / double(mInner->getHeight()); }

private:
    ViewPtr mInner;
    std::uint32_t mX0, mX1, mY0, mY1;
};

// A view that is default until a real texture is added to it.
class AbstractDefaultingTextureView : public virtual ITextureView {
public:
    bool isDefault() const override { return mDefault; }
    // The view of the array's first colour texture (white when there is none); a found texture
    // clears the default flag.
    ViewPtr createTextureView(const TextureArray& textures);

protected:
    bool mDefault = true;
};

// A view over several component views; its size is the largest of the non-default components
// (32 x 32 when all are default).
class AbstractMultiTextureView : public AbstractDefaultingTextureView {
public:
    std::uint32_t getWidth() const override;
    std::uint32_t getHeight() const override;
    // Appends the view of the array's first colour texture.
    void addView(const TextureArray& textures);
    // Answered from the combined texture, built on the first call.
    std::uint8_t getPixel(std::uint32_t x, std::uint32_t y, std::uint32_t c) const override;

protected:
    ViewList mViews;

private:
    mutable TexturePtr mCombined;
    mutable const std::uint8_t* mBuffer = nullptr;
    mutable std::uint32_t mBytesPerPixel = 0;
    mutable std::uint32_t mCombinedWidth = 0;
};

// Another view with each channel scaled by a factor (rounded, clamped to 0-255), always RGB8.
class MultiplyTexView : public AbstractDefaultingTextureView {
public:
    // Missing factors are 1.
    explicit MultiplyTexView(std::vector<double> factors);
    void setInner(ViewPtr inner) { mInner = std::move(inner); }
    std::uint32_t getWidth() const override { return mInner->getWidth(); }
    std::uint32_t getHeight() const override { return mInner->getHeight(); }
    std::wstring getName() const override { return mDefault ? L"<DEFAULT>" : mInner->getName(); }
    std::uint8_t getPixel(std::uint32_t x, std::uint32_t y, std::uint32_t c) const override;
    // The pixels of getPixel, made from the inner texture by one table per channel.
    TexturePtr createTexture() const override;
    gnrx::Texture::PixelFormat getFormat() const override { return gnrx::Texture::RGB8; }

private:
    ViewPtr mInner;
    std::vector<double> mFactors;
};

// Diffuse colour with the opacity as alpha (RGBA8 when there is an opacity texture).
class DiffuseOpacityView : public AbstractMultiTextureView {
public:
    std::wstring getName() const override;
    TexturePtr createTexture() const override;
    gnrx::Texture::PixelFormat getFormat() const override;
};

// Occlusion in red, roughness in green and metallic in blue, the last two scaled by their factors.
class MetalRoughnessView : public AbstractMultiTextureView {
public:
    MetalRoughnessView(double roughness, double metallic) : mRoughness(roughness), mMetallic(metallic) {}
    std::wstring getName() const override;
    TexturePtr createTexture() const override;
    gnrx::Texture::PixelFormat getFormat() const override { return gnrx::Texture::RGB8; }

private:
    TexturePtr composeScaled(const TexturePtr& t0, const TexturePtr& t1, const TexturePtr& t2) const;
    TexturePtr composeResized(TexturePtr t0, TexturePtr t1, TexturePtr t2) const;

    double mRoughness;
    double mMetallic;
};

// The four channel views of a material.
MaterialViews createMaterialViews(const gnrx::Material& material);

// The first present, valid RGB8 or RGBA8 texture of the array, or null.
TexturePtr findFirstColorTexture(const TextureArray& textures);

// The view of the array's first colour texture, or a white constant when there is none.
ViewPtr createTextureView(const TextureArray& textures);

// A texture owning the buffer (width x height x bytes per pixel, allocated with array new) over a
// ".raw" memory URI, named by a query when the name is not empty.
TexturePtr createRawTexture(std::uint8_t* buffer, std::uint32_t width, std::uint32_t height,
                            gnrx::Texture::PixelFormat format, const std::wstring& name);

// The texture resampled to width x height by the RAW encoder, in its own pixel format. A failure
// of the encoder becomes gnrx::StatusException "Codecs.dll needed for texture atlasing." with
// its status.
TexturePtr resizeTexture(const TexturePtr& texture, std::uint32_t width, std::uint32_t height);

// The RAW encoder's validated options with "textureFixedDimensions" = (width, height); the caller
// destroys them.
const gnr::AttributeMap* createFixedDimensionsOptions(std::uint32_t width, std::uint32_t height);

// The texture itself when every factor is 1, else a copy with channel k of every pixel times
// factor k, truncated and clamped to 0-255.
TexturePtr multiplyTexture(const TexturePtr& texture, double f0, double f1, double f2, double f3);

// The view itself when it has this size, else a view of its texture resized to it.
ViewPtr fitViewToSize(const ViewPtr& view, std::uint32_t width, std::uint32_t height);

} // namespace common::TextureAtlas
