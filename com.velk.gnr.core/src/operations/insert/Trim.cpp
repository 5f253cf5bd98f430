#include "operations/insert/Trim.h"

#include "shape/AxisFrame.h"

#include "gnr/LogLevel.h"
#include "gnrx/LogFormatter.h"

#include "util/Geometry.h"
#include "util/mesh/CutByField.h"
#include "util/mesh/TrimByPlanes.h"

#include <array>
#include <cmath>
#include <memory>

namespace core::ops {

namespace {

using util::Matrixf;
using util::Vector3f;

constexpr const char* TRIMMED_AWAY_NAME = "empty asset after trim";

float& component(Vector3f& v, int i) {
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

// The scope frames of the trimmer: A (the scope in pivot coordinates, without size), its inverse
// and Z (the size alone).
struct ScopeFrames {
    Matrixf scope;
    Matrixf inverse;
    Matrixf size;
};

ScopeFrames framesOf(const Shape& shape) {
    ScopeFrames f;
    f.scope = Matrixf::identity();
    Matrixf::translate(f.scope, shape.scopeTranslation);
    Matrixf::rotateEuler(f.scope, shape.scopeRotation);
    f.inverse = Matrixf::invertOrThrow(f.scope);
    shape.getScopeSizeTrafo(f.size);
    return f;
}

bool applies(const Shape& shape, const util::TrimPlane& plane) {
    return (shape.trimHorizontal && plane.isHorizontal) || (shape.trimVertical && plane.isVertical);
}

// The whole plane in scope coordinates (a, b, c, d), the kept side positive.
bool scopePlaneOf(const util::TrimPlane& plane, const Matrixf& inverse, std::array<float, 4>& out) {
    if (plane.faces.empty() || plane.faces.front().indices.empty())
        return false;
    const Vector3f n = plane.faces.front().normal;
    const Vector3f p0 = plane.vertices.at(plane.faces.front().indices.front());
    Matrixf normalFrame;
    Matrixf::cofactors(inverse, normalFrame);
    Vector3f moved = mapVector(normalFrame, n);
    float len;
    Vector3f::normalizeGetLength(moved, len);
    const float along = Vector3f::dot(n, p0);
    const Vector3f foot = mapPoint(inverse, Vector3f{n.x * along, n.y * along, n.z * along});
    out = {moved.x, moved.y, moved.z, -Vector3f::dot(moved, foot)};
    return true;
}

void trimAway(Shape& shape) {
    shape.geometry.reset(new util::Geometry(TRIMMED_AWAY_NAME, std::make_unique<util::Mesh>(TRIMMED_AWAY_NAME)));
    shape.scopeSize = Vector3f{0, 0, 0};
}

} // namespace

void trim(Shape& shape) {
    if (shape.trimPlanes.empty() || !shape.geometry)
        return;
    ScopeFrames frames = framesOf(shape);

    // Whole planes, one after another, each followed by a refit of the scope.
    std::size_t limitedCount = 0;
    bool anyWholeApplied = false;
    for (const auto& plane : shape.trimPlanes) {
        if (plane->isLimited) {
            ++limitedCount;
            continue;
        }
        if (!applies(shape, *plane))
            continue;
        anyWholeApplied = true;
        std::array<float, 4> p;
        if (!scopePlaneOf(*plane, frames.inverse, p))
            continue;
        util::GeometryPtr copy;
        const int side = shape.geometry->classifyAgainstPlane(frames.size, shape.geometry->getFitTrafo(), p, &copy);
        if (side == 0)
            continue;
        if (side == 1) {
            trimAway(shape);
            return;
        }
        if (!copy) {
            Matrixf placed;
            Matrixf::multiply(placed, frames.size, shape.geometry->getFitTrafo());
            copy.reset(new util::Geometry(*shape.geometry, placed));
        }
        for (std::size_t i = 0; i < copy->getMeshCount(); ++i)
            util::mesh::trimByPlane(copy->getMesh(i), p[0], p[1], p[2], p[3]);
        copy->removeFacelessMeshes();
        // Nothing with faces is left (an asset of lines only, say): refitting the empty box
        // would write infinite sizes.
        if (copy->getMeshCount() == 0) {
            trimAway(shape);
            return;
        }
        shape.geometry = std::move(copy);
        const std::array<float, 6> box = shape.geometry->getBoundingBox();
        Vector3f origin{box[0], box[1], box[2]};
        Vector3f extent{box[3] - box[0], box[4] - box[1], box[5] - box[2]};
        int negativeAxes = 0;
        bool mirrored[3] = {false, false, false};
        for (int a = 0; a < 3; ++a) {
            if (component(shape.scopeSize, a) < 0.0f) {
                component(origin, a) = box[static_cast<std::size_t>(3 + a)];
                component(extent, a) = -component(extent, a);
                mirrored[a] = true;
                ++negativeAxes;
            }
        }
        shape.translateScope(origin);
        shape.scopeSize = extent;
        // A negative size mirrors the geometry inside the scope, so every negative axis is
        // flipped back; with an even count the flips amount to a rotation, and without them the
        // kept part would turn half-way round in the scope.
        if (negativeAxes > 0) {
            Matrixf flip = Matrixf::identity();
            for (int a = 0; a < 3; ++a)
                flip.m[static_cast<std::size_t>(5 * a)] = mirrored[a] ? -1.0f : 1.0f;
            shape.geometry.reset(new util::Geometry(*shape.geometry, flip));
        }
        frames = framesOf(shape);
    }
    if (limitedCount == 0)
        return;

    // Limited planes are cut as groups: the runs between two whole planes of which one applies,
    // or, when every plane is limited and both switches are on, all planes together.
    std::vector<std::vector<util::TrimPlane>> groups;
    const std::size_t count = shape.trimPlanes.size();
    auto addGroup = [&](std::size_t first, std::size_t length) {
        std::vector<util::TrimPlane> group;
        group.reserve(length);
        for (std::size_t k = 0; k < length; ++k)
            group.emplace_back(*shape.trimPlanes[(first + k) % count], frames.inverse);
        groups.push_back(std::move(group));
    };
    if (anyWholeApplied) {
        std::size_t start = 0;
        while (shape.trimPlanes[start]->isLimited)
            ++start;
        std::size_t i = start;
        std::size_t budget = 2 * count;
        do {
            std::size_t j = (i + 1) % count;
            std::size_t run = 0;
            bool lost = false;
            while (shape.trimPlanes[j]->isLimited) {
                ++run;
                j = (j + 1) % count;
                if (--budget == 0) {
                    lost = true;
                    break;
                }
            }
            if (lost || --budget == 0) {
                // A sound walk always comes back to its start; keep what the whole planes left.
                gnrx::LogFormatter(gnr::LOG_ERROR, "Internal error in trimmer.");
                return;
            }
            if (run > 0 && (applies(shape, *shape.trimPlanes[i]) || applies(shape, *shape.trimPlanes[j])))
                addGroup(i + 1, run);
            i = j;
        } while (i != start);
    } else if (limitedCount == count && shape.trimHorizontal && shape.trimVertical) {
        addGroup(0, count);
    }
    if (groups.empty())
        return;

    Matrixf placed;
    Matrixf::multiply(placed, frames.size, shape.geometry->getFitTrafo());
    util::GeometryPtr trimmed(new util::Geometry(*shape.geometry, placed));
    int result = 1;
    for (std::size_t m = 0; m < trimmed->getMeshCount(); ++m) {
        const int r = static_cast<int>(util::mesh::trimByPlanes(trimmed->getMesh(m), groups));
        result = m == 0 ? r : (result == r ? result : 2);
    }
    if (result != 0)
        trimmed->removeFacelessMeshes();
    if (result == 2 && trimmed->getMeshCount() == 0)
        result = 1;
    if (result == 1) {
        trimAway(shape);
    } else if (result == 2) {
        shape.geometry = std::move(trimmed);
        const std::array<float, 6> box = shape.geometry->getBoundingBox();
        shape.translateScope(Vector3f{box[0], box[1], box[2]});
        for (int a = 0; a < 3; ++a) {
            const float e = box[static_cast<std::size_t>(3 + a)] - box[static_cast<std::size_t>(a)];
            component(shape.scopeSize, a) = component(shape.scopeSize, a) < 0.0f ? -e : e;
        }
    }
}

} // namespace core::ops
