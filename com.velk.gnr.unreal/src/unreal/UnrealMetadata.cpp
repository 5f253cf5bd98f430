/*
 * Writes reports and attributes as text properties into the metadata element of the scene's root
 * actor, and gathers the rule attributes of leaf shapes into attribute maps.
 * createRootActorMetadata is the entry for the first task: the encoder's metadata option selects
 * the sources, and the helpers turn each value into text and attach it as a key-value property.
 * collectShapeAttributes works apart from that and fills a map keyed by shape id, one entry per
 * shape.
 */
#include "unreal/UnrealMetadata.h"

#include "unreal/UnrealConstants.h"
#include "unreal/UnrealEncoder.h"
#include "unreal/UnrealOptions.h"

#include "gnr/AttributeMapBuilder.h"

#include <string_view>

namespace unreal {

namespace {

constexpr std::wstring_view RULE_ATTRIBUTE_PREFIX = L"Default$";

const wchar_t* boolText(bool value) {
    return value ? L"True" : L"False";
}

// The items joined with ";" (none after the last).
template <class T, class Text> std::wstring joined(const T* values, std::size_t count, Text text) {
    std::wstring result;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            result += L';';
        result += text(values[i]);
    }
    return result;
}

// Turns an attribute of a known type into one string, arrays with ";" between the items: {1, 2.5}
// becomes "1.0;2.5". A null string or null array gives empty text, as does a type without a case
// here.
std::wstring valueText(const gnr::Attributable& attributes, const wchar_t* key) {
    std::size_t count = 0;
    switch (attributes.getType(key)) {
    case gnr::Attributable::PT_STRING: {
        const wchar_t* value = attributes.getString(key);
        return value != nullptr ? value : L"";
    }
    case gnr::Attributable::PT_FLOAT:
        return formatFloat(attributes.getFloat(key));
    case gnr::Attributable::PT_BOOL:
        return boolText(attributes.getBool(key));
    case gnr::Attributable::PT_INT:
        // Integers take the float format as well, so 3 reads "3.0"; a double holds each 32-bit
        // integer exactly.
        return formatFloat(static_cast<double>(attributes.getInt(key)));
    case gnr::Attributable::PT_STRING_ARRAY: {
        const wchar_t* const* values = attributes.getStringArray(key, &count);
        // The count is trusted only with a non-null array; otherwise 0 keeps the loop from
        // touching the pointer.
        return joined(values, values != nullptr ? count : 0,
                      [](const wchar_t* v) { return std::wstring(v != nullptr ? v : L""); });
    }
    case gnr::Attributable::PT_FLOAT_ARRAY: {
        const double* values = attributes.getFloatArray(key, &count);
        return joined(values, values != nullptr ? count : 0, formatFloat);
    }
    case gnr::Attributable::PT_BOOL_ARRAY: {
        const bool* values = attributes.getBoolArray(key, &count);
        return joined(values, values != nullptr ? count : 0, [](bool v) { return std::wstring(boolText(v)); });
    }
    case gnr::Attributable::PT_INT_ARRAY: {
        const std::int32_t* values = attributes.getIntArray(key, &count);
        return joined(values, values != nullptr ? count : 0,
                      [](std::int32_t v) { return formatFloat(static_cast<double>(v)); });
    }
    default:
        return {};
    }
}

} // namespace

std::wstring formatFloat(double value) {
    // The 1 is the least number of decimals: 3 gives "3.0", and 2.5 stays "2.5".
    return FString::SanitizeFloat(value, 1).str();
}

void addKeyValueProperty(IDatasmithMetaDataElement& metadata, const wchar_t* key, const wchar_t* value) {
    const TSharedRef<IDatasmithKeyValueProperty> property = FDatasmithSceneFactory::CreateKeyValueProperty(key);
    property->SetValue(value);
    metadata.AddProperty(property);
}

