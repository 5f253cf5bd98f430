#pragma once

#include <istream>
#include <memory>
#include <streambuf>
#include <string>

// An input stream over bytes shared with the package store: no copy, seekable, read-only.
class SharedBytesBuffer : public std::streambuf {
public:
    explicit SharedBytesBuffer(std::shared_ptr<const std::string> bytes);

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
    std::shared_ptr<const std::string> mBytes;
};

class SharedBytesStream : public std::istream {
public:
    // Null bytes read as an empty stream.
    explicit SharedBytesStream(std::shared_ptr<const std::string> bytes);

private:
    SharedBytesBuffer mBuffer;
};
