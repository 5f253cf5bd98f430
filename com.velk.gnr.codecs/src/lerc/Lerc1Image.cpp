/*
 * Stores rasters of count and value pairs in memory and moves them to and from files and LERC1
 * blobs. TImage owns one contiguous pixel array that resize allocates and clear frees; copying,
 * cropping, framing and reading all obtain their memory through resize. CntZImage adds the LERC1
 * reader, in which memory and FILE input share one routine that checks the header, zeroes the
 * raster and hands the count part and then the value part to the tile decoder. BitStuffer packs
 * unsigned integers into just enough bits for the largest of them.
 */
#include "Lerc1Image.h"

#include "Lerc1Tiles.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>

static_assert(std::endian::native == std::endian::little, "pixels are stored as they lie in memory");
// Pixels are copied, zeroed and written to files as raw bytes, so the size of one pixel is part of
// the file format.
static_assert(sizeof(CntZ) == 8);

namespace {

using LercNS::Byte;
namespace lerc = LercNS::detail;

// Limits width and height when reading; addFrame only warns beyond it.
constexpr int MAX_SIZE = 20000;
constexpr int FILE_VERSION = 4;

void printLine(const std::string& line) {
    std::cout << line << std::endl;
}

// The signature matters: the tile decoder gets this function as its callback and reports its own
// errors through it.
void report(const char* prefix, const char* text) {
    printLine(std::string(prefix) + text);
}

// Orders pixels by value per count: a sum of 10 over 4 counts is 2.5 and ranks below 3 over 1.
float ratio(const CntZ& p) {
    return p.z / p.cnt;
}

} // namespace

// ---- TImage ----

template <class Element> std::int64_t TImage<Element>::getSizeInBytes() const {
    // Computed in 64 bits, because 20000 x 20000 pixels of 8 bytes take 3.2e9 bytes, more than an
    // int holds.
    return std::int64_t(m_width) * m_height * std::int64_t(sizeof(Element)) + std::int64_t(sizeof(*this));
}

// Keeps the buffer and its pixels when the size is unchanged; any other size discards them, and
// the new pixels are not set here. Sizes below 1 are refused and leave the image as it was, while
// a failed allocation leaves it empty.
template <class Element> bool TImage<Element>::resize(int width, int height) {
    if (width < 1 || height < 1)
        return false;
    if (m_data != nullptr && width == m_width && height == m_height)
        return true;
    clear();
    // A pixel count above INT_MAX skips the allocation and ends in the same failure branch as a
    // null result from new.
    if (std::int64_t(width) * height <= INT_MAX)
        m_data = new (std::nothrow) Element[std::size_t(width) * std::size_t(height)];
    if (m_data == nullptr) {
        printLine("TImage::resize(...) failed");
        return false;
    }
    m_width = width;
    m_height = height;
    return true;
}

template <class Element> TImage<Element>& TImage<Element>::operator=(const TImage& other) {
    // If the allocation fails, the image ends up empty and the base class fields are not copied.
    if (this != &other && resize(other.m_width, other.m_height)) {
        std::memcpy(static_cast<void*>(m_data), other.m_data, std::size_t(m_width) * m_height * sizeof(Element));
        Image::operator=(other);
    }
    return *this;
}

// The null pointer tells resize that there is nothing to reuse, and the zero sizes turn the pixel
// loops into no-ops.
template <class Element> void TImage<Element>::clear() {
    delete[] m_data;
    m_data = nullptr;
    m_width = 0;
    m_height = 0;
}

// Copies the part of the requested window that lies inside the image, so target can be smaller
// than asked for: columns -2 to 2 of a wider image give 3 columns, 0 to 2. The image itself is
// refused as target because resize could free the source.
template <class Element>
bool TImage<Element>::crop(int row0, int numRows, int col0, int numCols, TImage& target) const {
    if (&target == this || numRows <= 0 || numCols <= 0)
        return false;
    const int i0 = std::max(row0, 0);
    // Added in 64 bits, since a start and a count near INT_MAX would overflow an int.
    const int i1 = int(std::min<std::int64_t>(std::int64_t(row0) + numRows, m_height));
    const int j0 = std::max(col0, 0);
    const int j1 = int(std::min<std::int64_t>(std::int64_t(col0) + numCols, m_width));
    if (i0 >= i1 || j0 >= j1 || !target.resize(j1 - j0, i1 - i0))
        return false;
    for (int i = i0; i < i1; ++i)
        std::memcpy(static_cast<void*>(&target(i - i0, 0)), &(*this)(i, j0), std::size_t(j1 - j0) * sizeof(Element));
    return true;
}

