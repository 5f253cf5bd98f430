/*
 * Helpers an encoder calls around writing its files: they compose names, work out the offset
 * point, look up annotations, pass reports on and free finished instances. They do not depend on
 * one another and work on what the caller passes in. Where an optional input is absent, they give
 * a neutral result, such as the origin, a null pointer or no callback, instead of an error.
 */
#include "common/EncoderUtils.h"

#include "common/EncoderOptions.h"

#include "gnr/Version.h"
#include "gnrx/BoundingBox.h"
#include "gnrx/Geometry.h"
#include "gnrx/InitialShape.h"

#include "util/base/BatchThreads.h"
#include "util/base/StringConversion.h"

#include <algorithm>
#include <cwchar>

namespace common {

namespace {

constexpr std::uint32_t NAME_KIND_FILE = 5;

// Always fills three coordinates: missing ones become 0 and surplus ones are ignored, so {4, 7}
// gives (4, 7, 0).
void copyPoint(const std::vector<double>& from, double point[3]) {
    for (int i = 0; i < 3; ++i)
        point[i] = i < static_cast<int>(from.size()) ? from[i] : 0.0;
}

// The centre (or centre-bottom) of a box; false for an empty box, whose bounds mean nothing.
bool referencePoint(const gnrx::BoundingBox& box, bool bottom, double point[3]) {
    if (!box.isModified())
        return false;
    copyPoint(bottom ? box.getCenterBottom() : box.getCenter(), point);
    return true;
}

} // namespace

const std::wstring& getEmptyString() {
    static const std::wstring value;
    return value;
}

std::wstring getApplicationString(const std::wstring& applicationName) {
    const gnr::Version* version = gnr::getVersion();
    std::wstring result = applicationName;
    result += L" (based on ";
    // Appending a null wide pointer to a string is undefined, so a missing text is replaced by an
    // empty one.
    result += version->fullNameW != nullptr ? version->fullNameW : L"";
    result += L", build date: ";
    result += version->buildDateW != nullptr ? version->buildDateW : L"";
    result += L")";
    return result;
}

void computeOffset(const gnrx::GenerateContext* context, std::size_t initialShapeIndex, int mode,
                   const std::shared_ptr<gnrx::EncodePreparator>& preparator, double point[3]) {
    // Zeroed before anything else, so each early return below leaves the origin in point.
    std::fill(point, point + 3, 0.0);
    if (mode == 1 || mode == 2) {
        if (!preparator)
            return;
        gnrx::BoundingBox box;
        preparator->getBoundingBox(box);
        if (!referencePoint(box, mode == 2, point))
            std::fill(point, point + 3, 0.0);
    } else if ((mode == 3 || mode == 4) && context != nullptr) {
        // Indices run from 0, so an index equal to the count is already out of range.
        if (initialShapeIndex >= context->getInitialShapeCount())
            return;
        const gnrx::InitialShape* shape = context->getInitialShape(initialShapeIndex);
        if (shape == nullptr)
            return;
        // Holding the shared pointer here keeps the geometry alive while its box is read.
        const std::shared_ptr<gnrx::Geometry> geometry = shape->getGeometry();
        if (!geometry)
            return;
        if (!referencePoint(geometry->getBoundingBox(), mode == 4, point))
            std::fill(point, point + 3, 0.0);
    }
}

std::wstring makeOutputFileName(const std::wstring& baseName, const wchar_t* extension, int mode, std::uint32_t index,
                                const wchar_t* suffix, gnrx::NamePreparator& namePreparator,
                                const gnrx::NamePreparator::NamespaceInfoPtr& nameSpace) {
    std::wstring name = baseName;
    // With base "city", index 3 and extension ".obj", mode 0 gives "city_3.obj", mode 1 with
    // suffix "roof" gives "city_roof.obj", and any other mode gives "city.obj". Mode 1 with a null
    // suffix still adds the underscore: "city_.obj".
    if (mode == 0) {
        name += L"_";
        name += std::to_wstring(index);
    } else if (mode == 1) {
        name += L"_";
        if (suffix != nullptr)
            name += suffix;
    }
    if (extension != nullptr)
        name += extension;
    // The extension is already part of the name here, so the complete file name is what gets
    // legalised and made unique. The result may differ from the composed text, so callers must use
    // the returned name.
    return namePreparator.legalizedAndUniquified(name, NAME_KIND_FILE, nameSpace);
}

const gnr::Annotation* findAnnotation(const gnr::EncoderInfo& info, const wchar_t* key, const wchar_t* name) {
    if (key == nullptr || name == nullptr)
        return nullptr;
    const std::size_t count = info.getAnnotationCount(key);
    for (std::size_t i = 0; i < count; ++i) {
        const gnr::Annotation* annotation = info.getAnnotation(key, i);
        // Annotations without a name are skipped, since wcscmp must not be given null. The match
        // is exact, including case.
        if (annotation != nullptr && annotation->getName() != nullptr && std::wcscmp(annotation->getName(), name) == 0)
            return annotation;
    }
    return nullptr;
}

std::wstring getStatusDescription(gnr::Status status) {
    return util::fromOSNarrow(gnr::getStatusDescription(status));
}

const std::wstring& annotateErrorFallback(gnrx::EncodeOptionsAnnotator& annotator) {
    const std::wstring& key = getErrorFallbackKey();
    annotator.option(key)
        .setLabel(ERROR_FALLBACK_LABEL)
        .setDescription(ERROR_FALLBACK_DESCRIPTION)
        .setOrder(1020.0)
        .setGroup(getGroupEnum().getValueById(GROUP_GENERAL), 0.0)
        .flagAsHidden();
    return key;
}

void forwardReports(gnr::Callbacks& callbacks, const std::shared_ptr<gnrx::Reports>& reports,
                    std::size_t initialShapeIndex, int shapeId) {
    if (!reports)
        return;
    static const std::wstring noText;
    // Maps a null string pointer to an empty text, so the callbacks are not handed a null key or
    // value. noText is static, which lets the lambda use it without a capture. The pointers belong
    // to the reports and are valid only while those live.
    auto text = [](const auto& pointer) -> const wchar_t* { return pointer ? pointer->c_str() : noText.c_str(); };
    for (const auto& [key, value] : reports->bools)
        callbacks.srlReportBool(initialShapeIndex, shapeId, text(key), value);
    for (const auto& [key, value] : reports->floats)
        callbacks.srlReportFloat(initialShapeIndex, shapeId, text(key), value);
    for (const auto& [key, value] : reports->strings)
        callbacks.srlReportString(initialShapeIndex, shapeId, text(key), text(value));
}

void releaseInstances(std::vector<gnrx::EncodePreparator::FinalizedInstance>& instances, std::uint32_t workers) {
    // A single instance is not worth handing to threads, and without workers the call stays on its
    // own thread; both cases fall through to clear().
    if (workers > 0 && instances.size() > 1) {
        // The lease may be empty; the instances are then released by clear() on the calling
        // thread.
        if (const util::BatchThreads::Lease threads = util::BatchThreads::tryShared()) {
            threads->runOn(threads->threadsFor(workers), instances.size(), 1,
                           [&](std::size_t begin, std::size_t end, unsigned) {
                               // Assigning an empty instance drops the old content here, on the
                               // worker. The vector keeps its size meanwhile, and each range
                               // touches only its own elements.
                               for (std::size_t i = begin; i < end; ++i)
                                   instances[i] = gnrx::EncodePreparator::FinalizedInstance();
                           });
        }
    }
    // Runs on every path: after the threaded pass it removes only emptied elements, otherwise it
    // does the whole release.
    instances.clear();
}

} // namespace common
