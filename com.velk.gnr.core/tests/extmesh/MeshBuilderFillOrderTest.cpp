// Whatever order a builder's faces are filled in (in order, from ranges, face by face with edits
// out of order), the mesh, the warnings and the first broken rule are the same.
#include "gnrx/MaterialBuilder.h"
#include "gnrx/Mesh.h"
#include "gnrx/MeshBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Indices = std::vector<std::uint32_t>;

// One face as plain data, so that every way of filling a builder starts from the same input. An
// empty normals list or an empty inner uv list means that the face has none of them.
struct FaceSpec {
    Indices vertices, holes, normals;
    std::vector<Indices> uv;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> regions; // (set, region index)
    std::uint32_t material = 0;
};

// Input for a whole mesh, with coordinates as flat arrays: three numbers for a vertex or normal,
// two for a UV, four for a texture region. uvs and regions have the same length, as fill walks
// both with one index.
struct MeshSpec {
    std::vector<double> vertices, normals;
    std::vector<std::vector<double>> uvs, regions; // per set; regions beyond the default one
    std::size_t materials = 1;
    std::vector<FaceSpec> faces;
};

// Random meshes; with faults, some indices and counts break a rule now and then.
MeshSpec randomMesh(std::mt19937& rng, bool faults) {
    // n must be at least 1: for 0, the unsigned n - 1 would wrap round and the whole 32-bit range
    // could come out. This is why callers add 1 to a count that may be 0, as in pick(sets + 1).
    auto pick = [&rng](std::uint32_t n) { return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng); };
    auto chance = [&rng](double p) { return std::bernoulli_distribution(p)(rng); };
    MeshSpec m;
    const std::uint32_t vertexCount = 3 + pick(20), normalCount = 1 + pick(6);
    for (std::uint32_t i = 0; i < 3 * vertexCount; ++i)
        m.vertices.push_back(double(pick(100)) - 50);
    for (std::uint32_t i = 0; i < normalCount; ++i) {
        const double n[3][3] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
        const auto& v = n[pick(3)];
        m.normals.insert(m.normals.end(), v, v + 3);
    }
    if (faults && chance(0.1))
        m.normals.insert(m.normals.end(), {0.01, 0, 0}); // dropped by the clean-up
    const std::uint32_t sets = pick(3);
    std::vector<std::uint32_t> uvCount(sets), regionCount(sets);
    for (std::uint32_t k = 0; k < sets; ++k) {
        uvCount[k] = 1 + pick(8);
        m.uvs.emplace_back();
        for (std::uint32_t i = 0; i < 2 * uvCount[k]; ++i)
            m.uvs[k].push_back(double(pick(10)) / 10);
        regionCount[k] = 1 + pick(3);
        m.regions.emplace_back();
        // Starts at 1 because region 0 is the default one, which the builder supplies itself. With
        // regionCount 3, two regions are stored here and the indices 0 to 2 are valid.
        for (std::uint32_t i = 1; i < regionCount[k]; ++i)
            m.regions[k].insert(m.regions[k].end(), {0.0, 0.0, 0.5, 0.5});
    }
    m.materials = faults && chance(0.1) ? 0 : 1 + pick(3);
    const std::uint32_t faceCount = 2 + pick(12);
    // In a faulty mesh about one index in a hundred is too large, starting at the first invalid
    // value: a limit of 5 then gives 5, 6 or 7. Without faults, && stops before chance, so no
    // random number is drawn for it.
    const auto bad = [&](std::uint32_t limit) { return faults && chance(0.01) ? limit + pick(3) : pick(limit); };
    for (std::uint32_t f = 0; f < faceCount; ++f) {
        FaceSpec face;
        const std::uint32_t corners = faults && chance(0.01) ? 0 : 3 + pick(4);
        for (std::uint32_t c = 0; c < corners; ++c)
            face.vertices.push_back(bad(vertexCount));
        if (chance(0.3)) {
            // The condition draws anew before every step, but the draw matters only once c equals
            // corners. It then allows one extra index at most, which breaks the rule that normals
            // and vertices match in number.
            for (std::uint32_t c = 0; c < corners + (faults && chance(0.05) ? 1 : 0); ++c)
                face.normals.push_back(bad(normalCount));
        }
        if (chance(0.2))
            face.holes.push_back(bad(faceCount));
        // The extra list goes beyond the UV sets only if pick returned sets itself; otherwise the
        // face still has a permitted number of lists.
        const std::uint32_t lists = pick(sets + 1) + (faults && chance(0.02) ? 1 : 0);
        for (std::uint32_t k = 0; k < lists; ++k) {
            face.uv.emplace_back();
            // The test k < sets must come first, since a surplus list has no entry in uvCount.
            // Such a list stays empty, and so do about three in ten of the others.
            if (k < sets && chance(0.7)) {
                for (std::uint32_t c = 0; c < corners + (faults && chance(0.02) ? 1 : 0); ++c)
                    face.uv[k].push_back(bad(uvCount[k]));
            }
        }
        // Chosen independently of the UV lists, so a face can have a region for a set in which it
        // has no UVs.
        for (std::uint32_t k = 0; k < sets; ++k) {
            if (chance(0.4))
                face.regions.emplace_back(k, bad(regionCount[k]));
        }
        // Without materials there is no valid index, and bad(0) would call pick(0). Either value,
        // 0 or 1, then relies on the builder's repair.
        face.material = m.materials == 0 ? pick(2) : bad(static_cast<std::uint32_t>(m.materials));
        m.faces.push_back(std::move(face));
    }
    return m;
}

