#pragma once

// Metadata elements: leaf attributes collected per shape id, attribute maps and reports as
// key-value properties, and the root actor's metadata element.

#include "datasmith/DatasmithElements.h"
#include "gnr/AttributeMap.h"
#include "gnrx/Reports.h"
#include "gnrx/Shape.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace unreal {

class UnrealEncoder;

using ShapeAttributes = std::unordered_map<std::uint32_t, const gnr::AttributeMap*>;

// FString::SanitizeFloat(value, 1) as a wide string ("3.0", in any locale).
std::wstring formatFloat(double value);

// A property of the name holding the text, added to the metadata element.
void addKeyValueProperty(IDatasmithMetaDataElement& metadata, const wchar_t* key, const wchar_t* value);

// The leaf's "Default$" attributes under their names (bools as the floats 1 and 0; types other
// than float, bool and string left out) as a map under the leaf's id; an id keeps its first map.
void collectShapeAttributes(const gnrx::Shape& leaf, ShapeAttributes& shapeAttributes);

// One property per key not beginning with "/qn/", named by the key's last "/" piece (sanitised),
// its text by the attribute's type (arrays joined with ";"; other types an empty text).
void addAttributeProperties(IDatasmithMetaDataElement& metadata, const gnr::Attributable& attributes);

// Float, then string, then bool reports, each under its key unchanged.
void addReportProperties(IDatasmithMetaDataElement& metadata, const std::shared_ptr<gnrx::Reports>& reports);

// The root actor's metadata element: reports with the metadata option reports or all, then the
// initial shape's attributes with attributes or all; added to the scene.
void createRootActorMetadata(UnrealEncoder& encoder, const TSharedRef<IDatasmithActorElement>& rootActor,
                             const std::shared_ptr<gnrx::Reports>& reports, const gnr::AttributeMap* attributes);

} // namespace unreal
