#include "FileSystemAdaptor.h"

#include "AdaptorUtils.h"
#include "TextConversion.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

std::istream* FileSystemAdaptor::createStream(gnrx::URIPtr uri) const {
    // A composite "file" URI names an entry inside something else: opening the path of its
    // entry part as a file would reach outside the container (a package's document can make
    // such URIs).
    if (uri->isComposite())
        throw std::invalid_argument("A composite URI does not name a file: " + uri->getTextUTF8());
    const std::wstring path = getFileSystemPath(uri);
    refuseNulCharacter(path);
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
