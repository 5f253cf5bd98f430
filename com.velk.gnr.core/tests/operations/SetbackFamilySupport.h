#pragma once

// A fake interpreter for the setback family's operations: lots on a shape whose scope is fitted
// to them, split-node children, and what every child's sequence saw, its faces read back in the
// parent's coordinates as an exact 2D set.

#include "SetbackTestSupport.h"

#include "builtins/SplitNodeBuiltins.h"
#include "gnrtest/FakeOperationContext.h"
#include "localedits/SRTracker.h"
#include "shape/SplitNode.h"

#include "cgaltest/ExactPolygonSet.h"

#include "util/Geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace familytest {

// The plane the lots lie in: the x-z plane (read as x, z) or the x-y plane (x, y).
enum class Plane { XZ, XY };

struct Child {
    std::int32_t seq = -1;
    std::string name;
    cgaltest::ExactPolygonSet region; // non-hole faces less their holes
    std::size_t meshes = 0;
    std::size_t faces = 0;
    std::size_t edges = 0;
    std::int32_t splitIndex = -1;
    std::int32_t splitTotal = -1;
    std::uint32_t seed = 0;
    core::SRTracker::Node* node = nullptr;
    std::vector<util::Vector3f> vertices; // every mesh's, in the parent's coordinates
    double area() const { return region.area(); }
};

// The geometry of a shape in its parent's coordinates (the parent's scope is unrotated at the
// object origin's frame, so pivot coordinates are the lot's).
inline util::GeometryPtr inParent(const core::Shape& s) {
    util::Matrixf scope, m;
    s.getScopeTrafo(scope);
    util::Matrixf::multiply(m, scope, s.geometry->getFitTrafo());
    return util::GeometryPtr(new util::Geometry(*s.geometry, m));
}

inline cgaltest::ExactPolygonSet regionOf(const util::Geometry& g, Plane plane) {
    cgaltest::ExactPolygonSet all;
    for (std::size_t i = 0; i < g.getMeshCount(); ++i) {
        util::Mesh flat(g.getMesh(i));
        for (util::Vector3f& v : flat.vertices)
            v = plane == Plane::XZ ? util::Vector3f{v.x, v.z, 0} : util::Vector3f{v.x, v.y, 0};
        all.join(setbacktest::exactOfMesh(flat));
    }
    return all;
}

inline cgaltest::ExactPolygonSet rect(double x0, double y0, double x1, double y1) {
    return setbacktest::exactOfLoop(setbacktest::rectangle(x0, y0, x1, y1));
}

struct FamilyFixture : ::testing::Test {
    core::Shape shape;
    gnrtest::FakeOperationContext context{shape};
    GC::SplitNodeParent node;
    std::vector<Child> seen;
    Plane plane = Plane::XZ;

    FamilyFixture() {
        for (std::int32_t i = 0; i < 4; ++i) {
            context.opSeqs.push_back([this, i](gnrtest::FakeOperationContext& c) {
                const core::Shape& s = *c.topShape();
                Child r;
                r.seq = i;
                r.name = s.geometry ? s.geometry->getName() : "";
                r.splitIndex = s.splitIndex;
                r.splitTotal = s.splitTotal;
                r.seed = s.random.seed;
                r.node = c.tracker() != nullptr ? c.tracker()->current : nullptr;
                if (s.geometry) {
                    const util::GeometryPtr g = inParent(s);
                    r.region = regionOf(*g, plane);
                    for (std::size_t m = 0; m < g->getMeshCount(); ++m) {
                        const util::Mesh& mesh = g->getMesh(m);
                        ++r.meshes;
                        r.faces += mesh.faces.size() - util::Mesh::HoleMap(mesh.holes).outerByHole.size();
                        r.edges += mesh.edges.size();
                        r.vertices.insert(r.vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
                    }
                }
                seen.push_back(std::move(r));
                return 0.0;
            });
        }
    }
    void setGeometry(std::vector<std::unique_ptr<util::Mesh>> meshes) {
        shape.setGeometry(util::GeometryPtr(new util::Geometry("lot", std::move(meshes))));
        shape.fitScopeToGeometry();
    }
    void setGeometry(std::unique_ptr<util::Mesh> mesh) {
        std::vector<std::unique_ptr<util::Mesh>> list;
        list.push_back(std::move(mesh));
        setGeometry(std::move(list));
    }
    std::shared_ptr<GC::SplitNode> addChild(std::int32_t selector, std::int32_t seq, bool repeat = false,
                                            double value = 0.0) {
        auto child = std::make_shared<GC::SplitNode>();
        child->constraint = selector;
        child->opSeq = seq;
        child->repeat = repeat;
        child->value = value;
        node.addChild(child);
        return child;
    }
    const Child* firstOf(std::int32_t seq) const {
        for (const Child& c : seen)
            if (c.seq == seq)
                return &c;
        return nullptr;
    }
};

} // namespace familytest
