#pragma once

// A walk over the records of a file by name and index, as the embedded-media reader drives it:
// open a file in one variant (1 binary, 0 text), open its main section, enter and leave records
// and their blocks, count records, read string fields, and hand a "Content" field's bytes to a
// registered read function, whose answer comes back to the caller. The walk keeps no content.

#include "fbxrec/Record.h"
#include "fbxrec/Stream.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fbxrec {

// What kind of object the content handed to a read function belongs to.
enum class ClassHint { Other, Video };

// The read function: user data, class hint, medium name, bytes, byte count; answers 0, 1 or 2.
using ReadEmbeddedFunction = int (*)(void* userData, ClassHint hint, const char* name, const void* bytes,
                                     std::size_t count);

class EmbeddedFileCallback {
public:
    explicit EmbeddedFileCallback(std::string name = "EmbeddedFileCallback") : m_name(std::move(name)) {}
    void registerReadFunction(ReadEmbeddedFunction function, void* userData) {
        m_function = function;
        m_userData = userData;
    }
    const std::string& name() const { return m_name; }
    // Answers the function's answer, or 0 when none is registered.
    int call(ClassHint hint, const char* mediumName, const void* bytes, std::size_t count) const;

private:
    std::string m_name;
    ReadEmbeddedFunction m_function = nullptr;
    void* m_userData = nullptr;
};

class RecordWalk {
public:
    enum Variant : int { Text = 0, Binary = 1 };

    // False when the file is not of that variant or cannot be read; the reason is `errorText()`.
    bool open(const std::string& utf8Path, int variant);
    bool open(Stream& stream, int variant);
    void close();
    const std::string& errorText() const { return m_error; }
    bool isBinary() const { return m_document.binary; }

    void setEmbeddedFileCallback(const EmbeddedFileCallback* callback) { m_callback = callback; }

    // Makes the top-level list the current block; false before a successful open.
    bool openMainSection();

    // The number of records of that name in the current block.
    int recordCount(std::string_view name) const;
    // Enters the index-th record of that name in the current block; false when there is none.
    bool enterRecord(std::string_view name, int index = 0);
    void leaveRecord();
    // Makes the entered record's children the current block.
    bool enterBlock();
    void leaveBlock();

    // Fields are the records of the current block. A text file offers no "Content".
    bool hasField(std::string_view name) const;
    // The first string property of the first field of that name, empty when there is none.
    std::string stringField(std::string_view name) const;

    // Hands the bytes of the current block's "Content" field to the callback's read function,
    // with the file name as medium name, and answers its answer; 0 when there is nothing to hand.
    int readContent(const std::string& fileName, const std::string& relativeFileName, const std::string& mediaFolder,
                    ClassHint hint);

private:
    bool openBytes(std::vector<std::uint8_t> bytes, int variant);
    const std::vector<Record>* currentBlock() const;
    const Record* field(std::string_view name) const;

    Document m_document;
    bool m_open = false;
    bool m_mainOpen = false;
    std::string m_error;
    const EmbeddedFileCallback* m_callback = nullptr;
    // The entered records, and whether each one's block is entered.
    struct Level {
        const Record* record;
        bool blockOpen;
    };
    std::vector<Level> m_path;
};

} // namespace fbxrec
