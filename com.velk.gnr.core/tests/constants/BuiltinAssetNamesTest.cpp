#include "constants/BuiltinAssetNames.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

TEST(BuiltinAssetNames, CanonicalKeyAddsTheDefaultTessellation) {
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"builtin:sphere", L"builtin:sphere_16_16"}, {L"builtin:sphere_16_16", L"builtin:sphere_16_16"},
        {L"builtin:cone", L"builtin:cone_16"},        {L"builtin:cylinder", L"builtin:cylinder_16"},
        {L"builtin:disk_xy", L"builtin:disk_xy_16"},  {L"builtin:disk_yz", L"builtin:disk_yz_16"},
        {L"builtin:disk_zx", L"builtin:disk_zx_16"},  {L"builtin:cone_5", L"builtin:cone_5"},
        {L"builtin:cube", L"builtin:cube"},           {L"builtin:quad_xy", L"builtin:quad_xy"},
        {L"builtin:point", L"builtin:point"},         {L"builtin:Sphere", L"builtin:Sphere"}, // case differs: no suffix
        {L"BUILTIN:cone", L"BUILTIN:cone"},           {L"builtin:sphere ", L"builtin:sphere "},
        {L"assets/sphere.obj", L"assets/sphere.obj"},
    };
    for (const auto& [name, key] : cases) {
        EXPECT_EQ(constants::canonicalGeometryKey(name), key);
    }
}

TEST(BuiltinAssetNames, PrefixesFormTessellatedNames) {
    EXPECT_EQ(std::wstring(constants::BUILTIN_CONE_PREFIX) + L"5", L"builtin:cone_5");
    EXPECT_EQ(std::wstring(constants::BUILTIN_SPHERE) + std::wstring(constants::DEFAULT_SPHERE_SEGMENTS_SUFFIX),
              std::wstring(constants::BUILTIN_SPHERE_PREFIX) + L"16_16");
    EXPECT_EQ(std::wstring(constants::BUILTIN_DISK_ZX) + std::wstring(constants::DEFAULT_SEGMENTS_SUFFIX),
              std::wstring(constants::BUILTIN_DISK_ZX_PREFIX) + L"16");
    EXPECT_EQ(constants::unknownTextureName().get(), constants::unknownTextureName().get());
}

TEST(BuiltinAssetNames, CubeFacesAreOutwardQuadsOfTheUnitCube) {
    using constants::CUBE_FACE_NORMALS;
    using constants::CUBE_FACES;
    using constants::CUBE_VERTICES;
    for (std::size_t f = 0; f < CUBE_FACES.size(); ++f) {
        // Every vertex of a face lies on the face's plane: its coordinate along the normal is
        // 1 for a positive normal and 0 for a negative one.
        for (const auto v : CUBE_FACES[f]) {
            for (std::size_t axis = 0; axis < 3; ++axis) {
                const float n = CUBE_FACE_NORMALS[f][axis];
                if (n != 0) {
                    EXPECT_EQ(CUBE_VERTICES[v][axis], n > 0 ? 1.0f : 0.0f) << "face " << f;
                }
            }
        }
        // Counter-clockwise seen from outside: the first corner's cross product points outward.
        const auto& a = CUBE_VERTICES[CUBE_FACES[f][0]];
        const auto& b = CUBE_VERTICES[CUBE_FACES[f][1]];
        const auto& c = CUBE_VERTICES[CUBE_FACES[f][2]];
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float w[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
        const float cross[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        for (std::size_t axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(cross[axis], CUBE_FACE_NORMALS[f][axis]) << "face " << f << " axis " << axis;
        }
    }
    // The quad's UVs are the corners of the unit square, counter-clockwise: signed area 1.
    float twiceArea = 0;
    for (std::size_t i = 0; i < constants::QUAD_UVS.size(); ++i) {
        const auto& p = constants::QUAD_UVS[i];
        const auto& q = constants::QUAD_UVS[(i + 1) % constants::QUAD_UVS.size()];
        EXPECT_TRUE((p[0] == 0 || p[0] == 1) && (p[1] == 0 || p[1] == 1)) << "corner " << i;
        twiceArea += p[0] * q[1] - q[0] * p[1];
        EXPECT_EQ(constants::QUAD_UV_INDICES[i], static_cast<std::int32_t>(i));
    }
    EXPECT_EQ(twiceArea, 2.0f);
}
