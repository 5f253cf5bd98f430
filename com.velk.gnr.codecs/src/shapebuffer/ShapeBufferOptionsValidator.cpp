#include "shapebuffer/ShapeBufferOptionsValidator.h"

void ShapeBufferOptionsValidator::validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& /*options*/,
                                           gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& /*builder*/,
                                           std::shared_ptr<gnrx::OptionStates>& /*states*/) {}
