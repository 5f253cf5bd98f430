/*
 * Serves a shared byte string through the standard stream interface by pointing the buffer's get
 * area straight at the characters. The buffer co-owns the string, so the pointers stay valid for
 * as long as the stream lives.
 */
#include "SharedBytesStream.h"

namespace {

const std::shared_ptr<const std::string>& orEmpty(const std::shared_ptr<const std::string>& bytes) {
    static const auto empty = std::make_shared<const std::string>();
    return bytes ? bytes : empty;
}

} // namespace

SharedBytesBuffer::SharedBytesBuffer(std::shared_ptr<const std::string> bytes) : mBytes(orEmpty(bytes)) {
    // The get area only ever reads: the cast lends the pointer to the buffer's interface.
    char* begin = const_cast<char*>(mBytes->data());
    setg(begin, begin, begin + mBytes->size());
}

SharedBytesBuffer::pos_type SharedBytesBuffer::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                       std::ios_base::openmode which) {
    if ((which & std::ios_base::in) == 0)
        return pos_type(off_type(-1));
    const off_type size = egptr() - eback();
    off_type base = 0;
    if (direction == std::ios_base::cur)
        base = gptr() - eback();
    else if (direction == std::ios_base::end)
        base = size;
    // Bounding the offset before adding it keeps the sum from overflowing. With 10 bytes and the
    // position at 4, offsets -4 to 6 pass; 6 lands on the end, where the next read reports end of
    // file.
    if (offset < -base || offset > size - base)
        return pos_type(off_type(-1));
    setg(eback(), eback() + base + offset, egptr());
    return pos_type(base + offset);
}

SharedBytesBuffer::pos_type SharedBytesBuffer::seekpos(pos_type position, std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}

SharedBytesStream::SharedBytesStream(std::shared_ptr<const std::string> bytes)
    : std::istream(nullptr), mBuffer(std::move(bytes)) {
    // The base is built before mBuffer exists, so it starts with a null buffer and badbit set;
    // rdbuf attaches the buffer and clears that state.
    rdbuf(&mBuffer);
}
