#include "rulefile/SRBImpl.h"

namespace gnrx {

SRB::~SRB() = default;

SRB* SRB::create() {
    return new SRBImpl();
}

} // namespace gnrx

SRBImpl::~SRBImpl() = default;
