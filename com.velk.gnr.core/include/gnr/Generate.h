#pragma once

#include "gnr/AttributeMap.h"
#include "gnr/Cache.h"
#include "gnr/Callbacks.h"
#include "gnr/Export.h"
#include "gnr/InitialShape.h"
#include "gnr/OcclusionSet.h"
#include "gnr/Status.h"

#include <cstddef>

// Generation: the encoders run over the initial shapes and report through the callbacks.
//
// Both functions need a running runtime (34 "Not initialized." before gnr::init and after
// shut-down) and callbacks (27 "Illegal callback object."). The callbacks must accept calls from
// any thread: the worker threads that derive the shape trees query them (coordinates) and log
// while the encoders report on the calling thread.
//
// `encoders` names `encodersCount` encoder ids; `encoderOptions` holds as many option maps (each
// checked by the encoder's factory). The caller guarantees the lengths of the arrays: the option
// array whenever `encodersCount` is not 0 is not checked.
//
// The generate options are read for four keys, a missing key reading 0 or false:
// "numberWorkerThreads" (int: the worker threads that derive the shape trees; 0 derives on the
// calling thread; a negative count is refused with 30 "Illegal value."), "cacheShapeTree",
// "trackAttributeAccessLocations" and "trackReadAttributes" (bool).
//
// Per initial shape, every encoder validates and encodes it. A null shape (32 "No initial
// shape."), a shape an encoder refuses (5 "Initial shape not compatible with encoder.") and a
// failure inside an encoder (its status) reach generateError with the shape's index; the call
// goes on and returns 4 "Not all initial shapes could be generated. Check generate errors.".
// After each shape `progress` is called with 75 / N more; an answer of 2 stops the call at once
// with 37 "Canceled.", any other non-zero answer finishes the encoders first. After the last
// shape the encoders finish and `progress` gets 100. A failure outside the per-shape work (an
// unknown encoder id: 20 "Encoder not found.", invalid options, an encoder's init or finish)
// ends the call with its status; nothing is reported per shape then.
namespace gnr {

// With one occlusion set (or null) for every initial shape's occlusion queries.
// `occlusionHandles`: null, or one handle per initial shape naming its own occluder.
GNR_API Status generate(const InitialShape* const* initialShapes, size_t initialShapeCount,
                        const OcclusionSet::Handle* occlusionHandles, const wchar_t* const* encoders,
                        size_t encodersCount, const AttributeMap* const* encoderOptions, Callbacks* callbacks,
                        Cache* cache, const OcclusionSet* occlSet, const AttributeMap* generateOptions = nullptr);

// With occlusion sets per initial shape: shape i uses the next `occlSetCounts[i]` entries of
// `occlSets`. When `occlSets` is null every shape has none and the counts are not read; else the
// caller guarantees `initialShapeCount` counts (not checked).
GNR_API Status generate(const InitialShape* const* initialShapes, size_t initialShapeCount,
                        const OcclusionSet::Handle* occlusionHandles, const wchar_t* const* encoders,
                        size_t encodersCount, const AttributeMap* const* encoderOptions, Callbacks* callbacks,
                        Cache* cache, const OcclusionSet* const* occlSets, const size_t* occlSetCounts,
                        const AttributeMap* generateOptions);

// Adds the occluders of the initial shapes to `occlSet`: the occlusion encoder runs first, then
// the caller's encoders (only when `encodersCount` is not 0 and both arrays are given). The
// handles of the occluders, 0 for a shape without one, are written to `occlusionHandles`.
// The handles and the set are given both or neither: else 40 "Arguments mismatch.".
GNR_API Status generateOccluders(const InitialShape* const* initialShapes, size_t initialShapeCount,
                                 OcclusionSet::Handle* occlusionHandles, const wchar_t* const* encoders,
                                 size_t encodersCount, const AttributeMap* const* encoderOptions, Callbacks* callbacks,
                                 Cache* cache, OcclusionSet* occlSet, const AttributeMap* generateOptions = nullptr);

} // namespace gnr
