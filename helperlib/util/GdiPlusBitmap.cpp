#include <TervixFileHelperLibEx/GdiPlusBitmap.h>

#include "BitmapResources.h"
#include "helperlib/util/Text.h"

#include <dlfcn.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <utility>

// jpeglib.h needs FILE and size_t first.
#include <jpeglib.h>

namespace helperlib {

namespace {

#include "BannerImages.inc"

constexpr ResourceEntry LIBRARY_RESOURCES[] = {
    {u"PNG", 0, nullptr, 296, BANNER_296, sizeof BANNER_296},
    {u"PNG", 0, nullptr, 297, BANNER_297, sizeof BANNER_297},
};

bool isIntegerResource(LPCWSTR name) {
    return reinterpret_cast<std::uintptr_t>(name) <= 0xFFFF;
}

unsigned integerOf(LPCWSTR name) {
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(name));
}

// A name or id of the entry against one of a call (ids in the integer form of a name).
bool matches(const char16_t* entryName, unsigned entryId, LPCWSTR wanted) {
    if (isIntegerResource(wanted))
        return entryName == nullptr && entryId == integerOf(wanted);
    return entryName != nullptr && equalsIgnoreCase(view(entryName), view(wanted));
}

// Whether the module is an address inside this library.
bool isThisLibrary(HMODULE module) {
    if (module == nullptr)
        return false;
    Dl_info self{}, other{};
    return ::dladdr(reinterpret_cast<const void*>(&isThisLibrary), &self) != 0 && ::dladdr(module, &other) != 0 &&
           self.dli_fbase == other.dli_fbase;
}

bool withinLimits(std::uint64_t width, std::uint64_t height) {
    return width > 0 && height > 0 && width <= MAX_IMAGE_SIDE && height <= MAX_IMAGE_SIDE &&
           width * height <= MAX_IMAGE_PIXELS;
}

std::unique_ptr<TervixFileHelperLibEx::BitmapImage> decodePNG(const std::uint8_t* bytes, std::size_t size) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes, size) == 0)
        return nullptr;
    if (!withinLimits(image.width, image.height)) {
        png_image_free(&image);
        return nullptr;
    }
    image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return nullptr;
    }
    return std::make_unique<TervixFileHelperLibEx::BitmapImage>(image.width, image.height, std::move(pixels));
}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpegFail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void jpegQuiet(j_common_ptr, int) {}

// No C++ object with a destructor lives across the jump: the pixels are a plain allocation freed
// on both paths.
std::uint8_t* decodeJPEGPixels(const std::uint8_t* bytes, std::size_t size, std::uint32_t& width,
                               std::uint32_t& height) {
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFail;
    error.manager.emit_message = jpegQuiet;
    std::uint8_t* volatile pixels = nullptr;
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_decompress(&info);
        std::free(pixels);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (!withinLimits(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    width = info.output_width;
    height = info.output_height;
    const std::size_t stride = std::size_t{width} * 4;
    pixels = static_cast<std::uint8_t*>(std::malloc(stride * height));
    if (pixels == nullptr) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return pixels;
}

std::unique_ptr<TervixFileHelperLibEx::BitmapImage> decodeJPEG(const std::uint8_t* bytes, std::size_t size) {
    std::uint32_t width = 0, height = 0;
    std::uint8_t* pixels = decodeJPEGPixels(bytes, size, width, height);
    if (pixels == nullptr)
        return nullptr;
    std::vector<std::uint8_t> copy(pixels, pixels + std::size_t{width} * 4 * height);
    std::free(pixels);
    return std::make_unique<TervixFileHelperLibEx::BitmapImage>(width, height, std::move(copy));
}

} // namespace

std::unique_ptr<TervixFileHelperLibEx::BitmapImage> decodeImage(const std::uint8_t* bytes, std::size_t size) {
    static constexpr std::uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 8 && std::memcmp(bytes, PNG_SIGNATURE, 8) == 0)
        return decodePNG(bytes, size);
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return decodeJPEG(bytes, size);
    return nullptr;
}

std::unique_ptr<TervixFileHelperLibEx::BitmapImage> cropTopLeft(const TervixFileHelperLibEx::BitmapImage& image,
                                                                std::uint32_t width, std::uint32_t height) {
    width = std::min(width, image.GetWidth());
    height = std::min(height, image.GetHeight());
    std::vector<std::uint8_t> pixels(std::size_t{width} * 4 * height);
    const std::size_t from = std::size_t{image.GetWidth()} * 4, to = std::size_t{width} * 4;
    for (std::uint32_t y = 0; y < height; ++y)
        std::memcpy(pixels.data() + to * y, image.GetPixels().data() + from * y, to);
    return std::make_unique<TervixFileHelperLibEx::BitmapImage>(width, height, std::move(pixels));
}

const ResourceEntry* findResource(HMODULE module, LPCWSTR type, LPCWSTR name) {
    if (type == nullptr || name == nullptr)
        return nullptr;
    if (&testseams::bitmapResources != nullptr) {
        for (const ResourceEntry& entry : testseams::bitmapResources()) {
            if (entry.module == module && matches(entry.type, entry.typeId, type) &&
                matches(entry.name, entry.id, name))
                return &entry;
        }
    }
    if (!isThisLibrary(module))
        return nullptr;
    for (const ResourceEntry& entry : LIBRARY_RESOURCES) {
        if (matches(entry.type, entry.typeId, type) && matches(entry.name, entry.id, name))
            return &entry;
    }
    return nullptr;
}

} // namespace helperlib