// Surrounds a copy of the image with a border of value. Negative border widths count as 0. A 10 x
// 5 image with left 2, right 3, top 1 and bottom 0 becomes 15 x 6, with its first pixel at row 1,
// column 2.
template <class Element>
bool TImage<Element>::addFrame(int top, int bottom, int left, int right, const Element& value, TImage& target) const {
    if (&target == this)
        return false;
    top = std::max(top, 0);
    bottom = std::max(bottom, 0);
    left = std::max(left, 0);
    right = std::max(right, 0);
    const std::int64_t width = std::int64_t(m_width) + left + right;
    const std::int64_t height = std::int64_t(m_height) + top + bottom;
    if (width > INT_MAX || height > INT_MAX)
        return false;
    if (width > MAX_SIZE || height > MAX_SIZE) {
        std::printf("Warning in TImage< Element >::addFrame(...): new image dimensions are larger than "
                    "%d: width = %d, height = %d\n",
                    MAX_SIZE, int(width), int(height));
        std::fflush(stdout);
    }
    if (!target.resize(int(width), int(height)))
        return false;
    // The fill covers the whole target, so it must come before the rows are copied in.
    target.fill(value);
    for (int i = 0; i < m_height; ++i)
        std::memcpy(static_cast<void*>(&target(i + top, left)), &(*this)(i, 0), std::size_t(m_width) * sizeof(Element));
    return true;
}

template <class Element> void TImage<Element>::fill(const Element& value) {
    std::fill_n(m_data, std::size_t(m_width) * std::size_t(m_height), value);
}

// Rows outside the image are ignored without a report; fillCol treats columns the same way.
template <class Element> void TImage<Element>::fillRow(int row, const Element& value) {
    if (row >= 0 && row < m_height)
        std::fill_n(&(*this)(row, 0), m_width, value);
}

template <class Element> void TImage<Element>::fillCol(int col, const Element& value) {
    if (col >= 0 && col < m_width)
        for (int i = 0; i < m_height; ++i)
            (*this)(i, col) = value;
}

// Mirrors the image top to bottom by swapping row i with its counterpart at the other end. The
// loop stops at half the height, as going on would swap the rows back; with 5 rows, 0 and 4 change
// places, then 1 and 3, and row 2 stays.
template <class Element> void TImage<Element>::flipUp() {
    std::vector<Element> tmp(static_cast<std::size_t>(m_width));
    const std::size_t rowBytes = std::size_t(m_width) * sizeof(Element);
    for (int i = 0; i < m_height / 2; ++i) {
        Element* a = &(*this)(i, 0);
        Element* b = &(*this)(m_height - 1 - i, 0);
        std::memcpy(static_cast<void*>(tmp.data()), a, rowBytes);
        std::memcpy(static_cast<void*>(a), b, rowBytes);
        std::memcpy(static_cast<void*>(b), tmp.data(), rowBytes);
    }
}

// The column index is not checked here, so the caller must keep it between 0 and the width minus
// 1.
template <class Element> bool TImage<Element>::getColumn(int col, std::vector<Element>& column) const {
    column.resize(std::size_t(m_height));
    for (int i = 0; i < m_height; ++i)
        column[std::size_t(i)] = (*this)(i, col);
    return true;
}

// Expects a valid column index and at least as many elements as the image has rows, which is what
// getColumn delivers.
template <class Element> bool TImage<Element>::setColumn(int col, const std::vector<Element>& column) {
    for (int i = 0; i < m_height; ++i)
        (*this)(i, col) = column[std::size_t(i)];
    return true;
}

