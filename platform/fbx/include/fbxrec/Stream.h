#pragma once

// The byte stream through which files are read and written. Its operations come in a fixed
// order; implementations are the decoder's reader over an input stream, the encoder's writer over
// output callbacks, and `MemoryStream` here. Positions are 64-bit.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fbxrec {

enum class SeekOrigin : int { Begin = 0, Current = 1, End = 2 };

class Stream {
public:
    enum State : int { Closed = 0, Open = 1, Empty = 2 };

    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    virtual int state() = 0;
    virtual bool open(void* streamData) = 0;
    virtual bool close() = 0;
    virtual bool flush() = 0;
    // Answers the number of bytes taken; a failure also shows in `error()`.
    virtual std::size_t write(const void* data, std::size_t size) = 0;
    // Answers the number of bytes read, 0 at the end.
    virtual std::size_t read(void* buffer, std::size_t size) = 0;
    // Reads up to maxSize - 1 bytes up to and including a line feed (or the first white space
    // after text, when asked), adds a zero; answers buffer, or null when nothing was read.
    virtual char* readString(char* buffer, int maxSize, bool stopAtFirstWhiteSpace = false);
    virtual int readerId() const = 0;
    virtual int writerId() const = 0;
    virtual void seek(std::int64_t offset, SeekOrigin origin) = 0;
    virtual std::int64_t position() const = 0;
    virtual void setPosition(std::int64_t position) = 0;
    // 1 after a failed operation, until `clearError`.
    virtual int error() const = 0;
    virtual void clearError() = 0;
    virtual ~Stream();
};

// A seekable in-memory stream: writes grow or overwrite its bytes, reads take them from the
// position. Used for tests, benchmarks and readers that already hold a file.
class MemoryStream : public Stream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    int state() override { return m_state; }
    bool open(void*) override;
    bool close() override;
    bool flush() override { return true; }
    std::size_t write(const void* data, std::size_t size) override;
    std::size_t read(void* buffer, std::size_t size) override;
    int readerId() const override { return m_readerId; }
    int writerId() const override { return m_writerId; }
    void seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t position() const override { return m_position; }
    void setPosition(std::int64_t position) override { seek(position, SeekOrigin::Begin); }
    int error() const override { return m_error ? 1 : 0; }
    void clearError() override { m_error = false; }

    void setIds(int readerId, int writerId) {
        m_readerId = readerId;
        m_writerId = writerId;
    }
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }
    std::vector<std::uint8_t>& bytes() { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::int64_t m_position = 0;
    int m_state = Empty;
    int m_readerId = -1;
    int m_writerId = -1;
    bool m_error = false;
};

} // namespace fbxrec
