// The Huffman form of 8-bit lossless bands: each valid pixel coded as its difference to a
// neighbour (the pixel to the left, else the one above, else the last valid pixel).
#include "Lerc2.h"
#include "Lerc2Tiles.h"

#include <type_traits>

namespace LercNS {
inline namespace gnrcodecs {

namespace {

// Visits the pixels in scan order with their predictors: all of them when mask is null, else
// only the valid ones. visit(k, predictor) returns false to stop; data[k] must hold the pixel's
// value once it returns, since it predicts later pixels.
template <class T, class Visit>
bool walkPredicted(const T* data, int rows, int cols, const BitMask* mask, Visit&& visit) {
    T prev = 0;
    std::int64_t k = 0;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j, ++k) {
            if (mask != nullptr && !mask->isValid(int(k)))
                continue;
            T predictor = prev;
            if (j > 0 && (mask == nullptr || mask->isValid(int(k - 1))))
                predictor = prev;
            else if (i > 0 && (mask == nullptr || mask->isValid(int(k - cols))))
                predictor = data[k - cols];
            if (!visit(k, predictor))
                return false;
            prev = data[k];
        }
    }
    return true;
}

// The symbol of an 8-bit value: its difference to the predictor in the band's own type, plus
// 128 for signed bands.
template <class T> int symbolOf(T v, T predictor) {
    if constexpr (std::is_signed_v<T>)
        return int(T(v - predictor)) + 128;
    else
        return int(T(v - predictor));
}

// predictor + d in T, wrapping for integers.
template <class T> T addWrapping(T predictor, T d) {
    if constexpr (std::is_integral_v<T>) {
        using U = std::make_unsigned_t<T>;
        return T(U(U(predictor) + U(d)));
    } else {
        return predictor + d;
    }
}

// Code words of a Huffman stream: the lookup of the coder's table inline, over a window of two
// words, and the coder's own decodeSymbol near the stream's end and for codes longer than the
// table's prefix.
class SymbolReader {
public:
    SymbolReader(const HuffmanCoder& coder, int numBitsLUT, const Byte* word, std::size_t numWords)
        : m_coder(coder), m_lut(coder.decodeLUT()), m_numBitsLUT(numBitsLUT), m_word(word), m_wordsLeft(numWords),
          m_fast(numBitsLUT >= 1 && numBitsLUT <= HuffmanCoder::MAX_NUM_BITS_LUT) {}

    bool next(int& symbol) {
        if (m_fast && m_wordsLeft >= 2) {
            const std::uint64_t window = std::uint64_t(detail::loadU32(m_word)) << 32 | detail::loadU32(m_word + 4);
            const auto [len, value] = m_lut[std::size_t((window << m_bitPos) >> (64 - m_numBitsLUT))];
            if (len >= 0) {
                symbol = value;
                m_bitPos += len; // len <= numBitsLUT <= 12, m_bitPos < 32
                if (m_bitPos >= 32) {
                    m_bitPos -= 32;
                    m_word += 4;
                    --m_wordsLeft;
                }
                return true;
            }
        }
        // Through copies: the reader's own fields never escape, so stores of 8-bit pixels (which
        // may alias anything escaped) do not force them out of registers.
        const Byte* word = m_word;
        std::size_t wordsLeft = m_wordsLeft;
        int bitPos = m_bitPos;
        if (!m_coder.decodeSymbol(&word, wordsLeft, bitPos, m_numBitsLUT, symbol))
            return false;
        m_word = word;
        m_wordsLeft = wordsLeft;
        m_bitPos = bitPos;
        return true;
    }

    const Byte* word() const { return m_word; }
    int bitPos() const { return m_bitPos; }

private:
    const HuffmanCoder& m_coder;
    const std::pair<short, short>* m_lut;
    int m_numBitsLUT;
    const Byte* m_word;
    std::size_t m_wordsLeft;
    bool m_fast;
    int m_bitPos = 0;
};

} // namespace

template <class T> bool Lerc2::computeDeltaHistogram(const T* data, std::vector<int>& histo) const {
    if constexpr (sizeof(T) != 1) {
        return false;
    } else {
        const int rows = m_header.rows;
        const int cols = m_header.cols;
        if (data == nullptr || rows < 0 || cols < 0)
            return false;
        histo.assign(256, 0);
        if (rows == 0 || cols == 0)
            return true;
        const bool all = std::int64_t(m_header.validCount) == std::int64_t(rows) * cols;
        if (!all && (m_bitMask.bits() == nullptr || m_bitMask.getWidth() != cols || m_bitMask.getHeight() != rows))
            return false;
        return walkPredicted(data, rows, cols, all ? nullptr : &m_bitMask, [&](std::int64_t k, T predictor) {
            ++histo[std::size_t(symbolOf(data[k], predictor))];
            return true;
        });
    }
}

