#include "scenelayer/GZipWriter.h"

#include "scenelayer/MemberPipeline.h"

#include "util/base/GzipCompress.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <thread>

namespace i3s {

namespace {

void checkSize(std::uint64_t size) {
    // One gzip member holds at most 4 GiB - 1 bytes of input in one call.
    if (size > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("Member too large to gzip: " + std::to_string(size) + " bytes.");
}

void compress(const std::uint8_t* data, std::uint64_t size, std::vector<std::uint8_t>& out) {
    checkSize(size);
    util::gzipCompress(data, static_cast<std::uint32_t>(size), out);
}

// The member as the wrapped writer receives it: compressed members gzipped under "<path>.gz".
void pack(ProducedMember& m) {
    if (!m.compress)
        return;
    std::vector<std::uint8_t> packed;
    compress(m.bytes.data(), m.bytes.size(), packed);
    m.bytes = std::move(packed);
    m.path += L".gz";
    m.compress = false;
}

// A producer of the one member, packed on the thread that runs it.
MemberProducer packing(ProducedMember m) {
    return [m = std::move(m)]() mutable {
        pack(m);
        std::vector<ProducedMember> out;
        out.push_back(std::move(m));
        return out;
    };
}

} // namespace

unsigned gzipWriterThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores <= 1 ? 0 : std::min(4u, cores - 1);
}

GZipWriter::GZipWriter(std::unique_ptr<Writer> wrapped, unsigned threads) : mWrapped(std::move(wrapped)) {
    if (threads > 0)
        mPipeline = std::make_unique<MemberPipeline>(
            threads,
            [w = mWrapped.get()](ProducedMember& m) {
                w->writeBinary(m.path, m.bytes.data(), m.bytes.size(), false, m.statistics);
            },
            MAX_BYTES_IN_FLIGHT, MAX_JOBS_IN_FLIGHT);
}

GZipWriter::~GZipWriter() = default;

void GZipWriter::close() {
    if (mPipeline)
        mPipeline->drain();
    mWrapped->close();
}

bool GZipWriter::writeText(const std::wstring& path, const std::string& text, const StatisticsList& statistics) {
    if (mPipeline) {
        checkSize(text.size());
        ProducedMember m{path, std::vector<std::uint8_t>(text.begin(), text.end()), true, statistics};
        mPipeline->submit(text.size(), packing(std::move(m))); // not m.bytes: m is moved from in the same call
        return true;
    }
    std::vector<std::uint8_t> packed;
    compress(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), packed);
    return mWrapped->writeBinary(path + L".gz", packed.data(), packed.size(), false, statistics) == packed.size();
}

std::uint64_t GZipWriter::writeBinary(const std::wstring& path, const std::uint8_t* data, std::uint64_t size,
                                      bool compressMember, const StatisticsList& statistics) {
    if (mPipeline) {
        if (compressMember)
            checkSize(size);
        ProducedMember m{path, std::vector<std::uint8_t>(data, data + size), compressMember, statistics};
        if (!compressMember) {
            std::vector<ProducedMember> made;
            made.push_back(std::move(m));
            mPipeline->submitMade(std::move(made));
            return size;
        }
        mPipeline->submit(size, packing(std::move(m)));
        return size;
    }
    if (!compressMember)
        return mWrapped->writeBinary(path, data, size, false, statistics);
    std::vector<std::uint8_t> packed;
    compress(data, size, packed);
    return mWrapped->writeBinary(path + L".gz", packed.data(), packed.size(), false, statistics);
}

void GZipWriter::writeProduced(std::uint64_t weight, MemberProducer produce) {
    if (!mPipeline) {
        Writer::writeProduced(weight, std::move(produce));
        return;
    }
    mPipeline->submit(weight, [produce = std::move(produce)] {
        std::vector<ProducedMember> members = produce();
        for (ProducedMember& m : members)
            pack(m);
        return members;
    });
}

} // namespace i3s
