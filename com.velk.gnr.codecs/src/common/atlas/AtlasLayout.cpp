/*
 * Orders materials so that equal ones can be grouped, measures the world length of one texture
 * repeat on a mesh, and turns grouped entries into the views and required sizes a packer works
 * from. The mesh functions yield a UV box and a texel scale; createAtlasInput reads such values
 * from each entry, averages the scale and cuts the views to the box. The four view lists and
 * requiredSizes run in parallel, so position i means the same entry in each. The comparator caches
 * what it reads from a material, so a material changed after its first comparison keeps its old
 * place in the order.
 */
#include "common/atlas/AtlasLayout.h"

#include "gnrx/Material.h"
#include "gnrx/Mesh.h"

#include "util/Matrix.h"
#include "util/Vector3.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace common::TextureAtlas {

namespace {

using V = util::Vector3d;

// Vectors not longer than the single-precision 1e-25 have no direction.
bool normalize(V& v) {
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A vector that fails the test becomes (0, 1, 0), so a caller that ignores the result still
    // holds a unit vector.
    if (length > static_cast<double>(1e-25f)) {
        v = v * (1.0 / length);
        return true;
    }
    v = V{0, 1, 0};
    return false;
}

V vertex(const std::vector<double>& coords, std::uint32_t i) {
    // The index is widened before the multiplication, so three times a large index cannot wrap in
    // 32 bits.
    return V{coords[3 * static_cast<std::size_t>(i)], coords[3 * static_cast<std::size_t>(i) + 1],
             coords[3 * static_cast<std::size_t>(i) + 2]};
}

int quantize(double x) {
    // Truncates instead of rounding: 0.5 gives 127, and so does 0.501, so such close values tie in
    // the material order.
    return static_cast<int>(std::clamp(x, 0.0, 1.0) * 255.0);
}

// The pixel range [x0, x1) of a texture `size` pixels wide that UV range [lo, hi] covers, at
// least one pixel; the whole width once the range passes 1.
std::pair<std::uint32_t, std::uint32_t> pixelRange(double lo, double hi, std::uint32_t size) {
    if (hi > 1.0)
        return {0, size};
    std::int64_t x0 = static_cast<std::int64_t>(std::floor(size * lo));
    std::int64_t x1 = static_cast<std::int64_t>(std::ceil(size * hi));
    // An empty range grows by one pixel to the right, or to the left at the far edge. With 256
    // pixels, lo = hi = 0.5 gives [128, 129), while lo = hi = 1 gives 256 for both ends and
    // becomes [255, 256).
    if (x1 == x0) {
        if (x0 + 1 <= static_cast<std::int64_t>(size))
            x1 = x0 + 1;
        else
            x0 = x0 - 1;
    }
    x0 = std::clamp<std::int64_t>(x0, 0, size);
    x1 = std::clamp<std::int64_t>(x1, x0, size);
    return {static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(x1)};
}

} // namespace

MaterialComparator::MaterialComparator() : mCache(std::make_unique<Cache>()) {}

// Copies the cache itself, so comparators never share one. Declaring the copy operations also
// suppresses implicit moves; moving a comparator therefore copies it, and mCache is never left
// null.
MaterialComparator::MaterialComparator(const MaterialComparator& other)
    : mCache(std::make_unique<Cache>(*other.mCache)) {}

MaterialComparator& MaterialComparator::operator=(const MaterialComparator& other) {
    if (this != &other)
        mCache = std::make_unique<Cache>(*other.mCache);
    return *this;
}

MaterialComparator::~MaterialComparator() = default;

const MaterialComparator::Key& MaterialComparator::keyOf(const gnrx::Material* material) {
    const auto found = mCache->find(material);
    if (found != mCache->end())
        return found->second;
    // The position in this array is the channel's rank in the order: a difference in the diffuse
    // map decides before any other map is looked at.
    const TextureArray* arrays[7] = {&material->diffuseMap(),   &material->opacityMap(),  &material->occlusionMap(),
                                     &material->roughnessMap(), &material->metallicMap(), &material->emissiveMap(),
                                     &material->normalMap()};
    Key key;
    for (int i = 0; i < 7; ++i) {
        const TexturePtr texture = findFirstColorTexture(*arrays[i]);
        if (!texture)
            continue;
        ChannelKey& channel = key.channels[i];
        channel.present = true;
        channel.area = texture->getWidth() * texture->getHeight();
        channel.width = texture->getWidth();
        // Without this blind data the digest stays all zero, so two such textures of equal area
        // and width tie. The data must hold at least 16 bytes.
        if (const void* d = texture->getBlindData(L"/core/MD5Hash"))
            std::memcpy(channel.digest.data(), d, sizeof(channel.digest));
    }
    key.roughness = quantize(material->roughness());
    key.metallic = quantize(material->metallic());
    const std::vector<double>& emissive = material->emissiveColor();
    // The full count is kept although at most three values are stored; colours of different
    // lengths therefore never tie.
    key.emissiveCount = emissive.size();
    for (std::size_t i = 0; i < std::min<std::size_t>(3, emissive.size()); ++i)
        key.emissive[i] = quantize(emissive[i]);
    return mCache->emplace(material, key).first->second;
}

