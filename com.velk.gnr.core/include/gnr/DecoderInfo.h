#pragma once

#include "gnr/ContentType.h"
#include "gnr/Export.h"
#include "gnr/Object.h"
#include "gnr/Status.h"

#include <cstddef>

namespace gnr {

// Description of an installed decoder.
class GNR_API DecoderInfo : public Object {
public:
    // 30 "Illegal value." when the text is empty.
    virtual const wchar_t* getID(Status* status = nullptr) const = 0;
    virtual const wchar_t* getName(Status* status = nullptr) const = 0;
    virtual const wchar_t* getDescription(Status* status = nullptr) const = 0;
    virtual double getMerit(Status* status = nullptr) const = 0;
    virtual ContentType getType(Status* status = nullptr) const = 0;
    // Count 0 and null without icon lines; 30 and null for a null count pointer.
    virtual const char* const* getIconLines(size_t* count, Status* status = nullptr) const = 0;
    virtual const wchar_t* getExtensions(Status* status = nullptr) const = 0;
    virtual bool canHandleEmbeddedResources(Status* status = nullptr) const = 0;

protected:
    DecoderInfo() = default;
    DecoderInfo(const DecoderInfo&) = default;
    DecoderInfo& operator=(const DecoderInfo&) = default;
    ~DecoderInfo() override;
};

} // namespace gnr
