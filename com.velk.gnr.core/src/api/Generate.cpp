// The generate entry points: argument checks, the generate context with its borrowed executor,
// and the encode loop that drives the encoders over the initial shapes.
#include "generate/GenerateContextImpl.h"
#include "generate/OcclusionHandles.h"
#include "runtime/RuntimeState.h"
#include "support/ApiException.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnr/Generate.h"
#include "gnrx/Encoder.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/InitialShape.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"

#include "util/base/StringConversion.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The public call names are handed down as callName, so that shared code reports errors under the
// entry point the caller used.
constexpr char GENERATE[] = "gnr::generate";
constexpr char GENERATE_OCCLUDERS[] = "gnr::generateOccluders";
constexpr wchar_t OCCLUSION_ENCODER[] = L"com.velk.gnr.core.OcclusionEncoder";

using EncoderList = std::vector<std::shared_ptr<gnrx::Encoder>>;

// The encoders a call asks for, in order.
struct EncoderRequest {
    // Parallel to options: encodeLoop reads both with the same index, so every id needs exactly
    // one options entry, even if it is null.
    std::vector<std::wstring> ids;
    // Borrowed pointers; the maps must stay alive until the encoders have been created from them.
    std::vector<const gnr::AttributeMap*> options;

    // Appends to what is already there, which lets generateOccluders put its own encoder first. A
    // null id array is accepted only with count 0. A null encoderOptions array gives every encoder
    // null options, while a null id inside the array is refused with its index in the message.
    void add(const wchar_t* const* encoderIds, std::size_t count, const gnr::AttributeMap* const* encoderOptions) {
        if (count != 0 && encoderIds == nullptr)
            throw std::invalid_argument("the encoder ids are missing");
        for (std::size_t i = 0; i < count; ++i) {
            if (encoderIds[i] == nullptr)
                throw std::invalid_argument("encoder id " + std::to_string(i) + " is null");
            ids.emplace_back(encoderIds[i]);
            options.push_back(encoderOptions != nullptr ? encoderOptions[i] : nullptr);
        }
    }
};

// The four keys of the generate options, each read without a status: a missing key reads 0 or false.
core::GenerateOptions readGenerateOptions(const gnr::AttributeMap* generateOptions) {
    core::GenerateOptions options;
    // Without a map the defaults of core::GenerateOptions apply.
    if (generateOptions == nullptr)
        return options;
    const std::int32_t workers = generateOptions->getInt(L"numberWorkerThreads");
    if (workers < 0) // refused before it could become a worker count near 2^64
        throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE,
                                    "numberWorkerThreads is negative: " + std::to_string(workers));
    options.workerCount = static_cast<std::size_t>(workers);
    options.cacheShapeTree = generateOptions->getBool(L"cacheShapeTree");
    options.trackAttributeAccessLocations = generateOptions->getBool(L"trackAttributeAccessLocations");
    options.trackReadAttributes = generateOptions->getBool(L"trackReadAttributes");
    return options;
}

void logCancelled(const char* callName) {
    gnrx::LogFormatter(gnr::LOG_DEBUG, "%1%() was cancelled.") % callName;
}

// A shape whose derivation context could not be made, while every encoder dropped the failure
// (error handling "ignore"): the one trace of it the caller gets.
void warnDroppedDerivationFailure(const char* callName, std::size_t index, const gnrx::InitialShape& shape,
                                  const std::wstring& failure) {
    // Both texts may be null and are replaced by empty ones below, since a null pointer cannot be
    // formatted as a string.
    const wchar_t* name = shape.getName();
    const wchar_t* ruleFile = shape.getRuleFile();
    gnrx::LogFormatter(gnr::LOG_WARNING, L"%1% : initial shape %2% '%3%' with rule file '%4%' was not derived: %5%") %
        callName % index % (name != nullptr ? name : L"") % (ruleFile != nullptr ? ruleFile : L"") % failure;
}