// Hands back the whole pixels with the smallest and largest ratio of value to count, not the
// ratios. An empty image gives false and leaves both outputs alone.
template <class Element> bool TImage<Element>::getRange(Element& minimum, Element& maximum) const {
    if (m_data == nullptr)
        return false;
    const std::size_t n = std::size_t(m_width) * std::size_t(m_height);
    minimum = maximum = m_data[0];
    for (std::size_t k = 1; k < n; ++k) {
        const float r = ratio(m_data[k]);
        if (r < ratio(minimum))
            minimum = m_data[k];
        if (r > ratio(maximum))
            maximum = m_data[k];
    }
    return true;
}

template <class Element>
bool TImage<Element>::getRangeFromValidData(Element& minimum, Element& maximum, const Element& invalidValue) const {
    if (m_data == nullptr)
        return false;
    const std::size_t n = std::size_t(m_width) * std::size_t(m_height);
    // Gives the outputs a defined content for the case that every pixel equals invalidValue; the
    // result is true then too.
    minimum = maximum = m_data[0];
    bool first = true;
    for (std::size_t k = 0; k < n; ++k) {
        const Element& p = m_data[k];
        if (p == invalidValue)
            continue;
        // The first pixel that is not skipped replaces both starting values, so a skipped pixel 0
        // cannot influence the range.
        if (first) {
            minimum = maximum = p;
            first = false;
            continue;
        }
        if (ratio(p) < ratio(minimum))
            minimum = p;
        if (ratio(p) > ratio(maximum))
            maximum = p;
    }
    return true;
}

template <class Element> bool TImage<Element>::operator==(const Image& other) const {
    // An image of another class or element type compares unequal. The base comparison runs before
    // the loop, which indexes both arrays by this image's size.
    const auto* img = dynamic_cast<const TImage*>(&other);
    if (img == nullptr || !Image::operator==(other))
        return false;
    const std::size_t n = std::size_t(m_width) * std::size_t(m_height);
    for (std::size_t k = 0; k < n; ++k)
        if (m_data[k] != img->m_data[k])
            return false;
    return true;
}

template <class Element> bool TImage<Element>::write(const char* fileName) const {
    std::ofstream out(fileName, std::ios::binary);
    if (!out) {
        printLine(std::string("TImage::write( ... ): cannot open file \"") + fileName + "\"");
        return false;
    }
    return write(out);
}

template <class Element> bool TImage<Element>::write(std::ostream& out) const {
    if (!out.good())
        return false;
    const std::string typeString = getTypeString();
    out.write(typeString.data(), std::streamsize(typeString.size()));
    // The fields follow the type string as 32-bit integers, height before width, and the reader
    // takes them in the same order. The pixels come after them without padding.
    const std::int32_t fields[4] = {FILE_VERSION, m_type, m_height, m_width};
    out.write(reinterpret_cast<const char*>(fields), sizeof fields);
    if (out.fail() || out.bad())
        return false;
    out.write(reinterpret_cast<const char*>(m_data),
              std::streamsize(std::size_t(m_width) * std::size_t(m_height) * sizeof(Element)));
    return !out.fail() && !out.bad();
}

template <class Element> bool TImage<Element>::read(const char* fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        printLine(std::string("TImage::read( ... ): cannot open file \"") + fileName + "\"");
        return false;
    }
    return read(in);
}

// Reads what write produces. All header checks come before resize, so a refused header leaves the
// present pixels alone, whereas a failure while reading pixels leaves the new size with incomplete
// content.
template <class Element> bool TImage<Element>::read(std::istream& in) {
    if (!in.good())
        return false;
    const std::string typeString = getTypeString();
    std::string found(typeString.size(), '\0');
    in.read(found.data(), std::streamsize(found.size()));
    // Cutting the string to the bytes actually read makes a short stream fail the comparison and
    // keeps the message to what was found.
    found.resize(std::size_t(in.gcount()));
    if (found != typeString) {
        printLine("TImage::read( ... ): image is of type " + found + ", not of type " + typeString);
        return false;
    }
    std::int32_t fields[4]; // version (not checked), type, height, width
    if (!in.read(reinterpret_cast<char*>(fields), sizeof fields))
        return false;
    const int type = fields[1];
    const int height = fields[2];
    const int width = fields[3];
    if (type != m_type) {
        printLine("TImage::read( ... ): image type mismatch");
        return false;
    }
    if (width > MAX_SIZE || height > MAX_SIZE) {
        printLine("TImage::read( ... ): image too large, width or height > 20,000");
        return false;
    }
    if (width < 1 || height < 1)
        return false;
    const std::uint64_t pixelBytes = std::uint64_t(width) * std::uint64_t(height) * sizeof(Element);
    // A seekable stream shorter than the pixels is refused before allocating.
    const std::istream::pos_type here = in.tellg();
    // tellg gives -1 on a stream that cannot seek; the length test is then skipped and a shortage
    // shows up when the pixels are read.
    if (here != std::istream::pos_type(-1) && in.seekg(0, std::ios::end)) {
        const std::istream::pos_type end = in.tellg();
        // The position must be restored, or the pixels would be read from the end of the stream.
        in.seekg(here);
        if (end != std::istream::pos_type(-1) && std::uint64_t(end - here) < pixelBytes)
            return false;
    }
    // A failed seek sets failbit, which would make the pixel read below fail at once. The other
    // state bits are kept.
    in.clear(in.rdstate() & ~std::ios::failbit);
    if (!resize(width, height))
        return false;
    in.read(reinterpret_cast<char*>(m_data), std::streamsize(pixelBytes));
    return !in.fail() && !in.bad();
}