// Textures of one channel order by presence (none first), larger area, larger width, then
// digest; one texture object in both ties on every field.
bool MaterialComparator::compare(const gnrx::Material* a, const gnrx::Material* b) {
    if (a == b)
        return false;
    // The first reference has to survive the second call, which may insert. An unordered_map keeps
    // references to its elements valid through a rehash; a container that moves its elements would
    // break this.
    const Key& ka = keyOf(a);
    const Key& kb = keyOf(b);
    for (int i = 0; i < 7; ++i) {
        const ChannelKey& x = ka.channels[i];
        const ChannelKey& y = kb.channels[i];
        if (x.present != y.present)
            return !x.present;
        if (!x.present)
            continue;
        if (x.area != y.area)
            return x.area > y.area;
        if (x.width != y.width)
            return x.width > y.width;
        for (int w = 0; w < 4; ++w)
            if (x.digest[w] != y.digest[w])
                return x.digest[w] < y.digest[w];
    }
    if (ka.roughness != kb.roughness)
        return ka.roughness < kb.roughness;
    if (ka.metallic != kb.metallic)
        return ka.metallic < kb.metallic;
    if (ka.emissiveCount != kb.emissiveCount)
        return ka.emissiveCount < kb.emissiveCount;
    // The counts are equal by now, so one bound serves both keys.
    for (std::size_t i = 0; i < std::min<std::size_t>(3, ka.emissiveCount); ++i)
        if (ka.emissive[i] != kb.emissive[i])
            return ka.emissive[i] < kb.emissive[i];
    return false;
}

gnrx::BoundingBox getUVBoundingBox(const gnrx::Mesh& mesh) {
    if (mesh.getUVSetsCount() == 0 || mesh.getUVCoords(0).size() < 2) {
        const double lo[3] = {0, 0, 0};
        const double hi[3] = {1, 1, 0};
        return gnrx::BoundingBox(lo, hi);
    }
    const std::vector<double>& uvs = mesh.getUVCoords(0);
    gnrx::BoundingBox box;
    for (std::size_t i = 0; i + 1 < uvs.size(); i += 2)
        box.add(uvs[i], uvs[i + 1], 0.0);
    // Moving by whole repeats keeps the same texels under a repeating texture. A u range of 2.25
    // to 2.75 becomes 0.25 to 0.75, and a minimum of -0.25 becomes 0.75. The extent is unchanged,
    // so the maximum may still exceed 1.
    box.translate({-std::floor(box.getMin()[0]), -std::floor(box.getMin()[1]), 0.0});
    return box;
}

