/*
 * Turns record trees into begin and end calls, depth first, which the writer of either form
 * implements. A record's properties are passed to begin, before its children.
 */
#include "fbxrec/RecordWriter.h"

namespace fbxrec {

RecordWriter::~RecordWriter() = default;

// Preparing is optional; by default nothing is done.
void RecordWriter::prepareArrays(std::span<const Property* const>) {}

void RecordWriter::write(const Record& record) {
    begin(record.name, record.properties);
    for (const Record& child : record.children)
        write(child);
    end();
}

// Unlike write, asks for the child list to be present even when empty. Children go through plain
// write and do not inherit this.
void RecordWriter::writeWithList(const Record& record) {
    begin(record.name, record.properties);
    nestedList();
    for (const Record& child : record.children)
        write(child);
    end();
}

void RecordWriter::write(std::span<const Record> records) {
    for (const Record& r : records)
        write(r);
}

// If a write throws, finish is skipped and the output stays without its footer.
void writeBinary(Stream& stream, std::span<const Record> records, const WriteOptions& options) {
    auto writer = makeBinaryWriter(stream, options);
    writer->write(records);
    writer->finish();
}

void writeAscii(Stream& stream, std::span<const Record> records, const WriteOptions& options) {
    auto writer = makeAsciiWriter(stream, options);
    writer->write(records);
    writer->finish();
}

} // namespace fbxrec
