#pragma once

#include "attributes/ForwardingExtAttributable.h"
#include "texture/TexturePayload.h"

#include "gnrx/Texture.h"

#include "util/Datablock.h"
#include "util/Texture.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace core {

// The one implementation of gnrx::Texture: a view of a core texture. Attribute reads go to the
// payload; the pixel block is fetched on the first getBuffer and kept. Two textures are equal
// when they wrap the same core texture.
class TextureImpl final : public ForwardingExtAttributable<TextureImpl, gnrx::Texture> {
public:
    // A texture over a new core texture named after the URI's text, made of the header
    // (TextureHeader::SIZE bytes) and the pixels, both owned from the call on.
    static std::shared_ptr<gnrx::Texture> create(const std::shared_ptr<gnrx::URI>& uri,
                                                 std::unique_ptr<std::uint8_t[]> header,
                                                 std::unique_ptr<std::uint8_t[]> pixels);

    // Wraps a core texture; its URI is parsed from the core texture's name. Null wraps the
    // shared empty texture, with an empty URI.
    explicit TextureImpl(std::shared_ptr<const util::Texture> texture);
    TextureImpl(std::shared_ptr<gnrx::URI> uri, std::shared_ptr<const util::Texture> texture);
    ~TextureImpl() override;

    std::shared_ptr<const util::Texture> getCoreTexture() const { return mPayload->coreTexture(); }

    // The store the gnrx::Attributable reads answer from.
    const detail::TexturePayload& attributes() const { return *mPayload; }

    bool equals(const gnrx::ComparableContent& other) const override;
    bool operator==(const gnrx::ComparableContent& other) const override;
    bool operator!=(const gnrx::ComparableContent& other) const override;
    // By the identity of the core textures; std::bad_cast when the other is not a texture.
    bool operator<(const gnrx::ComparableContent& other) const override;

    std::shared_ptr<gnrx::URI> getURI() const override;
    bool isValid() const override;
    const std::uint8_t* getBuffer() const override;
    std::uint64_t getBufferSize() const override;
    std::uint32_t getWidth() const override;
    std::uint32_t getHeight() const override;
    PixelFormat getFormat() const override;
    const std::wstring& getName() const override;

private:
    const std::unique_ptr<detail::TexturePayload> mPayload;
    mutable std::mutex mMutex; // guards mData
    mutable std::shared_ptr<const util::Datablock> mData;
};

} // namespace core
