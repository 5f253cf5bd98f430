/*
 * Builds initial shapes from caller arrays or from a geometry resolved by key, plus attributes.
 * setGeometry, setUVs and resolveTextures claim a part through claimPart and then feed one shared
 * mesh builder; the first claim drops a resolved geometry, and resolveGeometry drops the claimed
 * parts, so the later source wins. Attributes go straight to the shape under construction.
 * Creating needs the attributes and one geometry source, joins them and hands out the shape itself
 * or a copy. The calls that report a status catch exceptions and turn them into codes.
 */
#include "initialshape/InitialShapeBuilderImpl.h"

#include "assets/BuiltinAssets.h"
#include "attributes/AttributableBuilderImpl.h"
#include "support/ApiException.h"
#include "support/BufferProtocol.h"
#include "support/StatusOut.h"
#include "util/base/StringConversion.h"

#include "gnr/LogLevel.h"
#include "gnrx/DataBackend.h"
#include "gnrx/GeometryBuilder.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/Mesh.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/StatusException.h"

#include <boost/format.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace gnr {

InitialShapeBuilder* InitialShapeBuilder::create(Status* status) {
    try {
        auto* builder = new core::InitialShapeBuilderImpl();
        util::setStatus(status, STATUS_OK);
        return builder;
    } catch (...) {
        util::handleApiExceptionToStatus("gnr::InitialShapeBuilder::create", status);
        return nullptr;
    }
}

} // namespace gnr

namespace core {

namespace {

// Ends each group in a hole list, so it cannot serve as a face index there.
constexpr std::uint32_t TERMINATOR = 0xFFFFFFFFu;
constexpr wchar_t INVALID_HOLES_POINTER[] = L"initial shape creation: invalid holes pointer, ignoring holes.\n";
constexpr wchar_t INVALID_HOLES_STRUCTURE[] =
    L"initial shape creation: invalid holes structure, ignoring some holes.\n";

void refuse(const char* text) {
    throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE, text);
}

// Refuses a null array with a count, and face counts that ask for more indices than the index
// array holds. Optional indices may be null (then nothing is read of them).
void checkIndexArrays(const std::uint32_t* faceCounts, std::size_t faceCountsCount, const std::uint32_t* indices,
                      std::size_t indicesCount, bool indicesOptional) {
    if (faceCounts == nullptr && faceCountsCount > 0)
        refuse("face counts are null");
    if (indices == nullptr && indicesCount > 0)
        refuse("indices are null");
    if (indices == nullptr && indicesOptional)
        return;
    // Summed in 64 bits, since two counts of 0x80000000 would wrap to 0 in 32 bits and pass.
    // Counts of 3 and 4 need 7 indices: 6 are refused, 8 are accepted and the last one is not
    // read.
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < faceCountsCount; ++i)
        sum += faceCounts[i];
    if (sum > indicesCount)
        refuse("face counts ask for more indices than given");
}

// Refuses a mesh with a coordinate that is not a finite number (a NaN or an infinity), in its
// vertices or in one of its UV sets, naming the shape and the first such coordinate.
void requireFiniteCoordinates(const gnrx::Mesh& mesh, const std::wstring& shapeName) {
    // Turns a flat position into an element number: coordinate 7 of packed xyz triples belongs to
    // vertex 7 / 3 = 2, and coordinate 5 of the UV pairs to UV 2. The shape name goes only into
    // the log, not into the exception.
    const auto refuseAt = [&](const std::string& what, std::size_t index, std::size_t tuple) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "initial shape '%1%': %2% %3% (coordinate %4%) is not finite") %
            util::toUTF8FromUTF16(shapeName) % what % (index / tuple) % index;
        throw gnrx::StatusException(gnr::STATUS_ILLEGAL_GEOMETRY,
                                    (boost::format("%1% %2% is not finite") % what % (index / tuple)).str());
    };
    const std::vector<double>& coords = mesh.getVertexCoords();
    for (std::size_t i = 0; i < coords.size(); ++i)
        if (!std::isfinite(coords[i]))
            refuseAt("vertex", i, 3);
    for (std::uint32_t set = 0; set < mesh.getUVSetsCount(); ++set) {
        const std::vector<double>& uvs = mesh.getUVCoords(set);
        for (std::size_t i = 0; i < uvs.size(); ++i)
            if (!std::isfinite(uvs[i]))
                refuseAt(set == 0 ? std::string("UV") : "UV set " + std::to_string(set) + " UV", i, 2);
    }
}

// Gives null both for a null map and for one that is not of the extension type.
const gnrx::ResolveMap* extensionMap(const gnr::ResolveMap* resolveMap) {
    return dynamic_cast<const gnrx::ResolveMap*>(resolveMap);
}

