// The FBX record layer over any bytes: the binary and text readers, the reader that picks the
// form by the first bytes, and the record walk over Objects/Video with its Content handed to a
// read function, in both variants. What must hold: a file that reads writes back in its form and
// reads again to the same records.
#include "FuzzSupport.h"

#include "fbxrec/RecordReader.h"
#include "fbxrec/RecordWalk.h"
#include "fbxrec/RecordWriter.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

int readFunction(void* userData, fbxrec::ClassHint, const char*, const void* bytes, std::size_t count) {
    auto* sum = static_cast<std::size_t*>(userData);
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    for (std::size_t i = 0; i < count; ++i)
        *sum += b[i];
    return 2;
}

void walk(std::vector<std::uint8_t> bytes, int variant) {
    fbxrec::MemoryStream stream(std::move(bytes));
    fbxrec::RecordWalk w;
    if (!w.open(stream, variant))
        return;
    std::size_t sum = 0;
    fbxrec::EmbeddedFileCallback callback;
    callback.registerReadFunction(&readFunction, &sum);
    w.setEmbeddedFileCallback(&callback);
    if (!w.openMainSection() || !w.enterRecord("Objects") || !w.enterBlock())
        return;
    for (int i = 0, n = w.recordCount("Video"); i < n; ++i) {
        if (!w.enterRecord("Video", i))
            continue;
        w.enterBlock();
        const std::string file = w.stringField("Filename");
        const std::string relative = w.stringField("RelativeFilename");
        if (w.hasField("Content") && w.readContent(file, relative, "", fbxrec::ClassHint::Video) != 2)
            gnrfuzz::fail("the read function's answer was not handed back");
        w.leaveBlock();
        w.leaveRecord();
    }
    w.leaveBlock();
    w.leaveRecord();
}

void rewrite(const fbxrec::Document& doc) {
    fbxrec::MemoryStream out;
    fbxrec::WriteOptions options;
    options.version = doc.version;
    if (doc.binary)
        fbxrec::writeBinary(out, doc.records, options);
    else
        fbxrec::writeAscii(out, doc.records, options);
    const fbxrec::Document again = fbxrec::readDocument(out.bytes());
    if (again.records != doc.records || again.binary != doc.binary)
        gnrfuzz::fail("records written back read differently");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gnrfuzz::addDefaultLimits(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (auto read : {&fbxrec::readBinary, &fbxrec::readAscii}) {
        try {
            (void)read(bytes);
        } catch (const std::runtime_error&) {
        }
    }
    std::optional<fbxrec::Document> doc;
    try {
        doc = fbxrec::readDocument(bytes);
    } catch (const std::runtime_error&) {
    }
    if (doc) {
        try {
            rewrite(*doc);
        } catch (const std::runtime_error& e) {
            gnrfuzz::fail(std::string("records that read do not write back: ") + e.what());
        }
    }
    walk(std::vector<std::uint8_t>(data, data + size), fbxrec::RecordWalk::Binary);
    walk(std::vector<std::uint8_t>(data, data + size), fbxrec::RecordWalk::Text);
    return 0;
}
