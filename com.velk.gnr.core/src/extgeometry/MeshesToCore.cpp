/*
 * Converts public meshes, which hold flat double coordinates and index lists for each face, into
 * one core geometry of float meshes. Each mesh takes the same path: its coordinates are shifted by
 * the centroid and narrowed, its faces get a normal and filled-up index lists, its materials
 * become face ranges, and the face, line or point mesh built from them is cleaned. Meshes left
 * empty by the clean-up are dropped, and the conversion throws when none remains. If a corner map
 * is wanted, source corner numbers travel through the clean-up in place of the normal indices and
 * are read out at the end.
 */
#include "extgeometry/GeometryImpl.h"

#include "log/LogImpl.h"
#include "material/MaterialImpl.h"

#include "util/BuiltinMaterialKeys.h"
#include "util/Geometry.h"
#include "util/MaterialRegistry.h"
#include "util/PolygonMath.h"
#include "util/Texture.h"
#include "util/TextureHeader.h"
#include "util/base/StringConversion.h"
#include "util/mesh/AttributeCleanup.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/ShortEdgeCollapse.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace core {

namespace {

using util::Vector3f;

// The classic locale keeps numbers in messages free of digit grouping, so 12345 prints as 12345
// whatever the global locale is.
std::wostringstream classicStream() {
    std::wostringstream s;
    s.imbue(std::locale::classic());
    return s;
}

// (0, 1, 0) for a vector without direction (opposite corner normals of a line).
Vector3f normalised(double x, double y, double z) {
    const double len = std::sqrt(x * x + y * y + z * z);
    // The negated comparison also catches NaN, for which len > 0 is false; the second test catches
    // a length that overflowed to infinity.
    if (!(len > 0) || !std::isfinite(len))
        return {0, 1, 0};
    return {static_cast<float>(x / len), static_cast<float>(y / len), static_cast<float>(z / len)};
}

// The normal of a two-corner face without normals: across the line, preferring up.
Vector3f lineNormal(const Vector3f& a, const Vector3f& b) {
    // Widened before the subtraction, so the difference of two floats is not rounded to float
    // again.
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, dz = double(b.z) - a.z;
    const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Ends this close give no usable direction. cleanUp collapses short edges with the same
    // length.
    if (len < 8e-4)
        return {0, 1, 0};
    const double d[3] = {dx / len, dy / len, dz / len};
    // The up axis minus its part along the line. For d = (0.6, 0.8, 0) this gives (-0.48, 0.36,
    // 0), which normalises to (-0.8, 0.6, 0).
    double u[3] = {-d[1] * d[0], 1 - d[1] * d[1], -d[1] * d[2]};
    // A vertical line leaves nearly nothing of the up axis, so the x axis is projected in the same
    // way instead: d = (0, 1, 0) gives (1, 0, 0).
    if (std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) < 8e-4) {
        u[0] = 1 - d[0] * d[0];
        u[1] = -d[0] * d[1];
        u[2] = -d[0] * d[2];
    }
    return normalised(u[0], u[1], u[2]);
}

// The key table is indexed by row, so a slot has to pass through rowOf first.
std::uint64_t builtinKey(util::BuiltinMaterialKeys::Slot slot) {
    return util::detail::builtinShaderKeyIndex()[util::BuiltinMaterialKeys::rowOf(slot)];
}

// The core material of a mesh material; a colour map with alpha and no opacity map also
// becomes the opacity map.
util::Material coreMaterial(const std::shared_ptr<gnrx::Material>& material) {
    // The cast also gives null for an empty pointer, so a null material and one of another
    // implementation both end in the exception.
    const auto* impl = dynamic_cast<const MaterialImpl*>(material.get());
    if (impl == nullptr)
        throw std::invalid_argument("not a material of this runtime");
    util::Material core = impl->getCoreMaterial();
    const std::uint64_t diffuse = builtinKey(util::BuiltinMaterialKeys::DIFFUSE_MAP);
    const std::uint64_t opacity = builtinKey(util::BuiltinMaterialKeys::OPACITY_MAP);
    const auto colour = core.getTexture(diffuse, 0);
    const auto alpha = core.getTexture(opacity, 0);
    // An opacity map that is already valid wins over the alpha of the colour map, and without a
    // valid colour map there is nothing to derive.
    if (!colour || !colour->isValid() || (alpha && alpha->isValid()))
        return core;
    // The format is read from the start of the data, so the block must exist and be at least one
    // header long.
    const auto& header = colour->getHeader();
    if (!header || header->data == nullptr || header->size < util::TextureHeader::SIZE)
        throw std::invalid_argument("invalid pixel format");
    // Only formats 4 and 5 go on to fill the opacity slot; 1 to 3 return the material as it is,
    // and other values are refused.
    switch (util::TextureHeader::read(header->data).format) {
    case 1:
    case 2:
    case 3:
        return core;
    case 4:
    case 5: {
        std::size_t count = 0;
        const std::wstring* uris = core.getStrings(diffuse, &count);
        // The first URI of the colour map goes along with the texture, so that both slots name the
        // same source; a map without a URI gets an empty string.
        core.setValue(opacity, 0, colour, uris != nullptr && count > 0 ? uris[0] : std::wstring());
        return core;
    }
    default:
        throw std::invalid_argument("invalid pixel format");
    }
}