std::pair<double, double> computeTexelScale(const gnrx::Mesh& mesh) {
    if (mesh.getUVSetsCount() == 0)
        return {0.0, 0.0};
    const std::vector<double>& uvs = mesh.getUVCoords(0);
    const std::vector<double>& vertices = mesh.getVertexCoords();
    struct Face {
        double area;
        std::uint32_t face;
    };
    std::vector<Face> faces;
    for (std::uint32_t f = 0; f < mesh.getFaceCount(); ++f) {
        if (mesh.getFaceUVCount(f, 0) != 3)
            continue;
        const std::uint32_t* t = mesh.getFaceUVIndices(f, 0);
        const double uA = uvs[2 * t[0]], vA = uvs[2 * t[0] + 1];
        const double uB = uvs[2 * t[1]], vB = uvs[2 * t[1] + 1];
        const double uC = uvs[2 * t[2]], vC = uvs[2 * t[2] + 1];
        // This is twice the UV area, which is enough because the value is only used for sorting.
        faces.push_back({std::fabs((vB - vA) * (uC - uA) - (vC - vA) * (uB - uA)), f});
    }
    // A third rounded up: 4 triangles keep 2, and a single triangle is kept rather than dropped.
    const std::size_t kept = (faces.size() + 2) / 3;
    std::partial_sort(faces.begin(), faces.begin() + static_cast<std::ptrdiff_t>(kept), faces.end(),
                      [](const Face& x, const Face& y) { return x.area > y.area; });
    double su = 0.0, sv = 0.0;
    for (std::size_t i = 0; i < kept; ++i) {
        const std::uint32_t f = faces[i].face;
        const std::uint32_t* vi = mesh.getFaceVertexIndices(f);
        const std::uint32_t* ti = mesh.getFaceUVIndices(f, 0);
        const auto [x, y] = computeTriangleTexelScale(vertices, uvs, {vi[0], vi[1], vi[2]}, {ti[0], ti[1], ti[2]});
        su += x;
        sv += y;
    }
    // Triangles whose scale came back as 0 still count in the divisor and pull the average down.
    // The 1 avoids dividing by zero when no triangle was kept.
    const double m = kept == 0 ? 1.0 : static_cast<double>(kept);
    return {su / m, sv / m};
}

std::pair<double, double> computeTriangleTexelScale(const std::vector<double>& vertices, const std::vector<double>& uvs,
                                                    const std::array<std::uint32_t, 3>& vertexIndices,
                                                    const std::array<std::uint32_t, 3>& uvIndices) {
    const V pa = vertex(vertices, vertexIndices[0]);
    const V pb = vertex(vertices, vertexIndices[1]);
    const V pc = vertex(vertices, vertexIndices[2]);
    double u[3], v[3];
    for (int i = 0; i < 3; ++i) {
        u[i] = uvs[2 * static_cast<std::size_t>(uvIndices[i])];
        v[i] = uvs[2 * static_cast<std::size_t>(uvIndices[i]) + 1];
    }
    const double du1 = u[1] - u[0], dv1 = v[1] - v[0], du2 = u[2] - u[0], dv2 = v[2] - v[0];
    const V e1 = pb - pa;
    const V e2 = pc - pa;
    const double d = du1 * dv2 - du2 * dv1;
    // Solves e1 = tu * du1 + tv * dv1 and e2 = tu * du2 + tv * dv2 for the world vectors of one
    // repeat. If e1 is 2 units long for du1 = 0.5 and dv1 = 0, tu is 4 units long. The limit also
    // sends small but regular mappings to the branch below: a right triangle with UV legs of 0.005
    // has d = 0.000025.
    if (std::fabs(d) > 1e-4) {
        const V tu = (e1 * dv2 - e2 * dv1) * (1.0 / d);
        const V tv = (e2 * du1 - e1 * du2) * (1.0 / d);
        return {util::length(tu), util::length(tv)};
    }

    // The mapping is degenerate here: take the gradient of each coordinate within the plane.
    V n = util::cross(e1, e2);
    if (!normalize(n))
        return {0.0, 0.0};
    util::Matrix<double> m;
    // The corners with a last entry of 1 and the normal with 0 state the conditions for a
    // coordinate that is linear in space: it takes the given value at each corner and does not
    // change along the normal.
    const V rows[4] = {pa, pb, pc, n};
    for (int i = 0; i < 4; ++i) {
        m.m[0 + i] = rows[i].x;
        m.m[4 + i] = rows[i].y;
        m.m[8 + i] = rows[i].z;
        m.m[12 + i] = i < 3 ? 1.0 : 0.0;
    }
    util::Matrix<double> cof;
    util::Matrix<double>::cofactors(m, cof);
    // Expansion along the first four entries. As n has unit length, the magnitude equals twice the
    // triangle's area, so this test keeps very small triangles away from the inversion.
    const double det = cof.m[0] * m.m[0] + cof.m[1] * m.m[1] + cof.m[2] * m.m[2] + cof.m[3] * m.m[3];
    if (std::fabs(det) <= 1e-4)
        return {0.0, 0.0};
    const util::Matrix<double> inv = util::Matrix<double>::invertOrThrow(m);
    // Gets the coordinate's gradient g from its three corner values; the fourth value, the change
    // along n, is 0 and drops out. The result is the inverse of the slope: a coordinate growing by
    // 0.25 per world unit repeats every 4 units.
    const auto scale = [&](const double c[3]) {
        V g;
        double* out[3] = {&g.x, &g.y, &g.z};
        for (int i = 0; i < 3; ++i)
            *out[i] = inv.m[i] * c[0] + inv.m[4 + i] * c[1] + inv.m[8 + i] * c[2];
        V dir = g;
        normalize(dir);
        // With n of unit length this is dir without its part along n, which removes any numeric
        // drift out of the plane. For a constant coordinate g is zero, and the scale ends as 0 by
        // one of the two exits below.
        V e = util::cross(util::cross(n, dir), n);
        if (!normalize(e))
            return 0.0;
        const double s = std::fabs(util::dot(g, e));
        return s <= 1e-4 ? 0.0 : 1.0 / s;
    };
    return {scale(u), scale(v)};
}