void requireText(const wchar_t* text, const char* what) {
    if (text == nullptr)
        refuse(what);
}

} // namespace

InitialShapeBuilderImpl::InitialShapeBuilderImpl() = default;
InitialShapeBuilderImpl::~InitialShapeBuilderImpl() = default;

const char* InitialShapeBuilderImpl::toXML(char* buffer, size_t* bufferSize, gnr::Status* status) const {
    try {
        util::copyToBuffer(std::string("<InitialShapeBuilder>\n</InitialShapeBuilder>"), buffer, bufferSize);
        util::setStatus(status, gnr::STATUS_OK);
    } catch (...) {
        util::handleApiExceptionToStatus("InitialShapeBuilderImpl::toXML", status);
    }
    return buffer;
}

// Collects the holes per face first and writes them out afterwards, so split groups of one face
// merge. With faceCount 4 and "end" for the terminator, {0, 1, 1, end, 9, 2, end, 0, 3, end}
// becomes {0, 1, 3, end}: the second 1 is a duplicate, face 9 does not exist, and the last group
// joins face 0.
std::vector<std::uint32_t> InitialShapeBuilderImpl::normalizeHoles(const std::uint32_t* holes, std::size_t count,
                                                                   std::size_t faceCount) {
    std::vector<std::uint32_t> result;
    // A list whose last group is not closed is given up whole, even if earlier groups are valid.
    if (holes == nullptr || count < 2 || holes[count - 1] != TERMINATOR)
        return result;
    // Per face in order of first appearance, its holes in first-seen order.
    std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> entries;
    std::size_t i = 0;
    while (i < count) {
        const std::uint32_t face = holes[i++];
        if (face == TERMINATOR)
            continue;
        // Skips the group of an unknown face including its terminator, so that the next value read
        // is a face again.
        if (face >= faceCount) {
            while (i < count && holes[i++] != TERMINATOR) {
            }
            continue;
        }
        auto entry = std::find_if(entries.begin(), entries.end(), [face](const auto& e) { return e.first == face; });
        if (entry == entries.end())
            entry = entries.insert(entries.end(), {face, {}});
        for (; i < count; ++i) {
            const std::uint32_t hole = holes[i];
            if (hole == TERMINATOR) {
                ++i;
                break;
            }
            auto& list = entry->second;
            if (hole < faceCount && hole != face && std::find(list.begin(), list.end(), hole) == list.end())
                list.push_back(hole);
        }
    }
    for (const auto& [face, list] : entries) {
        if (list.empty())
            continue;
        result.push_back(face);
        result.insert(result.end(), list.begin(), list.end());
        result.push_back(TERMINATOR);
    }
    return result;
}

// Reserves a part and prepares the mesh builder for it. The first claim starts afresh and fixes
// the face count; later ones must bring the same count. A repeated part or a different count
// returns a status and leaves the earlier parts as they are, whereas a UV set out of range throws
// and makes setUVs drop all claimed parts.
gnr::Status InitialShapeBuilderImpl::claimPart(PartKind kind, std::uint32_t uvSet, std::size_t faceCount) {
    // Added in 64 bits, because a huge UV set would wrap in 32 bits and hit another part:
    // 0xFFFFFFFF + 2 gives 1, the textures. UV sets 0 to 9 land on positions 2 to 11; set 10 gives
    // 12 and is out of range.
    const std::uint64_t position = static_cast<std::uint64_t>(kind) + uvSet;
    if (position >= mParts.size())
        throw std::out_of_range("invalid bitset position");
    if (mParts.test(position))
        return gnr::STATUS_GEOMETRY_ALREADY_SET;
    if (mParts.none()) {
        mMeshBuilder.reset();
        // Filled as a local first, so an exception from addFace leaves no half-prepared builder in
        // the member.
        auto builder = std::make_unique<gnrx::MeshBuilder>();
        for (std::size_t f = 0; f < faceCount; ++f)
            builder->addFace();
        mMeshBuilder = std::move(builder);
        mFaceCount = faceCount;
        mHasMaterial = false;
        mWarnings.clear();
        mResolvedGeometry.reset();
    } else if (faceCount != mFaceCount) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "faceCounts value %1% does not match existing value of %2%") % faceCount %
            mFaceCount;
        return gnr::STATUS_ILLEGAL_VALUE;
    }
    mParts.set(position);
    return gnr::STATUS_OK;
}

