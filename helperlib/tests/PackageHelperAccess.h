/*
 * Lets tests call single steps of the package helper and look at its flags, with plain strings in
 * place of BSTRs. The functions keep no state of their own: each works on the helper passed in, so
 * an archive kind, item form or stored record set by one call is still there for the next. Those
 * that receive BSTRs copy them out by length and free them before returning, so callers own
 * nothing but ordinary strings.
 */
#pragma once

#include <TervixFileHelperLibEx/PackageHelper.h>

#include <array>
#include <string>

// The package helper's private steps, for the library's tests and fuzzing harnesses.
namespace TervixFileHelperLibEx {

// Reaching private members takes a friend declaration in CInternalPackageHelper under this very
// name and namespace, so renaming or moving the class breaks the build.
class PackageHelperAccess {
public:
    using Info = CInternalPackageHelper::PackageInfo;

    // ReadInfoFile into a record (texts empty, created -1 and size 0 on entry).
    static int readInfoFile(CInternalPackageHelper& helper, const std::u16string& file, bool store, Info& info) {
        // Each slot starts with an allocated empty string, and whatever it holds after the call is
        // freed in the loop below.
        BSTR texts[6] = {};
        for (BSTR& t : texts)
            t = SysAllocString(u"");
        std::int32_t created = -1;
        std::int64_t size = 0;
        const int ok = helper.ReadInfoFile(file.c_str(), store, &texts[0], &texts[1], &texts[2], &texts[3], &created,
                                           &size, &texts[4], &texts[5]);
        // Must follow the order of the texts in the call above: 0 to 3 stand before the time and
        // size, 4 and 5 after them. A swap would compile and silently mix up fields.
        std::u16string* fields[6] = {&info.ID,   &info.Name,         &info.PackageLocation,
                                     &info.Type, &info.InfoLocation, &info.Version};
        for (int i = 0; i < 6; ++i) {
            *fields[i] = std::u16string(texts[i], SysStringLen(texts[i]));
            SysFreeString(texts[i]);
        }
        // The record is overwritten even when the read failed, so callers look at the returned
        // value before trusting the fields.
        info.Created = created;
        info.Size = size;
        return ok;
    }

    // ReadItemDescriptionFile in the given form: snippet, description, access, licence, tags.
    static int readItemDescription(CInternalPackageHelper& helper, const std::u16string& file, bool json,
                                   std::array<std::u16string, 5>& out) {
        // The reader takes no format argument and goes by this flag, so it has to be set first. It
        // stays set on the helper afterwards.
        helper.m_bItemInfoIsJSON = json;
        BSTR texts[5] = {};
        for (BSTR& t : texts)
            t = SysAllocString(u"");
        const int ok =
            helper.ReadItemDescriptionFile(file.c_str(), &texts[0], &texts[1], &texts[2], &texts[3], &texts[4]);
        for (int i = 0; i < 5; ++i) {
            out[static_cast<std::size_t>(i)] = std::u16string(texts[i], SysStringLen(texts[i]));
            SysFreeString(texts[i]);
        }
        return ok;
    }

    // A recognised signature also changes the helper, and archiveKind shows the result; a later
    // call on the same helper is then answered from that kind.
    static HRESULT checkCompression(CInternalPackageHelper& helper, const std::u16string& file) {
        return helper.CheckPackageFileCompressionType(file.c_str());
    }
    static int archiveKind(const CInternalPackageHelper& helper) { return helper.m_nArchiveKind; }
    static bool itemInfoIsJSON(const CInternalPackageHelper& helper) { return helper.m_bItemInfoIsJSON; }

    // With store set, the helper keeps the values for its own accessors; without it, only info
    // receives them.
    static HRESULT getPackageInfo(CInternalPackageHelper& helper, const std::u16string& path, bool store, Info& info) {
        return helper.GetPackageInfo(path.c_str(), store, info);
    }

    static int isPackageCached(CInternalPackageHelper& helper, const std::u16string& name, const std::u16string& id,
                               std::int32_t& created, std::u16string& folder) {
        // Starts null, so if the helper hands out nothing, the length is 0 and folder becomes
        // empty.
        BSTR out = nullptr;
        const int yes = helper.IsPackageCached(name.c_str(), id.c_str(), &created, &out);
        folder = std::u16string(out, SysStringLen(out));
        SysFreeString(out);
        return yes;
    }
    // Takes name, id and time from the record. As that is const, the marker's time does not come
    // back here, unlike in the overload above.
    static int isPackageCached(CInternalPackageHelper& helper, const Info& info, std::u16string& folder) {
        BSTR out = nullptr;
        const int yes = helper.IsPackageCached(info, &out);
        folder = std::u16string(out, SysStringLen(out));
        SysFreeString(out);
        return yes;
    }

    // The target goes in by address, as in buildFilesList, whereas versionedDirectory hands over a
    // copy.
    static int unpackLocation(CInternalPackageHelper& helper, velkPackageTarget& target, std::u16string& folder) {
        return helper.GetUnpackLocation(&target, folder);
    }
    static int desktopLocation(CInternalPackageHelper& helper, std::u16string& folder) {
        return helper.GetDesktopLocation(folder);
    }
    static bool versionedDirectory(CInternalPackageHelper& helper, std::u16string& folder, velkPackageTarget target) {
        return helper.GetVersionedPackageDirectory(folder, target);
    }
    static void buildFilesList(CInternalPackageHelper& helper, std::u16string& folder, const Info& info,
                               velkPackageTarget& target) {
        helper.BuildUnpackagedFilesList(folder, info, &target);
    }

    // The time is passed by address and can come back changed, so callers should not reuse one
    // variable for several cases.
    static HRESULT checkDownload(CInternalPackageHelper& helper, const std::u16string& location,
                                 const std::u16string& id, const std::u16string& name, std::int32_t& created,
                                 std::int64_t size, std::u16string& path, int& copyRequired, int& downloaded) {
        return helper.CheckDownloadCopyRequired(location, id, name, &created, size, path, &copyRequired, &downloaded);
    }

    // Only the pointer is stored, so the callback has to outlive every report the helper makes to
    // it.
    static void setClientCallback(CInternalPackageHelper& helper, CWinInetInternetFileCallback* callback) {
        helper.m_pClientCallback = callback;
    }
    static CWinInetInternetFileCallback* clientCallback(const CInternalPackageHelper& helper) {
        return helper.m_pClientCallback;
    }
    static bool getContinue(CInternalPackageHelper& helper) { return helper.GetContinue(); }
    static void setContinue(CInternalPackageHelper& helper, bool value) { helper.SetContinue(value); }
    static bool getSuccess(CInternalPackageHelper& helper) { return helper.GetSuccess(); }
    static void setSuccess(CInternalPackageHelper& helper, bool value) { helper.SetSuccess(value); }
};

} // namespace TervixFileHelperLibEx