AtlasInput createAtlasInput(const std::vector<AtlasEntry>& entries) {
    AtlasInput input;
    for (auto& list : input.views)
        list.reserve(entries.size());
    input.requiredSizes.reserve(entries.size());
    for (const AtlasEntry& entry : entries) {
        const MaterialViews views = createMaterialViews(*entry.material);
        // An entry without any counted scale divides by 1 instead of 0.
        const double k = entry.texelScaleCount <= 1 ? 1.0 : static_cast<double>(entry.texelScaleCount);
        const double base = entry.texelScaleSum / k;
        const std::vector<double>& lo = entry.uvBox.getMin();
        const std::vector<double>& hi = entry.uvBox.getMax();
        const auto keepWhole = [&] {
            for (int c = 0; c < 4; ++c)
                input.views[c].push_back(views[c]);
            input.requiredSizes.push_back(base);
        };
        // Texture that repeats along both axes is needed whole. If only one axis passes 1,
        // pixelRange keeps that axis whole and the other can still be cut.
        if (hi[0] > 1.0 && hi[1] > 1.0) {
            keepWhole();
            continue;
        }
        const std::uint32_t w = views[0]->getWidth();
        const std::uint32_t h = views[0]->getHeight();
        const auto [x0, x1] = pixelRange(lo[0], hi[0], w);
        const auto [y0, y1] = pixelRange(lo[1], hi[1], h);
        // Rounding outwards can cover the whole texture although the box does not: 0.001 to 0.999
        // of 256 pixels gives [0, 256). Only the first channel's size is consulted here.
        if (x0 == 0 && y0 == 0 && x1 == w && y1 == h) {
            keepWhole();
            continue;
        }
        // The base is the world length of a full repeat, so a cut needs only its share: base 8
        // with a box 0.25 wide and 0.125 high requires 2.
        input.requiredSizes.push_back(base * std::max(hi[0] - lo[0], hi[1] - lo[1]));
        for (int c = 0; c < 4; ++c) {
            const ViewPtr& view = views[c];
            if (view->isDefault()) {
                input.views[c].push_back(view);
                continue;
            }
            // Ranges are taken anew from each view's own size, as channels may differ in
            // resolution: 0.25 to 0.5 is [256, 512) at 1024 pixels but [128, 256) at 512.
            const auto [cx0, cx1] = pixelRange(lo[0], hi[0], view->getWidth());
            const auto [cy0, cy1] = pixelRange(lo[1], hi[1], view->getHeight());
            input.views[c].push_back(std::make_shared<CutView>(view, cx0, cx1, cy0, cy1));
        }
    }
    return input;
}

// Pairs by index, so sizes must have at least as many elements as views.
ViewList fitViewsToSizes(const ViewList& views, const std::vector<AtlasSize>& sizes) {
    ViewList fitted;
    fitted.reserve(views.size());
    for (std::size_t i = 0; i < views.size(); ++i)
        fitted.push_back(fitViewToSize(views[i], std::max(sizes[i].width, 1u), std::max(sizes[i].height, 1u)));
    return fitted;
}

// Copies field by field; a field added to AtlasLayout must be added here too.
void copyLayout(const AtlasLayout& from, AtlasLayout& to) {
    to.width = from.width;
    to.height = from.height;
    to.sizes = from.sizes;
    to.rects = from.rects;
    to.indices = from.indices;
}

// Afterwards the source lists should be refilled before they are read again.
void moveAtlasInput(AtlasInput& from, AtlasInput& to) {
    for (int c = 0; c < 4; ++c)
        to.views[c] = std::move(from.views[c]);
    to.requiredSizes = std::move(from.requiredSizes);
}

} // namespace common::TextureAtlas
