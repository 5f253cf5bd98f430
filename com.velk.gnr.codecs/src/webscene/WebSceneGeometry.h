#pragma once

#include "webscene/GeometryUsage.h"

#include <memory>
#include <string>
#include <vector>

class JsonWriter;

namespace gnrx {
class Mesh;
}

// Writes a triangle mesh as a web scene geometry: its faces in groups of consecutive faces with
// the same material, each with its position, normal and (when present) uv0 index lists, then the
// vertex attribute arrays of positions, normals and UV set 0. With `base64` every list is the
// base64 text of its little-endian binary form (indices as uint32, coordinates narrowed to
// float); otherwise a JSON array. With `writeKey` the name is written first, as the key. With a
// usage map the mesh's entry (created when absent) gets its name and face count.
//
// A group whose vertex index count is not a multiple of 3 throws gnrx::StatusException 48; the
// text written so far stays in the writer, which the caller then drops.
void writeWebSceneGeometry(const std::shared_ptr<gnrx::Mesh>& mesh, const std::string& name, bool base64,
                           JsonWriter& writer, bool writeKey, GeometryUsageMap* usage);

// The values narrowed to float (round to nearest), their little-endian bytes as base64.
std::string encodeFloatsBase64(const std::vector<double>& values);