// The clean-up of one core mesh and its report.
void cleanUp(util::Mesh& mesh, const std::wstring& geometryName, std::wstring* warnings, ConversionUse use) {
    const bool log = use.log;
    // The result is only a yes or no, which is why the report mentions inconsistent faces without
    // a count.
    const bool c = util::mesh::cleanupFaceIndices(mesh, false, false, nullptr, true);
    // The edge table the collapse builds stays in the mesh's cache; without a short edge only a
    // kept mesh needs it.
    std::size_t e = use.kept || mesh.hasShortEdge(8e-4f) ? util::mesh::collapseShortEdges(mesh, 8e-4f) : 0;
    // The count of the latest pass is kept apart from the total: the first decides whether the
    // loop goes on, the second goes into the report.
    std::size_t lastAngles = removeZeroAngles(mesh, 0.002f);
    std::size_t a = lastAngles;
    // Collapsing edges and removing angles can each leave new work for the other, so they
    // alternate until an angle pass finds nothing. Passes that return 3, 1 and 0 end the loop with
    // a total of 4.
    while (lastAngles != 0) {
        for (std::size_t n = util::mesh::collapseShortEdges(mesh, 8e-4f); n != 0;
             n = util::mesh::collapseShortEdges(mesh, 8e-4f))
            e += n;
        lastAngles = removeZeroAngles(mesh, 0.002f);
        a += lastAngles;
    }
    std::size_t i = 0, o = 0, w = 0;
    // The three counters come back from the call and are used only for the report.
    repairHoles(mesh, i, o, w);
    // A single normal below this length costs the mesh all its vertex normals, not just the short
    // one.
    const std::size_t n = util::mesh::countShortNormals(mesh, 1e-25f);
    if (n != 0)
        util::mesh::removeVertexNormals(mesh);
    // Unreferenced entries go last, because the steps above can take away the faces and normals
    // that still referred to them.
    const std::size_t uv = util::mesh::removeUnusedVertices(mesh);
    const std::size_t un = util::mesh::removeUnusedNormals(mesh);
    std::size_t ut = 0;
    for (std::size_t k = 0; k < util::UV_SET_COUNT; ++k)
        ut += util::mesh::removeUnusedUVs(mesh, k);
    // Collapsed edges and removed angles change the outlines, so the face normals computed during
    // the conversion no longer fit.
    if (e != 0 || a != 0)
        util::mesh::updateFaceNormals(mesh);

    // Repairs are reported here and unreferenced data in a message of its own below, so one mesh
    // can produce two.
    if (c || i != 0 || o != 0 || w != 0 || e != 0 || a != 0 || n != 0) {
        auto s = classicStream();
        s << L"Geometry '" << geometryName;
        if (!mesh.name.empty())
            s << L" (mesh: " << util::toUTF16FromUTF8(mesh.name) << L")";
        s << L"' contained: ";
        if (c)
            s << L" some inconsistent faces (split, removed or cleaned); ";
        if (i != 0)
            s << i << L" illegal hole structure entries (removed); ";
        if (o != 0)
            s << o << L" hole(s) outside its boundary (removed); ";
        if (w != 0)
            s << w << L" hole(s) with wrong vertex order (inverted); ";
        if (e != 0)
            s << e << L" 0-length edges (removed); ";
        if (a != 0)
            s << a << L" 0-angles (removed); ";
        if (n != 0)
            s << n << L" 0-length vertex normals (all vertex normals removed).";
        if (log)
            LogImpl::logMessage(L"mesh cleanup: " + s.str(), gnr::LOG_INFO);
        if (warnings != nullptr)
            *warnings += s.str() + L"\n";
    }
    if (uv != 0 || un != 0 || ut != 0) {
        auto s = classicStream();
        // The numbers stand for vertices, normals and texture coordinates in this order; (4/0/2)
        // means four vertices, no normals and two texture coordinates summed over the UV sets.
        s << L"Geometry '" << geometryName << L"' contained (" << uv << L"/" << un << L"/" << ut
          << L") unreferenced vertices/vertex normals/texture coordinates, they were removed.";
        if (log)
            LogImpl::logMessage(s.str(), gnr::LOG_INFO);
        if (warnings != nullptr)
            *warnings += s.str() + L"\n";
    }
}

} // namespace

