#pragma once

// Seed inputs of the LERC readers in the form LercExercise.h takes (a selector byte, then the
// reader's input): the hand vectors of the tests and outputs of the writers. The fuzz corpus
// holds these, and the mutation loop of the tests starts from them.

#include "LercExercise.h"
#include "LercTestSupport.h"

#include "lerc/BitMask.h"

#include <memory>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace lerctest {

struct Seed {
    std::string name;
    Bytes input;
};

inline Bytes withReader(Reader reader, const Bytes& body) {
    Bytes out(body.size() + 1);
    out[0] = LercNS::Byte(reader);
    std::copy(body.begin(), body.end(), out.begin() + 1);
    return out;
}

inline std::vector<Seed> seedInputs() {
    using LercNS::Byte;
    std::vector<Seed> seeds;
    auto add = [&](const std::string& name, Reader reader, const Bytes& body) {
        seeds.push_back({name, withReader(reader, body)});
    };
    auto gen = generator(1390);

    // Hand vectors.
    add("rle-one-byte", Reader::RLE, hex("01 00  01 00 41 00 80"));
    add("rle-run-and-literal", Reader::RLE, hex("06 00  FB FF 41 01 00 42 00 80"));
    add("bits-22", Reader::BitStuffer, hex("85 01 16"));
    add("bits-22-old", Reader::BitStufferOld, hex("85 01 B0"));
    add("bits-table", Reader::BitStuffer, hex("A3 05 03 3B A0 01"));
    add("bits-table-old", Reader::BitStufferOld, hex("A3 05 03 7C 40 0A"));
    add("bits-zeros", Reader::BitStuffer, hex("80 02 40 00 01 00 00 00 01 00"));
    add("huffman-two-bins", Reader::Huffman,
        hex("00  04 00 00 00 00 01 00 00 00 00 00 00 02 00 00 00 81 02 03 00 00 00 40  A5 00 00 00 00 00 00 00"));
    add("huffman-two-bins-old", Reader::Huffman,
        hex("01  04 00 00 00 00 01 00 00 00 00 00 00 02 00 00 00 81 02 C0 00 00 00 40  5A 00 00 00 00 00 00 00"));

    // Writers: a mask stream, blocks of both modes, a code table with symbols, whole frames.
    {
        LercNS::BitMask mask;
        mask.setSize(61, 47);
        for (std::size_t i = 0; i < mask.size(); ++i)
            mask.bits()[i] = gen() % 4 == 0 ? Byte(gen()) : gen() % 2 == 0 ? Byte(0) : Byte(0xFF);
        LercNS::RLE rle(5);
        std::unique_ptr<Byte[]> stream;
        std::size_t numBytes = 0;
        rle.encode(mask.bits(), mask.size(), stream, numBytes, false);
        Bytes body{Byte(mask.size()), Byte(mask.size() >> 8)};
        body.insert(body.end(), stream.get(), stream.get() + numBytes);
        add("rle-mask", Reader::RLE, body);

        for (const bool partial : {true, false}) {
            LercNS::Lerc2 lerc;
            if (partial)
                lerc.set(mask);
            else
                lerc.set(2, 2);
            LercNS::Lerc2::Header h = lerc.getHeader();
            if (!partial)
                h.validCount = 0;
            lerc.setHeader(h);
            Bytes blob(62 + 4 + numBytes);
            Byte* p = blob.data() + 62;
            lerc.writeMask(&p);
            h.blobSize = int(p - blob.data());
            lerc.setHeader(h);
            Byte* q = blob.data();
            LercNS::Lerc2::writeHeader(&q, h);
            lerc.finishBlob(blob.data(), p);
            blob.resize(std::size_t(h.blobSize));
            // A second band without mask bytes takes the mask of the first.
            Bytes second(66);
            Byte* r = second.data();
            h.blobSize = 66;
            LercNS::Lerc2::writeHeader(&r, h);
            blob.insert(blob.end(), second.begin(), second.end());
            add(partial ? "frame-partial-series" : "frame-all-invalid", Reader::Frame, blob);
        }
    }
    {
        LercNS::BitStuffer2 bs;
        Bytes body(4096);
        Byte* p = body.data();
        std::vector<unsigned int> values(300);
        for (unsigned int& v : values)
            v = gen() % 1000;
        bs.writeSimple(&p, values);
        std::vector<std::pair<unsigned int, unsigned int>> pairs;
        for (std::size_t i = 0; i < values.size(); ++i)
            pairs.push_back({values[i] % 7 * 100, unsigned(i)});
        std::sort(pairs.begin(), pairs.end());
        bs.writeLut(&p, pairs);
        body.resize(std::size_t(p - body.data()));
        add("bits-written", Reader::BitStuffer, body);
    }
    {
        std::vector<int> histo(256, 0);
        for (int s = 0; s < 256; s += 1 + int(gen() % 5))
            histo[std::size_t(s)] = 1 + int(gen() % 3000) / (1 + s);
        LercNS::HuffmanCoder coder;
        coder.buildCodes(histo);
        Bytes body(1 << 16);
        Byte* p = body.data() + 1;
        body[0] = 0;
        coder.writeTable(&p);
        body.resize(std::size_t(p - body.data()));
        // Symbols in the symbol bit order, then the padding word.
        std::vector<std::uint32_t> words{0};
        int used = 0;
        for (int i = 0; i < 400; ++i) {
            const auto [len, code] = coder.getCodeTable()[std::size_t(gen() % 256)];
            for (int bit = len - 1; bit >= 0; --bit) {
                if (used == 32) {
                    words.push_back(0);
                    used = 0;
                }
                words.back() |= ((code >> bit) & 1u) << (31 - used);
                ++used;
            }
        }
        words.push_back(0);
        for (const std::uint32_t w : words)
            for (int b = 0; b < 4; ++b)
                body.push_back(Byte(w >> (8 * b)));
        add("huffman-written", Reader::Huffman, body);
    }
    return seeds;
}

} // namespace lerctest