// The member bodies are defined in this source file, so this line provides them to other sources.
// Another element type would also need a matching ratio.
template class TImage<CntZ>;

// ---- CntZImage: basics and reading ----

CntZImage::CntZImage() {
    m_type = CNT_Z;
}

CntZImage::CntZImage(const CntZImage& other) : TImage<CntZ>() {
    *this = other;
}

CntZImage& CntZImage::operator=(const CntZImage& other) {
    if (this != &other) {
        TImage<CntZ>::operator=(other);
        m_info = other.m_info;
        m_tmpDataVec = other.m_tmpDataVec;
    }
    return *this;
}

// The zeroing cannot be left to resize, which keeps the old pixels when the size is unchanged. A
// zero count marks a pixel as invalid.
bool CntZImage::resizeFill0(int width, int height) {
    if (!resize(width, height))
        return false;
    std::memset(static_cast<void*>(m_data), 0, std::size_t(width) * std::size_t(height) * sizeof(CntZ));
    return true;
}

// Stops at the first pixel with a positive count; an empty image has none and gives false.
bool CntZImage::hasValidPixel() const {
    const std::size_t n = std::size_t(m_width) * std::size_t(m_height);
    return std::any_of(m_data, m_data + n, [](const CntZ& p) { return p.cnt > 0; });
}

// Turns sums into means: value 10 with count 4 becomes 2.5 with count 1. The value is divided
// before the count is overwritten, and a second call changes nothing.
void CntZImage::normalize() {
    const std::size_t n = std::size_t(m_width) * std::size_t(m_height);
    for (std::size_t k = 0; k < n; ++k)
        if (m_data[k].cnt > 0) {
            m_data[k].z /= m_data[k].cnt;
            m_data[k].cnt = 1;
        }
}

bool CntZImage::read(const Byte** ppByte, std::size_t& nBytesRemaining, double maxZError, bool headerOnly,
                     bool valuesOnly) {
    // A null file is what selects memory input in the shared routine.
    return read(nullptr, ppByte, &nBytesRemaining, maxZError, headerOnly, valuesOnly);
}

bool CntZImage::read(FILE* file, double maxZError, bool headerOnly) {
    return read(file, nullptr, nullptr, maxZError, headerOnly, false);
}

namespace {

// Bytes left in a stream from its position, or SIZE_MAX when it cannot seek.
std::size_t remainingBytes(FILE* file) {
    // Finds the length by seeking to the end and back. SIZE_MAX for a stream that cannot seek lets
    // the later length checks pass, so a shortage is then noticed by the number of bytes that
    // fread returns.
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return SIZE_MAX;
    const long end = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return end >= here ? std::size_t(end - here) : 0;
}

// Reads up to n bytes from memory or the stream; the number read.
std::size_t take(FILE* file, const Byte** ppByte, std::size_t& left, Byte* dst, std::size_t n) {
    // Never asks for more than is left, so callers detect truncated input by comparing the result
    // with n.
    const std::size_t got = std::min(n, left);
    if (file != nullptr) {
        const std::size_t read = std::fread(dst, 1, got, file);
        left -= read;
        return read;
    }
    std::memcpy(dst, *ppByte, got);
    *ppByte += got;
    left -= got;
    return got;
}

} // namespace

