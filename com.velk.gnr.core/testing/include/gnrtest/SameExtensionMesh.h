/*
 * Compares two gnrx::Mesh objects through gtest checks, from name and vertex data over UV sets to
 * face tables and the bounding box. Counts are asserted before the loops that index both meshes by
 * them, and per-face differences are reduced to one named face and a total.
 */
#pragma once

#include "gnrx/Mesh.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace gnrtest {

// Every list of the two meshes is the same, coordinates by their bits (so that a NaN a
// non-finite corner spreads compares equal and a sign of zero does not); the first differing
// face is named. Materials are left to the caller.
inline void expectSameMeshLists(const gnrx::Mesh& a, const gnrx::Mesh& b) {
    // Sizes are compared first because memcmp reads x.size() doubles from both buffers; the empty
    // case skips memcmp, as data() of an empty vector may be null.
    const auto sameBits = [](const std::vector<double>& x, const std::vector<double>& y) {
        return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0);
    };
    const auto list = [](const std::uint32_t* p, std::uint32_t n) {
        return p != nullptr ? std::vector<std::uint32_t>(p, p + n) : std::vector<std::uint32_t>();
    };
    EXPECT_EQ(a.getName(), b.getName());
    EXPECT_TRUE(sameBits(a.getVertexCoords(), b.getVertexCoords()));
    EXPECT_TRUE(sameBits(a.getVertexNormalsCoords(), b.getVertexNormalsCoords()));
    // A fatal check, since the loops below run to a's count and index b with it. It returns only
    // from this function, so the caller carries on after a mismatch.
    ASSERT_EQ(a.getUVSetsCount(), b.getUVSetsCount());
    for (std::uint32_t s = 0; s < a.getUVSetsCount(); ++s) {
        EXPECT_TRUE(sameBits(a.getUVCoords(s), b.getUVCoords(s))) << "UV set " << s;
        EXPECT_EQ(a.getTextureRegions(s), b.getTextureRegions(s));
        EXPECT_EQ(a.getFaceUVCounts(s), b.getFaceUVCounts(s));
        EXPECT_EQ(a.getFaceTextureRegionIndices(s), b.getFaceTextureRegionIndices(s));
    }
    ASSERT_EQ(a.getFaceCount(), b.getFaceCount());
    EXPECT_EQ(a.getFaceVertexCounts(), b.getFaceVertexCounts());
    EXPECT_EQ(a.getFaceHolesCounts(), b.getFaceHolesCounts());
    EXPECT_EQ(a.getFaceVertexNormalCounts(), b.getFaceVertexNormalCounts());
    EXPECT_EQ(a.getFaceMaterialIndices(), b.getFaceMaterialIndices());
    std::size_t differing = 0;
    for (std::uint32_t f = 0; f < a.getFaceCount(); ++f) {
        bool same = list(a.getFaceVertexIndices(f), a.getFaceVertexCount(f)) ==
                        list(b.getFaceVertexIndices(f), b.getFaceVertexCount(f)) &&
                    list(a.getFaceHolesIndices(f), a.getFaceHolesCount(f)) ==
                        list(b.getFaceHolesIndices(f), b.getFaceHolesCount(f)) &&
                    list(a.getFaceVertexNormalIndices(f), a.getFaceVertexNormalCount(f)) ==
                        list(b.getFaceVertexNormalIndices(f), b.getFaceVertexNormalCount(f)) &&
                    a.getFaceEncirclingFace(f) == b.getFaceEncirclingFace(f);
        for (std::uint32_t s = 0; s < a.getUVSetsCount(); ++s)
            same = same && list(a.getFaceUVIndices(f, s), a.getFaceUVCount(f, s)) ==
                               list(b.getFaceUVIndices(f, s), b.getFaceUVCount(f, s));
        // The increment runs only for a differing face, so with faces 2, 5 and 7 differing, face 2
        // is named and the total checked below is 3.
        if (!same && differing++ == 0)
            ADD_FAILURE() << "face " << f << " differs";
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(a.getBoundingBox().getMinMax(), b.getBoundingBox().getMinMax());
}

} // namespace gnrtest
