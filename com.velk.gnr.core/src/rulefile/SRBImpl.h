#pragma once

#include "gnrx/SRB.h"
#include "rulefile/SRB.h"

#include <memory>

namespace core {

// The content object of a compiled rule file: a shared reference to the loaded rule file, which
// derivations take further references to.
class SRBImpl final : public gnrx::SRB {
public:
    SRBImpl() : mSRB(std::make_shared<srb::SRB>()) {}
    ~SRBImpl() override;

    const std::shared_ptr<srb::SRB>& getSRB() const { return mSRB; }

private:
    std::shared_ptr<srb::SRB> mSRB;
};

} // namespace core
