#pragma once

#include <sys/stat.h>

#include <string>

// Path utilities of the setup program, on UTF-16 texts with "/" as the separator ("\" still
// separates in archive names).
namespace setup {

// Whether an entry (file, folder or link, dangling or not) has exactly this name.
bool PathExists(const std::u16string& path);
// Whether the path names a folder (links followed).
bool FolderExists(const std::u16string& path);
// Appends "/" unless the path ends with one.
void AppendBackslash(std::u16string& path);
// The text behind the last "/"; failing that, behind the last "\"; failing that, behind the last
// ":"; failing that, the whole text.
std::u16string FileNamePart(const std::u16string& path);
// Cuts the text at its last "/"; failing that, at its last "\"; failing that, just behind its
// last ":"; failing that, to the empty text.
void StripFileName(std::u16string& path);
// Creates every folder of the path from the left (at most 260 units, a "/" appended if missing);
// a failure does not stop the walk. Gives the errno of the last failing creation ("already
// exists" included) or 0.
int CreateDirectoryPath(const std::u16string& path);

// The status of the entry at `path` (a link itself, not its target) when it lies below `folder`
// and is reached without following a link: every folder between is opened relative to the one
// before it with O_NOFOLLOW. False when the path is not below the folder, an entry on the way is
// missing or a link, or the entry itself is missing.
bool EntryBelow(const std::u16string& folder, const std::u16string& path, struct stat& status);

} // namespace setup