// An exception clears all parts claimed so far, while a refused claim only returns its status and
// keeps them. Unusable holes are no error; they are left out and add a warning.
gnr::Status InitialShapeBuilderImpl::setGeometry(const double* vertexCoords, size_t vertexCoordsCount,
                                                 const uint32_t* indices, size_t indicesCount,
                                                 const uint32_t* faceCounts, size_t faceCountsCount,
                                                 const uint32_t* holes, size_t holesCount) {
    try {
        if (vertexCoords == nullptr && vertexCoordsCount > 0)
            refuse("vertex coordinates are null");
        checkIndexArrays(faceCounts, faceCountsCount, indices, indicesCount, false);
        const gnr::Status claimed = claimPart(PART_GEOMETRY, 0, faceCountsCount);
        if (claimed != gnr::STATUS_OK)
            return claimed;
        if (vertexCoordsCount > 0)
            mMeshBuilder->addVertexCoords(vertexCoords, vertexCoordsCount);
        // Runs on over all faces; checkIndexArrays has made sure that the counts do not exceed the
        // array. Counts 3 and 4 give face 0 the positions 0 to 2 and face 1 the positions 3 to 6.
        std::size_t next = 0;
        for (std::size_t f = 0; f < faceCountsCount; ++f)
            for (std::uint32_t k = 0; k < faceCounts[f]; ++k)
                mMeshBuilder->addFaceVertexIndex(f, indices[next++]);
        if (holesCount > 0) {
            if (holes == nullptr) {
                mWarnings += INVALID_HOLES_POINTER;
            } else {
                const std::vector<std::uint32_t> groups = normalizeHoles(holes, holesCount, faceCountsCount);
                // Normalizing can only shorten the list, so comparing lengths is enough to notice
                // a dropped value: {0, 1, 1, end} shrinks from 4 values to 3 and warns.
                if (groups.size() < holesCount)
                    mWarnings += INVALID_HOLES_STRUCTURE;
                std::size_t i = 0;
                while (i < groups.size()) {
                    const std::uint32_t face = groups[i++];
                    // Needs no bound on i, because normalizeHoles closes each group with a
                    // terminator.
                    for (; groups[i] != TERMINATOR; ++i)
                        mMeshBuilder->addFaceHoleIndex(face, groups[i]);
                    ++i;
                }
            }
        }
        return gnr::STATUS_OK;
    } catch (...) {
        resetGeometry();
        return util::handleApiException("InitialShapeBuilderImpl::setGeometry");
    }
}

// Works like setGeometry with one part per UV set, so a set can be given once until the parts are
// reset. Null indices are allowed: the coordinates are then added without face indices.
gnr::Status InitialShapeBuilderImpl::setUVs(const double* uvCoords, size_t uvCoordsCount, const uint32_t* uvIndices,
                                            size_t uvIndicesCount, const uint32_t* faceCounts, size_t faceCountsCount,
                                            uint32_t uvSet) {
    try {
        if (uvCoords == nullptr && uvCoordsCount > 0)
            refuse("UV coordinates are null");
        checkIndexArrays(faceCounts, faceCountsCount, uvIndices, uvIndicesCount, true);
        const gnr::Status claimed = claimPart(PART_UVS, uvSet, faceCountsCount);
        if (claimed != gnr::STATUS_OK)
            return claimed;
        if (uvCoords != nullptr && uvCoordsCount > 0)
            mMeshBuilder->addUVCoords(uvSet, uvCoords, uvCoordsCount);
        if (uvIndices != nullptr) {
            std::size_t next = 0;
            for (std::size_t f = 0; f < faceCountsCount; ++f)
                for (std::uint32_t k = 0; k < faceCounts[f]; ++k)
                    mMeshBuilder->addFaceUVIndex(f, uvSet, uvIndices[next++]);
        }
        return gnr::STATUS_OK;
    } catch (...) {
        resetGeometry();
        return util::handleApiException("InitialShapeBuilderImpl::setUVs");
    }
}

