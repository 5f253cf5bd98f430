#pragma once

// Small helpers every encoder of the library uses: the application string, the offset reference
// point, output file names, annotation look-up, status texts and report forwarding.

#include "gnr/Annotation.h"
#include "gnr/Callbacks.h"
#include "gnr/EncoderInfo.h"
#include "gnr/Status.h"
#include "gnrx/EncodeOptionsAnnotator.h"
#include "gnrx/EncodePreparator.h"
#include "gnrx/GenerateContext.h"
#include "gnrx/NamePreparator.h"
#include "gnrx/Reports.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace common {

// An empty wide string that lives until the library is unloaded.
const std::wstring& getEmptyString();

// "<name> (based on <runtime full name>, build date: <build date>)".
std::wstring getApplicationString(const std::wstring& applicationName);

// The reference point of a localOffset mode (an id of getOffsetEnum) written to `point`: 1 and 2
// the centre and centre-bottom of what the preparator holds, 3 and 4 those of the initial
// shape's geometry (needs a context); (0, 0, 0) for any other mode, a missing context, shape,
// geometry or preparator, and an empty box.
void computeOffset(const gnrx::GenerateContext* context, std::size_t initialShapeIndex, int mode,
                   const std::shared_ptr<gnrx::EncodePreparator>& preparator, double point[3]);

// The next output file name: the base name, then "_" and the index (mode 0) or "_" and the
// suffix (mode 1), then the extension (none for null), legalised and made unique as a file name
// (kind 5) in the name space.
std::wstring makeOutputFileName(const std::wstring& baseName, const wchar_t* extension, int mode, std::uint32_t index,
                                const wchar_t* suffix, gnrx::NamePreparator& namePreparator,
                                const gnrx::NamePreparator::NamespaceInfoPtr& nameSpace);

// The first annotation of `key` named `name`, owned by the info; null when there is none.
const gnr::Annotation* findAnnotation(const gnr::EncoderInfo& info, const wchar_t* key, const wchar_t* name);

// The generate call's worker threads as the preparation flags take them (at most 1,024).
inline std::uint32_t workerThreadsOf(const gnrx::GenerateContext& context) {
    return static_cast<std::uint32_t>(std::min<std::size_t>(context.getWorkerThreadCount(), 1024));
}

// The runtime's text of the status, wide.
std::wstring getStatusDescription(gnr::Status status);

// Annotates errorFallback (label, description, order 1020, general group, hidden); returns its key.
inline constexpr const wchar_t* ERROR_FALLBACK_LABEL = L"Error Fallback";
inline constexpr const wchar_t* ERROR_FALLBACK_DESCRIPTION =
    L"Fall back to start shape geometry, if generation fails. Else, ignore failed start shapes.";
const std::wstring& annotateErrorFallback(gnrx::EncodeOptionsAnnotator& annotator);

// Hands every report of the shape to the callbacks: bools, then floats, then strings, each in
// stored order. The callbacks' statuses are not looked at.
void forwardReports(gnr::Callbacks& callbacks, const std::shared_ptr<gnrx::Reports>& reports,
                    std::size_t initialShapeIndex, int shapeId);

// Releases the finalized instances of a written file, on the shared batch threads where the call
// has worker threads: the merged meshes are large, and freeing them one after the other is a good
// part of a file's time on the calling thread. Leaves the list empty.
void releaseInstances(std::vector<gnrx::EncodePreparator::FinalizedInstance>& instances, std::uint32_t workers);

} // namespace common
