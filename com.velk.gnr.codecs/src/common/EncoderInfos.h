#pragma once

// What the codecs' info builders share: the owner of a built info, and the steps that make an
// info's default options, validator and annotations from the codec's option table. Each codec's
// builder lives in its folder (<format>/<Format>EncoderInfo.cpp); the builders and ids of the
// encoders that came before the folders keep their names in namespace common, declared in their
// folder's <Format>EncoderInfo.h.

#include "common/OptionTable.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnr/EncoderInfo.h"
#include "gnrx/EncodeOptionsValidator.h"
#include "gnrx/EncoderInfoBuilder.h"
#include "gnrx/GNRUtils.h"

#include <memory>
#include <span>
#include <string>

namespace common {

using EncoderInfoPtr = std::unique_ptr<const gnr::EncoderInfo, gnrx::GNRUtils::ObjectDestroyer>;
using OptionsBuilderPtr = gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>;

OptionsBuilderPtr newOptionsBuilder();

// The table's defaults as the info's default options, then the validator (none when null),
// then the table's annotations. The validator is run behind checkOptionValues over the table:
// values of the wrong type and texts that are none of an option's enumerants are warned about
// under the encoder's id and replaced by their defaults before it sees them. The table is also
// registered for the id (findOptionTable).
void setOptionTable(gnrx::EncoderInfoBuilder& info, const std::wstring& encoderId, std::span<const OptionRow> rows,
                    std::shared_ptr<gnrx::EncodeOptionsValidator> validator);

// The info of the builder, owned.
EncoderInfoPtr createInfo(gnrx::EncoderInfoBuilder& info);

} // namespace common