// Works on local copies of the position and the remaining count and stores them back only on
// success, so a failed read leaves the caller's pointer where it was. The pixels may have changed
// by then. With valuesOnly the raster is neither resized nor zeroed, and the count part is not
// expected.
bool CntZImage::read(FILE* file, const Byte** ppByte, std::size_t* nBytesRemaining, double maxZError, bool headerOnly,
                     bool valuesOnly) {
    static constexpr char PREFIX[] = "Error in CntZImage::read(...): ";
    const bool memory = file == nullptr;
    if (memory && (ppByte == nullptr || *ppByte == nullptr || nBytesRemaining == nullptr)) {
        report(PREFIX, "input stream not ok");
        return false;
    }
    const Byte* p = memory ? *ppByte : nullptr;
    std::size_t left = memory ? *nBytesRemaining : remainingBytes(file);

    Byte header[lerc::LERC1_HEADER_SIZE];
    const std::size_t typeBytes = take(file, &p, left, header, lerc::LERC1_TYPE_STRING_SIZE);
    const std::string found(reinterpret_cast<const char*>(header), typeBytes);
    if (found != getTypeString()) {
        report(PREFIX, ("image is of type " + found + ", not of type " + getTypeString()).c_str());
        return false;
    }
    const std::size_t fieldBytes = lerc::LERC1_HEADER_SIZE - lerc::LERC1_TYPE_STRING_SIZE;
    if (take(file, &p, left, header + lerc::LERC1_TYPE_STRING_SIZE, fieldBytes) != fieldBytes ||
        (file != nullptr && std::ferror(file))) {
        report(PREFIX, "read header failed");
        return false;
    }
    lerc::Lerc1Header h;
    h.load(header + lerc::LERC1_TYPE_STRING_SIZE);
    // The first matching condition supplies the message. Versions above LERC1_VERSION pass, and a
    // width or height below 1 is left for resize to refuse.
    const char* problem = h.version < lerc::LERC1_VERSION             ? "old file version no inter supported"
                          : h.imageType != m_type                     ? "image type mismatch"
                          : h.width > MAX_SIZE || h.height > MAX_SIZE ? "image too large, width or height > 20,000"
                          : h.maxZError > maxZError                   ? "max z error larger than requested"
                                                                      : nullptr;
    if (problem != nullptr) {
        report(PREFIX, problem);
        return false;
    }

    auto done = [&] {
        if (memory) {
            *ppByte = p;
            *nBytesRemaining = left;
        }
        return true;
    };
    // Stops right behind the header, with the caller's pointer advanced past it.
    if (headerOnly)
        return done();
    if (!valuesOnly && !resizeFill0(h.width, h.height)) {
        report(PREFIX, "resize(...) failed");
        return false;
    }

    // Must be built after the resize, because it holds the pixel pointer and size as they are at
    // this moment.
    lerc::Lerc1PixelDecoder<CntZ> decoder{{m_data, m_width, m_height}, m_tmpDataVec, false, &report};
    // Part 0 holds the counts and part 1 the values. The order matters, as the counts tell which
    // pixels have a value.
    for (int part = valuesOnly ? 1 : 0; part < 2; ++part) {
        Byte partHeader[lerc::LERC1_PART_HEADER_SIZE];
        if (take(file, &p, left, partHeader, sizeof partHeader) != sizeof partHeader) {
            report(PREFIX, "read data into buffer failed");
            return false;
        }
        lerc::Lerc1PartHeader ph;
        ph.load(partHeader);
        // A part declaring 500 bytes with 300 left is refused here, before a buffer of the
        // declared size is allocated.
        if (ph.dataBytes < 0 || std::size_t(ph.dataBytes) > left) {
            report(PREFIX, "read data into buffer failed");
            return false;
        }
        const std::size_t n = std::size_t(ph.dataBytes);
        std::unique_ptr<Byte[]> buffer;
        const Byte* data = p;
        // Parts in memory are decoded where they lie; only stream input needs a buffer.
        if (!memory) {
            buffer.reset(new (std::nothrow) Byte[n + 3]);
            if (buffer == nullptr) {
                report(PREFIX, "allocate buffer failed");
                return false;
            }
            if (take(file, &p, left, buffer.get(), n) != n || std::ferror(file)) {
                report(PREFIX, "read data into buffer failed");
                return false;
            }
            data = buffer.get();
        }
        if (!decoder.decodePart(part == 1, ph, h.maxZError, data, n))
            return false;
        // For a stream, take has already reduced the count; the memory branch has only looked at
        // the bytes so far and steps over them now.
        if (memory) {
            p += n;
            left -= n;
        }
    }
    m_tmpDataVec.clear();
    return done();
}

