/*
 * Reads short strings through a stream's own read, and keeps a stream in memory whose reads and
 * writes share one position over one growing byte vector. A read or write starts where the last
 * one ended, so written data can be read back only after moving the position back, by seek or
 * open.
 */
#include "fbxrec/Stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace fbxrec {

Stream::~Stream() = default;

// Consumes one byte at a time, keeping one slot for the terminator: maxSize 4 stores at most 3
// characters. A newline is stored and ends the string, but whitespace that ends a word is consumed
// and dropped. Returns null when nothing was read.
char* Stream::readString(char* buffer, int maxSize, bool stopAtFirstWhiteSpace) {
    if (buffer == nullptr || maxSize <= 0)
        return nullptr;
    int n = 0;
    while (n < maxSize - 1) {
        char c = 0;
        if (read(&c, 1) != 1)
            break;
        const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        if (stopAtFirstWhiteSpace && space && n > 0)
            break;
        buffer[n++] = c;
        if (c == '\n')
            break;
    }
    buffer[n] = '\0';
    return n > 0 ? buffer : nullptr;
}

// Rewinds without touching the stored bytes, so earlier content can be read again.
bool MemoryStream::open(void*) {
    m_position = 0;
    m_error = false;
    m_state = Open;
    return true;
}

bool MemoryStream::close() {
    m_state = Closed;
    return true;
}

std::size_t MemoryStream::write(const void* data, std::size_t size) {
    // Returning early keeps an empty write past the end from growing the vector.
    if (size == 0)
        return 0;
    const auto at = static_cast<std::size_t>(m_position);
    if (at + size > m_bytes.size())
        m_bytes.resize(at + size);
    std::memcpy(m_bytes.data() + at, data, size);
    m_position += static_cast<std::int64_t>(size);
    return size;
}

std::size_t MemoryStream::read(void* buffer, std::size_t size) {
    const auto at = static_cast<std::size_t>(m_position);
    if (at >= m_bytes.size())
        return 0;
    const std::size_t n = std::min(size, m_bytes.size() - at);
    std::memcpy(buffer, m_bytes.data() + at, n);
    m_position += static_cast<std::int64_t>(n);
    return n;
}

void MemoryStream::seek(std::int64_t offset, SeekOrigin origin) {
    std::int64_t base = 0;
    switch (origin) {
    case SeekOrigin::Begin:
        base = 0;
        break;
    case SeekOrigin::Current:
        base = m_position;
        break;
    case SeekOrigin::End:
        base = static_cast<std::int64_t>(m_bytes.size());
        break;
    default:
        m_error = true;
        return;
    }
    // Beyond the end is allowed (a later write fills the gap with zeros), before the start is not.
    if ((offset < 0 && base < -offset) || (offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset)) {
        // A rejected seek leaves the position where it was.
        m_error = true;
        return;
    }
    m_position = base + offset;
}

} // namespace fbxrec