// Creates the encoders into `encoders` (which the caller releases before the context) and drives
// them over every initial shape of the context. Failures outside the per-shape work leave by
// exception.
gnr::Status encodeLoop(core::GenerateContextImpl& context, EncoderList& encoders, const EncoderRequest& request,
                       const char* callName) {
    const std::wstring wideCallName = util::fromOSNarrow(callName);
    gnr::Callbacks* callbacks = context.getCallbacks();

    gnrx::ExtensionManager* manager = gnrx::ExtensionManager::instance();
    if (manager == nullptr)
        throw gnrx::StatusException(gnr::STATUS_NOT_INITIALIZED);
    // All encoders are created before the first one is initialised, so an unknown id or bad
    // options end the call before any init runs. The order of the request is kept, and it is also
    // the order of init, encode and finish.
    for (std::size_t i = 0; i < request.ids.size(); ++i)
        encoders.push_back(manager->createEncoder(request.ids[i], request.options[i], callbacks));
    for (const auto& encoder : encoders)
        encoder->init(context);

    const std::size_t count = context.getInitialShapeCount();
    const std::wstring ofCount = L" of " + std::to_wstring(count);
    // Counts shapes, not errors: a shape that three encoders reject adds one.
    std::size_t failed = 0;
    float progress = 0.0f;
    for (std::size_t v = 0; v < count; ++v) {
        // Named in messages only: formatted when one is made.
        const auto shape = [v] { return std::to_wstring(v); };
        bool shapeFailed = false;
        // A null shape is reported and counted as failed, but the loop goes on, so the indices
        // passed to the callbacks keep matching the caller's array.
        if (context.getInitialShape(v) == nullptr) {
            const std::wstring message = wideCallName + L": shape " + shape() + ofCount + L" is nullptr, ignoring.";
            callbacks->generateError(v, gnr::STATUS_NO_INITIAL_SHAPE, message.c_str());
            shapeFailed = true;
        } else {
            for (const auto& encoder : encoders) {
                // The try block surrounds a single encoder and a single shape. An exception is
                // reported for that pair, and the remaining encoders still get the shape.
                try {
                    if (encoder->validate(context, v)) {
                        encoder->encode(context, v);
                    } else {
                        const std::wstring message = wideCallName + L": encoder " + encoder->getID() + L": shape " +
                                                     shape() + ofCount + L" is incompatible with encoder.";
                        callbacks->generateError(v, gnr::STATUS_INITIAL_SHAPE_NOT_COMPATIBLE, message.c_str());
                        gnrx::LogFormatter(gnr::LOG_WARNING, "initial shape %1% is not compatible with encoder '%2%'") %
                            v % encoder->getID();
                        shapeFailed = true;
                    }
                } catch (...) {
                    std::wstring message;
                    // No status pointer is passed: the status comes back as the return value and
                    // the text through message, and both go to the callbacks. The call takes no
                    // exception argument, so it has to stay inside the catch block.
                    const gnr::Status status = util::handleApiException(callName, nullptr, &message);
                    callbacks->generateError(v, status, message.c_str());
                    shapeFailed = true;
                }
            }
            // Asked after all encoders have had the shape. A warning is logged only if none of
            // them reported an error, otherwise the caller would hear of the same shape twice.
            const std::optional<std::wstring> derivationFailure = context.takeDerivationFailure(v);
            if (derivationFailure && !shapeFailed)
                warnDroppedDerivationFailure(callName, v, *context.getInitialShape(v), *derivationFailure);
        }
        if (shapeFailed)
            ++failed;

        // The shapes share the first 75 percent; the rest is left for finish. With 4 shapes the
        // callback sees 18.75, 37.5, 56.25 and 75, then 100 at the end. A failed shape advances
        // the progress too, and the division is never reached with count 0.
        progress += 75.0f / static_cast<float>(count);
        const auto answer = static_cast<std::int32_t>(callbacks->progress(progress));
        // An answer of 0 continues. Any other value cancels after the current shape: 2 returns at
        // once without finish, the others still finish the encoders, so that they can complete
        // what was encoded so far.
        if (answer != 0) {
            logCancelled(callName);
            if (answer != 2)
                for (const auto& encoder : encoders)
                    encoder->finish(context);
            return gnr::STATUS_CANCELED;
        }
    }

    // Runs even when shapes failed, so the results of the good shapes are completed. An exception
    // here leaves the function and the final 100 is not reported.
    for (const auto& encoder : encoders)
        encoder->finish(context);
    // The answer is ignored, as nothing is left to cancel.
    callbacks->progress(100.0f);

    if (failed != 0) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "%1% : %2% of %3% initial shapes failed!") % callName % failed % count;
        return gnr::STATUS_NOT_ALL_IS_GENERATED;
    }
    return gnr::STATUS_OK;
}

