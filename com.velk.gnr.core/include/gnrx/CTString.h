#pragma once

#include "gnr/Export.h"
#include "gnrx/Content.h"

#include <memory>
#include <string>

namespace gnrx {

// A decoded text asset. The text never changes after decoding; all holders share it.
class GNR_API CTString : public Content {
public:
    ~CTString() override;

    virtual std::shared_ptr<const std::wstring> getString() const = 0;

protected:
    CTString();
};

} // namespace gnrx