// InOrder hands over each face whole. Ranges adds the UV lists in separate calls after each face,
// Records changes face 0 once all faces exist, and Edits starts with empty faces and fills them
// piece by piece.
enum class Fill { InOrder, Ranges, Records, Edits };

// Puts the spec into an empty builder in the chosen way. Coordinates and materials go in
// identically each time, so a different outcome can come only from how the faces were filled. The
// builder must be empty, because addFace is expected to return the index f of the spec.
void fill(gnrx::MeshBuilder& b, const MeshSpec& m, Fill how) {
    b.setName(L"spec");
    b.addVertexCoords(m.vertices);
    b.addNormalCoords(m.normals);
    for (std::size_t k = 0; k < m.uvs.size(); ++k) {
        b.addUVCoords(static_cast<std::uint32_t>(k), m.uvs[k]);
        b.addTextureRegionCoords(static_cast<std::uint32_t>(k), m.regions[k]);
    }
    gnrx::MaterialBuilder materials;
    for (std::size_t i = 0; i < m.materials; ++i)
        b.addMaterial(materials.createShared());
    const auto regions = [&](std::size_t face) {
        for (const auto& [set, index] : m.faces[face].regions)
            b.setFaceTextureRegionIndex(face, set, index);
    };
    switch (how) {
    case Fill::InOrder:
    case Fill::Records:
        for (std::size_t f = 0; f < m.faces.size(); ++f) {
            const FaceSpec& s = m.faces[f];
            EXPECT_EQ(b.addFace(s.vertices, s.holes, s.material, s.normals, s.uv), f);
            regions(f);
        }
        // Writes the same vertices again, so the content of the mesh stays as it was and only the
        // order of the calls differs.
        if (how == Fill::Records) // an edit behind later faces' entries
            b.setFaceVertexIndices(0, m.faces[0].vertices);
        break;
    case Fill::Ranges:
        b.reserveFaces(m.faces.size(), 4 * m.faces.size());
        for (std::size_t f = 0; f < m.faces.size(); ++f) {
            const FaceSpec& s = m.faces[f];
            EXPECT_EQ(b.addFace(s.vertices, s.holes, s.material, s.normals), f);
            for (std::size_t k = 0; k < s.uv.size(); ++k)
                b.addFaceUVIndices(f, static_cast<std::uint32_t>(k), s.uv[k]);
            regions(f);
        }
        break;
    case Fill::Edits:
        for (std::size_t f = 0; f < m.faces.size(); ++f) {
            // A face without corners gets no vertex call at all and so keeps the empty vertex list
            // that the check has to find.
            EXPECT_EQ(b.addFace(), f);
            b.setFaceMaterialIndex(f, m.faces[f].material);
            for (const std::uint32_t v : m.faces[f].vertices)
                b.addFaceVertexIndex(f, v);
            b.setFaceNormalIndices(f, m.faces[f].normals);
        }
        // Holes and UV lists last, faces backwards: most of these are out of order.
        for (std::size_t f = m.faces.size(); f-- > 0;) {
            // The loop tests f before lowering it, so it visits the last face first and ends after
            // face 0 without the unsigned index wrapping.
            for (const std::uint32_t h : m.faces[f].holes)
                b.addFaceHoleIndex(f, h);
            // Empty lists are passed on too: a surplus empty list has to break the same rule here
            // as it does through addFace.
            for (std::size_t k = 0; k < m.faces[f].uv.size(); ++k)
                b.setFaceUVIndices(f, static_cast<std::uint32_t>(k), m.faces[f].uv[k]);
            regions(f);
        }
        break;
    }
}