// The options of the occlusion encoder: "errorHandling" 2, so that it swallows its own failures.
const gnr::AttributeMap* occlusionEncoderOptions() {
    // The builder is released through destroy(), not delete, also when a later step throws. It is
    // gone once this function returns; the map passes to the caller, which must destroy it.
    std::unique_ptr<gnr::AttributeMapBuilder, void (*)(gnr::AttributeMapBuilder*)> builder(
        gnr::AttributeMapBuilder::create(), [](gnr::AttributeMapBuilder* b) {
            if (b != nullptr)
                b->destroy();
        });
    if (!builder)
        throw std::runtime_error("no attribute map builder");
    builder->setInt(L"errorHandling", 2);
    const gnr::AttributeMap* options = builder->createAttributeMap();
    if (options == nullptr)
        throw std::runtime_error("no occlusion encoder options");
    return options;
}

// Lets a unique_ptr own an attribute map, which is given back through destroy() instead of delete.
struct MapRelease {
    void operator()(const gnr::AttributeMap* map) const {
        if (map != nullptr)
            map->destroy();
    }
};

} // namespace

namespace gnr {

// Convenience form with one occlusion set for all shapes. It is expanded to the per-shape form:
// for 3 shapes and set s the arrays are {s, s, s} and {1, 1, 1}. A null set becomes null arrays,
// which means no sets for any shape.
Status generate(const InitialShape* const* initialShapes, size_t initialShapeCount,
                const OcclusionSet::Handle* occlusionHandles, const wchar_t* const* encoders, size_t encodersCount,
                const AttributeMap* const* encoderOptions, Callbacks* callbacks, Cache* cache,
                const OcclusionSet* occlSet, const AttributeMap* generateOptions) {
    if (occlSet == nullptr)
        return generate(initialShapes, initialShapeCount, occlusionHandles, encoders, encodersCount, encoderOptions,
                        callbacks, cache, nullptr, nullptr, generateOptions);
    std::vector<const OcclusionSet*> sets;
    std::vector<size_t> counts;
    // Only the allocations need guarding here, because the overload called below converts its own
    // exceptions.
    try {
        sets.assign(initialShapeCount, occlSet);
        counts.assign(initialShapeCount, 1);
    } catch (...) {
        return util::handleApiException(GENERATE);
    }
    return generate(initialShapes, initialShapeCount, occlusionHandles, encoders, encodersCount, encoderOptions,
                    callbacks, cache, sets.data(), counts.data(), generateOptions);
}

Status generate(const InitialShape* const* initialShapes, size_t initialShapeCount,
                const OcclusionSet::Handle* occlusionHandles, const wchar_t* const* encoders, size_t encodersCount,
                const AttributeMap* const* encoderOptions, Callbacks* callbacks, Cache* cache,
                const OcclusionSet* const* occlSets, const size_t* occlSetCounts, const AttributeMap* generateOptions) {
    // These checks come before anything is built: encodeLoop calls the callbacks without testing
    // for null.
    if (!runtime::isInitialized())
        return STATUS_NOT_INITIALIZED;
    if (callbacks == nullptr)
        return STATUS_ILLEGAL_CALLBACK_OBJECT;
    try {
        // One list per shape, left empty when occlSets is null; occlSetCounts is not read in that
        // case.
        std::vector<std::vector<const OcclusionSet*>> setLists(initialShapeCount);
        if (occlSets != nullptr) {
            // The sets of all shapes lie one after another in a flat array, and the counts cut it
            // up. Counts {2, 0, 1} give shape 0 the elements 0 and 1, shape 1 nothing and shape 2
            // element 2. Both arrays must cover every shape, since the cursor has no other bound.
            const OcclusionSet* const* cursor = occlSets;
            for (size_t i = 0; i < initialShapeCount; ++i) {
                setLists[i].assign(cursor, cursor + occlSetCounts[i]);
                cursor += occlSetCounts[i];
            }
        }
        EncoderRequest request;
        request.add(encoders, encodersCount, encoderOptions);
        const core::GenerateOptions options = readGenerateOptions(generateOptions);
        // Declared in this order so that the encoders go before the context (and its executor).
        const auto context = std::make_unique<core::GenerateContextImpl>(
            initialShapes, occlusionHandles, initialShapeCount, callbacks, cache, setLists, options);
        EncoderList encoderList;
        return encodeLoop(*context, encoderList, request, GENERATE);
    } catch (...) {
        return util::handleApiException(GENERATE);
    }
}

// Runs the same loop as generate, with the occlusion encoder in front of the caller's encoders,
// then copies the handles it collected into occlusionHandles, which must have room for
// initialShapeCount entries.
Status generateOccluders(const InitialShape* const* initialShapes, size_t initialShapeCount,
                         OcclusionSet::Handle* occlusionHandles, const wchar_t* const* encoders, size_t encodersCount,
                         const AttributeMap* const* encoderOptions, Callbacks* callbacks, Cache* cache,
                         OcclusionSet* occlSet, const AttributeMap* generateOptions) {
    if (!runtime::isInitialized())
        return STATUS_NOT_INITIALIZED;
    if (callbacks == nullptr)
        return STATUS_ILLEGAL_CALLBACK_OBJECT;
    // Handles and set belong together: both given or both null. One without the other is refused.
    if ((occlusionHandles == nullptr) != (occlSet == nullptr)) {
        gnrx::LogFormatter(LOG_ERROR, "inconsistent occlusionHandles/occlSet arguments");
        return STATUS_ARGUMENTS_MISMATCH;
    }
    try {
        // Declared before the request, the context and the encoders, and therefore destroyed after
        // them; the request holds only a raw pointer to this map.
        const std::unique_ptr<const AttributeMap, MapRelease> occlusionOptions(occlusionEncoderOptions());
        EncoderRequest request;
        // Must stay the first entry: encodeLoop creates the encoders in request order, and the
        // handles are later read from the front of the list.
        request.ids.emplace_back(OCCLUSION_ENCODER);
        request.options.push_back(occlusionOptions.get());
        if (encodersCount != 0 && encoders != nullptr && encoderOptions != nullptr)
            request.add(encoders, encodersCount, encoderOptions);
        const core::GenerateOptions options = readGenerateOptions(generateOptions);
        const auto context = std::make_unique<core::GenerateContextImpl>(initialShapes, initialShapeCount, callbacks,
                                                                         cache, occlSet, options);
        EncoderList encoderList;
        const Status status = encodeLoop(*context, encoderList, request, GENERATE_OCCLUDERS);
        // Reached for every status encodeLoop returns, so the array is filled after a cancelled or
        // partly failed run as well. After an exception it is left untouched.
        if (occlusionHandles != nullptr) {
            // 0 for every shape the occlusion encoder has no handle for.
            const auto* source = dynamic_cast<const core::OcclusionHandleSource*>(encoderList.front().get());
            for (size_t i = 0; i < initialShapeCount; ++i) {
                // The encoder may hold fewer handles than there are shapes. With 3 handles for 5
                // shapes, entries 3 and 4 become 0; if the cast gave null, all of them do.
                const bool known = source != nullptr && i < source->occlusionHandles().size();
                occlusionHandles[i] = known ? source->occlusionHandles()[i] : 0;
            }
        }
        return status;
    } catch (...) {
        return util::handleApiException(GENERATE_OCCLUDERS);
    }
}

} // namespace gnr
