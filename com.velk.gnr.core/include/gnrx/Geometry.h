#pragma once

#include "gnr/Export.h"
#include "gnrx/Attributable.h"
#include "gnrx/BoundingBox.h"
#include "gnrx/Content.h"
#include "gnrx/URI.h"

#include <memory>
#include <vector>

namespace gnrx {

class Mesh;

// Decoded or generated geometry: the URI it came from, its meshes and its attributes.
class GNR_API Geometry : public Content, public Attributable {
public:
    ~Geometry() override;

    virtual BoundingBox getBoundingBox() const = 0;

    // A new shared reference to the URI.
    URIPtr getURI() const;
    const std::vector<std::shared_ptr<Mesh>>& getMeshes() const;

protected:
    // Keeps a shared reference to the URI; the mesh list starts empty.
    explicit Geometry(const URIPtr& uri);
    // Copies the URI reference and the mesh list.
    Geometry(const URIPtr& uri, const std::vector<std::shared_ptr<Mesh>>& meshes);

    URIPtr mURI;
    std::vector<std::shared_ptr<Mesh>> mMeshes;
};

} // namespace gnrx
