#pragma once

// One index list for vertices, normals and the first UV set, made by the encoder from a fetched
// mesh whose lists are indexed apart: what the preparator's clean-up of normals and UVs and its
// index sharing give, over the merged mesh in one walk.

#include "gnrx/Mesh.h"

#include <cstdint>
#include <vector>

struct VOBIndexSharing {
    bool mergeNormals = false; // normals within normalTolerance of an earlier one take its value
    float normalTolerance = 0.0f;
    bool withUVs = false;  // the first UV set takes part in the key
    bool mergeUVs = false; // UV pairs within uvTolerance of an earlier one take its value
    float uvTolerance = 0.0f;
};

struct VOBSharedIndices {
    static constexpr std::uint32_t NONE = 0xFFFFFFFFu; // a zero normal or UV pair
    // Per shared vertex, numbered in order of first use over the faces: the mesh's vertex, normal
    // and first-set UV indices it takes its values from.
    std::vector<std::uint32_t> vertices, normals, uvs;
    // Per corner, face after face: its shared vertex.
    std::vector<std::uint32_t> corners;
};

// For each of the `count` points of `dims` (2 or 3) coordinates: the point whose value it takes
// when every point within `tolerance` (Euclidean, in double over the float values) of an earlier
// one takes that one's value, the lowest such, itself when none.
std::vector<std::uint32_t> vobMergedPoints(const double* coords, std::size_t count, std::size_t dims, float tolerance);

// The shared vertices of the mesh: one per distinct vertex, merged normal and (withUVs) merged
// UV index of a corner; a corner without normals or UVs has NONE there. A large mesh is walked
// on `threads` threads (this one among them), with the same result.
VOBSharedIndices shareVOBIndices(const gnrx::Mesh& mesh, const VOBIndexSharing& how, unsigned threads = 1);
