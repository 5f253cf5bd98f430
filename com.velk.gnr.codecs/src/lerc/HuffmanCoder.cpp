/*
 * Builds, stores and applies Huffman codes for symbols counted in a histogram. On the writing
 * side, buildCodes derives code lengths from the counts and assigns the codes, and writeTable
 * stores them. On the reading side, readTable restores the codes, buildDecoder turns them into a
 * lookup table for short codes and a tree for long ones, and decodeSymbol takes one symbol at a
 * time from a stream of 32-bit words. Replacing the code table does not refresh the lookup
 * structures, so buildDecoder has to follow. A code table entry pairs a length with a code, and
 * length 0 marks an unused symbol.
 */
#include "HuffmanCoder.h"

#include "BitStuffer2.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace LercNS {
inline namespace gnrcodecs {

namespace {

// Written at the start of a table; readTable accepts 2 and above.
constexpr int TABLE_VERSION = 4;

// The priority queue of buildCodes: an array max-heap of node indexes ordered by weight. Push
// and pop move elements exactly as described for the format (the order of equal weights decides
// the code lengths, and so the bytes of a blob).
struct BuildNode {
    // The negated count, so that the heap's maximum is the rarest node. 64 bits leave room for
    // sums of many int counts.
    std::int64_t weight;
    // The symbol of a leaf, or -1 for an inner node, whose children are indexes into the node
    // vector.
    int value;
    int child0 = -1;
    int child1 = -1;
};

// Looks weights up through a reference to the node vector, which must outlive the heap. The vector
// may grow, since indexes survive reallocation, but a node must be in it before its index is
// pushed.
class NodeHeap {
public:
    explicit NodeHeap(const std::vector<BuildNode>& nodes) : m_nodes(nodes) {}

    std::size_t size() const { return m_heap.size(); }
    int top() const { return m_heap.front(); }

    void push(int node) {
        m_heap.push_back(node);
        siftUp(m_heap.size() - 1, 0, node);
    }

    void pop() {
        const std::size_t len = m_heap.size();
        if (len > 1) {
            // The last element is lifted out, the top moves to the end to be dropped by pop_back,
            // and adjust finds a place for the lifted element from the root down.
            const int value = m_heap.back();
            m_heap.back() = m_heap.front();
            adjust(0, len - 1, value);
        }
        m_heap.pop_back();
    }

private:
    std::int64_t weight(int node) const { return m_nodes[std::size_t(node)].weight; }

    // Moves lighter parents down until value fits. The strict comparison leaves value below a
    // parent of equal weight, which is part of the fixed tie order.
    void siftUp(std::size_t hole, std::size_t top, int value) {
        while (hole > top) {
            const std::size_t parent = (hole - 1) / 2;
            if (!(weight(m_heap[parent]) < weight(value)))
                break;
            m_heap[hole] = m_heap[parent];
            hole = parent;
        }
        m_heap[hole] = value;
    }

    // Sinks the hole to the bottom by pulling up the heavier child, the right one on a tie,
    // without looking at value, and then lets value climb from there. Stopping early where value
    // fits could order equal weights differently.
    void adjust(std::size_t hole, std::size_t len, int value) {
        const std::size_t top = hole;
        std::size_t second = hole;
        while (len > 0 && second < (len - 1) / 2) {
            second = 2 * (second + 1);
            if (weight(m_heap[second]) < weight(m_heap[second - 1]))
                --second;
            m_heap[hole] = m_heap[second];
            hole = second;
        }
        // With an even len one parent has just a left child: for len 4, node 1 has node 3 but no
        // node 4.
        if (len >= 2 && (len & 1) == 0 && second == (len - 2) / 2) {
            second = 2 * (second + 1);
            m_heap[hole] = m_heap[second - 1];
            hole = second - 1;
        }
        siftUp(hole, top, value);
    }

    const std::vector<BuildNode>& m_nodes;
    std::vector<int> m_heap;
};

// Reads the symbol bit order one code at a time.
struct WordReader {
    const Byte* word;
    std::size_t wordsLeft;
    int bitPos;

    // Normalises the position to the word that holds the next bit. Once the last bit is consumed,
    // wordsLeft is 0 and word points past the data, so a load must first be known to be in range.
    void advance(int numBits) {
        bitPos += numBits;
        while (bitPos >= 32 && wordsLeft > 0) {
            bitPos -= 32;
            word += 4;
            --wordsLeft;
        }
    }
};

} // namespace

HuffmanCoder::~HuffmanCoder() {
    clear();
}

// Merges the two rarest nodes until one root is left, then takes the depth of a leaf as its code
// length. Counts {5, 1, 1} give the lengths {1, 2, 2}. Two used symbols are the minimum, as a lone
// root would get a code of length 0.
bool HuffmanCoder::buildCodes(const std::vector<int>& histo) {
    if (histo.empty() || histo.size() >= MAX_HISTO_SIZE)
        return false;

    std::vector<BuildNode> nodes;
    NodeHeap heap(nodes);
    for (std::size_t i = 0; i < histo.size(); ++i) {
        if (histo[i] > 0) {
            nodes.push_back({-std::int64_t(histo[i]), int(i)});
            heap.push(int(nodes.size() - 1));
        }
    }
    if (heap.size() < 2)
        return false;

    while (heap.size() > 1) {
        const int child0 = heap.top();
        heap.pop();
        const int child1 = heap.top();
        heap.pop();
        nodes.push_back({nodes[std::size_t(child0)].weight + nodes[std::size_t(child1)].weight, -1, child0, child1});
        heap.push(int(nodes.size() - 1));
    }

    m_codeTable.assign(histo.size(), {short(0), 0u});

    // Depth-first walk; an inner node at depth 32 would give a code of more than 32 bits.
    struct Step {
        int node;
        int depth;
        unsigned int path;
    };
    std::vector<Step> stack{{heap.top(), 0, 0u}};
    while (!stack.empty()) {
        const Step s = stack.back();
        stack.pop_back();
        const BuildNode& n = nodes[std::size_t(s.node)];
        if (n.child0 < 0) {
            // Only the depth lasts; assignCanonicalCodes replaces the path with the final code.
            m_codeTable[std::size_t(n.value)] = {short(s.depth), s.path};
            continue;
        }
        if (s.depth >= 32) {
            m_codeTable.clear();
            return false;
        }
        stack.push_back({n.child0, s.depth + 1, s.path << 1});
        stack.push_back({n.child1, s.depth + 1, (s.path << 1) | 1u});
    }

    return assignCanonicalCodes();
}

// Hands out codes from the longest length to the shortest, starting at 0, so they depend on the
// lengths alone. Lengths {1, 2, 2} give symbol 1 the code 00, symbol 2 the code 01 and symbol 0
// the code 1.
bool HuffmanCoder::assignCanonicalCodes() {
    const std::int64_t size = std::int64_t(m_codeTable.size());
    // Sorted in descending order, the key len * size - i puts longer codes first and lower symbols
    // first within a length. Since i is below size, different lengths never mix.
    std::vector<std::pair<std::int64_t, int>> keys;
    for (std::int64_t i = 0; i < size; ++i) {
        const short len = m_codeTable[std::size_t(i)].first;
        if (len > 0)
            keys.push_back({len * size - i, int(i)});
    }
    std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    if (keys.empty())
        return true;
    unsigned int code = 0;
    int prevLen = m_codeTable[std::size_t(keys.front().second)].first;
    for (const auto& [key, symbol] : keys) {
        const int len = m_codeTable[std::size_t(symbol)].first;
        // A shorter length drops low bits: after 00 and 01 the counter is binary 10, and one bit
        // less makes it 1.
        code >>= prevLen - len;
        m_codeTable[std::size_t(symbol)].second = code;
        ++code;
        prevLen = len;
    }
    return true;
}

// Finds the shortest run of entries that covers all used symbols, where the run may wrap past the
// end of the table. i1 can therefore exceed the table size, and callers index modulo size.
bool HuffmanCoder::findActiveRange(int& i0, int& i1, int& maxCodeLength) const {
    const int size = int(m_codeTable.size());
    if (m_codeTable.empty() || m_codeTable.size() >= MAX_HISTO_SIZE)
        return false;

    i0 = size;
    i1 = 0;
    for (int i = 0; i < size; ++i) {
        if (m_codeTable[std::size_t(i)].first != 0) {
            i0 = std::min(i0, i);
            i1 = i + 1;
        }
    }
    if (i1 <= i0)
        return false;

    int gapStart = 0;
    int gapLen = 0;
    for (int i = 0; i < size;) {
        if (m_codeTable[std::size_t(i)].first != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < size && m_codeTable[std::size_t(j)].first == 0)
            ++j;
        if (j - i > gapLen) {
            gapStart = i;
            gapLen = j - i;
        }
        i = j;
    }
    // Wrapping around the longest gap is shorter. If 0 to 2 and 253 to 255 are used out of 256
    // symbols, the gap starts at 3 with 250 entries, and the range becomes 253 to 259 instead of 0
    // to 256, with i1 exclusive.
    if (size - gapLen < i1 - i0) {
        i0 = gapStart + gapLen;
        i1 = gapStart + size;
    }

    maxCodeLength = 0;
    for (int i = i0; i < i1; ++i)
        maxCodeLength = std::max(maxCodeLength, int(m_codeTable[std::size_t(i % size)].first));
    return maxCodeLength >= 1 && maxCodeLength <= 32;
}

// Adds the table as writeTable lays it out and the coded symbols, each rounded up to whole words.
// avgBpp spreads the total, table included, over the counted symbols.
bool HuffmanCoder::estimateCompressedSize(const std::vector<int>& histo, int& numBytes, double& avgBpp) const {
    if (histo.empty() || histo.size() >= MAX_HISTO_SIZE || histo.size() != m_codeTable.size())
        return false;

    int i0 = 0, i1 = 0, maxLen = 0;
    if (!findActiveRange(i0, i1, maxLen))
        return false;

    const int size = int(m_codeTable.size());
    std::uint64_t sumLen = 0;
    for (int i = i0; i < i1; ++i)
        sumLen += std::uint64_t(m_codeTable[std::size_t(i % size)].first);
    const std::uint64_t tableBytes =
        16 + BitStuffer2::estimateBytesSimple(unsigned(i1 - i0), unsigned(maxLen)) + 4 * ((sumLen + 31) / 32);

    std::uint64_t totalBits = 0;
    std::uint64_t numSymbols = 0;
    for (std::size_t i = 0; i < histo.size(); ++i) {
        if (histo[i] > 0) {
            totalBits += std::uint64_t(histo[i]) * std::uint64_t(m_codeTable[i].first);
            numSymbols += std::uint64_t(histo[i]);
        }
    }
    if (numSymbols == 0)
        return false;

    // The extra word matters to decodeSymbol, whose lookup window may reach into the word after
    // the one where a code ends.
    const std::uint64_t total = tableBytes + 4 * ((totalBits + 31) / 32) + 4;
    if (total > std::uint64_t(INT_MAX))
        return false;
    numBytes = int(total);
    avgBpp = 8.0 * double(total) / double(numSymbols);
    return true;
}

bool HuffmanCoder::setCodeTable(const CodeTable& codeTable) {
    if (codeTable.empty() || codeTable.size() >= MAX_HISTO_SIZE)
        return false;
    // A code must fit its length, and an unused entry must have code 0. Length 32 skips the test
    // because shifting a 32-bit value by 32 is undefined.
    for (const auto& [len, code] : codeTable)
        if (len < 0 || len > 32 || (len < 32 && (code >> len) != 0))
            return false;
    m_codeTable = codeTable;
    return true;
}

// Stores version, table size, i0 and i1, then the lengths as a simple BitStuffer2 block, then the
// codes of the used symbols. Lengths of 0 inside the range are stored too, since the reader needs
// them to match codes to symbols. The buffer must hold the table bytes counted by
// estimateCompressedSize.
bool HuffmanCoder::writeTable(Byte** ppByte) const {
    if (ppByte == nullptr || *ppByte == nullptr)
        return false;

    int i0 = 0, i1 = 0, maxLen = 0;
    if (!findActiveRange(i0, i1, maxLen))
        return false;

    const int size = int(m_codeTable.size());
    std::vector<unsigned int> lengths;
    lengths.reserve(std::size_t(i1 - i0));
    for (int i = i0; i < i1; ++i)
        lengths.push_back(unsigned(m_codeTable[std::size_t(i % size)].first));

    Byte* p = *ppByte;
    detail::storeI32(p, TABLE_VERSION);
    detail::storeI32(p + 4, size);
    detail::storeI32(p + 8, i0);
    detail::storeI32(p + 12, i1);
    p += 16;

    BitStuffer2 bitStuffer;
    if (!bitStuffer.writeSimple(&p, lengths))
        return false;

    // Codes of the range, most significant bit first from bit 31 of each word.
    std::uint32_t word = 0;
    int bitPos = 0;
    for (int i = i0; i < i1; ++i) {
        const int len = m_codeTable[std::size_t(i % size)].first;
        if (len == 0)
            continue;
        const std::uint64_t code = m_codeTable[std::size_t(i % size)].second;
        if (len <= 32 - bitPos) {
            word |= std::uint32_t(code << (32 - bitPos - len));
            bitPos += len;
            if (bitPos == 32) {
                detail::storeU32(p, word);
                p += 4;
                word = 0;
                bitPos = 0;
            }
        } else {
            // For bitPos 30 and len 5, rest is 3: the top 2 bits of the code finish this word and
            // the lower 3 open the next.
            const int rest = bitPos + len - 32;
            word |= std::uint32_t(code >> rest);
            detail::storeU32(p, word);
            p += 4;
            word = std::uint32_t(code << (32 - rest));
            bitPos = rest;
        }
    }
    if (bitPos > 0) {
        detail::storeU32(p, word);
        p += 4;
    }

    *ppByte = p;
    return true;
}

// Parses into locals and replaces m_codeTable last, so a refused table leaves the old one in
// place. lerc2Version affects only the bit order of the lengths.
bool HuffmanCoder::readTable(const Byte** ppByte, std::size_t& nBytesRemaining, int lerc2Version) {
    if (ppByte == nullptr || *ppByte == nullptr || nBytesRemaining < 16)
        return false;

    const Byte* p = *ppByte;
    std::size_t left = nBytesRemaining;
    const int version = detail::loadI32(p);
    const int size = detail::loadI32(p + 4);
    const int i0 = detail::loadI32(p + 8);
    const int i1 = detail::loadI32(p + 12);
    p += 16;
    left -= 16;

    // The range may wrap past size but cannot be longer than the table, so no entry is set twice.
    if (version < 2 || size < 1 || size > int(MAX_HISTO_SIZE) || i0 < 0 || i0 >= size || i1 <= i0 || i1 - i0 > size)
        return false;

    const std::size_t rangeLen = std::size_t(i1 - i0);
    std::vector<unsigned int> lengths;
    BitStuffer2 bitStuffer;
    if (!bitStuffer.read(&p, left, lengths, rangeLen, lerc2Version) || lengths.size() != rangeLen)
        return false;

    // The limit on a length keeps the shift by 32 - len valid, and the sum proves that the words
    // of all codes are present before the loop loads them.
    std::uint64_t sumLen = 0;
    for (const unsigned int len : lengths) {
        if (len > 32)
            return false;
        sumLen += len;
    }
    const std::uint64_t codeBytes = 4 * ((sumLen + 31) / 32);
    if (codeBytes > left)
        return false;

    CodeTable table(std::size_t(size), {short(0), 0u});
    WordReader in{p, std::size_t(codeBytes / 4), 0};
    for (std::size_t k = 0; k < rangeLen; ++k) {
        const int len = int(lengths[k]);
        if (len == 0)
            continue;
        const std::uint32_t w0 = detail::loadU32(in.word);
        std::uint64_t code = std::uint64_t(std::uint32_t(w0 << in.bitPos)) >> (32 - len);
        if (32 - in.bitPos < len) {
            const int rest = in.bitPos + len - 32;
            code |= detail::loadU32(in.word + 4) >> (32 - rest);
        }
        in.advance(len);
        table[(std::size_t(i0) + k) % std::size_t(size)] = {short(len), unsigned(code)};
    }

    m_codeTable = std::move(table);
    *ppByte = p + codeBytes;
    nBytesRemaining = left - std::size_t(codeBytes);
    return true;
}

// The resulting numBitsLUT has to be passed on to decodeSymbol, which refuses a width that does
// not match the lookup table's size.
bool HuffmanCoder::buildDecoder(int& numBitsLUT) {
    int i0 = 0, i1 = 0, maxLen = 0;
    if (!findActiveRange(i0, i1, maxLen))
        return false;

    numBitsLUT = std::min(maxLen, MAX_NUM_BITS_LUT);
    const int lutBits = numBitsLUT;
    m_decodeLUT.assign(std::size_t(1) << lutBits, {short(-1), short(-1)});

    const std::size_t size = m_codeTable.size();
    for (std::size_t i = 0; i < size; ++i) {
        const int len = m_codeTable[i].first;
        if (len <= 0 || len > lutBits)
            continue;
        // A short code fills every entry that starts with it, so the bits after it do not matter.
        // With lutBits 3, the 2-bit code 01 fills entries 2 and 3. Longer codes leave -1, which
        // sends decodeSymbol to the tree.
        const std::size_t first = std::size_t(m_codeTable[i].second) << (lutBits - len);
        const std::size_t count = std::size_t(1) << (lutBits - len);
        for (std::size_t k = 0; k < count; ++k)
            m_decodeLUT[first + k] = {short(len), short(i)};
    }

    freeTree();
    m_numBitsToSkipInTree = 0;
    if (maxLen <= lutBits)
        return true;

    // Long codes all start with at least this many 0 bits; the walk skips them.
    int skip = 32;
    // A 14-bit code of value 5 needs 3 bits and so starts with 11 zeros. Value 0 counts as one
    // bit, which leaves at least one step to walk and keeps a symbol from landing on the root.
    for (std::size_t i = 0; i < size; ++i) {
        const int len = m_codeTable[i].first;
        if (len > lutBits)
            skip = std::min(skip, len - std::max(1, detail::bitLength(m_codeTable[i].second)));
    }
    m_numBitsToSkipInTree = skip;

    m_root = std::make_unique<Node>();
    for (std::size_t i = 0; i < size; ++i) {
        const int len = m_codeTable[i].first;
        if (len <= lutBits)
            continue;
        const unsigned int code = m_codeTable[i].second;
        Node* node = m_root.get();
        // Adds one child per bit, from the first bit after the skipped zeros down to bit 0.
        for (int bit = len - skip - 1; bit >= 0; --bit) {
            std::unique_ptr<Node>& child = node->child[(code >> bit) & 1u];
            if (!child)
                child = std::make_unique<Node>();
            node = child.get();
        }
        node->value = short(i);
    }
    return true;
}

// Peeks at numBitsLUT bits to find a short code, or walks the tree for a long one. The caller's
// position moves only on success. A bitPos of 32 is accepted and means the start of the next word.
bool HuffmanCoder::decodeSymbol(const Byte** ppWord, std::size_t& numWordsLeft, int& bitPos, int numBitsLUT,
                                int& symbol) const {
    if (ppWord == nullptr || *ppWord == nullptr || bitPos < 0 || bitPos > 32 || numBitsLUT < 1 ||
        numBitsLUT > MAX_NUM_BITS_LUT || m_decodeLUT.size() != std::size_t(1) << numBitsLUT)
        return false;

    WordReader in{*ppWord, numWordsLeft, 0};
    in.advance(bitPos);
    if (in.bitPos >= 32 || in.wordsLeft == 0)
        return false;

    const std::uint32_t w0 = detail::loadU32(in.word);
    std::uint32_t index = std::uint32_t(w0 << in.bitPos) >> (32 - numBitsLUT);
    // For bitPos 25 and 10 bits, 7 come from this word and 3 from the next. That next word must
    // exist even if the code itself ends in this one.
    if (32 - in.bitPos < numBitsLUT) {
        if (in.wordsLeft < 2)
            return false;
        index |= detail::loadU32(in.word + 4) >> (64 - numBitsLUT - in.bitPos);
    }

    const auto [len, value] = m_decodeLUT[index];
    if (len >= 0) {
        in.advance(len);
        symbol = value;
    } else {
        if (!m_root)
            return false;
        // The peeked bits were not consumed, so the walk starts at the code's first bit and passes
        // the zeros that all long codes share.
        in.advance(m_numBitsToSkipInTree);
        const Node* node = m_root.get();
        for (;;) {
            // Tested before each load, as the data can end in the middle of a code.
            if (in.wordsLeft == 0 || in.bitPos >= 32)
                return false;
            const unsigned int bit = (detail::loadU32(in.word) >> (31 - in.bitPos)) & 1u;
            in.advance(1);
            node = node->child[bit].get();
            if (node == nullptr)
                return false;
            if (node->value >= 0)
                break;
        }
        symbol = node->value;
    }

    *ppWord = in.word;
    numWordsLeft = in.wordsLeft;
    bitPos = in.bitPos;
    return true;
}

// With both tables empty, buildDecoder and decodeSymbol return false until a new code table is set
// and a decoder built.
void HuffmanCoder::clear() {
    m_codeTable.clear();
    m_decodeLUT.clear();
    freeTree();
}

} // namespace gnrcodecs
} // namespace LercNS
