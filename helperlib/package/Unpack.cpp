// Unpacking of packages: the cache shortcut, the download, the extraction into a new folder named
// after the package and a GUID, the cache marker, and the unpacking of one package into a given
// folder for a signed-in user.
#include <TervixFileHelperLibEx/PackageHelper.h>
#include <TervixFileHelperLibEx/Utilities.h>

#include "PackageCache.h"
#include "PackageFiles.h"
#include "PackageLocations.h"
#include "SevenZipReader.h"
#include "helperlib/util/FileTree.h"
#include "helperlib/util/Settings.h"
#include "helperlib/util/Text.h"
#include "helperlib/web/SignOnSeam.h"

#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace TervixFileHelperLibEx {

namespace {

using helperlib::view;

constexpr const char16_t* DOWNLOAD_AGENT = u"Tervix FileHandler Package Download";
// Both paths are relative to the unpacked folder and start without a slash, so the text they are
// appended to must end in one.
constexpr const char* INFO_FILE_BELOW = "velkinfo/item.pkinfo";
constexpr const char* INFO_FOLDER_BELOW = "velkinfo";

std::string utf8(std::u16string_view text) {
    return win32compat::toUTF8(text);
}
std::u16string utf16(const std::string& text) {
    return win32compat::toUTF16(text);
}

bool isFolder(const std::string& path) {
    struct stat status {};
    // stat follows links, so a link to a folder counts as a folder.
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isRegularFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string withoutTrailingSlash(std::string path) {
    // The size test keeps the root: "/data//" becomes "/data", while "/" stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Copies the file's bytes over an existing file.
bool copyFile(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    // Without O_CREAT the destination must already exist, and O_NOFOLLOW refuses a link in its
    // place.
    const int out = ::open(to.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (out < 0) {
        ::close(in);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        // write may take fewer bytes than offered. If 40000 of 65536 bytes are taken, the next
        // round writes the remaining 25536 from that offset.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    ::close(in);
    // close stands first so that it also runs after a failed copy. Its result counts because a
    // file system may report a write error only there.
    return ::close(out) == 0 && ok;
}

// A folder tree this call made, removed when the call fails after making it.
struct MadeFolder {
    // Empty means nothing to remove; a call that succeeds clears it to keep its folder.
    std::string path;
    ~MadeFolder() {
        if (!path.empty())
            helperlib::removeTree(withoutTrailingSlash(path));
    }
};

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

// The cache marker: the information's creation time and the unpacked folder, written into a new
// file beside it and renamed over an earlier one.
bool writeCacheMarker(const std::string& path, std::int32_t created, const std::u16string& unpacked) {
    std::unique_ptr<xmlDoc, DocFree> doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    // Thrown rather than answered as false, so that UnpackPackage reports E_OUTOFMEMORY and not
    // E_FAIL.
    if (!doc)
        throw std::bad_alloc();
    xmlNode* root =
        xmlNewDocNode(doc.get(), nullptr, reinterpret_cast<const xmlChar*>("VELK_PackageCacheInformation"), nullptr);
    if (root == nullptr)
        return false;
    xmlDocSetRootElement(doc.get(), root);
    const std::string time = std::to_string(created);
    const std::string location = utf8(unpacked);
    // xmlNewTextChild escapes the text, so a folder such as "/data/R&D/" still gives well-formed
    // XML.
    if (xmlNewTextChild(root, nullptr, reinterpret_cast<const xmlChar*>("Created"),
                        reinterpret_cast<const xmlChar*>(time.c_str())) == nullptr ||
        xmlNewTextChild(root, nullptr, reinterpret_cast<const xmlChar*>("UnpackedLocation"),
                        reinterpret_cast<const xmlChar*>(location.c_str())) == nullptr)
        return false;

    // "/c/Roads_12.cacheinfo" splits into the folder "/c/" and the prefix "Roads_12.cacheinfo.".
    // The partial file shares the marker's folder, so the rename stays within one file system and
    // a reader sees either the old marker or the complete new one.
    const std::size_t slash = path.rfind('/');
    helperlib::FileRemover partial{
        helperlib::makeUniqueFile(path.substr(0, slash + 1), path.substr(slash + 1) + ".", ".part")};
    if (partial.path.empty())
        return false;
    xmlSaveCtxt* save = xmlSaveToFilename(partial.path.c_str(), "UTF-8", XML_SAVE_AS_XML);
    if (save == nullptr)
        return false;
    const long written = xmlSaveDoc(save, doc.get());
    // Closing flushes the document and frees the context, so it comes first in the test and runs
    // even when xmlSaveDoc failed.
    if (xmlSaveClose(save) < 0 || written < 0)
        return false;
    if (::rename(partial.path.c_str(), path.c_str()) != 0)
        return false;
    partial.path.clear();
    return true;
}

// Null on every return of an unpacking.
struct ClientCallbackReset {
    CWinInetInternetFileCallback*& callback;
    ~ClientCallbackReset() { callback = nullptr; }
};

} // namespace

// Prepares the members that unpack works with and turns its exceptions into results. The callback
// stays in m_pClientCallback only for the length of the call. The resource list of the previous
// call is dropped before the pointers are checked, and *count is zeroed first, so a call that
// fails early reports no resources.
HRESULT CInternalPackageHelper::UnpackPackage(LPCWSTR package, LPCWSTR expectedType, LPCWSTR fallbackID,
                                              CWinInetInternetFileCallback* progress, velkPackageTarget* target,
                                              BSTR* folder, long* count) {
    m_pClientCallback = progress;
    ClientCallbackReset reset{m_pClientCallback};
    if (count != nullptr)
        *count = 0;
    try {
        m_lstUnpackedResources.clear();
        if (target == nullptr || folder == nullptr || count == nullptr)
            return E_POINTER;
        return unpack(package, expectedType, fallbackID, target, folder, count);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CInternalPackageHelper::UnpackPackage(LPCWSTR package, LPCWSTR fallbackID,
                                              CWinInetInternetFileCallback* progress, velkPackageTarget* target,
                                              BSTR* folder, long* count) {
    return UnpackPackage(package, u"", fallbackID, progress, target, folder, count);
}

// Goes from checks to lasting changes: extension and type, an earlier unpack, a download when an
// information file needs one, the extraction, and the cache marker last. `working` carries the
// source along: first the path given, then what CheckDownloadCopyRequired leaves in it, which is a
// package file while copyRequired is set and an unpacked folder when it is 0. *folder is read as
// the requested folder and overwritten only in finish, so a failed call leaves it as it was.
HRESULT CInternalPackageHelper::unpack(LPCWSTR package, LPCWSTR expectedType, LPCWSTR fallbackID,
                                       velkPackageTarget* target, BSTR* folder, long* count) {
    const std::u16string_view extension = helperlib::pathExtension(view(package));
    const bool infoFile = helperlib::isInfoFileExtension(extension);
    if (!infoFile && !helperlib::isPackageExtension(extension))
        return E_INVALIDARG;

    PackageInfo info;
    if (FAILED(GetPackageInfo(package, true, info)))
        return E_FAIL;
    const std::u16string_view expected = view(expectedType);
    // Compared exactly, case included, unlike the tests of `type` further down.
    if (!expected.empty() && expected != info.Type)
        return E_FAIL;

    // The resources, then the folder and the count.
    auto finish = [&](std::u16string& unpacked) {
        BuildUnpackagedFilesList(unpacked, info, target);
        NormalizePathSeparators(unpacked);
        BSTR result = helperlib::newBSTR(unpacked);
        if (result == nullptr)
            return E_OUTOFMEMORY;
        *folder = result;
        *count = static_cast<long>(m_lstUnpackedResources.size());
        return S_OK;
    };

    // Unpacked before.
    {
        BSTR cached = nullptr;
        const int isCached = IsPackageCached(info, &cached);
        std::u16string earlier(cached, SysStringLen(cached));
        SysFreeString(cached);
        if (isCached != 0) {
            NormalizePathSeparators(earlier);
            // A marker can outlive its folder; when the folder is gone, the package is unpacked
            // afresh. A hit answers the earlier folder, whatever folder was requested.
            if (DirectoryExists(earlier.c_str()))
                return finish(earlier);
        }
    }

    std::u16string id, name, type;
    std::int32_t created = -1;
    std::int64_t size = 0;
    int copyRequired = 1;
    int downloaded = 0;
    bool infoRead = false;
    std::u16string working(view(package));

    // Reads the information file into the working values.
    auto readInfo = [&](const std::u16string& file) {
        BSTR texts[6] = {};
        struct Free {
            BSTR* texts;
            ~Free() {
                for (int i = 0; i < 6; ++i)
                    SysFreeString(texts[i]);
            }
        } release{texts};
        // Slots not yet filled are null, which SysFreeString accepts, so `release` also works when
        // an allocation fails halfway.
        for (BSTR& t : texts) {
            t = helperlib::newBSTR(u"");
            if (t == nullptr)
                throw std::bad_alloc();
        }
        const int ok = ReadInfoFile(file.c_str(), true, &texts[0], &texts[1], &texts[2], &texts[3], &created, &size,
                                    &texts[4], &texts[5]);
        // The slots hold the id, name, location and type, in that order. The last two are passed
        // to ReadInfoFile but not used afterwards.
        id.assign(texts[0], SysStringLen(texts[0]));
        name.assign(texts[1], SysStringLen(texts[1]));
        type.assign(texts[3], SysStringLen(texts[3]));
        return std::pair{ok, std::u16string(texts[2], SysStringLen(texts[2]))};
    };

    using helperlib::equalsIgnoreCase;
    if (infoFile) {
        const auto [ok, location] = readInfo(working);
        // An unreadable information file does not end the call by itself: the fallback id takes
        // over, and only when that is empty too does the call fail. The fallback also replaces an
        // id that was read when ReadInfoFile answered 0.
        if (ok == 0 || id.empty())
            id = view(fallbackID);
        if (id.empty())
            return E_FAIL;
        // A folder target is kept as requested. For these four kinds any other target becomes the
        // desktop one; the remaining kinds keep the caller's target.
        if ((equalsIgnoreCase(type, u"Map Package") || equalsIgnoreCase(type, u"Tervix Package") ||
             equalsIgnoreCase(type, u"Geoprocessing Package") || equalsIgnoreCase(type, u"Tile Package")) &&
            *target != velkPackageTargetFolder)
            *target = velkPackageTargetDesktop;
        const HRESULT hr =
            CheckDownloadCopyRequired(location, id, name, &created, size, working, &copyRequired, &downloaded);
        if (FAILED(hr))
            return hr;
        m_lInfoCreationTime = created;
        // Stops the extraction branch from reading the information again, which would overwrite
        // these values, the fallback id among them.
        infoRead = true;
    } else if ((equalsIgnoreCase(extension, u".mpk") || equalsIgnoreCase(extension, u".mpkx") ||
                equalsIgnoreCase(extension, u".gcpk") || equalsIgnoreCase(extension, u".gpk") ||
                equalsIgnoreCase(extension, u".gpkx") || equalsIgnoreCase(extension, u".tpk")) &&
               *target != velkPackageTargetFolder) {
        *target = velkPackageTargetDesktop;
    }
    // The downloaded package goes when the call ends, unless the user keeps downloads.
    helperlib::FileRemover download;
    // `download` is declared outside this block because the extraction still has to read the file.
    // A missing setting counts as 0, so the download is removed by default.
    if (downloaded == 1) {
        const std::uint32_t keep =
            settingsstore::readDword(settingsstore::Hive::CurrentUser, PACKAGE_SETTINGS_KEY, "KeepDownloadFile")
                .value_or(0);
        if (keep == 0)
            download.path = utf8(working);
    }

    // With copyRequired at 0 `working` names a folder, and there is no package file to check.
    if (copyRequired != 0) {
        const HRESULT checked = CheckPackageFileCompressionType(working.c_str());
        if (FAILED(checked))
            return checked;
    }

    std::u16string base(view(*folder));
    if (!base.empty()) {
        if (!DirectoryExists(base.c_str()) && !helperlib::makeFolders(utf8(base), 0755))
            return E_FAIL;
    } else if (GetUnpackLocation(target, base) == 0) {
        return E_FAIL;
    }

    std::u16string unpacked;
    MadeFolder made;
    if (copyRequired == 0) {
        unpacked = working;
    } else {
        // With the base "/data", the package "/tmp/Roads.mpk" and a GUID G, the folder becomes
        // "/data/Roads_G/". The trailing slash is needed where INFO_FILE_BELOW is appended.
        unpacked = base + u"/";
        NormalizePathSeparators(unpacked);
        const std::u16string guid = helperlib::newGuidText();
        if (guid.empty())
            return E_FAIL;
        // The package file's name without its extension.
        const std::size_t slash = working.rfind(u'/');
        std::u16string stem = working.substr(slash == std::u16string::npos ? 0 : slash + 1);
        // Without a dot rfind answers npos, the largest value, and min keeps the whole name.
        // "Roads.v2.mpk" gives "Roads.v2".
        stem.resize(std::min(stem.size(), stem.rfind(u'.')));
        unpacked += stem + u"_" + guid + u"/";
        const std::string unpackedPath = utf8(unpacked);
        // Only a folder that was not there before is put under `made`, so a failure does not
        // remove one that already existed.
        if (!isFolder(unpackedPath)) {
            helperlib::makeFolders(withoutTrailingSlash(unpackedPath), 0755);
            made.path = unpackedPath;
        }

        {
            // The extraction reads a temporary copy, so changes to the package file after the
            // copying do not reach it. makeUniqueFile has already created the file, as copyFile
            // requires. `reader` is declared after `copy` and is therefore gone before the copy is
            // removed.
            helperlib::FileRemover copy{helperlib::makeUniqueFile(helperlib::processTempFolder(), "Tem", ".tmp")};
            if (copy.path.empty() || !copyFile(utf8(working), copy.path))
                return E_FAIL;
            if (&testseams::packageExtracting != nullptr)
                testseams::packageExtracting();
            velkSevenZip::C7ZipReader reader;
            HRESULT hr = reader.Initialize();
            if (SUCCEEDED(hr))
                hr = reader.Open(utf16(copy.path).c_str());
            if (SUCCEEDED(hr))
                hr = reader.ExtractAll(unpacked.c_str());
            if (FAILED(hr))
                return hr;
        }

        const std::u16string markers = PackageCacheFolder();
        if (!helperlib::makeFolders(withoutTrailingSlash(utf8(markers)), 0700))
            return E_FAIL;
        const std::string infoPath = unpackedPath + INFO_FILE_BELOW;
        if (!isRegularFile(infoPath))
            return E_FAIL;

        // For a package file the id, name and creation time become known only now, from the
        // unpacked information file. That allows a second cache lookup by these values, after the
        // one by `info` found nothing usable.
        if (!infoRead) {
            created = 0;
            size = 0;
            if (readInfo(utf16(infoPath)).first == 0)
                return E_FAIL;
            BSTR cached = nullptr;
            const int isCached = IsPackageCached(name.c_str(), id.c_str(), &created, &cached);
            std::u16string earlier(cached, SysStringLen(cached));
            SysFreeString(cached);
            if (isCached != 0) {
                NormalizePathSeparators(unpacked);
                NormalizePathSeparators(earlier);
                if (DirectoryExists(earlier.c_str())) {
                    // The earlier unpack is kept, this one dropped.
                    if (!equalsIgnoreCase(unpacked, earlier))
                        helperlib::removeTree(withoutTrailingSlash(utf8(unpacked)));
                    // The new folder is either removed already or the same as the earlier one. In
                    // the second case a path left here would delete the kept folder if writing the
                    // marker failed.
                    made.path.clear();
                    unpacked = earlier;
                }
            }
        }

        // Both texts come from the package information or the caller and become part of a file
        // name. Name "Roads" and id "12" give "Roads_12.cacheinfo".
        name = repairedFileName(name);
        id = repairedFileName(id);
        const std::string marker = utf8(markers + name + u"_" + id + u".cacheinfo");
        // `made` is still armed here, so when the marker cannot be written the new folder goes as
        // well and no unpack stays behind without a marker.
        if (!writeCacheMarker(marker, created, unpacked))
            return E_FAIL;
        made.path.clear();
        // Removed last because the information file in it is read above. The result is not
        // checked: a leftover folder does not fail the call.
        helperlib::removeTree(utf8(unpacked) + INFO_FOLDER_BELOW);
    }

    return finish(unpacked);
}

HRESULT CInternalPackageHelper::UnpackURL(LPCWSTR location, LPCWSTR folder, LPCWSTR user, LPCWSTR password, BSTR* name,
                                          BSTR* id, BSTR* type) {
    try {
        if (name == nullptr || id == nullptr || type == nullptr)
            return E_POINTER;
        return unpackURL(location, folder, user, password, name, id, type);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

// Unpacks into a staging folder beside the target and swaps it in only after the archive is
// extracted and its information read, so a failure up to the swap leaves the target as it was. A
// local path skips the credentials, the sign-on and the download. The three output strings are set
// at the very end, so a failed call does not touch them.
HRESULT CInternalPackageHelper::unpackURL(LPCWSTR location, LPCWSTR folder, LPCWSTR user, LPCWSTR password, BSTR* name,
                                          BSTR* id, BSTR* type) {
    helperlib::SignOnService& signOn = helperlib::signOn();
    const bool remote = IsURL(location);
    helperlib::FileRemover download;
    std::u16string archive(view(location));
    if (remote) {
        if (view(user).empty() || view(password).empty())
            return E_INVALIDARG;
        signOn.SignOut(0);
        BSTR token = nullptr, referer = nullptr, message = nullptr;
        long expiry = 0;
        const HRESULT signedOn =
            signOn.GetTokenWithCredentials(0, 0, user, password, &token, &referer, &expiry, &message);
        // The referer is the only text kept from the sign-on. All three strings are freed before
        // the result is looked at, so a refused sign-on does not leak them.
        const std::u16string refererText(referer, SysStringLen(referer));
        SysFreeString(token);
        SysFreeString(referer);
        SysFreeString(message);
        if (signedOn < 0)
            return signedOn;
        // `download` belongs to the whole call, so the temporary file lasts through the extraction
        // and is removed on every return.
        download.path = helperlib::makeUniqueFile(helperlib::processTempFolder(), "pk", ".tmp");
        if (download.path.empty())
            return E_FAIL;
        archive = utf16(download.path);
        CWinInetHelper helper;
        if (helper.Download(nullptr, DOWNLOAD_AGENT, location, refererText.empty() ? nullptr : refererText.c_str(), 0,
                            archive.c_str(), nullptr, false) != 1)
            return E_FAIL;
    }
    if (!FileExists(archive.c_str()))
        return E_FAIL;
    const HRESULT checked = CheckPackageFileCompressionType(archive.c_str());
    if (FAILED(checked))
        return checked;

    // The new content is unpacked beside the folder and checked before it takes the folder's place.
    const std::string target = withoutTrailingSlash(utf8(view(folder)));
    // Trailing slashes are already cut, so "///" arrives here as "/" and is refused too. The cut
    // also matters for lstat below, which would follow a link whose path ends in a slash.
    if (target.empty() || target == "/")
        return E_FAIL;
    // An existing folder (or a link to one, which is replaced as a link) is replaced; anything else
    // at that path is kept and refused.
    struct stat existing {};
    const bool replacing = ::lstat(target.c_str(), &existing) == 0;
    // stat overwrites the lstat result, so for a link `existing` then holds the mode of the folder
    // it leads to. A dangling link fails here.
    if (replacing && (::stat(target.c_str(), &existing) != 0 || !S_ISDIR(existing.st_mode)))
        return E_FAIL;
    const std::size_t slash = target.rfind('/');
    // "/srv/maps" gives the parent "/srv", "/maps" gives "/", and a bare "maps" gives ".". Staging
    // in the parent keeps both names on one file system, which rename needs unless the target
    // itself is a mount point.
    const std::string parent = slash == std::string::npos ? std::string(".") : target.substr(0, slash == 0 ? 1 : slash);
    std::string staging = parent + (parent.back() == '/' ? "" : "/") + ".unpack-XXXXXX";
    // mkdtemp writes the chosen name over the X characters in `staging` and creates the folder for
    // the owner alone.
    if (::mkdtemp(staging.data()) == nullptr)
        return E_FAIL;
    MadeFolder made{staging};
    // Replaces that narrow mode before the folder becomes visible under the target name: a folder
    // with mode 0750 is replaced by one with 0750, and a new one gets 0755.
    if (::chmod(staging.c_str(), replacing ? (existing.st_mode & 07777) : 0755) != 0)
        return E_FAIL;

    velkSevenZip::C7ZipReader reader;
    HRESULT hr = reader.Initialize();
    if (SUCCEEDED(hr))
        hr = reader.Open(archive.c_str());
    if (SUCCEEDED(hr))
        hr = reader.ExtractAll(utf16(staging).c_str());
    if (FAILED(hr))
        return hr;
    const std::string infoPath = staging + "/" + INFO_FILE_BELOW;
    if (!isRegularFile(infoPath))
        return E_FAIL;
    BSTR texts[3] = {};
    struct Free {
        BSTR* texts;
        ~Free() {
            for (int i = 0; i < 3; ++i)
                SysFreeString(texts[i]);
        }
    } release{texts};
    for (BSTR& t : texts) {
        t = helperlib::newBSTR(u"");
        if (t == nullptr)
            return E_OUTOFMEMORY;
    }
    // The slots are ordered as the outputs are, name, id, type, while ReadInfoFile takes the id
    // first; hence texts[1] before texts[0].
    if (ReadInfoFile(utf16(infoPath).c_str(), false, &texts[1], &texts[0], nullptr, &texts[2], nullptr, nullptr,
                     nullptr, nullptr) == 0)
        return E_FAIL;

    if (replacing) {
        // The folders change places at once; the old content then goes.
        if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0)
            return E_FAIL;
    } else if (::rename(staging.c_str(), target.c_str()) != 0) {
        return E_FAIL;
    }
    // After an exchange `staging` names the old content, which is dealt with below; after a plain
    // rename that name no longer exists.
    made.path.clear();
    struct stat old {};
    // lstat looks at the old entry itself: a link is only unlinked, and the folder it leads to
    // keeps its content. A failed removal does not change the result, as the new content is
    // already in place.
    if (replacing && ::lstat(staging.c_str(), &old) == 0) {
        if (S_ISLNK(old.st_mode))
            ::unlink(staging.c_str());
        else
            helperlib::removeTree(staging);
    }

    *name = std::exchange(texts[0], nullptr);
    *id = std::exchange(texts[1], nullptr);
    *type = std::exchange(texts[2], nullptr);
    if (remote)
        signOn.SignOut(0);
    return S_OK;
}

} // namespace TervixFileHelperLibEx
