#pragma once

#include <win32compat/Win32Compat.h>

#include "util/base/TestSeam.h"

#include <sys/types.h>

#include <string>
#include <string_view>

// Files and folders of the package side: extensions, and the private temporary places one call
// makes and removes.
namespace helperlib {

// The file-name part's suffix from its last dot on, dot included ("" without a dot); "\" and "/"
// both end a folder part.
std::u16string_view pathExtension(std::u16string_view path);
// One of the nine information-file extensions (ignoring case).
bool isInfoFileExtension(std::u16string_view extension);
// One of the eight package extensions (ignoring case).
bool isPackageExtension(std::u16string_view extension);

// A new empty file `folder` + the prefix + six random characters + the suffix, mode 0600 (mkstemps);
// "" when it cannot be made. The folder ends with "/".
std::string makeUniqueFile(const std::string& folder, const std::string& prefix, const std::string& suffix);

// A new folder of the process temporary folder (mkdtemp, 0700), removed with its content, without
// following links, when the object goes.
class PrivateFolder {
public:
    PrivateFolder();
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    bool made() const { return !m_path.empty(); }
    // With a trailing "/".
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Removes the file when the object goes.
struct FileRemover {
    std::string path;
    ~FileRemover();
};

// The folder with its missing parents, the ones made here with the mode; true when it is a folder
// afterwards.
bool makeFolders(const std::string& folder, mode_t mode);

// The process temporary folder in UTF-8, with a trailing "/" ("" when it cannot be had).
std::string processTempFolder();

} // namespace helperlib

namespace TervixFileHelperLibEx {

// The text as RepairFileName leaves it; "" for "".
std::u16string repairedFileName(std::u16string_view text);

} // namespace TervixFileHelperLibEx

namespace testseams {
// Told before an unpacking extracts a package, when a test defines it.
GNR_TEST_SEAM void packageExtracting();
} // namespace testseams