// ---- BitStuffer ----

unsigned int BitStuffer::numBytesNeeded(unsigned int numElem, unsigned int maxElem) {
    // Gives the exact number of bytes write produces. Five elements up to 7 need 3 bits each, 15
    // in all: one word less 2 unused bytes, plus the leading byte and a one-byte count, makes 4.
    const unsigned numBits = unsigned(lerc::bitLength(maxElem));
    // These limits must stay the same as those choosing the count's width in write.
    const unsigned countBytes = numElem < 256 ? 1 : numElem < 65536 ? 2 : 4;
    const std::uint64_t totalBits = std::uint64_t(numElem) * numBits;
    const std::uint64_t numWords = (totalBits + 31) / 32;
    const unsigned r = unsigned(totalBits % 32);
    const unsigned tail = r == 0 ? 0 : 4 - (r + 7) / 8;
    return unsigned(1 + countBytes + 4 * numWords - tail);
}

bool BitStuffer::write(Byte** ppByte, const std::vector<unsigned int>& dataVec) {
    // Without this test the maximum below would be read through the end iterator.
    if (dataVec.empty()) {
        report("Error in BitStuffer::write(...): ", "no data to write");
        return false;
    }
    const unsigned maxElem = *std::max_element(dataVec.begin(), dataVec.end());
    const int numBits = lerc::bitLength(maxElem);
    if (numBits >= 32)
        return false; // no reader takes it
    const std::size_t n = dataVec.size();
    // The code goes into the top two bits of the leading byte and the bit width into the rest: 300
    // elements of 5 bits give code 1 and the byte 64 + 5 = 69.
    const int code = n < 256 ? 2 : n < 65536 ? 1 : 0;
    Byte* p = *ppByte;
    *p++ = Byte(code * 64 + numBits);
    if (code == 2)
        *p++ = Byte(n);
    else if (code == 1)
        lerc::storeU16(p, std::uint16_t(n)), p += 2;
    else
        lerc::storeU32(p, std::uint32_t(n)), p += 4;

    // When all elements are 0 no data bits follow; the leading byte and the count describe them
    // completely.
    if (numBits > 0) {
        std::uint32_t word = 0;
        int used = 0; // bits of word taken
        for (const unsigned v : dataVec) {
            // Elements fill the word from its highest bit down. With 12-bit elements the first two
            // take 24 bits, leaving 8 for the third, which goes to the other branch.
            if (32 - used >= numBits) {
                word |= v << (32 - used - numBits);
                used += numBits;
            } else {
                // Splits the element: its upper bits finish this word and its low bits start the
                // next. In the 12-bit example low is 4, so the word takes v >> 4 and the next one
                // begins with v << 28. low lies between 1 and 30 here, so neither shift reaches
                // 32.
                const int low = numBits - (32 - used);
                word |= v >> low;
                lerc::storeU32(p, word);
                p += 4;
                word = v << (32 - low);
                used = low;
            }
            // A full word is stored at once, which keeps used below 32 for the next element and
            // leaves nothing over for the tail.
            if (used == 32) {
                lerc::storeU32(p, word);
                p += 4;
                word = 0;
                used = 0;
            }
        }
        // The last word, shortened to its significant bytes.
        const int numBytes = (used + 7) / 8;
        // The data sits in the high end of the word, so its low bytes are dropped and the rest is
        // written lowest first. With 15 bits used, 2 bytes go out: bits 16 to 23, then 24 to 31.
        for (int b = 0; b < numBytes; ++b)
            *p++ = Byte(word >> (8 * (4 - numBytes + b)));
    }
    *ppByte = p;
    return true;
}