void collectShapeAttributes(const gnrx::Shape& leaf, ShapeAttributes& shapeAttributes) {
    const std::uint32_t id = leaf.getID();
    // The first call for an id wins; later calls return before a builder is created.
    if (shapeAttributes.count(id) != 0)
        return;
    gnr::AttributeMapBuilder* builder = gnr::AttributeMapBuilder::create();
    try {
        for (const std::wstring& key : leaf.getKeys()) {
            // Only keys starting with the prefix are kept, and they lose it: "Default$height" is
            // stored as "height".
            if (key.compare(0, RULE_ATTRIBUTE_PREFIX.size(), RULE_ATTRIBUTE_PREFIX) != 0)
                continue;
            const std::wstring name = key.substr(RULE_ATTRIBUTE_PREFIX.size());
            switch (leaf.getType(key)) {
            case gnr::Attributable::PT_FLOAT:
                builder->setFloat(name.c_str(), leaf.getFloat(key));
                break;
            case gnr::Attributable::PT_BOOL:
                // Booleans are stored as the floats 1.0 and 0.0, so a reader of the map finds them
                // under the float type.
                builder->setFloat(name.c_str(), leaf.getBool(key) ? 1.0 : 0.0);
                break;
            case gnr::Attributable::PT_STRING:
                builder->setString(name.c_str(), leaf.getString(key).c_str());
                break;
            // Other types, integers and arrays among them, are left out of the map.
            default:
                break;
            }
        }
        shapeAttributes.emplace(id, builder->createAttributeMap());
    } catch (...) {
        // The builder is released by an explicit call and not by a destructor, so both the failing
        // and the normal path need their own destroy.
        builder->destroy();
        throw;
    }
    builder->destroy();
}

void addAttributeProperties(IDatasmithMetaDataElement& metadata, const gnr::Attributable& attributes) {
    std::size_t count = 0;
    const wchar_t* const* keys = attributes.getKeys(&count);
    if (keys == nullptr)
        return;
    for (std::size_t i = 0; i < count; ++i) {
        const std::wstring_view key = keys[i];
        // Tested on the full key, before the path is cut off: a hidden prefix that appears only
        // after a slash does not hide the attribute.
        if (key.substr(0, HIDDEN_ATTRIBUTE_PREFIX.size()) == HIDDEN_ATTRIBUTE_PREFIX)
            continue;
        // Keeps what follows the last slash, so "Facade/Wall/height" becomes "height", while a key
        // without a slash stays whole. Keys that differ only in their path end up under the same
        // property name, each with its own property.
        const std::size_t slash = key.find_last_of(L'/');
        const FString name = FDatasmithUtils::SanitizeObjectName(
            std::wstring(slash == std::wstring_view::npos ? key : key.substr(slash + 1)));
        addKeyValueProperty(metadata, *name, valueText(attributes, keys[i]).c_str());
    }
}

void addReportProperties(IDatasmithMetaDataElement& metadata, const std::shared_ptr<gnrx::Reports>& reports) {
    if (!reports)
        return;
    // Null keys and null string values become empty text. Unlike attribute keys, report keys are
    // used as they are, without cutting or sanitizing.
    const auto nameOf = [](const gnrx::Reports::Key& key) { return key ? key->c_str() : L""; };
    for (const auto& [key, value] : reports->floats)
        addKeyValueProperty(metadata, nameOf(key), formatFloat(value).c_str());
    for (const auto& [key, value] : reports->strings)
        addKeyValueProperty(metadata, nameOf(key), value ? value->c_str() : L"");
    for (const auto& [key, value] : reports->bools)
        addKeyValueProperty(metadata, nameOf(key), boolText(value));
}

void createRootActorMetadata(UnrealEncoder& encoder, const TSharedRef<IDatasmithActorElement>& rootActor,
                             const std::shared_ptr<gnrx::Reports>& reports, const gnr::AttributeMap* attributes) {
    const TSharedRef<IDatasmithMetaDataElement> metadata = FDatasmithSceneFactory::CreateMetaData(rootActor->GetName());
    metadata->SetAssociatedElement(rootActor);
    const std::int32_t option = encoder.metadata();
    // With METADATA_ALL the reports come first and the attributes after them.
    if (option == METADATA_REPORTS || option == METADATA_ALL)
        addReportProperties(*metadata, reports);
    if ((option == METADATA_ATTRIBUTES || option == METADATA_ALL) && attributes != nullptr)
        addAttributeProperties(*metadata, *attributes);
    // Added whatever the option, so the root actor gets a metadata element even when no property
    // was written.
    encoder.scene()->AddMetaData(metadata);
}

} // namespace unreal
