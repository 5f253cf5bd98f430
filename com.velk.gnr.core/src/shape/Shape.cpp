#include "shape/Shape.h"

#include "shape/DefaultGeometry.h"

#include "support/KeptVectors.h"
#include "util/Geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>

namespace core {

namespace {

// About the children lists of a few trees of a hundred shapes: a worker deriving ahead drops its
// trees late, sometimes several at once.
using KeptChildren = util::KeptVectors<std::vector<Shape*>, 512, 64>;

float clampSize(float s) {
    if (s >= 0.0f && s < 1e-5f)
        return 1e-5f;
    if (s < 0.0f && s > -1e-5f)
        return -1e-5f;
    return s;
}

} // namespace

Shape::Shape()
    : geometry(defaultShapeGeometry()), attrIndexSet(std::make_shared<const AttributeStore::AttrIndexSet>()) {}

Shape::Shape(const Shape& other) : Shape(other, Seeded{other.random.seed}) {}

Shape::Shape(Shape& parent, bool advanceSeed)
    : Shape(parent, Seeded{advanceSeed ? parent.random.nextChildSeed() : parent.random.seed}) {}

Shape::Shape(const Shape& other, Seeded seeded)
    : scopeSize(other.scopeSize), scopeTranslation(other.scopeTranslation), scopeRotation(other.scopeRotation),
      pivotPosition(other.pivotPosition), pivotRotation(other.pivotRotation),
      projectionMatrices(other.projectionMatrices), geometry(other.geometry), material(other.material),
      trimPlanes(other.trimPlanes), trimHorizontal(other.trimHorizontal), trimVertical(other.trimVertical),
      compSelector(other.compSelector), compIndex(other.compIndex), compTotal(other.compTotal),
      splitIndex(other.splitIndex), splitTotal(other.splitTotal), random(seeded.seed), attrIndexSet(other.attrIndexSet),
      ruleIndex(other.ruleIndex) {}

Shape::~Shape() {
    KeptChildren::keep(children);
}

void Shape::reserveChildren(std::size_t more) {
    KeptChildren::take(children);
    const std::size_t needed = children.size() + more;
    if (needed > children.capacity())
        children.reserve(std::max(needed, 2 * children.capacity())); // grows as push_back would
}

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t kKeptPerThread = 0;
#else
constexpr std::size_t kKeptPerThread = 1024;
#endif

// The freed shapes a thread keeps: plain data, so that reaching it costs no initialization check.
struct KeptShapes {
    struct Node {
        Node* next;
    };
    Node* first = nullptr;
    std::size_t count = 0;
    bool registered = false;
    bool closed = false; // the thread is ending: frees go to the allocator
};
thread_local KeptShapes tKept;

// Frees what the thread kept when it ends (registered with the first shape kept).
struct KeptShapesRelease {
    ~KeptShapesRelease() {
        tKept.closed = true;
        while (KeptShapes::Node* node = tKept.first) {
            tKept.first = node->next;
            ::operator delete(node);
        }
        tKept.count = 0;
    }
};

} // namespace

void* Shape::operator new(std::size_t size) {
    if (size == sizeof(Shape) && tKept.first != nullptr) {
        KeptShapes::Node* node = tKept.first;
        tKept.first = node->next;
        --tKept.count;
        // A kept shape is mostly cold (its tree was dropped after others were derived): the next
        // one is fetched for writing now, so that its constructor meets no miss.
        if (const auto* next = reinterpret_cast<const char*>(tKept.first)) {
            for (std::size_t offset = 0; offset < sizeof(Shape); offset += 64)
                __builtin_prefetch(next + offset, 1, 3);
        }
        return node;
    }
    return ::operator new(size);
}

