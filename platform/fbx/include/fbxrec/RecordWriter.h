#pragma once

// Writers of record files: binary (versions 7400 and 7500, through a seekable stream: end offsets
// are patched by seeking back, so a file is never held whole in memory) and ASCII (never seeks).
// Records are written as they come: `begin` a record with its properties, write its children,
// `end` it; `finish` closes the file. Every failure throws std::runtime_error; a writer stops at
// the first write or seek error its stream reports.

#include "fbxrec/Record.h"
#include "fbxrec/Stream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

namespace fbxrec {

struct WriteOptions {
    // Binary: 7400 (32-bit record headers) or 7500 (64-bit). ASCII writes its first line from it.
    std::uint32_t version = 7500;
    // Binary arrays of more bytes than this are deflated (encoding 1), the others stored raw.
    std::size_t compressionThreshold = 128;
    int compressionLevel = 1;
    // Binary: the NULL record after every child list and after an empty record. Readers of the
    // format rely on them; off only to produce the files they refuse.
    bool nullRecords = true;
    // Runs task(0) ... task(count - 1), at once where it can, and returns when all are done; a
    // task's exception comes out here. Unset, the writer runs them in turn.
    std::function<void(std::size_t count, const std::function<void(std::size_t)>& task)> parallel = {};
};

class RecordWriter {
public:
    virtual ~RecordWriter();
    virtual void begin(std::string_view name, std::span<const Property> properties) = 0;
    // Gives the record begun last a nested list even when no child follows: an empty `{ }` body
    // in text, the NULL record in binary. Readers of the format expect one on every object
    // record; a record without it that has properties ends with them.
    virtual void nestedList() = 0;
    virtual void end() = 0;
    // Ends the top-level list and writes what follows it; every begun record must be ended.
    virtual void finish() = 0;
    // Announces array properties that are written next, unmoved: a binary writer deflates them
    // ahead (through the `parallel` option) and writes them from there.
    virtual void prepareArrays(std::span<const Property* const> properties);

    // A record with all its children.
    void write(const Record& record);
    // The same with a nested list, empty when it has no children.
    void writeWithList(const Record& record);
    void write(std::span<const Record> records);
};

std::unique_ptr<RecordWriter> makeBinaryWriter(Stream& stream, const WriteOptions& options = {});
std::unique_ptr<RecordWriter> makeAsciiWriter(Stream& stream, const WriteOptions& options = {});

// Writes a whole file: the top-level records, then `finish`.
void writeBinary(Stream& stream, std::span<const Record> records, const WriteOptions& options = {});
void writeAscii(Stream& stream, std::span<const Record> records, const WriteOptions& options = {});

} // namespace fbxrec
