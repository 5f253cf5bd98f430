#pragma once

// The base of the library's geometry and material encoders: the encoder's own info and the
// initial-shape attributes it requires (mandatory) or reads when present (optional), checked by
// validate before a shape is encoded.

#include "gnr/Attributable.h"
#include "gnr/AttributeMap.h"
#include "gnr/Callbacks.h"
#include "gnr/EncoderInfo.h"
#include "gnrx/Encoder.h"
#include "gnrx/GNRUtils.h"
#include "gnrx/GenerateContext.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace common {

using AttributeEntry = std::pair<std::wstring, gnr::Attributable::PrimitiveType>;
using AttributeList = std::vector<AttributeEntry>;

// The runtime's info of the encoder id. No info (the runtime is not running, or the id is not
// registered) throws gnrx::StatusException with the status the runtime reported.
gnrx::GNRUtils::ObjectPtr<const gnr::EncoderInfo> obtainEncoderInfo(const std::wstring& id);

// Sorts the info's initial-shape attributes, in the info's order, into those annotated
// "@Mandatory" and the others.
void collectInitialShapeAttributes(const gnr::EncoderInfo& info, AttributeList& mandatory, AttributeList& optional);

// True when every entry of the list is among the attributes with its type. Logs the first
// problem, at error level for the mandatory list and as a warning for the optional one.
bool checkInitialShapeAttributes(const std::wstring& encoderId, const gnr::Attributable& attributes,
                                 const AttributeList& list, bool mandatory);

// Warns about the values of the options that the encoder's option table would not take
// (checkOptionValues, common/OptionTable.h): options given without validation keep them and
// the encoder reads its defaults in their place.
void warnAboutOptionValues(const std::wstring& encoderId, const gnr::AttributeMap* options);

// validate over the shape of the index: false without an attribute map, else the mandatory
// check's result (the optional check runs too, for its warnings).
bool validateInitialShape(const std::wstring& encoderId, const gnrx::GenerateContext& context,
                          std::size_t initialShapeIndex, const AttributeList& mandatory, const AttributeList& optional);

} // namespace common

// E is the concrete encoder.
template <class E> class EncoderBase : public gnrx::GeometryEncoder {
public:
    EncoderBase(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks)
        : gnrx::GeometryEncoder(id, options, callbacks), info(common::obtainEncoderInfo(id)) {
        collectInitialShapeAttributes();
        common::warnAboutOptionValues(id, options);
    }
    ~EncoderBase() override = default;
    EncoderBase(const EncoderBase&) = delete;
    EncoderBase& operator=(const EncoderBase&) = delete;

    bool validate(gnrx::GenerateContext& context, std::size_t initialShapeIndex) const override {
        return common::validateInitialShape(getID(), context, initialShapeIndex, mandatoryAttributes,
                                            optionalAttributes);
    }

protected:
    void collectInitialShapeAttributes() {
        common::collectInitialShapeAttributes(*info, mandatoryAttributes, optionalAttributes);
    }
    bool checkInitialShapeAttributes(const gnr::Attributable& attributes, const common::AttributeList& list,
                                     bool mandatory) const {
        return common::checkInitialShapeAttributes(getID(), attributes, list, mandatory);
    }

    // Declared in this order: destroyed lists first, then the info.
    gnrx::GNRUtils::ObjectPtr<const gnr::EncoderInfo> info;
    common::AttributeList mandatoryAttributes;
    common::AttributeList optionalAttributes;
};
