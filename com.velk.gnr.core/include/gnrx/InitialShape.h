#pragma once

#include "gnr/Export.h"
#include "gnr/InitialShape.h"
#include "gnrx/Geometry.h"
#include "gnrx/ResolveMap.h"

#include <memory>
#include <string>

namespace gnrx {

// The extension side of an initial shape: its geometry, the warnings recorded while it was
// built, and its resolve map as an extension object.
class GNR_API InitialShape : public gnr::InitialShape {
public:
    InitialShape(const InitialShape& other);

    virtual std::shared_ptr<Geometry> getGeometry() const = 0;
    virtual const std::wstring& getWarnings() const = 0;
    // The resolve map when it is one of this runtime, else null.
    const ResolveMap* getResolveMap() const override = 0;

protected:
    InitialShape();
    ~InitialShape() override = default;
};

} // namespace gnrx