// Adds one material per texture entry and points each face at one. A null index array puts all
// faces on material 0, but its count must still match the face count of the other parts.
gnr::Status InitialShapeBuilderImpl::resolveTextures(const wchar_t* const* textures, size_t texturesCount,
                                                     const uint32_t* faceTextureIndices, size_t faceTextureIndicesCount,
                                                     const gnr::ResolveMap* resolveMap, gnr::Cache* cache) {
    try {
        // The face count is the per-face index count taken as a 32-bit number.
        const auto faceCount = static_cast<std::uint32_t>(faceTextureIndicesCount);
        const gnr::Status claimed = claimPart(PART_TEXTURES, 0, faceCount);
        if (claimed != gnr::STATUS_OK)
            return claimed;
        if (textures == nullptr || texturesCount == 0)
            return gnr::STATUS_ILLEGAL_VALUE; // the textures part stays claimed

        gnr::Status result = gnr::STATUS_OK;
        gnrx::MaterialBuilder materials;
        for (size_t i = 0; i < texturesCount; ++i) {
            const wchar_t* text = textures[i];
            if (text != nullptr && text[0] != L'\0') {
                std::shared_ptr<gnrx::Texture> texture;
                // The inner try keeps one bad texture from ending the call: a built-in texture
                // takes its place, a warning is added and the remaining entries go on. The call
                // then returns STATUS_UNABLE_TO_RESOLVE although the materials are in place. Only
                // a failure to get the built-in texture reaches the outer catch.
                try {
                    texture = gnrx::DataBackend::resolveTexture(cache, text, extensionMap(resolveMap), nullptr);
                } catch (...) {
                    const gnrx::URIPtr& fallback = core::BuiltinAssets::getUnknownTextureURI();
                    texture = core::BuiltinAssets::getBuiltinTexture(fallback);
                    mWarnings += (boost::wformat(L"initial shape creation: resolving texture '%s' failed, using '%s'") %
                                  text % fallback->getText())
                                     .str();
                    result = gnr::STATUS_UNABLE_TO_RESOLVE;
                }
                const gnrx::URIPtr uri = texture != nullptr ? texture->getURI() : nullptr;
                materials.setTexture(L"diffuseMap", texture, uri != nullptr ? uri->getText() : std::wstring());
            }
            // Material j belongs to entry j; a null or empty entry gives a material without texture.
            mMeshBuilder->addMaterial(materials.createSharedAndReset());
        }
        for (std::uint32_t f = 0; f < faceCount; ++f)
            mMeshBuilder->setFaceMaterialIndex(f, faceTextureIndices != nullptr ? faceTextureIndices[f] : 0);
        return result;
    } catch (...) {
        resetGeometry();
        return util::handleApiException("InitialShapeBuilderImpl::resolveTextures");
    }
}

// Forgets the claimed parts and their mesh builder, so they can be set again with another face
// count. The resolved geometry, the warnings and the attributes stay.
void InitialShapeBuilderImpl::resetGeometry() {
    mMeshBuilder.reset();
    mFaceCount = 0;
    mHasMaterial = false;
    mParts.reset();
}

void InitialShapeBuilderImpl::resetAll() {
    resetGeometry();
    mWarnings.clear();
    mResolvedGeometry.reset();
    mShape.reset();
}

gnr::Status InitialShapeBuilderImpl::resolveGeometry(const wchar_t* key, const gnr::ResolveMap* resolveMap,
                                                     gnr::Cache* cache) {
    try {
        // Checked before anything is reset, so a null key leaves the earlier state as it was.
        requireText(key, "the key is null");
        resetGeometry();
        mWarnings.clear();
        // Cleared before resolving, because the call may throw and the old geometry would then
        // remain in use.
        mResolvedGeometry.reset();
        mResolvedGeometry = gnrx::DataBackend::resolveGeometry(cache, key, extensionMap(resolveMap), &mWarnings);

        const char* problem = nullptr;
        const auto& meshes = mResolvedGeometry->getMeshes();
        // Only the first mesh and, in it, the first face are examined. The order of the tests
        // matters: face 0 is asked for its vertex count only after the mesh is known to have a
        // face.
        const gnrx::Mesh* first = meshes.empty() ? nullptr : meshes.front().get();
        if (first == nullptr)
            problem = "Geometry '%s': no meshes found.";
        else if (first->getFaceCount() == 0)
            problem = "Geometry '%s': no faces found.";
        else if (first->getVertexCoords().empty())
            problem = "Geometry '%s': no vertices found.";
        else if (first->getFaceVertexCount(0) == 0)
            problem = "Geometry '%s': no indices found.";
        if (problem != nullptr) {
            const gnrx::URIPtr uri = mResolvedGeometry->getURI();
            gnrx::LogFormatter(gnr::LOG_ERROR, problem) % (uri ? uri->getText() : std::wstring(key));
            return gnr::STATUS_ILLEGAL_GEOMETRY;
        }
        return gnr::STATUS_OK;
    } catch (...) {
        return util::handleApiException("InitialShapeBuilderImpl::resolveGeometry");
    }
}

