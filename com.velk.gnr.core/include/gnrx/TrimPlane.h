#pragma once

#include "gnr/Export.h"
#include "gnrx/Mesh.h"

#include <memory>
#include <vector>

namespace gnrx {

// A clipping plane of a shape as encoders see it: the edge it was made from, its three flags and
// a mesh of the plane polygon. Immutable.
class GNR_API TrimPlane {
public:
    class GNR_API Payload {
    public:
        // The two end points of the edge: first x, y, z, then second x, y, z.
        std::vector<double> origEdgeCoords;
        bool horizontal = false;
        bool vertical = false;
        bool limited = false;
        std::shared_ptr<Mesh> mesh;
    };

    virtual ~TrimPlane();
    TrimPlane(const TrimPlane&) = delete;
    TrimPlane& operator=(const TrimPlane&) = delete;

    bool isHorizontal() const;
    bool isVertical() const;
    bool isLimited() const;
    std::shared_ptr<Mesh> getMesh() const;
    const std::vector<double>& getOrigEdgeCoords() const;

protected:
    // Takes the payload over.
    explicit TrimPlane(Payload* payload);

    Payload* mPayload;
};

} // namespace gnrx