void Shape::operator delete(void* shape, std::size_t size) noexcept {
    if (shape == nullptr)
        return;
    if (size == sizeof(Shape) && tKept.count < kKeptPerThread && !tKept.closed) {
        if (!tKept.registered) {
            thread_local KeptShapesRelease release;
            tKept.registered = true;
        }
        auto* node = static_cast<KeptShapes::Node*>(shape);
        node->next = tKept.first;
        tKept.first = node;
        ++tKept.count;
        return;
    }
    ::operator delete(shape);
}

void Shape::translateScope(const util::Vector3f& v) {
    if (scopeRotation.x == 0.0f && scopeRotation.y == 0.0f && scopeRotation.z == 0.0f) {
        scopeTranslation.x += v.x;
        scopeTranslation.y += v.y;
        scopeTranslation.z += v.z;
        return;
    }
    util::Matrixf r;
    util::Matrixf::fromEulerAngles(r, scopeRotation.x, scopeRotation.y, scopeRotation.z);
    util::Vector3f moved;
    util::Matrixf::transformVector(r, v, moved);
    scopeTranslation.x += moved.x;
    scopeTranslation.y += moved.y;
    scopeTranslation.z += moved.z;
}

void Shape::fitScopeToGeometry() {
    if (!geometry)
        return;
    const std::array<float, 6> box = geometry->getBoundingBox();
    // Without vertices the box is inverted; its sizes would be -infinity.
    if (box[0] <= box[3]) {
        scopeSize = util::Vector3f{box[3] - box[0], box[4] - box[1], box[5] - box[2]};
        translateScope(util::Vector3f{box[0], box[1], box[2]});
    }
    util::Geometry::setFitBox(geometry, {1, 1, 1}, {0, 0, 0});
}

void Shape::transformTrimPlanes(const util::Matrixf& oldPivotTrafo) {
    if (trimPlanes.empty())
        return;
    util::Matrixf pivot;
    getPivotTrafo(pivot);
    util::Matrixf m;
    util::Matrixf::multiply(m, util::Matrixf::invertOrThrow(pivot), oldPivotTrafo);
    for (auto& plane : trimPlanes)
        plane = std::make_shared<util::TrimPlane>(*plane, m);
}

std::uint64_t Shape::getHoleCount() const {
    return geometry ? geometry->getHoleFaceCount() : 0;
}

void Shape::getTreePath(const Shape* shape, std::vector<std::int32_t>& out) {
    out.clear();
    if (shape == nullptr)
        return;
    for (; shape->parent != nullptr; shape = shape->parent) {
        const auto& siblings = shape->parent->children;
        const auto it = std::find(siblings.begin(), siblings.end(), shape);
        out.push_back(static_cast<std::int32_t>(it - siblings.begin()));
    }
    out.push_back(0);
    std::reverse(out.begin(), out.end());
}

namespace {

// The matrix a pure function of a few floats last gave on this thread, for the same floats (bit
// for bit): the shapes placed one after the other (the leaves of a facade) mostly share their
// pivot and their scope's rotation.
template <std::size_t N> class LastMatrix {
public:
    template <class Make> const util::Matrixf& get(const std::array<float, N>& key, const Make& make) {
        if (!mValid || std::memcmp(key.data(), mKey.data(), sizeof(key)) != 0) {
            make(mMatrix);
            mKey = key;
            mValid = true;
        }
        return mMatrix;
    }

private:
    std::array<float, N> mKey{};
    util::Matrixf mMatrix;
    bool mValid = false;
};

} // namespace

void Shape::getPivotTrafo(util::Matrixf& out) const {
    const std::array<float, 6> pivot{pivotPosition.x, pivotPosition.y, pivotPosition.z,
                                     pivotRotation.x, pivotRotation.y, pivotRotation.z};
    thread_local LastMatrix<6> last;
    out = last.get(pivot, [&pivot](util::Matrixf& m) { util::Matrixf::fromTranslationRotation(m, pivot.data()); });
}