// The three output pointers may each be null. A centroid pointer also switches on the shift of the
// coordinates, warnings is appended to and not cleared, and cornerMap is overwritten, but only
// once at least one mesh has survived. A null mesh or an unusable material throws
// std::invalid_argument.
util::GeometryPtr GeometryImpl::convertToCoreGeometry(const std::wstring& name,
                                                      const std::vector<std::shared_ptr<gnrx::Mesh>>& meshes,
                                                      double* centroid, std::wstring* warnings,
                                                      std::vector<std::uint32_t>* cornerMap, ConversionUse use) {
    const bool log = use.log;
    double c[3] = {0, 0, 0};
    // Without a centroid pointer c stays zero and the coordinates keep their place. The mean
    // counts each vertex of all meshes alike, referenced or not: x values of 0, 0 and 3 give 1.
    if (centroid != nullptr) {
        double sum[3] = {0, 0, 0};
        std::size_t count = 0;
        for (const auto& m : meshes) {
            if (!m)
                continue; // refused below
            const auto& v = m->getVertexCoords();
            // The bound leaves out an incomplete triple at the end, so seven values count as two
            // vertices.
            for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
                sum[0] += v[i];
                sum[1] += v[i + 1];
                sum[2] += v[i + 2];
                ++count;
            }
        }
        // Without any vertex the division is skipped and the caller gets (0, 0, 0).
        if (count != 0) {
            for (int k = 0; k < 3; ++k)
                c[k] = sum[k] / static_cast<double>(count);
        }
        for (int k = 0; k < 3; ++k)
            centroid[k] = c[k];
    }

    std::vector<std::unique_ptr<util::Mesh>> kept;
    std::uint32_t nextCorner = 0;
    for (const auto& meshPtr : meshes) {
        if (!meshPtr)
            throw std::invalid_argument("null mesh in geometry");
        const gnrx::Mesh& mesh = *meshPtr;
        const std::wstring meshName = mesh.getName();
        // Corners are numbered as the source counts them, also those of dropped lines, points
        // and meshes, so that the corner map names source corners.
        const std::uint32_t meshFirstCorner = nextCorner;
        // If the first mesh has faces with 4 and 3 corners, it takes the numbers 0 to 6 and the
        // next mesh starts at 7.
        for (std::uint32_t f = 0; f < mesh.getFaceCount(); ++f)
            nextCorner += mesh.getFaceVertexCount(f);

        std::vector<Vector3f> vertices;
        const auto& v = mesh.getVertexCoords();
        vertices.reserve(v.size() / 3);
        // The centroid is taken off in double before narrowing. Floats near 500000 lie 0.03125
        // apart, so narrowing first would lose detail far from the origin.
        for (std::size_t i = 0; i + 2 < v.size(); i += 3)
            vertices.push_back({static_cast<float>(v[i] - c[0]), static_cast<float>(v[i + 1] - c[1]),
                                static_cast<float>(v[i + 2] - c[2])});
        std::vector<Vector3f> normals;
        const auto& nc = mesh.getVertexNormalsCoords();
        for (std::size_t i = 0; i + 2 < nc.size(); i += 3)
            normals.push_back(
                {static_cast<float>(nc[i]), static_cast<float>(nc[i + 1]), static_cast<float>(nc[i + 2])});
        // Taken before the face loop, which appends normals of its own. A mesh that came without
        // vertex normals stays without them.
        const bool hasNormals = !normals.empty();

        const std::size_t setCount = mesh.getUVSetsCount();
        // There is a list for each core UV set; those the mesh lacks stay empty, and source sets
        // beyond UV_SET_COUNT are ignored.
        std::vector<std::vector<util::Vector2f>> uvs(util::UV_SET_COUNT);
        for (std::size_t k = 0; k < std::min<std::size_t>(util::UV_SET_COUNT, setCount); ++k) {
            const auto& src = mesh.getUVCoords(static_cast<std::uint32_t>(k));
            for (std::size_t i = 0; i + 1 < src.size(); i += 2)
                uvs[k].push_back({static_cast<float>(src[i]), static_cast<float>(src[i + 1])});
        }

        const std::size_t faceCount = mesh.getFaceCount();
        std::vector<util::Mesh::Polygon> polygons(faceCount);
        std::size_t lines = 0, points = 0;
        bool addedNormal = false, addedUV = false;
        // The index of the added (0,0) entry in each UV set, or -1 until a face needs it, so that
        // a set gets at most one.
        std::array<std::int64_t, util::UV_SET_COUNT> zeroUV;
        zeroUV.fill(-1);
        for (std::uint32_t f = 0; f < faceCount; ++f) {
            util::Mesh::Polygon& p = polygons[f];
            const std::uint32_t* vi = mesh.getFaceVertexIndices(f);
            p.indices.assign(vi, vi + mesh.getFaceVertexCount(f));
            if (hasNormals) {
                // A face may lack normal indices although the mesh has normals; its list then
                // stays empty and is filled from the face normal below.
                if (const std::uint32_t* ni = mesh.getFaceVertexNormalIndices(f))
                    p.normalIndices.assign(ni, ni + mesh.getFaceVertexNormalCount(f));
            }
            if (p.indices.size() == 2) {
                ++lines;
                if (p.normalIndices.empty()) {
                    // An index beyond the vertex list ends in std::out_of_range here.
                    p.normal = lineNormal(vertices.at(p.indices[0]), vertices.at(p.indices[1]));
                } else {
                    // These references point into normals, which can reallocate when a face normal
                    // is appended below, so they must not be used after this branch.
                    const Vector3f& a = normals.at(p.normalIndices[0]);
                    const Vector3f& b = normals.at(p.normalIndices[1]);
                    // The sum has the direction of the mean: (1, 0, 0) and (0, 1, 0) give about
                    // (0.707, 0.707, 0).
                    p.normal = normalised(double(a.x) + b.x, double(a.y) + b.y, double(a.z) + b.z);
                }
            } else if (p.indices.size() == 1) {
                ++points;
                p.normal = p.normalIndices.empty() ? Vector3f{0, 1, 0} : normals.at(p.normalIndices[0]);
            } else {
                util::computePolygonNormal(vertices, &p.indices, p.normal);
            }
            // One appended normal serves all corners of the face. With 10 normals in the list, a
            // four-corner face gets the indices 10, 10, 10, 10.
            if (hasNormals && p.normalIndices.empty()) {
                normals.push_back(p.normal);
                p.normalIndices.assign(p.indices.size(), static_cast<std::uint32_t>(normals.size() - 1));
                addedNormal = true;
            }
            for (std::size_t k = 0; k < util::UV_SET_COUNT; ++k) {
                // A set without coordinates gets no indices. In a set that has some, a face
                // without indices is pointed at the (0,0) entry.
                if (uvs[k].empty())
                    continue;
                if (k < setCount) {
                    const auto s = static_cast<std::uint32_t>(k);
                    if (const std::uint32_t n = mesh.getFaceUVCount(f, s); n != 0) {
                        const std::uint32_t* ui = mesh.getFaceUVIndices(f, s);
                        p.uvIndices[k].assign(ui, ui + n);
                    }
                }
                if (p.uvIndices[k].empty()) {
                    // With 8 coordinates in the set the new entry gets index 8, a triangle gets 8,
                    // 8, 8, and later faces reuse the entry.
                    if (zeroUV[k] < 0) {
                        uvs[k].push_back({0, 0});
                        zeroUV[k] = static_cast<std::int64_t>(uvs[k].size() - 1);
                        addedUV = true;
                    }
                    p.uvIndices[k].assign(p.indices.size(), static_cast<std::uint32_t>(zeroUV[k]));
                }
            }
        }
        // The flags gather over all faces, so each warning appears once for a mesh and not once
        // for each face.
        if (warnings != nullptr) {
            if (addedNormal)
                *warnings += L"Missing vertex normals were set to face normal.\n";
            if (addedUV)
                *warnings += L"Missing texture coordinates were set to (0,0).\n";
        }

        std::vector<util::Material> materials;
        for (const auto& m : mesh.getMaterials())
            materials.push_back(coreMaterial(m));
        std::vector<util::Material> rangeMaterials;
        std::vector<std::uint32_t> rangeStarts;
        // With a single material the face material indices are not read, as it covers the whole
        // mesh.
        if (materials.size() >= 2) {
            std::uint32_t current = 0;
            for (std::uint32_t f = 0; f < faceCount; ++f) {
                const std::uint32_t m = mesh.getFaceMaterialIndex(f);
                // The first face opens a range even when its index equals the initial 0.
                if (f != 0 && m == current)
                    continue;
                current = m;
                const util::Material& candidate = materials.at(m);
                // Neighbouring ranges with equal materials are merged. Face indices 0 0 1 1 2,
                // where materials 1 and 2 are equal, give the starts 0 and 2.
                if (rangeMaterials.empty() || candidate != rangeMaterials.back()) {
                    rangeMaterials.push_back(candidate);
                    rangeStarts.push_back(f);
                }
            }
            // From here on there is one entry for each range. A mesh whose faces all use the
            // second of two materials is left with one entry and needs no ranges.
            materials = rangeMaterials;
        }
        const util::Material meshMaterial = materials.empty() ? util::Material() : materials.front();
        const std::string meshNameUTF8 = util::toUTF8FromUTF16(meshName);

        std::unique_ptr<util::Mesh> core;
        if (lines + points == faceCount) {
            // Line and point meshes are built without normals and texture coordinates, so indices
            // into them would point at nothing.
            for (auto& p : polygons) {
                p.normalIndices.clear();
                for (auto& list : p.uvIndices)
                    list.clear();
            }
            // Also true for a mesh with no faces at all, which becomes an empty line mesh and is
            // dropped after the clean-up.
            if (lines == faceCount) {
                core = std::make_unique<util::Mesh>(meshNameUTF8, std::move(vertices), std::move(polygons),
                                                    std::vector<util::Mesh::Polygon>{}, meshMaterial);
            } else if (points != faceCount) {
                // Lines and points together are refused only when there is no face; beside a face
                // they are dropped further down. A long mesh name is cut to fit the buffer.
                char text[512];
                std::snprintf(text, sizeof(text),
                              "Mesh %s contains mixed components (%d faces, %d lines, %d points), not supported.",
                              meshNameUTF8.c_str(), static_cast<int>(faceCount - lines - points),
                              static_cast<int>(lines), static_cast<int>(points));
                throw std::runtime_error(text);
            } else {
                core =
                    std::make_unique<util::Mesh>(meshNameUTF8, std::move(vertices), std::vector<util::Mesh::Polygon>{},
                                                 std::move(polygons), meshMaterial);
            }
        } else {
            // Groups follow each other in one flat list: the outer face, its hole faces, then the
            // end mark. Face 2 with the holes 5 and 6 is stored as 2, 5, 6, HOLE_GROUP_END.
            std::vector<std::uint32_t> holes;
            if (mesh.getHolesCount() != 0) {
                for (std::uint32_t k = 0; k < faceCount; ++k) {
                    const std::uint32_t count = mesh.getFaceHolesCount(k);
                    if (count == 0)
                        continue;
                    const std::uint32_t* hi = mesh.getFaceHolesIndices(k);
                    if (hi == nullptr)
                        continue;
                    holes.push_back(k);
                    for (std::uint32_t h = 0; h < count; ++h) {
                        holes.push_back(hi[h]);
                        // The range test only keeps the material lookup within bounds; the index
                        // is already in the list, where repairHoles deals with illegal entries.
                        // Differing materials lead to a warning, and the hole is kept.
                        if (hi[h] < faceCount && mesh.getFaceMaterialIndex(hi[h]) != mesh.getFaceMaterialIndex(k)) {
                            auto s = classicStream();
                            s << L"mesh '" << meshName << L"': face " << k << L" has a hole " << hi[h]
                              << L" but materials differ. Can lead to incorrect hole handling.\n";
                            if (log)
                                LogImpl::logMessage(s.str(), gnr::LOG_WARNING);
                            if (warnings != nullptr)
                                *warnings += s.str();
                        }
                    }
                    holes.push_back(util::HOLE_GROUP_END);
                }
            }
            if (lines + points != 0) {
                std::size_t cleared = 0;
                for (auto& p : polygons) {
                    if (cleared == lines + points)
                        break;
                    if (p.indices.size() < 3) {
                        // The entry keeps its place in the list, because holes and rangeStarts
                        // refer to faces by number.
                        p.clear();
                        ++cleared;
                    }
                }
                if (warnings != nullptr) {
                    auto s = classicStream();
                    s << L"mesh '" << meshName << L"': contained " << (faceCount - lines - points) << L" faces, "
                      << lines << L" lines and " << points << L" points - only faces are kept.\n";
                    *warnings += s.str();
                }
            }
            core = std::make_unique<util::Mesh>(meshNameUTF8, std::move(vertices), std::move(normals), std::move(uvs),
                                                std::move(polygons), meshMaterial, std::move(holes));
            if (cornerMap != nullptr) {
                // The normals no longer match the corner numbers that replace their indices.
                core->normals.clear();
                // Each corner gets its source number in the slot of its normal index. If the mesh
                // starts at 7, a leading triangle gets 7, 8, 9 and the next face begins at 10.
                std::uint32_t corner = meshFirstCorner;
                for (std::size_t f = 0; f < core->faces.size(); ++f) {
                    auto& p = core->faces[f];
                    p.normalIndices.resize(p.indices.size());
                    for (std::size_t k = 0; k < p.normalIndices.size(); ++k)
                        p.normalIndices[k] = corner + static_cast<std::uint32_t>(k);
                    p.edgeNormals = true;
                    // The step is the corner count of the source face, so a line that was emptied
                    // still uses up its two numbers.
                    corner += f < faceCount ? mesh.getFaceVertexCount(static_cast<std::uint32_t>(f))
                                            : static_cast<std::uint32_t>(p.indices.size());
                }
            }
            // The vertices of dropped lines and points go now, so the clean-up does not report
            // them as unreferenced.
            if (lines + points != 0)
                util::mesh::removeUnusedVertices(*core);
        }
        // A single range needs no table, since the mesh material already covers it.
        if (materials.size() >= 2) {
            core->faceMaterials = materials;
            core->faceMaterialStarts = rangeStarts;
        }

        // The clean-up can take away the last vertex or face, so the tests for an empty mesh have
        // to follow it.
        cleanUp(*core, name, warnings, use);

        if (core->vertices.empty()) {
            if (log)
                LogImpl::logMessage(L"mesh '" + meshName +
                                        L"' does not contain any vertices after cleanup, it is ignored",
                                    gnr::LOG_WARNING);
            if (warnings != nullptr)
                *warnings += L"\nmesh '" + meshName + L"' does not contain any vertices after cleanup, it is ignored";
            continue;
        }
        if (core->faces.empty() && core->edges.empty() && core->points.empty()) {
            if (log)
                LogImpl::logMessage(L"mesh '" + meshName +
                                        L"' does not contain any faces, lines or points after cleanup, it is ignored",
                                    gnr::LOG_WARNING);
            if (warnings != nullptr)
                *warnings += L"\nmesh '" + meshName +
                             L"' does not contain any faces, lines or points after cleanup, it is ignored";
            continue;
        }
        // Positions close up after a dropped mesh: if the second of three is ignored, the third
        // becomes the second mesh of the geometry.
        kept.push_back(std::move(core));
    }
    // An empty list of meshes ends here too.
    if (kept.empty())
        throw std::runtime_error("no valid meshes remain in geometry after cleanup");
    // The map gets one source corner for each remaining face corner, in the order of meshes, faces
    // and corners. The borrowed index lists and the flag are then reset, so that the numbers are
    // not taken for normal indices.
    if (cornerMap != nullptr) {
        cornerMap->clear();
        for (auto& m : kept) {
            for (auto& p : m->faces) {
                cornerMap->insert(cornerMap->end(), p.normalIndices.begin(), p.normalIndices.end());
                p.normalIndices.clear();
                p.edgeNormals = false;
            }
        }
    }
    return util::GeometryPtr(new util::Geometry(util::toUTF8FromUTF16(name), std::move(kept)));
}

} // namespace core
