#include "PackageCache.h"

#include <TervixFileHelperLibEx/Package.h>
#include <TervixFileHelperLibEx/Utilities.h>
#include <TervixFileHelperLibEx/VelkOSDir.h>

#include "PackageFiles.h"
#include "Xml.h"
#include "helperlib/util/Text.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>
#include <vector>

namespace TervixFileHelperLibEx {

namespace {

bool endsWithIgnoreCase(std::u16string_view text, std::u16string_view suffix) {
    return text.size() >= suffix.size() &&
           helperlib::equalsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

struct ContextFree {
    void operator()(xmlXPathContext* context) const { xmlXPathFreeContext(context); }
};
struct ObjectFree {
    void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};

// The value of the first child of the first node the expression selects; false when a step is
// missing.
bool selectValue(xmlXPathContext* context, const char* expression, std::string& value) {
    std::unique_ptr<xmlXPathObject, ObjectFree> result(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression), context));
    if (!result || result->type != XPATH_NODESET || result->nodesetval == nullptr || result->nodesetval->nodeNr == 0)
        return false;
    const xmlNode* first = result->nodesetval->nodeTab[0]->children;
    if (first == nullptr)
        return false;
    std::unique_ptr<xmlChar, helperlib::xml::TextFree> text(xmlNodeGetContent(first));
    if (!text)
        return false;
    value = reinterpret_cast<const char*>(text.get());
    return true;
}

} // namespace

std::u16string repairedFileName(std::u16string_view text) {
    if (text.empty())
        return {};
    BSTR copy = helperlib::newBSTR(text);
    if (copy == nullptr)
        throw std::bad_alloc();
    RepairFileName(&copy);
    std::u16string result(copy, SysStringLen(copy));
    SysFreeString(copy);
    return result;
}

void NormalizePathSeparators(std::u16string& path) {
    const bool network = path.starts_with(u"//");
    std::u16string result;
    result.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        result += path[i];
        if (path[i] == u'/' && i + 1 < path.size() && path[i + 1] == u'/')
            ++i;
    }
    if (network)
        result.insert(result.begin(), u'/');
    path = std::move(result);
}

std::u16string PackageCacheFolder() {
    std::u16string folder;
    VelkOSDir::GetAppDataLocalDir(folder, u"VELK/TervixPackageCache/", false);
    return folder;
}

std::u16string GenerateCachedPackageFilePath(std::u16string_view path) {
    std::u16string folder;
    VelkOSDir::GetAppDataLocalDir(folder, u"VELK/TervixPackageCache/CachedPKInfos/", false);
    std::u16string units(path);
    if (std::any_of(units.begin(), units.end(), [](char16_t c) { return c > 0xFF; })) {
        units.clear();
        for (const unsigned char byte : win32compat::toUTF8(path))
            units.push_back(byte);
    }
    BSTR encoded = EncodeFileNameBase64(units.c_str(), static_cast<long>(units.size()));
    if (encoded == nullptr)
        throw std::bad_alloc();
    const std::u16string text(encoded, SysStringLen(encoded));
    SysFreeString(encoded);
    for (std::size_t at = 0; at < text.size(); at += 40)
        folder.append(text, at, 40).push_back(u'/');
    return folder;
}

bool IsPackageCached(std::u16string_view name, std::u16string_view id, std::int32_t& created, std::u16string& folder) {
    const std::u16string cleanName = repairedFileName(name);
    const std::u16string suffix = (cleanName.empty() ? u"" : cleanName + u"_") + repairedFileName(id) + u".cacheinfo";
    // The first marker in name order whose name ends with the suffix.
    std::vector<std::filesystem::path> markers;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(helperlib::toPath(PackageCacheFolder()), error)) {
        if (endsWithIgnoreCase(helperlib::fromPath(entry.path().filename()), suffix) && entry.is_regular_file(error))
            markers.push_back(entry.path());
    }
    if (markers.empty())
        return false;
    std::sort(markers.begin(), markers.end());

    const helperlib::xml::Document doc = helperlib::xml::load(markers.front().string());
    if (!doc)
        return false;
    std::unique_ptr<xmlXPathContext, ContextFree> context(xmlXPathNewContext(doc.get()));
    if (!context)
        return false;
    std::string value;
    if (!selectValue(context.get(), "//VELK_PackageCacheInformation/Created", value))
        return false;
    std::int32_t markerTime = 0;
    if (!value.empty()) {
        const char* begin = value.data();
        const char* end = begin + value.size();
        while (begin != end && helperlib::isSpace(static_cast<char16_t>(*begin)))
            ++begin;
        if (begin != end && *begin == '+')
            ++begin;
        const auto [rest, status] = std::from_chars(begin, end, markerTime);
        if (status != std::errc() || std::any_of(rest, end, [](char c) { return !helperlib::isSpace(c); }))
            return false; // not a 32-bit number
    }
    if (markerTime < created)
        return false; // republished after it was unpacked
    created = markerTime;
    if (!selectValue(context.get(), "//VELK_PackageCacheInformation/UnpackedLocation", value))
        return false;
    folder = win32compat::toUTF16(value);
    return !folder.empty();
}

} // namespace TervixFileHelperLibEx