void Shape::getGeometryTrafo(util::Matrixd& m) const {
    util::Matrixf pivot, scope, placed;
    getPivotTrafo(pivot);
    getScopeTrafo(scope);
    util::Matrixf::multiply(placed, pivot, scope);
    util::Matrixd p, fit, t;
    const util::Matrixf fitf = geometry ? geometry->getFitTrafo() : util::Matrixf::identity();
    for (std::size_t i = 0; i < 16; ++i) {
        p.m[i] = placed.m[i];
        fit.m[i] = fitf.m[i];
    }
    util::Matrixd::multiply(t, p, fit);
    // The identity times a finite t is t: each sum of the product starts at +0, so t (a product
    // itself) has no negative zero the product would make positive.
    if (m == util::Matrixd::identity() &&
        std::all_of(t.m.begin(), t.m.end(), [](double v) { return std::isfinite(v); })) {
        m = t;
        return;
    }
    util::Matrixd::multiplyInPlace(m, t);
}

void Shape::getScopeTrafo(util::Matrixf& out) const {
    out = util::Matrixf::identity();
    util::Matrixf::translate(out, scopeTranslation);
    // As rotateEuler: all three angles exactly 0 leave the matrix untouched.
    if (scopeRotation.x != 0.0f || scopeRotation.y != 0.0f || scopeRotation.z != 0.0f) {
        thread_local LastMatrix<3> last;
        const util::Matrixf& rotation =
            last.get({scopeRotation.x, scopeRotation.y, scopeRotation.z}, [this](util::Matrixf& m) {
                util::Matrixf::fromEulerAngles(m, scopeRotation.x, scopeRotation.y, scopeRotation.z);
            });
        util::Matrixf::multiplyInPlace(out, rotation);
    }
    const float s[3] = {clampSize(scopeSize.x), clampSize(scopeSize.y), clampSize(scopeSize.z)};
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 4; ++r)
            out.m[4 * c + r] *= s[c];
    }
}

void Shape::getScopeSizeTrafo(util::Matrixf& out) const {
    out = util::Matrixf{};
    out.m[0] = clampSize(scopeSize.x);
    out.m[5] = clampSize(scopeSize.y);
    out.m[10] = clampSize(scopeSize.z);
    out.m[15] = 1.0f;
}

double Shape::getWorldArea() const {
    if (!geometry)
        return 0.0;
    util::Matrixf m;
    getScopeSizeTrafo(m);
    util::Matrixf::multiplyInPlace(m, geometry->getFitTrafo());
    double area = 0.0;
    for (std::size_t i = 0; i < geometry->getMeshCount(); ++i)
        area += geometry->getMesh(i).cloneGeometry(m)->getArea();
    return area;
}

void Shape::getScopeToWorldTrafo(util::Matrixf& out) const {
    util::Matrixf p;
    getPivotTrafo(p);
    util::Matrixf s;
    getScopeTrafo(s);
    util::Matrixf::multiply(out, p, s);
}

void Shape::getWorldScopeBox(std::array<float, 6>& box, util::BasicCubeMesh& cube) const {
    util::Matrixf w = util::Matrixf::identity();
    util::Matrixf::translate(w, pivotPosition);
    if (!(pivotRotation.x == 0.0f && pivotRotation.y == 0.0f && pivotRotation.z == 0.0f)) {
        util::Matrixf r;
        util::Matrixf::fromEulerAngles(r, pivotRotation.x, pivotRotation.y, pivotRotation.z);
        util::Matrixf::multiplyInPlace(w, r);
    }
    util::Matrixf s;
    getScopeTrafo(s);
    util::Matrixf::multiplyInPlace(w, s);
    cube.setTransform(w);
    box = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f, -3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
    for (const util::Vector3f& v : cube.vertices) {
        const float c[3] = {v.x, v.y, v.z};
        for (int a = 0; a < 3; ++a) {
            box[a] = std::min(box[a], c[a]);
            box[3 + a] = std::max(box[3 + a], c[a]);
        }
    }
}

} // namespace core
