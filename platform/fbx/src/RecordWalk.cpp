/*
 * Walks a fully loaded document with a cursor. After open and openMainSection, enterRecord selects
 * a record and enterBlock opens its children; counts and fields refer to the block current at that
 * point. m_path holds the entered records as pointers into m_document. The leave methods undo
 * these steps in reverse.
 */
#include "fbxrec/RecordWalk.h"
#include "FormatDetails.h"
#include "fbxrec/RecordReader.h"

namespace fbxrec {

int EmbeddedFileCallback::call(ClassHint hint, const char* mediumName, const void* bytes, std::size_t count) const {
    return m_function ? m_function(m_userData, hint, mediumName, bytes, count) : 0;
}

// Errors thrown while reading or parsing end up in m_error and a false result, not with the
// caller.
bool RecordWalk::open(const std::string& utf8Path, int variant) {
    close();
    try {
        return openBytes(readFile(utf8Path), variant);
    } catch (const std::exception& e) {
        m_error = e.what();
        return false;
    }
}

bool RecordWalk::open(Stream& stream, int variant) {
    close();
    try {
        if (stream.state() != Stream::Open && !stream.open(nullptr)) {
            m_error = "FBX: stream cannot be opened";
            return false;
        }
        // Reading starts at the beginning even if the caller had already read from an open stream.
        stream.seek(0, SeekOrigin::Begin);
        return openBytes(readAll(stream), variant);
    } catch (const std::exception& e) {
        m_error = e.what();
        return false;
    }
}

bool RecordWalk::openBytes(std::vector<std::uint8_t> bytes, int variant) {
    const FileForm form = detectForm(bytes);
    // The form found must be the one asked for; a binary file opened as Text is refused, and so is
    // a variant other than these two.
    if ((variant == Binary && form != FileForm::Binary) || (variant == Text && form != FileForm::Ascii) ||
        (variant != Binary && variant != Text)) {
        m_error = "FBX: not an FBX file";
        return false;
    }
    m_document = variant == Binary ? readBinary(bytes) : readAscii(bytes);
    m_open = true;
    return true;
}

// The path goes together with the document, as its pointers would otherwise dangle. The error is
// cleared too, so a message must be set after close().
void RecordWalk::close() {
    m_document = {};
    m_open = false;
    m_mainOpen = false;
    m_error.clear();
    m_path.clear();
}

bool RecordWalk::openMainSection() {
    if (!m_open)
        return false;
    m_mainOpen = true;
    m_path.clear();
    return true;
}

// Null before openMainSection and also while a record is entered but its block is not open.
// Callers treat that as an empty block.
const std::vector<Record>* RecordWalk::currentBlock() const {
    if (!m_mainOpen)
        return nullptr;
    if (m_path.empty())
        return &m_document.records;
    return m_path.back().blockOpen ? &m_path.back().record->children : nullptr;
}

int RecordWalk::recordCount(std::string_view name) const {
    const auto* block = currentBlock();
    if (!block)
        return 0;
    int n = 0;
    for (const Record& r : *block)
        n += r.name == name;
    return n;
}

// index counts records of this name from 0. The new entry starts with its block closed, so its
// fields cannot be read until enterBlock.
bool RecordWalk::enterRecord(std::string_view name, int index) {
    const auto* block = currentBlock();
    if (!block || index < 0)
        return false;
    for (const Record& r : *block)
        if (r.name == name && index-- == 0) {
            // The pointer stays good because the document does not change until close(), which
            // drops the path.
            m_path.push_back({&r, false});
            return true;
        }
    return false;
}

// Also leaves the record's block if that is still open.
void RecordWalk::leaveRecord() {
    if (!m_path.empty())
        m_path.pop_back();
}

bool RecordWalk::enterBlock() {
    if (m_path.empty() || m_path.back().blockOpen)
        return false;
    m_path.back().blockOpen = true;
    return true;
}

void RecordWalk::leaveBlock() {
    if (!m_path.empty())
        m_path.back().blockOpen = false;
}

const Record* RecordWalk::field(std::string_view name) const {
    // Text files carry no embedded media for this walk, whatever their "Content" says.
    if (!m_document.binary && name == "Content")
        return nullptr;
    // Searches the open block, not the entered record itself: without enterBlock it finds nothing.
    const auto* block = currentBlock();
    if (!block)
        return nullptr;
    for (const Record& r : *block)
        if (r.name == name)
            return &r;
    return nullptr;
}

bool RecordWalk::hasField(std::string_view name) const {
    return field(name) != nullptr;
}

// Takes the first property that holds a string, skipping other types. An empty result may mean a
// missing field, a field without a string or an empty string.
std::string RecordWalk::stringField(std::string_view name) const {
    const Record* f = field(name);
    if (!f)
        return {};
    for (const Property& p : f->properties)
        if (const auto* s = p.get<std::string>())
            return *s;
    return {};
}

// Hands the first raw property of Content to the callback and returns its result. With no Content
// or no callback it returns 0.
int RecordWalk::readContent(const std::string& fileName, const std::string&, const std::string&, ClassHint hint) {
    const Record* content = field("Content");
    if (!content || !m_callback)
        return 0;
    for (const Property& p : content->properties)
        if (const auto* raw = p.get<RawBytes>())
            return m_callback->call(hint, fileName.c_str(), raw->bytes.data(), raw->bytes.size());
    // Content without raw bytes is still reported, with a null pointer and size 0.
    return m_callback->call(hint, fileName.c_str(), nullptr, 0);
}

} // namespace fbxrec