namespace TervixFileHelperLibEx {

int GdiplusStartup(std::uintptr_t* token, const void*, void*) {
    if (token != nullptr)
        *token = 1;
    return 0;
}

void GdiplusShutdown(std::uintptr_t) {}

// Out of line, so that the class's virtual table stays inside the library.
CGdiPlusBitmap::CGdiPlusBitmap() = default;

CGdiPlusBitmap::~CGdiPlusBitmap() {
    CGdiPlusBitmap::Empty();
    if (!m_file.empty()) {
        const std::string file = win32compat::toUTF8(m_file);
        struct stat status {};
        if (::stat(file.c_str(), &status) == 0 && !S_ISDIR(status.st_mode))
            ::unlink(file.c_str());
    }
}

CGdiPlusBitmap::CGdiPlusBitmap(CGdiPlusBitmap&& other) noexcept
    : m_pBitmap(std::exchange(other.m_pBitmap, nullptr)), m_file(std::move(other.m_file)) {
    other.m_file.clear();
}

CGdiPlusBitmap& CGdiPlusBitmap::operator=(CGdiPlusBitmap&& other) noexcept {
    if (this != &other) {
        CGdiPlusBitmap taken(std::move(other));
        std::swap(m_pBitmap, taken.m_pBitmap);
        std::swap(m_file, taken.m_file);
    }
    return *this;
}

void CGdiPlusBitmap::Empty() {
    delete m_pBitmap;
    m_pBitmap = nullptr;
}

bool CGdiPlusBitmap::Open(LPCWSTR file, SIZE wanted) {
    try {
        Empty();
        if (!m_file.empty() && m_file != helperlib::view(file)) {
            const std::string old = win32compat::toUTF8(m_file);
            struct stat status {};
            if (::stat(old.c_str(), &status) == 0 && !S_ISDIR(status.st_mode))
                ::unlink(old.c_str());
        }
        m_file = std::u16string(helperlib::view(file));
        std::ifstream in(win32compat::toUTF8(m_file), std::ios::binary);
        if (!in)
            return false;
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        std::unique_ptr<BitmapImage> image = helperlib::decodeImage(bytes.data(), bytes.size());
        if (!image)
            return false;
        const std::uint32_t width = wanted.cx > 0 ? static_cast<std::uint32_t>(wanted.cx) : 0;
        const std::uint32_t height = wanted.cy > 0 ? static_cast<std::uint32_t>(wanted.cy) : 0;
        if (image->GetWidth() > width || image->GetHeight() > height) {
            if (width == 0 || height == 0)
                return false; // nothing of the image within that size
            image = helperlib::cropTopLeft(*image, width, height);
        }
        m_pBitmap = image.release();
        return true;
    } catch (...) {
        Empty();
        return false;
    }
}

CGdiPlusBitmapResource::CGdiPlusBitmapResource() = default;

CGdiPlusBitmapResource::CGdiPlusBitmapResource(unsigned id, unsigned type, HMODULE module) {
    Load(id, type, module);
}

CGdiPlusBitmapResource::CGdiPlusBitmapResource(unsigned id, LPCWSTR type, HMODULE module) {
    Load(id, type, module);
}

CGdiPlusBitmapResource::CGdiPlusBitmapResource(LPCWSTR name, LPCWSTR type, HMODULE module) {
    Load(name, type, module);
}

CGdiPlusBitmapResource::~CGdiPlusBitmapResource() {
    Empty();
}

CGdiPlusBitmapResource::CGdiPlusBitmapResource(CGdiPlusBitmapResource&& other) noexcept
    : CGdiPlusBitmap(std::move(other)), m_hBuffer(std::exchange(other.m_hBuffer, nullptr)) {}

CGdiPlusBitmapResource& CGdiPlusBitmapResource::operator=(CGdiPlusBitmapResource&& other) noexcept {
    if (this != &other) {
        Empty();
        CGdiPlusBitmap::operator=(std::move(other));
        m_hBuffer = std::exchange(other.m_hBuffer, nullptr);
    }
    return *this;
}

void CGdiPlusBitmapResource::Empty() {
    CGdiPlusBitmap::Empty();
    delete m_hBuffer;
    m_hBuffer = nullptr;
}

bool CGdiPlusBitmapResource::Load(unsigned id, unsigned type, HMODULE module) {
    return Load(MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(type), module);
}

bool CGdiPlusBitmapResource::Load(unsigned id, LPCWSTR type, HMODULE module) {
    return Load(MAKEINTRESOURCEW(id), type, module);
}

bool CGdiPlusBitmapResource::Load(LPCWSTR name, LPCWSTR type, HMODULE module) {
    try {
        Empty();
        const helperlib::ResourceEntry* entry = helperlib::findResource(module, type, name);
        if (entry == nullptr || entry->size == 0)
            return false;
        m_hBuffer = new std::vector<std::uint8_t>(entry->bytes, entry->bytes + entry->size);
        std::unique_ptr<BitmapImage> image = helperlib::decodeImage(m_hBuffer->data(), m_hBuffer->size());
        if (!image) {
            Empty();
            return false;
        }
        m_pBitmap = image.release();
        return true;
    } catch (...) {
        Empty();
        return false;
    }
}

} // namespace TervixFileHelperLibEx
