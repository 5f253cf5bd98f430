#pragma once

#include <TervixFileHelperLibEx/GdiPlusBitmap.h>
#include <TervixFileHelperLibEx/URLTokenManager.h>

#include <cstdint>
#include <memory>
#include <string>

namespace helperlib {

// One banner: its built-in image (a PNG resource of the library) or an image downloaded in its
// place, cut to the built-in size.
class COnlineSkinImage {
public:
    explicit COnlineSkinImage(std::uint32_t resource) : m_resource(resource) {}

    bool HasImage() const { return m_width != 0; }
    void ResetToBuiltIn();
    // Takes the image at the http(s) URL when it decodes; otherwise nothing changes.
    void Download(const std::u16string& url);
    // A copy composed over opaque black, as a handle the caller deletes; 0 when there is none.
    TervixFileHelperLibEx::HBITMAP GetHBITMAP();
    void GetURL(BSTR* url) const;

private:
    std::uint32_t m_resource;
    std::unique_ptr<TervixFileHelperLibEx::CGdiPlusBitmapResource> m_bitmap;
    std::unique_ptr<TervixFileHelperLibEx::BitmapImage> m_downloaded;
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    std::u16string m_url;
};

// The two banners of the process: 296 the sign-in banner, 297 the online banner.
COnlineSkinImage& signInBanner();
COnlineSkinImage& onlineBanner();

} // namespace helperlib