// Everything a mesh tells through its getters.
std::string dump(const gnrx::Mesh& mesh) {
    // Comparing text gives a readable difference when a test fails. The stream prints six
    // significant digits, which is enough for the whole numbers and tenths that randomMesh
    // produces.
    std::ostringstream out;
    const auto list = [&out](const char* name, const auto& values) {
        out << name << ':';
        for (const auto& v : values)
            out << ' ' << v;
        out << '\n';
    };
    const auto run = [&out](const char* name, const std::uint32_t* p, std::uint32_t n) {
        out << name << '[' << n << "]:";
        // A face without entries may have a null pointer, so p is tested before it is read. The
        // count is printed in any case, so a null pointer with a count above 0 would still show up
        // in the text.
        for (std::uint32_t i = 0; p != nullptr && i < n; ++i)
            out << ' ' << p[i];
        out << '\n';
    };
    list("box", mesh.getBoundingBox().getMinMax());
    list("vertices", mesh.getVertexCoords());
    list("normals", mesh.getVertexNormalsCoords());
    out << "materials " << mesh.getMaterials().size() << " holes " << mesh.getHolesCount() << '\n';
    const auto sets = static_cast<std::uint32_t>(mesh.getUVSetsCount());
    for (std::uint32_t s = 0; s < sets; ++s) {
        list("uvs", mesh.getUVCoords(s));
        list("regions", mesh.getTextureRegions(s));
        list("face regions", mesh.getFaceTextureRegionIndices(s));
        list("uv counts", mesh.getFaceUVCounts(s));
    }
    list("vertex counts", mesh.getFaceVertexCounts());
    list("hole counts", mesh.getFaceHolesCounts());
    list("normal counts", mesh.getFaceVertexNormalCounts());
    list("face materials", mesh.getFaceMaterialIndices());
    for (std::uint32_t f = 0; f < mesh.getFaceCount(); ++f) {
        out << "face " << f << " encircled by " << mesh.getFaceEncirclingFace(f) << '\n';
        run("v", mesh.getFaceVertexIndices(f), mesh.getFaceVertexCount(f));
        run("h", mesh.getFaceHolesIndices(f), mesh.getFaceHolesCount(f));
        run("n", mesh.getFaceVertexNormalIndices(f), mesh.getFaceVertexNormalCount(f));
        for (std::uint32_t s = 0; s < sets; ++s)
            run("uv", mesh.getFaceUVIndices(f, s), mesh.getFaceUVCount(f, s));
    }
    return out.str();
}

// The mesh's dump and warnings, or the broken rule.
std::string outcome(gnrx::MeshBuilder& b, bool reset) {
    // Turns success and failure into one string, so callers compare both with a single ASSERT_EQ.
    // The prefix keeps the exception type in the comparison, and any other exception leaves the
    // function and fails the test.
    std::wstring warnings;
    try {
        const auto mesh = reset ? b.createSharedAndReset(&warnings) : b.createShared(&warnings);
        // Each wide character is narrowed to a char, which keeps ASCII text readable.
        return dump(*mesh) + std::string(warnings.begin(), warnings.end());
    } catch (const std::range_error& e) {
        return std::string("range: ") + e.what();
    } catch (const std::invalid_argument& e) {
        return std::string("argument: ") + e.what();
    }
}

