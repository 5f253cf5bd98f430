#include "OnlineSkinImage.h"

#include "TemporaryFile.h"

#include "helperlib/util/BitmapResources.h"
#include "helperlib/util/Text.h"

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

namespace helperlib {

namespace {

constexpr const char16_t* IMAGE_AGENT = u"Tervix Portal Image";
constexpr std::size_t IMAGE_FILE_LIMIT = std::size_t{64} << 20;

// The handles handed out and their copies.
struct BitmapTable {
    std::mutex lock;
    std::map<TervixFileHelperLibEx::HBITMAP, std::unique_ptr<TervixFileHelperLibEx::BitmapImage>> copies;
    TervixFileHelperLibEx::HBITMAP next = 1;
};

BitmapTable& bitmapTable() {
    static BitmapTable table;
    return table;
}

HMODULE thisLibrary() {
    return reinterpret_cast<HMODULE>(&bitmapTable);
}

} // namespace

void COnlineSkinImage::ResetToBuiltIn() {
    m_url.clear();
    m_downloaded.reset();
    if (!m_bitmap)
        m_bitmap = std::make_unique<TervixFileHelperLibEx::CGdiPlusBitmapResource>();
    if (!m_bitmap->Load(m_resource, u"PNG", thisLibrary()))
        return;
    const TervixFileHelperLibEx::BitmapImage* image = *m_bitmap;
    m_width = image != nullptr ? image->GetWidth() : 0;
    m_height = image != nullptr ? image->GetHeight() : 0;
}

void COnlineSkinImage::Download(const std::u16string& url) {
    if (!startsWithIgnoreCase(url, u"http://") && !startsWithIgnoreCase(url, u"https://"))
        return;
    TemporaryFile file("ski");
    if (!file.made() || !downloadTo(IMAGE_AGENT, url, u"", file))
        return;
    if (m_width == 0 || m_height == 0)
        ResetToBuiltIn();
    if (m_width == 0 || m_height == 0)
        return;
    std::ifstream in(file.path(), std::ios::binary);
    std::vector<std::uint8_t> bytes;
    bytes.resize(IMAGE_FILE_LIMIT + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > IMAGE_FILE_LIMIT)
        return;
    const auto decoded = decodeImage(bytes.data(), bytes.size());
    if (!decoded)
        return;
    auto image = cropTopLeft(*decoded, m_width, m_height);
    if (!image)
        return;
    m_downloaded = std::move(image);
    m_url = url;
}

TervixFileHelperLibEx::HBITMAP COnlineSkinImage::GetHBITMAP() {
    if (m_width == 0 || m_height == 0)
        ResetToBuiltIn();
    const TervixFileHelperLibEx::BitmapImage* image =
        m_downloaded ? m_downloaded.get()
                     : (m_bitmap ? static_cast<TervixFileHelperLibEx::BitmapImage*>(*m_bitmap) : nullptr);
    if (image == nullptr)
        return 0;
    // Transparent pixels over opaque black.
    std::vector<std::uint8_t> pixels = image->GetPixels();
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const unsigned alpha = pixels[i + 3];
        for (std::size_t c = 0; c < 3; ++c)
            pixels[i + c] = static_cast<std::uint8_t>((pixels[i + c] * alpha + 127) / 255);
        pixels[i + 3] = 0xFF;
    }
    auto copy =
        std::make_unique<TervixFileHelperLibEx::BitmapImage>(image->GetWidth(), image->GetHeight(), std::move(pixels));
    BitmapTable& table = bitmapTable();
    std::lock_guard<std::mutex> hold(table.lock);
    TervixFileHelperLibEx::HBITMAP id = table.next;
    while (id == 0 || table.copies.count(id) != 0)
        ++id;
    table.next = id + 1;
    table.copies.emplace(id, std::move(copy));
    return id;
}

void COnlineSkinImage::GetURL(BSTR* url) const {
    if (url != nullptr)
        *url = newBSTR(m_url);
}

COnlineSkinImage& signInBanner() {
    static COnlineSkinImage banner(296);
    return banner;
}

COnlineSkinImage& onlineBanner() {
    static COnlineSkinImage banner(297);
    return banner;
}

} // namespace helperlib

namespace TervixFileHelperLibEx {

const BitmapImage* GetBitmapImage(HBITMAP bitmap) {
    try {
        helperlib::BitmapTable& table = helperlib::bitmapTable();
        std::lock_guard<std::mutex> hold(table.lock);
        const auto found = table.copies.find(bitmap);
        return found != table.copies.end() ? found->second.get() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

bool DeleteObject(HBITMAP bitmap) {
    try {
        helperlib::BitmapTable& table = helperlib::bitmapTable();
        std::lock_guard<std::mutex> hold(table.lock);
        return table.copies.erase(bitmap) != 0;
    } catch (...) {
        return false;
    }
}

} // namespace TervixFileHelperLibEx
