#pragma once

#include "util/base/TestSeam.h"

#include <memory>
#include <string>
#include <vector>

// What one decompression pass over a 7-Zip archive learns, kept per package file.
//
// Reading an item of a solid archive means decompressing everything before it, so reading the
// items of a package one by one from the start of the archive costs the square of its size. The
// first use of a package therefore reads it once from start to end: every item's name, and the
// bytes of every item up to the size limits of ItemLimits.h (all packages together keep at most
// packageStoreLimit() bytes; the least recently used packages give theirs back first). Later
// reads are look-ups. An item the pass could not keep (over a limit, or after a failure of the
// reader) is read as before, by a scan of the archive from its start.
//
// Every use of a package runs under that package's own lock, so two packages are read in
// parallel while the uses of one package run one at a time. A package is known by its path and
// its file's identity (device, inode, size, modification and change times, first bytes): a file
// replaced or rewritten is read afresh. A package the reader cannot open at all keeps its error
// until its file changes.
//
// Errors are those of the scan without a store: std::runtime_error "error while reading 7zip
// archive: ..." for the reader's failures, ItemTooLargeError (ArchiveReader.h) for items over
// the limit.
namespace adaptors {

struct ItemRead {
    bool found = false; // an item of that name exists (a directory or empty item has no bytes)
    std::shared_ptr<const std::string> bytes;
    bool directory = false;
};

// The first item named exactly `name` (UTF-8) of the archive at `path` (UTF-8).
ItemRead readPackageItem(const std::string& path, const std::string& name);

// Every item's name in archive order ("" for an item without a name).
std::vector<std::string> listPackageItems(const std::string& path);

// Forgets what is known of one package, or of all.
void forgetPackage(const std::string& path);
void forgetAllPackages();
// Bytes of items kept for all packages.
std::uint64_t storedPackageBytes();

} // namespace adaptors

namespace testseams {
// Called inside a package's lock each time its archive is opened (the pass or a scan), with the
// package's path, when a test defines it.
GNR_TEST_SEAM void packageOpened(const std::string& path);
} // namespace testseams
