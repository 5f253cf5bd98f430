#pragma once

#include <TervixFileHelperLibEx/Package.h>

#include "util/base/TestSeam.h"

#include <memory>

// What the extraction entry points need of the unpacking code: the package kind, the unpacking
// and its resources.
namespace helperlib {

// Package kinds as the unpacking code answers them.
inline constexpr int PACKAGE_KIND_INFO_FILE = 1;
inline constexpr int PACKAGE_KIND_MAP = 4;
inline constexpr int PACKAGE_KIND_GEOPROCESSING = 6;
inline constexpr int PACKAGE_KIND_LOCATOR = 8;
inline constexpr int PACKAGE_KIND_TILE = 9;

// Unpack into the given or default folder and list that folder as the only resource.
inline constexpr int PACKAGE_TARGET_FOLDER = 3;

// One unpacking session.
class PackageUnpacker {
public:
    virtual ~PackageUnpacker() = default;
    // The kind of a package by its path.
    virtual HRESULT PackageType(LPCWSTR package, int* kind) = 0;
    // Unpacks the package; `expectedKind`, when not empty, must be the package's kind label.
    // `folder` holds the requested folder on entry (the caller's text, not freed) and a new string
    // of the folder used on success; `count` is 0 on entry and the number of resources on success.
    virtual HRESULT UnpackPackage(LPCWSTR package, LPCWSTR expectedKind, LPCWSTR fallbackName,
                                  TervixFileHelperLibEx::CCallback* callback, int* target, BSTR* folder,
                                  long* count) = 0;
    // A new string of the index-th unpacked resource.
    virtual HRESULT GetUnpackedResource(long index, BSTR* path) = 0;
};

// The unpacking session of one call: the package helper's, or a test's.
std::unique_ptr<PackageUnpacker> makePackageUnpacker();

} // namespace helperlib

namespace testseams {
// The unpacking session of one call, when a test defines it and answers one.
GNR_TEST_SEAM std::unique_ptr<helperlib::PackageUnpacker> packageUnpacker();
} // namespace testseams
