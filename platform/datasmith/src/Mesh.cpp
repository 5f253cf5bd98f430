// The mesh type: setters checked against the counts given before them.
#include "datasmith/DatasmithExport.h"

#include <stdexcept>
#include <string>

// Stores mesh data in arrays whose sizes are set first and whose entries are then filled by index.
// Each setter validates its indices through check or checkCount before it writes, so a failing
// call leaves the stored geometry as it was. Both clear mValid before they throw, so a caller that
// catches the exception still holds a mesh the exporter refuses, and no setter makes it valid
// again. Vertices and UVs must be counted before faces refer to them.
void FDatasmithMesh::check(const char* setter, int64_t index, int64_t count) {
    if (index < 0 || index >= count) {
        mValid = false;
        throw std::out_of_range(std::string("FDatasmithMesh::") + setter + ": index " + std::to_string(index) + " of " +
                                std::to_string(count));
    }
}

namespace {
// Zero is a valid count and empties the array; only negative counts fail.
void checkCount(const char* setter, int32_t count, bool& valid) {
    if (count < 0) {
        valid = false;
        throw std::out_of_range(std::string("FDatasmithMesh::") + setter + ": count " + std::to_string(count));
    }
}
} // namespace

void FDatasmithMesh::SetVerticesCount(int32_t count) {
    checkCount("SetVerticesCount", count, mValid);
    mVertices.assign(count, {0, 0, 0});
}

void FDatasmithMesh::SetVertex(int32_t index, float x, float y, float z) {
    check("SetVertex", index, GetVerticesCount());
    mVertices[index] = {x, y, z};
}

// Starts all faces over, along with what hangs on them. Corner i of face f is entry 3 * f + i, so
// two faces have six corners and face 1 owns 3 to 5.
void FDatasmithMesh::SetFacesCount(int32_t count) {
    checkCount("SetFacesCount", count, mValid);
    mFaces.assign(count, Face{{0, 0, 0}, 0});
    // Widened before multiplying, because three times a large int32_t count would overflow.
    mNormals.assign(static_cast<size_t>(count) * 3, {0, 0, 0});
    mColors.assign(static_cast<size_t>(count) * 3, FColor(255, 255, 255, 255));
    mColorSet.assign(static_cast<size_t>(count) * 3, false);
    // Channels that already exist must follow the new face count, since the exporter indexes
    // faceUVs by face.
    for (UVChannel& channel : mUVs)
        channel.faceUVs.assign(count, {-1, -1, -1});
}

void FDatasmithMesh::SetFace(int32_t index, int32_t v0, int32_t v1, int32_t v2, int32_t materialId) {
    check("SetFace", index, GetFacesCount());
    for (int32_t v : {v0, v1, v2})
        check("SetFace", v, GetVerticesCount());
    mFaces[index] = Face{{v0, v1, v2}, materialId};
}

// Stored as given, without normalising. A corner left at zero gets its face's normal on export.
void FDatasmithMesh::SetNormal(int32_t corner, float x, float y, float z) {
    check("SetNormal", corner, static_cast<int64_t>(mNormals.size()));
    mNormals[corner] = {x, y, z};
}

void FDatasmithMesh::SetVertexColor(int32_t corner, const FColor& color) {
    check("SetVertexColor", corner, static_cast<int64_t>(mColors.size()));
    mColors[corner] = color;
    // Records that a colour was given, so that even an explicit white makes the exporter write
    // colours.
    mColorSet[corner] = true;
}

// Unlike the other counts, this keeps the channels that remain. New ones get an entry of -1 per
// face, so it may be called before or after SetFacesCount.
void FDatasmithMesh::SetUVChannelsCount(int32_t count) {
    checkCount("SetUVChannelsCount", count, mValid);
    mUVs.resize(count);
    for (UVChannel& channel : mUVs)
        channel.faceUVs.resize(mFaces.size(), {-1, -1, -1});
}

void FDatasmithMesh::SetUVCount(int32_t channel, int32_t count) {
    check("SetUVCount", channel, GetUVChannelsCount());
    checkCount("SetUVCount", count, mValid);
    mUVs[channel].uvs.assign(count, {0, 0});
}

void FDatasmithMesh::SetUV(int32_t channel, int32_t index, double u, double v) {
    // The channel must pass first, because the next check reads its UV count.
    check("SetUV", channel, GetUVChannelsCount());
    check("SetUV", index, static_cast<int64_t>(mUVs[channel].uvs.size()));
    mUVs[channel].uvs[index] = {static_cast<float>(u), static_cast<float>(v)};
}

void FDatasmithMesh::SetFaceUV(int32_t face, int32_t channel, int32_t uv0, int32_t uv1, int32_t uv2) {
    check("SetFaceUV", channel, GetUVChannelsCount());
    check("SetFaceUV", face, GetFacesCount());
    for (int32_t uv : {uv0, uv1, uv2})
        check("SetFaceUV", uv, static_cast<int64_t>(mUVs[channel].uvs.size()));
    mUVs[channel].faceUVs[face] = {uv0, uv1, uv2};
}

void FDatasmithMesh::AddLOD(const FDatasmithMesh& level) {
    // Validity is taken over at this moment, and the level is copied, so later changes to it have
    // no effect here.
    if (!level.valid())
        mValid = false;
    mLods.push_back(level);
    mLods.back().mLods.clear(); // a level holds no levels of its own
}
