#include <TervixFileHelperLibEx/Package.h>
#include <TervixFileHelperLibEx/PackageHelper.h>
#include <TervixFileHelperLibEx/Utilities.h>

#include "PackageUnpacker.h"
#include "helperlib/util/Text.h"

#include <optional>

namespace helperlib {

namespace {

// The host's progress object where the package helper expects a download's.
class CallbackBridge final : public TervixFileHelperLibEx::CWinInetInternetFileCallback {
public:
    explicit CallbackBridge(TervixFileHelperLibEx::CCallback* host) : host_(host) {}
    long Start(LPCWSTR url, LPCWSTR file, std::int64_t total) override { return host_->Start(url, file, total); }
    long Finish(bool success) override { return host_->Finish(success); }
    long Update(std::int64_t done, long secondsLeft, long bytesPerSecond, bool* carryOn) override {
        return host_->Update(done, static_cast<std::int32_t>(secondsLeft), static_cast<std::int32_t>(bytesPerSecond),
                             carryOn);
    }

private:
    TervixFileHelperLibEx::CCallback* host_;
};

// The package helper as one call's unpacking session.
class HelperUnpacker final : public PackageUnpacker {
public:
    HRESULT PackageType(LPCWSTR package, int* kind) override {
        if (kind == nullptr)
            return E_POINTER;
        TervixFileHelperLibEx::velkPackageKind answer = TervixFileHelperLibEx::velkPackageKindUnknown;
        const HRESULT hr = helper_.PackageType(package, &answer);
        *kind = answer;
        return hr;
    }
    HRESULT UnpackPackage(LPCWSTR package, LPCWSTR expectedKind, LPCWSTR fallbackName,
                          TervixFileHelperLibEx::CCallback* callback, int* target, BSTR* folder, long* count) override {
        if (target == nullptr)
            return E_POINTER;
        std::optional<CallbackBridge> bridge;
        if (callback != nullptr)
            bridge.emplace(callback);
        auto chosen = static_cast<TervixFileHelperLibEx::velkPackageTarget>(*target);
        const HRESULT hr = helper_.UnpackPackage(package, expectedKind, fallbackName, bridge ? &*bridge : nullptr,
                                                 &chosen, folder, count);
        *target = chosen;
        return hr;
    }
    HRESULT GetUnpackedResource(long index, BSTR* path) override { return helper_.GetUnpackedResource(index, path); }

private:
    TervixFileHelperLibEx::CInternalPackageHelper helper_;
};

} // namespace

std::unique_ptr<PackageUnpacker> makePackageUnpacker() {
    if (&testseams::packageUnpacker != nullptr) {
        if (std::unique_ptr<PackageUnpacker> unpacker = testseams::packageUnpacker())
            return unpacker;
    }
    return std::make_unique<HelperUnpacker>();
}

namespace {

struct PackageKind {
    int kind;
    const char16_t* label;
    const char16_t* extension; // null: the unpacked folder is the result
};

constexpr PackageKind GEOPROCESSING{PACKAGE_KIND_GEOPROCESSING, u"Geoprocessing Package", u".tbx"};
constexpr PackageKind LOCATOR{PACKAGE_KIND_LOCATOR, u"Locator Package", u".loc"};
constexpr PackageKind MAP{PACKAGE_KIND_MAP, u"Map Package", u".msd"};
constexpr PackageKind TILE{PACKAGE_KIND_TILE, u"Tile Package", nullptr};

// Frees the folder the unpacker wrote over the caller's text.
struct UnpackedFolder {
    LPCWSTR requested;
    BSTR folder;
    ~UnpackedFolder() {
        if (folder != requested)
            SysFreeString(folder);
    }
};

struct OwnedBSTR {
    BSTR text = nullptr;
    ~OwnedBSTR() { SysFreeString(text); }
};

HRESULT extract(const PackageKind& wanted, LPCWSTR package, LPCWSTR folder, TervixFileHelperLibEx::CCallback* callback,
                BSTR* result) {
    if (result == nullptr)
        return E_POINTER;
    *result = nullptr;
    const std::unique_ptr<PackageUnpacker> unpacker = makePackageUnpacker();
    int kind = 0;
    HRESULT hr = unpacker->PackageType(package, &kind);
    if (FAILED(hr))
        return hr;
    if (kind != wanted.kind && kind != PACKAGE_KIND_INFO_FILE)
        return E_INVALIDARG;

    int target = PACKAGE_TARGET_FOLDER;
    long count = 0;
    const char16_t* requested = folder != nullptr ? folder : u"";
    UnpackedFolder unpacked{requested, const_cast<BSTR>(requested)};
    hr = unpacker->UnpackPackage(package, wanted.label, u"", callback, &target, &unpacked.folder, &count);
    if (FAILED(hr))
        return hr;
    if (count == 0)
        return E_UNEXPECTED;
    OwnedBSTR resource;
    hr = unpacker->GetUnpackedResource(0, &resource.text);
    if (FAILED(hr))
        return hr;

    if (wanted.extension == nullptr) {
        *result = newBSTR(view(resource.text));
    } else {
        OwnedBSTR found;
        TervixFileHelperLibEx::FindFileInDirectory(resource.text, wanted.extension, &found.text);
        *result = newBSTR(view(found.text));
    }
    return *result != nullptr ? S_OK : E_OUTOFMEMORY;
}

} // namespace

} // namespace helperlib

namespace TervixFileHelperLibEx {

HRESULT ExtractGeoprocessingPackage(LPCWSTR package, LPCWSTR folder, CCallback* callback, BSTR* result) {
    try {
        return helperlib::extract(helperlib::GEOPROCESSING, package, folder, callback, result);
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT ExtractLocatorPackage(LPCWSTR package, LPCWSTR folder, CCallback* callback, BSTR* result) {
    try {
        return helperlib::extract(helperlib::LOCATOR, package, folder, callback, result);
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT ExtractMapPackage(LPCWSTR package, LPCWSTR folder, CCallback* callback, BSTR* result) {
    try {
        return helperlib::extract(helperlib::MAP, package, folder, callback, result);
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT ExtractTilePackage(LPCWSTR package, LPCWSTR folder, CCallback* callback, BSTR* result) {
    try {
        return helperlib::extract(helperlib::TILE, package, folder, callback, result);
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace TervixFileHelperLibEx
