/*
 * Presents a core texture through the public texture interface. Construction swaps a null core
 * texture for the shared empty one, so the methods here use it without a null check. Dimensions
 * and format are read from the payload's header on each call, while the pixel block is fetched
 * under a lock and then held. Comparison looks at which core texture is wrapped, not at pixels or
 * URI.
 */
#include "texture/TextureImpl.h"

#include "util/MaterialMap.h"
#include "util/SimpleTexture.h"

#include <functional>
#include <typeinfo>

namespace core {

namespace {

std::shared_ptr<const util::Texture> orEmpty(std::shared_ptr<const util::Texture> texture) {
    return texture ? std::move(texture) : util::detail::emptyTexture();
}

std::shared_ptr<gnrx::URI> uriOf(const std::shared_ptr<const util::Texture>& texture) {
    return texture ? gnrx::URI::create(texture->getName()) : gnrx::URI::create();
}

} // namespace

std::shared_ptr<gnrx::Texture> TextureImpl::create(const std::shared_ptr<gnrx::URI>& uri,
                                                   std::unique_ptr<std::uint8_t[]> header,
                                                   std::unique_ptr<std::uint8_t[]> pixels) {
    // A null URI becomes an empty one first, because its text is needed below to name the core
    // texture.
    std::shared_ptr<gnrx::URI> held = uri ? uri : gnrx::URI::create();
    auto texture = std::make_shared<const util::SimpleTexture>(held->getText(), std::move(header), std::move(pixels));
    return std::make_shared<TextureImpl>(std::move(held), std::move(texture));
}

TextureImpl::TextureImpl(std::shared_ptr<const util::Texture> texture)
    : TextureImpl(uriOf(texture), orEmpty(texture)) {}

TextureImpl::TextureImpl(std::shared_ptr<gnrx::URI> uri, std::shared_ptr<const util::Texture> texture)
    : mPayload(std::make_unique<detail::TexturePayload>(std::move(uri), orEmpty(std::move(texture)))) {}

TextureImpl::~TextureImpl() = default;

bool TextureImpl::equals(const gnrx::ComparableContent& other) const {
    const auto* texture = dynamic_cast<const TextureImpl*>(&other);
    return texture != nullptr && texture->mPayload->coreTexture() == mPayload->coreTexture();
}

bool TextureImpl::operator==(const gnrx::ComparableContent& other) const {
    return equals(other);
}

bool TextureImpl::operator!=(const gnrx::ComparableContent& other) const {
    return !equals(other);
}

bool TextureImpl::operator<(const gnrx::ComparableContent& other) const {
    const auto& texture = dynamic_cast<const TextureImpl&>(other);
    // std::less orders pointers to unrelated objects consistently, which the built-in operator
    // does not promise. Neither side is less exactly when equals answers true.
    return std::less<const util::Texture*>()(mPayload->coreTexture().get(), texture.mPayload->coreTexture().get());
}

std::shared_ptr<gnrx::URI> TextureImpl::getURI() const {
    return mPayload->uri();
}

bool TextureImpl::isValid() const {
    return mPayload->uri() && mPayload->uri()->isValid() && mPayload->coreTexture()->isValid();
}

const std::uint8_t* TextureImpl::getBuffer() const {
    std::lock_guard lock(mMutex);
    // A null block is not remembered, so the next call asks again. Holding the block in mData
    // keeps the returned pointer usable after the lock is released.
    if (!mData)
        mData = mPayload->coreTexture()->getData();
    return mData ? mData->data : nullptr;
}

std::uint64_t TextureImpl::getBufferSize() const {
    const util::TextureHeader h = mPayload->header();
    // Widening the first factor makes the whole product 64-bit: 65536 by 65536 pixels is already
    // 4294967296, which would wrap to 0 in 32 bits.
    return std::uint64_t{h.width} * h.height * util::getBytesPerPixel(h.format);
}

std::uint32_t TextureImpl::getWidth() const {
    return mPayload->header().width;
}

std::uint32_t TextureImpl::getHeight() const {
    return mPayload->header().height;
}

gnrx::Texture::PixelFormat TextureImpl::getFormat() const {
    return static_cast<PixelFormat>(mPayload->header().format);
}

const std::wstring& TextureImpl::getName() const {
    return mPayload->name();
}

} // namespace core