// A null map returns a status and null texts throw; either way earlier attributes stay, because
// the shape is touched only after the checks.
gnr::Status InitialShapeBuilderImpl::setAttributes(const wchar_t* ruleFile, const wchar_t* startRule,
                                                   int32_t randomSeed, const wchar_t* name,
                                                   const gnr::AttributeMap* attributes,
                                                   const gnr::ResolveMap* resolveMap) {
    try {
        if (attributes == nullptr) {
            gnrx::LogFormatter(gnr::LOG_ERROR, "attributes must be non-null.");
            return gnr::STATUS_ILLEGAL_VALUE;
        }
        requireText(ruleFile, "the rule file is null");
        requireText(startRule, "the start rule is null");
        requireText(name, "the name is null");
        if (!mShape)
            mShape = std::make_unique<InitialShapeImpl>();
        mShape->setAttributes(ruleFile, startRule, randomSeed, name, attributes, resolveMap);
        return gnr::STATUS_OK;
    } catch (...) {
        return util::handleApiException("InitialShapeBuilderImpl::setAttributes");
    }
}

// Gives the shape an attribute map of its own, made from the resolved geometry, and leaves rule
// file, start rule, seed and name untouched. This alone satisfies the attributes check of a later
// create.
gnr::Status InitialShapeBuilderImpl::resolveAttributes(const wchar_t* key, const gnr::ResolveMap* resolveMap,
                                                       gnr::Cache* cache) {
    try {
        requireText(key, "the key is null");
        if (!mShape)
            mShape = std::make_unique<InitialShapeImpl>();
        const std::shared_ptr<gnrx::Geometry> geometry =
            gnrx::DataBackend::resolveGeometry(cache, key, extensionMap(resolveMap), &mWarnings);
        mShape->setOwnedAttributes(AttributableBuilderImpl::createAttributeMap(*geometry));
        return gnr::STATUS_OK;
    } catch (...) {
        return util::handleApiException("InitialShapeBuilderImpl::resolveAttributes");
    }
}

const gnr::InitialShape* InitialShapeBuilderImpl::createInitialShapeAndReset(gnr::Status* status) {
    return createInitialShapeInternal(true, status);
}

const gnr::InitialShape* InitialShapeBuilderImpl::createInitialShape(gnr::Status* status) {
    return createInitialShapeInternal(false, status);
}

// Missing attributes are reported before missing geometry. With reset set, the builder is emptied
// on each way out, failures included; without it, an exception drops the claimed parts and keeps
// the attributes.
const gnr::InitialShape* InitialShapeBuilderImpl::createInitialShapeInternal(bool reset, gnr::Status* status) {
    try {
        if (!mShape) {
            if (reset)
                resetAll();
            util::setStatus(status, gnr::STATUS_ATTRIBUTES_NOT_SET);
            return nullptr;
        }
        if (!mMeshBuilder) {
            if (!mResolvedGeometry) {
                if (reset)
                    resetAll();
                util::setStatus(status, gnr::STATUS_GEOMETRY_NOT_SET);
                return nullptr;
            }
            mShape->setGeometry(mResolvedGeometry, mWarnings);
        } else {
            mMeshBuilder->setName(mShape->name());
            // Added once, so that repeated creates of one state give equal meshes.
            if (!mParts.test(PART_TEXTURES) && !mHasMaterial) {
                gnrx::MaterialBuilder materials;
                mMeshBuilder->addMaterial(materials.createSharedAndReset());
                for (std::size_t f = 0; f < mFaceCount; ++f)
                    mMeshBuilder->setFaceMaterialIndex(f, 0);
                mHasMaterial = true;
            }
            const std::shared_ptr<gnrx::Mesh> mesh = mMeshBuilder->createShared(&mWarnings);
            requireFiniteCoordinates(*mesh, mShape->name());
            gnrx::GeometryBuilder geometryBuilder;
            geometryBuilder.addMesh(mesh);
            // The geometry builder may still append to mWarnings while the arguments are
            // evaluated. The shape gets these texts too, because its setGeometry takes the string
            // by reference and copies it only in its body.
            mShape->setGeometry(geometryBuilder.createSharedAndReset(&mWarnings), mWarnings);
        }
        const gnr::InitialShape* result = nullptr;
        if (reset) {
            // Ownership leaves the builder before resetAll, which would otherwise delete the shape
            // being returned.
            result = mShape.release();
            resetAll();
        } else {
            // A copy, so later calls on the builder do not change the shape handed out.
            result = new InitialShapeImpl(*mShape);
        }
        util::setStatus(status, gnr::STATUS_OK);
        return result;
    } catch (...) {
        if (reset)
            resetAll();
        else
            resetGeometry();
        util::handleApiException("InitialShapeBuilderImpl::createInitialShapeInternal");
        // Whatever was thrown, a create that fails by exception is reported as illegal geometry.
        util::setStatus(status, gnr::STATUS_ILLEGAL_GEOMETRY);
        return nullptr;
    }
}

} // namespace core
