#include "FileSystemAdaptor.h"

#include "AdaptorUtils.h"
#include "TextConversion.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

std::istream* FileSystemAdaptor::createStream(gnrx::URIPtr uri) const {
    const std::wstring path = getFileSystemPath(uri);
    const std::filesystem::path fsPath(toOSNarrow(path));
    const std::filesystem::file_status status =
        isUNCPath(path) ? std::filesystem::file_status(std::filesystem::file_type::not_found)
                        : std::filesystem::status(fsPath); // other failures throw filesystem_error
    if (status.type() == std::filesystem::file_type::not_found)
        throw std::invalid_argument("URI does not represent an existing file: " + toOSNarrow(path));
    auto* stream = new std::ifstream;
    // A directory would open without error here and fail only when read: refuse it at once.
    if (status.type() == std::filesystem::file_type::regular)
        stream->open(fsPath, std::ios::in | std::ios::binary);
    else
        stream->setstate(std::ios::failbit);
    return stream;
}

void FileSystemAdaptor::destroyStream(std::istream* stream) const {
    delete stream;
}