TEST(MeshBuilderFillOrder, EveryFillOrderGivesTheSameMeshOrTheSameRule) {
    // The fixed seed repeats the same rounds on every run. The standard fixes the numbers of
    // mt19937 but not those of the distributions, so another standard library may produce other
    // meshes.
    std::mt19937 rng(66);
    int broken = 0;
    for (int round = 0; round < 600; ++round) {
        const bool faults = round % 2 == 1;
        const MeshSpec spec = randomMesh(rng, faults);
        gnrx::MeshBuilder reference;
        fill(reference, spec, Fill::Records);
        const std::string first = outcome(reference, false);
        // With start position 0, rfind can match only at the beginning, so this tests for a
        // prefix. The bool adds 1 for each round that broke a rule.
        broken += first.rfind("range: ", 0) == 0 || first.rfind("argument: ", 0) == 0;
        // The builder kept its data and its repairs: the second mesh has no repair warnings.
        const std::string second = outcome(reference, true);
        for (const Fill how : {Fill::InOrder, Fill::Ranges, Fill::Edits}) {
            gnrx::MeshBuilder b;
            fill(b, spec, how);
            // Taken before b is built, so it holds no repairs. That is why the builder assigned
            // from it must give first, warnings included, while moved, which takes over b after
            // its build, must give second.
            const gnrx::MeshBuilder copy(b);
            ASSERT_EQ(outcome(b, false), first) << "round " << round << " fill " << int(how);
            gnrx::MeshBuilder moved(std::move(b));
            // b is read after the move on purpose: a builder that was moved from must be empty.
            EXPECT_TRUE(b.isEmpty());
            ASSERT_EQ(outcome(moved, true), second) << "round " << round << " fill " << int(how);
            gnrx::MeshBuilder assigned;
            assigned = copy;
            ASSERT_EQ(outcome(assigned, true), first) << "round " << round << " fill " << int(how);
        }
    }
    // Both kinds of rounds happened.
    EXPECT_GT(broken, 30);
    // Only the 300 odd rounds have faults, so staying below 300 means that some of those came out
    // valid as well.
    EXPECT_LT(broken, 300);
}

TEST(MeshBuilderFillOrder, AMeshCopiedBackBuildsItselfAgain) {
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        // Without faults, so that the mesh can be built and copied back in every round.
        MeshSpec spec = randomMesh(rng, false);
        // A copied mesh keeps a face's texture region only where the face has UVs of that set.
        for (FaceSpec& face : spec.faces)
            std::erase_if(face.regions,
                          [&face](const auto& r) { return r.first >= face.uv.size() || face.uv[r.first].empty(); });
        gnrx::MeshBuilder b;
        fill(b, spec, Fill::Ranges);
        const auto mesh = b.createSharedAndReset();
        gnrx::MeshBuilder back(*mesh);
        const auto again = back.createShared();
        ASSERT_EQ(dump(*again), dump(*mesh)) << "round " << round;
        // Edited after the copy: the packed copy takes further faces like any builder.
        back.addFace({0, 1, 2}, {}, 0, {}, {});
        // Starts from the same mesh but rewrites face 0 after a later face was added. back has
        // already been built once and this builder has not, so equal outcomes also show that the
        // earlier build left no trace.
        gnrx::MeshBuilder records(*mesh);
        // These indices are valid in every round, as randomMesh makes at least three vertices and,
        // without faults, at least one material.
        records.addFace({0, 1, 2}, {}, 0, {}, {});
        records.setFaceVertexIndices(
            0, Indices(mesh->getFaceVertexIndices(0), mesh->getFaceVertexIndices(0) + mesh->getFaceVertexCount(0)));
        ASSERT_EQ(outcome(back, true), outcome(records, true)) << "round " << round;
    }
}

TEST(MeshBuilderFillOrder, ArraysHandedOverAreTakenOrAppended) {
    gnrx::MeshBuilder b;
    // Two vertices are handed over to an empty builder and a third follows in a second call, so
    // the result must hold all three in that order.
    std::vector<double> first{0, 0, 0, 1, 0, 0};
    b.addVertexCoords(std::move(first));
    b.addVertexCoords(std::vector<double>{1, 1, 0});
    b.addNormalCoords(std::vector<double>{0, 0, 1});
    // Filling set 1 alone also creates set 0, which has no UVs but still gets the default region
    // 0, 0, 1, 1.
    b.addUVCoords(1, std::vector<double>{0, 0, 1, 0, 1, 1});
    // All three corners share the single normal. The first UV list is empty because set 0 has no
    // coordinates to point to.
    b.addFace({0, 1, 2}, {}, 0, {0, 0, 0}, {{}, {0, 1, 2}});
    const auto mesh = b.createSharedAndReset();
    EXPECT_EQ(mesh->getVertexCoords(), (std::vector<double>{0, 0, 0, 1, 0, 0, 1, 1, 0}));
    EXPECT_EQ(mesh->getVertexNormalsCoords(), (std::vector<double>{0, 0, 1}));
    EXPECT_EQ(mesh->getUVCoords(1), (std::vector<double>{0, 0, 1, 0, 1, 1}));
    EXPECT_EQ(mesh->getTextureRegions(0), (std::vector<double>{0, 0, 1, 1}));
    EXPECT_TRUE(mesh->getUVCoords(0).empty());
}

} // namespace
