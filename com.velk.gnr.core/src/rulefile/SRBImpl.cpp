/*
 * Hands out rule-file content objects through the abstract SRB interface.
 */
#include "rulefile/SRBImpl.h"

namespace gnrx {

SRB::~SRB() = default;

SRB* SRB::create() {
    return new core::SRBImpl();
}

} // namespace gnrx

core::SRBImpl::~SRBImpl() = default;
