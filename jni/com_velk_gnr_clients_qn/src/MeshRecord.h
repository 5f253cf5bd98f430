#pragma once

// A Java MeshWrapper as the toolbox's plain mesh record, and its release. Names and texture names
// are C-heap copies of UTF-8 text, arrays come from the bridge's allocator; optional fields the
// wrapper lacks stay null with count 0.

#include "toolbox/Toolbox.h"

#include <jni.h>

#include <memory>

namespace qnbridge {

// Frees the record and everything the conversion allocated.
void releaseMeshRecord(Cleanup::MeshData* record);

struct MeshRecordRelease {
    void operator()(Cleanup::MeshData* record) const { releaseMeshRecord(record); }
};
using MeshRecord = std::unique_ptr<Cleanup::MeshData, MeshRecordRelease>;

// Null when the wrapper lacks "vertices", "indices" or "counts".
MeshRecord meshRecordFromWrapper(JNIEnv* env, jobject wrapper);

} // namespace qnbridge
