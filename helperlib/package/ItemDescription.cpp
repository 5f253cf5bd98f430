#include <TervixFileHelperLibEx/JsonReaders.h>
#include <TervixFileHelperLibEx/PackageHelper.h>
#include <TervixFileHelperLibEx/Utilities.h>

#include "PackageFiles.h"
#include "SevenZipReader.h"
#include "Xml.h"
#include "helperlib/util/Text.h"

#include "gnrarchive/Extraction.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <new>

namespace TervixFileHelperLibEx {

using helperlib::view;

namespace {

constexpr const char16_t* DESCRIPTION_ITEM = u"velkinfo\\iteminfo.xml";
constexpr const char16_t* DESCRIPTION_FALLBACK = u"iteminfo.json";
constexpr const char16_t* THUMBNAIL_ITEM = u"velkinfo\\thumbnail\\thumbnail.png";
constexpr const char16_t* THUMBNAIL_FALLBACK = u"thumbnail.png";

void setText(BSTR* slot, std::u16string_view text) {
    if (slot == nullptr)
        return;
    BSTR fresh = helperlib::newBSTR(text);
    if (fresh == nullptr)
        throw std::bad_alloc();
    SysFreeString(*slot);
    *slot = fresh;
}

struct Text {
    BSTR value = nullptr;
    ~Text() { SysFreeString(value); }
    std::u16string_view str() const { return std::u16string_view(value, SysStringLen(value)); }
};

// The member's text, "" when it cannot be read.
std::u16string jsonMember(LPCWSTR file, LPCWSTR member) {
    Text value;
    if (!ReadStringFromJSON(file, member, &value.value))
        return {};
    return std::u16string(value.str());
}

} // namespace

int CInternalPackageHelper::ReadItemDescriptionFile(LPCWSTR file, BSTR* snippet, BSTR* description,
                                                    BSTR* accessInformation, BSTR* licenseInfo, BSTR* tags) {
    if (IsURL(file))
        return 0;
    if (m_bItemInfoIsJSON) {
        const std::u16string summary = jsonMember(file, u"summary");
        if (summary.empty())
            return 0;
        setText(snippet, summary);
        setText(description, jsonMember(file, u"description"));
        setText(tags, jsonMember(file, u"tags"));
        return 1;
    }
    const std::u16string_view path = view(file);
    if (path.empty())
        return 0;
    const helperlib::xml::Document doc = helperlib::xml::load(win32compat::toUTF8(path));
    if (!doc)
        return 0;
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (root == nullptr)
        return 0;
    struct Slot {
        const char16_t* element;
        BSTR* output;
    };
    const Slot slots[] = {{u"snippet", snippet},
                          {u"description", description},
                          {u"accessinformation", accessInformation},
                          {u"licenseinfo", licenseInfo},
                          {u"tags", tags}};
    std::string value;
    for (const xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE || child->name == nullptr || child->name[0] == 0)
            continue;
        std::string name;
        if (child->ns != nullptr && child->ns->prefix != nullptr)
            name = reinterpret_cast<const char*>(child->ns->prefix) + std::string(":");
        name += reinterpret_cast<const char*>(child->name);
        const std::u16string element = win32compat::toUTF16(name);
        for (const Slot& slot : slots) {
            if (helperlib::equalsIgnoreCase(element, slot.element) && helperlib::xml::nodeValue(child->children, value))
                setText(slot.output, win32compat::toUTF16(value));
        }
    }
    return 1;
}

HRESULT CInternalPackageHelper::GetPackageItemDescription(LPCWSTR path, velkPackageInfo property, VARIANT* value) {
    if (value == nullptr)
        return E_POINTER;
    try {
        const std::u16string_view extension = helperlib::pathExtension(view(path));
        if (helperlib::isInfoFileExtension(extension) || !helperlib::isPackageExtension(extension) || IsURL(path))
            return E_INVALIDARG;
        const HRESULT checked = CheckPackageFileCompressionType(path);
        if (FAILED(checked))
            return checked;

        const bool thumbnail = property == velkPackageInfoThumbnail;
        const char16_t* item = thumbnail ? THUMBNAIL_ITEM : DESCRIPTION_ITEM;
        m_bItemInfoIsJSON = false;
        // The file handed out (14, 15) or read and removed (9 to 13).
        std::string result;
        if (m_nArchiveKind == 2 || thumbnail) {
            velkSevenZip::C7ZipReader reader;
            const HRESULT initialized = reader.Initialize();
            if (FAILED(initialized))
                return initialized;
            const bool opened = SUCCEEDED(reader.Open(path));
            if (!reader.HasItem(item))
                item = thumbnail ? THUMBNAIL_FALLBACK : DESCRIPTION_FALLBACK;
            const std::int32_t index = reader.FindItem(item);
            // Each request extracts into a folder of its own.
            helperlib::PrivateFolder extraction;
            if (opened && index >= 0 && extraction.made() &&
                SUCCEEDED(reader.ExtractItem(item, win32compat::toUTF16(extraction.path()).c_str()))) {
                std::string extracted = extraction.path();
                for (const std::string& part :
                     gnrarchive::itemPathComponents(win32compat::toUTF8(reader.ItemPath(index))))
                    extracted += part + "/";
                extracted.pop_back();
                const std::string unique =
                    helperlib::makeUniqueFile(helperlib::processTempFolder(), thumbnail ? "thu" : "ite", ".tmp");
                if (!unique.empty()) {
                    if (::chmod(extracted.c_str(), 0600) == 0 && ::rename(extracted.c_str(), unique.c_str()) == 0) {
                        result = unique;
                        if (std::u16string_view(item).find(u".json") != std::u16string_view::npos)
                            m_bItemInfoIsJSON = true;
                    } else {
                        ::unlink(unique.c_str());
                    }
                }
            }
        }

        VARIANT answer;
        VariantInit(&answer);
        if (property == velkPackageInfoItemInfoFile || thumbnail) {
            answer.vt = VT_BSTR;
            answer.bstrVal = helperlib::newBSTR(win32compat::toUTF16(result));
            if (answer.bstrVal == nullptr) {
                if (!result.empty())
                    ::unlink(result.c_str());
                return E_OUTOFMEMORY;
            }
            VariantClear(value);
            *value = answer;
            return S_OK;
        }

        helperlib::FileRemover read{result};
        Text snippet, description, access, license, tags;
        for (Text* t : {&snippet, &description, &access, &license, &tags}) {
            t->value = helperlib::newBSTR(u"");
            if (t->value == nullptr)
                return E_OUTOFMEMORY;
        }
        const std::u16string file = win32compat::toUTF16(result);
        if (ReadItemDescriptionFile(file.c_str(), &snippet.value, &description.value, &access.value, &license.value,
                                    &tags.value) == 0)
            return E_FAIL;
        const Text* chosen = nullptr;
        switch (property) {
        case velkPackageInfoSnippet:
            chosen = &snippet;
            break;
        case velkPackageInfoDescription:
            chosen = &description;
            break;
        case velkPackageInfoAccessInformation:
            chosen = &access;
            break;
        case velkPackageInfoLicenseInfo:
            chosen = &license;
            break;
        case velkPackageInfoTags:
            chosen = &tags;
            break;
        default:
            return E_INVALIDARG;
        }
        answer.vt = VT_BSTR;
        answer.bstrVal = helperlib::newBSTR(chosen->str());
        if (answer.bstrVal == nullptr)
            return E_OUTOFMEMORY;
        VariantClear(value);
        *value = answer;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace TervixFileHelperLibEx
