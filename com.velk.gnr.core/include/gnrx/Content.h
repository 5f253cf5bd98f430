#pragma once

#include "gnr/Export.h"

namespace gnrx {

// Base of every content object that decoders produce and encoders consume (geometry, meshes,
// materials, textures, compiled rule files, strings, tables). Shared through std::shared_ptr.
class GNR_API Content {
public:
    Content();
    virtual ~Content();
};

// Content that can be compared and sorted (materials, textures, shaders). equals and == give the
// same answer, != their negation, and < is a strict weak order.
class GNR_API ComparableContent : public Content {
public:
    ComparableContent();
    ~ComparableContent() override;

    virtual bool equals(const ComparableContent& other) const = 0;
    virtual bool operator==(const ComparableContent& other) const = 0;
    virtual bool operator!=(const ComparableContent& other) const = 0;
    virtual bool operator<(const ComparableContent& other) const = 0;
};

} // namespace gnrx
