#pragma once

#include "gnrx/URI.h"

#include <string>

// The file-system path of a URI that names a file: the UNC path (\\host\share\...) of a "unc"
// URI, the decoded path of any other.
std::wstring getFileSystemPath(const gnrx::URIPtr& uri);

// Whether the URI's extension equals `extension` (with its dot), ignoring letter case.
bool hasExtension(const gnrx::URIPtr& uri, const std::wstring& extension);

// A path in UNC form (two leading backslashes). Such a path comes only from a "unc" URI and
// cannot be opened here: on this platform it would be a relative file name of the working
// directory, so every open of this library treats it as missing and never looks it up.
bool isUNCPath(const std::wstring& path);

// A "file" or "unc" URI with the extension ".rpk" or ".7z" (7-Zip) or ".zip" (ZIP). Only the
// scheme and the name decide; the file need not exist.
bool isSevenZipArchiveFile(const gnrx::URIPtr& uri);
bool isZipArchiveFile(const gnrx::URIPtr& uri);

// The URI's getPath without its leading "/": the name of an entry inside an archive.
std::wstring entryName(const gnrx::URIPtr& uri);

// "Could not read item '<path>' in archive '<archive>'." in the system code page.
std::string couldNotReadItemMessage(const std::wstring& path, const std::wstring& archive);

// Throws std::invalid_argument "Path with a NUL character refused: '<path>'" (the NUL shown as
// "%00") for a path or name that holds one: the file system would see only the part before it.
void refuseNulCharacter(const std::wstring& path);

// The path of an item URI for an item's name: "/" and the name encoded by
// util::percentEncodeMemberPath ("!", "#", "?" and ":" encoded too, so that they stay part of
// the name), and a leading "/" of the name as "%2F" (the URI's path would otherwise start with
// "//", an authority).
std::wstring itemURIPath(const std::wstring& name);