template <class T> bool Lerc2::encodeHuffmanDeltas(const T* data, Byte** ppByte, T& zMinA, T& zMaxA) const {
    if constexpr (sizeof(T) != 1) {
        return false;
    } else {
        const int rows = m_header.rows;
        const int cols = m_header.cols;
        if (data == nullptr || ppByte == nullptr || *ppByte == nullptr || rows < 0 || cols < 0)
            return false;
        if (rows > 0 && cols > 0 &&
            (m_bitMask.bits() == nullptr || m_bitMask.getWidth() != cols || m_bitMask.getHeight() != rows))
            return false;

        T zMin = std::is_signed_v<T> ? T(127) : T(255);
        T zMax = std::is_signed_v<T> ? T(-128) : T(0);
        Byte* out = *ppByte;
        std::uint32_t word = 0;
        int bitPos = 0;
        const bool ok = walkPredicted(data, rows, cols, &m_bitMask, [&](std::int64_t k, T predictor) {
            const T v = data[k];
            if (v < zMin)
                zMin = v;
            if (v > zMax)
                zMax = v;
            const std::size_t symbol = std::size_t(symbolOf(v, predictor));
            if (symbol >= m_huffmanTable.size())
                return false;
            const int len = m_huffmanTable[symbol].first;
            const std::uint32_t code = m_huffmanTable[symbol].second;
            if (len <= 0 || len > 32)
                return false;
            if (32 - bitPos >= len) {
                if (bitPos == 0)
                    word = 0;
                word |= std::uint32_t(std::uint64_t(code) << (32 - bitPos - len));
                bitPos += len;
                if (bitPos == 32) {
                    detail::storeU32(out, word);
                    out += 4;
                    bitPos = 0;
                }
            } else {
                bitPos += len - 32;
                word |= code >> bitPos;
                detail::storeU32(out, word);
                out += 4;
                word = code << (32 - bitPos);
            }
            return true;
        });
        if (!ok)
            return false;
        if (bitPos > 0) {
            detail::storeU32(out, word);
            out += 4;
        }
        // The padding word, written as 0 so that the blob carries nothing of the buffer's past.
        detail::storeU32(out, 0);
        out += 4;

        *ppByte = out;
        zMinA = zMin;
        zMaxA = zMax;
        return true;
    }
}

template <class T> bool Lerc2::decodeHuffmanDeltas(const Byte** ppByte, std::size_t& nBytesRemaining, T* data) {
    if (data == nullptr || ppByte == nullptr || *ppByte == nullptr)
        return false;
    const int rows = m_header.rows;
    const int cols = m_header.cols;
    if (rows < 0 || cols < 0)
        return false;
    const bool all = std::int64_t(m_header.validCount) == std::int64_t(rows) * cols;
    if (!all && rows > 0 && cols > 0 &&
        (m_bitMask.bits() == nullptr || m_bitMask.getWidth() != cols || m_bitMask.getHeight() != rows))
        return false;

    const int offset = m_header.dataType == DataType::Int8 ? 128 : 0;
    HuffmanCoder coder;
    int numBitsLUT = 0;
    if (!coder.setCodeTable(m_huffmanTable) || !coder.buildDecoder(numBitsLUT))
        return false;

    const Byte* const begin = *ppByte;
    const std::size_t numWords = nBytesRemaining / 4;
    SymbolReader reader(coder, numBitsLUT, begin, numWords);
    bool ok = true;
    if (all) {
        // Every pixel valid: the left neighbour predicts, the one above at a row's start.
        T prev = 0;
        std::int64_t k = 0;
        for (int i = 0; i < rows && ok; ++i) {
            if (i > 0)
                prev = data[k - cols];
            for (int j = 0; j < cols; ++j, ++k) {
                int symbol = 0;
                if (!reader.next(symbol)) {
                    ok = false;
                    break;
                }
                prev = addWrapping(prev, T(symbol - offset));
                data[k] = prev;
            }
        }
    } else {
        // walkPredicted's order, with the left neighbour's validity carried along.
        const Byte* const maskBits = m_bitMask.bits();
        auto isValid = [maskBits](std::int64_t k) { return (maskBits[k >> 3] & (0x80 >> (k & 7))) != 0; };
        T prev = 0;
        std::int64_t k = 0;
        for (int i = 0; i < rows && ok; ++i) {
            bool leftValid = false;
            for (int j = 0; j < cols; ++j, ++k) {
                if (!isValid(k)) {
                    leftValid = false;
                    continue;
                }
                const T predictor = !leftValid && i > 0 && isValid(k - cols) ? data[k - cols] : prev;
                int symbol = 0;
                if (!reader.next(symbol)) {
                    ok = false;
                    break;
                }
                prev = addWrapping(predictor, T(symbol - offset));
                data[k] = prev;
                leftValid = true;
            }
        }
    }
    if (!ok)
        return false;
    const Byte* const word = reader.word();
    const int bitPos = reader.bitPos();

    // The words passed, the partly used last one and the padding word must lie inside the blob.
    const std::size_t numUsed = std::size_t(word - begin) / 4 + (bitPos > 0 ? 1 : 0) + 1;
    if (numUsed > numWords)
        return false;
    *ppByte = begin + 4 * numUsed;
    nBytesRemaining -= 4 * numUsed;
    return true;
}

#define LERC_HUFFMAN(T)                                                                                                \
    template bool Lerc2::computeDeltaHistogram<T>(const T*, std::vector<int>&) const;                                  \
    template bool Lerc2::encodeHuffmanDeltas<T>(const T*, Byte**, T&, T&) const;                                       \
    template bool Lerc2::decodeHuffmanDeltas<T>(const Byte**, std::size_t&, T*);
LERC_INSTANTIATE(LERC_HUFFMAN)
#undef LERC_HUFFMAN

} // namespace gnrcodecs
} // namespace LercNS
