// removeEdgesCoplanar on larger meshes, where the order of the merges decides the result: every
// returned record is compared, array by array, with a digest recorded from the implementation
// that scanned the whole merged face on every merge.

#include "toolbox/Toolbox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using MeshData = Cleanup::MeshData;

// A returned record goes back through Cleanup::freeMeshData rather than delete, and unique_ptr
// skips the call when it holds null.
struct Freed {
    void operator()(MeshData* d) const { Cleanup::freeMeshData(d); }
};
using Result = std::unique_ptr<MeshData, Freed>;

// A generated record; data() points into its vectors.
struct Input {
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<float> uvs;
    std::vector<std::uint32_t> uvIndices;
    std::vector<std::int32_t> counts;
    std::vector<std::string> textures;
    std::vector<char*> texturePointers;
    std::vector<std::uint32_t> starts;

    // The returned view owns nothing: it stays usable while this Input lives and its vectors do
    // not grow. Name, holes and log stay null from the value initialisation, and the texture
    // pointers are rebuilt on each call so that a copied or moved Input does not hand out old
    // ones.
    MeshData data() {
        texturePointers.clear();
        for (std::string& t : textures)
            texturePointers.push_back(t.data());
        MeshData d{};
        d.mVertexCoords = vertices.data();
        d.mVCCount = std::int32_t(vertices.size());
        d.mIndices = indices.data();
        d.mIndexCount = std::int32_t(indices.size());
        if (!uvs.empty()) {
            d.mTexCoords = uvs.data();
            d.mTCCount = std::int32_t(uvs.size());
            d.mTCIndices = uvIndices.data();
            d.mTCIndexCount = std::int32_t(uvIndices.size());
        }
        d.mCounts = counts.data();
        d.mCountCount = std::int32_t(counts.size());
        if (!textures.empty()) {
            d.mTextures = texturePointers.data();
            d.mTexturesCount = std::int32_t(textures.size());
            d.mTexturesStartFaces = starts.data();
            d.mTexturesStartFacesCount = std::int32_t(starts.size());
        }
        return d;
    }
    // Adds no UVs; withFaceAttributes supplies them afterwards, once the corners are known.
    void face(std::initializer_list<std::uint32_t> corners) {
        counts.push_back(std::int32_t(corners.size()));
        indices.insert(indices.end(), corners);
    }
};

// A grid of n x n cells over the vertices height(x, y); each cell one quad or two triangles split
// along either diagonal, as the seed picks.
Input grid(int n, std::uint32_t seed, const std::function<float(int, int)>& height, int quadShare) {
    Input in;
    // The raw generator output is fixed by the C++ standard, unlike that of the distributions, so
    // a seed gives the same mesh on every platform. The digests depend on that.
    std::mt19937 rng(seed);
    for (int y = 0; y <= n; ++y) {
        for (int x = 0; x <= n; ++x)
            in.vertices.insert(in.vertices.end(), {float(x), float(y), height(x, y)});
    }
    const auto row = std::uint32_t(n + 1);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // Vertices lie row by row, n + 1 to a row. With n = 60, cell x = 2, y = 1 has a = 63,
            // b = 64, c = 125, d = 124, counter-clockwise seen from +z.
            const std::uint32_t a = std::uint32_t(y) * row + std::uint32_t(x), b = a + 1, c = a + row + 1, d = a + row;
            const std::uint32_t pick = rng() % 8;
            // quadShare counts eighths. With 3, picks 0 to 2 give a quad, 4 and 6 split along a-c,
            // and 3, 5 and 7 split along b-d; with 0 there are no quads.
            if (int(pick) < quadShare) {
                in.face({a, b, c, d});
            } else if (pick % 2 == 0) {
                in.face({a, b, c});
                in.face({a, c, d});
            } else {
                in.face({a, b, d});
                in.face({b, c, d});
            }
        }
    }
    return in;
}

// FNV-1a over the bytes of the record's arrays, names included.
struct Digest {
    std::uint64_t h = 14695981039346656037ull;
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    // The count goes in first, so moving an element from one array to its neighbour changes the
    // digest. Values are hashed as raw bytes, so floats must agree bit for bit; 0.0 and -0.0
    // differ.
    template <class T> void array(const T* p, std::int32_t n) {
        bytes(&n, sizeof n);
        if (p != nullptr && n > 0)
            bytes(p, sizeof(T) * std::size_t(n));
    }
    // Hashing the terminator keeps adjacent names apart and makes an empty string a single zero
    // byte, distinct from the 0xff byte that marks null.
    void text(const char* s) {
        if (s == nullptr)
            bytes("\xff", 1);
        else
            bytes(s, std::strlen(s) + 1);
    }
};

