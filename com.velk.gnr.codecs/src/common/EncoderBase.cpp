/*
 * Supplies the checks an encoder runs on its own description, its options and the initial shapes
 * it is given. The attribute keys of the encoder info are first split into a mandatory and an
 * optional list; each shape is later compared with both. Only the mandatory comparison decides
 * whether a shape is accepted, while the optional one serves for its log output.
 */
#include "common/EncoderBase.h"

#include "common/EncoderUtils.h"
#include "common/OptionTable.h"

#include "gnr/ExtensionQueries.h"
#include "gnrx/InitialShape.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"

#include <cstdint>
#include <set>

namespace common {

namespace {

const wchar_t* const MANDATORY_ANNOTATION = L"@Mandatory";

} // namespace

gnrx::GNRUtils::ObjectPtr<const gnr::EncoderInfo> obtainEncoderInfo(const std::wstring& id) {
    gnr::Status status = gnr::STATUS_OK;
    gnrx::GNRUtils::ObjectPtr<const gnr::EncoderInfo> info(gnr::createEncoderInfo(id.c_str(), &status));
    // A null info can come with an OK status; it is replaced so that the exception never carries a
    // success code.
    if (!info)
        throw gnrx::StatusException(status == gnr::STATUS_OK ? gnr::STATUS_ENCODER_NOT_FOUND : status);
    return info;
}

void collectInitialShapeAttributes(const gnr::EncoderInfo& info, AttributeList& mandatory, AttributeList& optional) {
    std::size_t count = 0;
    gnr::Status status = gnr::STATUS_OK;
    const wchar_t* const* keys = info.getInitialShapeAttributeKeys(&count, &status);
    // Without keys both lists stay as they were, and an empty list later passes every check.
    if (keys == nullptr || status != gnr::STATUS_OK)
        return;
    for (std::size_t i = 0; i < count; ++i) {
        const gnr::Attributable::PrimitiveType type = info.getOptionType(keys[i]);
        AttributeList& list = findAnnotation(info, keys[i], MANDATORY_ANNOTATION) != nullptr ? mandatory : optional;
        list.emplace_back(keys[i], type);
    }
}

void warnAboutOptionValues(const std::wstring& encoderId, const gnr::AttributeMap* options) {
    checkOptionValues(encoderId, options, findOptionTable(encoderId), nullptr);
}

bool checkInitialShapeAttributes(const std::wstring& encoderId, const gnr::Attributable& attributes,
                                 const AttributeList& list, bool mandatory) {
    // Nothing is required, so even a shape without any attributes passes.
    if (list.empty())
        return true;
    const gnr::LogLevel level = mandatory ? gnr::LOG_ERROR : gnr::LOG_WARNING;

    std::size_t count = 0;
    // Without keys the count becomes 0, and because the list is not empty here, the size test
    // below returns before the null pointer could reach the set.
    const wchar_t* const* keys = attributes.getKeys(&count);
    if (keys == nullptr)
        count = 0;
    // A quick test that can only reject: 2 attributes cannot cover a list of 3. Having more than
    // the list asks for is fine, and equal counts still need the comparison by name.
    if (count < list.size()) {
        const char* format =
            mandatory
                ? "%s: initial shape attributes: mandatory attribute count mismatch (mandatory %d > available %d)!"
                : "%s: initial shape attributes: optional attribute count mismatch (optional %d > available %d)!";
        gnrx::LogFormatter(level, format) % encoderId % static_cast<std::uint64_t>(list.size()) %
            static_cast<std::uint64_t>(count);
        return false;
    }

    // Copies the names into a set so that they are compared as text, not as pointers, and the
    // order of the shape's keys does not matter.
    const std::set<std::wstring> available(keys, keys + count);
    for (const auto& [key, type] : list) {
        if (available.count(key) == 0) {
            gnrx::LogFormatter(level, mandatory ? "%s: mandatory initial shape attribute '%s' is missing."
                                                : "%s: optional initial shape attribute '%s' is missing.") %
                encoderId % key;
            return false;
        }
        // Asked only once the name is known to exist, so a missing attribute is reported as
        // missing and not as a type mismatch.
        if (attributes.getType(key.c_str()) != type) {
            gnrx::LogFormatter(level, mandatory ? "%s: type mismatch for mandatory initial shape attribute '%s'"
                                                : "%s: type mismatch for optional initial shape attribute '%s'") %
                encoderId % key;
            return false;
        }
    }
    return true;
}

bool validateInitialShape(const std::wstring& encoderId, const gnrx::GenerateContext& context,
                          std::size_t initialShapeIndex, const AttributeList& mandatory,
                          const AttributeList& optional) {
    // The index is tested before the shape is fetched. This case and a shape without attributes
    // return false without logging anything here.
    if (initialShapeIndex >= context.getInitialShapeCount())
        return false;
    const gnrx::InitialShape* shape = context.getInitialShape(initialShapeIndex);
    const gnr::AttributeMap* attributes = shape != nullptr ? shape->getAttributeMap() : nullptr;
    if (attributes == nullptr)
        return false;
    const bool result = checkInitialShapeAttributes(encoderId, *attributes, mandatory, true);
    // The result is dropped on purpose: a missing optional attribute is logged as a warning but
    // does not reject the shape.
    checkInitialShapeAttributes(encoderId, *attributes, optional, false);
    return result;
}

} // namespace common