// The order of these calls is part of the value: reordering them, or adding a field, invalidates
// the digests recorded in cases().
std::uint64_t digestOf(const MeshData& d) {
    Digest g;
    g.text(d.mName);
    g.array(d.mVertexCoords, d.mVCCount);
    g.array(d.mIndices, d.mIndexCount);
    g.array(d.mTexCoords, d.mTCCount);
    g.array(d.mTCIndices, d.mTCIndexCount);
    g.array(d.mCounts, d.mCountCount);
    // The names are hashed by content below, since the pointers in mTextures change from run to
    // run.
    g.bytes(&d.mTexturesCount, sizeof d.mTexturesCount);
    for (std::int32_t i = 0; d.mTextures != nullptr && i < d.mTexturesCount; ++i)
        g.text(d.mTextures[i]);
    g.array(d.mTexturesStartFaces, d.mTexturesStartFacesCount);
    g.array(d.mHoles, d.mHolesCount);
    g.text(d.mLog);
    return g.h;
}

float jitter(int x, int y) {
    // A fixed pseudo-random height below 0.05 per vertex.
    std::uint32_t s = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
    s = s * 1103515245u + 12345u;
    // The remainder is at most 999, so the largest height is 999 * 5e-5 = 0.04995.
    return float((s >> 8) % 1000) * 5e-5f;
}

// Per-face UVs: each face its own UV pairs at the vertex x, y, shifted by a whole unit on the
// faces the seed marks, so neighbours across an edge differ there; three texture ranges.
Input withFaceAttributes(Input in, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::size_t corner = 0;
    for (std::int32_t count : in.counts) {
        const float shift = rng() % 5 == 0 ? 1.0f : 0.0f;
        for (std::int32_t k = 0; k < count; ++k, ++corner) {
            const std::uint32_t v = in.indices[corner];
            // The index is taken before the pair is appended, so it names the pair about to be
            // added. Corners share no UV pair, even where they share a vertex.
            in.uvIndices.push_back(std::uint32_t(in.uvs.size() / 2));
            in.uvs.insert(in.uvs.end(), {in.vertices[3 * v] + shift, in.vertices[3 * v + 1]});
        }
    }
    // Integer division sets the range starts: 7 faces would give 0, 2 and 3. The first and third
    // range carry the same texture name.
    const auto faces = std::uint32_t(in.counts.size());
    in.textures = {"a.png", "b.png", "a.png"};
    in.starts = {0, faces / 3, faces / 2};
    return in;
}

struct Case {
    const char* what;
    std::function<Input()> make;
    float angle;
    bool compareAttributes;
    std::int32_t faces; // faces of the result
    std::uint64_t digest;
};

std::vector<Case> cases() {
    // Heights are exactly zero, so the faces are coplanar without rounding and merge into one
    // unless attributes are compared.
    const auto flat = [](int, int) { return 0.0f; };
    // Two planes meeting along x = 20: flat, then rising at 30 degrees.
    const auto folded = [](int x, int) { return x <= 20 ? 0.0f : float(x - 20) * 0.57735f; };
    return {
        {"flat grid, mixed diagonals", [=] { return grid(60, 1, flat, 0); }, 1, false, 1, 0xf98cf304ef0c414eull},
        {"flat grid, quads and triangles", [=] { return grid(60, 2, flat, 3); }, 1, false, 1, 0x00270d5db4757c0eull},
        {"flat grid at 180 degrees", [=] { return grid(40, 3, flat, 2); }, 180, false, 1, 0x53c0d90058d0b4f7ull},
        {"jittered near-flat grid at 1 degree", [=] { return grid(50, 4, jitter, 2); }, 1, false, 2193,
         0x70659605a1d73082ull},
        {"jittered near-flat grid at 5 degrees", [=] { return grid(50, 5, jitter, 0); }, 5, false, 1,
         0xd190bfa548e09cccull},
        {"two planes at an angle", [=] { return grid(40, 6, folded, 2); }, 1, false, 2, 0x0fd172ddaec094dfull},
        {"two planes, wide tolerance", [=] { return grid(40, 7, folded, 0); }, 45, false, 1, 0x38674b1a464dc9ccull},
        {"attributes per face, compared", [=] { return withFaceAttributes(grid(40, 8, flat, 2), 9); }, 1, true, 694,
         0xc9689bb4e37a6bf5ull},
        {"attributes per face, not compared", [=] { return withFaceAttributes(grid(40, 8, flat, 2), 9); }, 1, false, 1,
         0xe6a4cdf76565581dull},
        {"attributes on two planes, compared", [=] { return withFaceAttributes(grid(40, 10, folded, 0), 11); }, 5, true,
         812, 0xce60098518c15e9cull},
    };
}

TEST(ToolboxCleanupCoplanar, LargerMeshesMatchTheRecordedResults) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        // The input has to stay alive in a local, because d points into its vectors during the
        // call.
        Input in = c.make();
        const MeshData d = in.data();
        const Result out(Cleanup::removeEdgesCoplanar(c.angle, c.compareAttributes, d));
        ASSERT_NE(out, nullptr);
        const std::uint64_t digest = digestOf(*out);
        // The face count is checked beside the digest because a changed digest alone does not tell
        // whether the merging or just the order of the output differs.
        EXPECT_EQ(out->mCountCount, c.faces);
        EXPECT_EQ(digest, c.digest) << std::hex << "0x" << digest;
    }
}

} // namespace
