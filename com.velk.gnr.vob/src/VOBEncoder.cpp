/*
 * Adds the leaf shapes of successive initial shapes to one encode preparator and writes a scene
 * whenever isVOBWriteDue says so. Everything a run gathers lives in mState, which init builds,
 * encode extends and finish takes away, so the calls have to come in that order. The flushed flag
 * links the last two: encode clears it once shapes were added, and finish writes only while it is
 * still clear.
 */
#include "VOBEncoder.h"

#include "VOBOptions.h"
#include "VOBSceneWriter.h"
#include "VOBWriterSettings.h"

#include "common/EncoderUtils.h"
#include "common/LeafShapes.h"

#include "gnr/Status.h"
#include "gnrx/GenerateContext.h"
#include "gnrx/InitialShape.h"
#include "gnrx/StatusException.h"

namespace {

constexpr std::int32_t MEMORY_BUDGET = 0;
constexpr std::int32_t START_SHAPE = 1;
constexpr std::uint64_t MEBIBYTE = 1048576u;

} // namespace

bool isVOBWriteDue(std::int32_t fileGranularity, std::int32_t memoryBudget, std::uint64_t total) {
    if (fileGranularity == START_SHAPE)
        return true;
    if (fileGranularity != MEMORY_BUDGET || memoryBudget <= 0)
        return false;
    // The cast comes before the product, which would overflow 32 bits from a budget of 2048 on. A
    // budget of 2 is due at 2097152 bytes.
    return total >= static_cast<std::uint64_t>(memoryBudget) * MEBIBYTE;
}

const std::wstring VOBEncoder::ID = VOB_ENCODER_ID;

VOBEncoder::VOBEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks)
    : EncoderBase(id, options, callbacks) {}

VOBEncoder::~VOBEncoder() = default;

void VOBEncoder::init(gnrx::GenerateContext& context) {
    auto state = std::make_unique<VOBEncoderState>();
    prepareVOBWriter(getOptions(), *state);
    // The trees of the following initial shapes are derived and prepared on the generate call's
    // workers while this thread writes.
    state->workerThreads = common::workerThreadsOf(context);
    state->encodePreparator->prepareAhead(context, vobPreparationFlags(*state));
    // Stored last, so an exception above leaves mState as it was.
    mState = std::move(state);
}

void VOBEncoder::encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) {
    if (!mState)
        throw gnrx::StatusException(gnr::STATUS_NOT_INITIALIZED, "VOBEncoder::encode before init");
    VOBEncoderState& s = *mState;
    const gnrx::InitialShape& initialShape = common::requireInitialShape(context, initialShapeIndex);
    const auto fallBack = [this] {
        const gnr::AttributeMap* options = getOptions();
        gnr::Status status = gnr::STATUS_OK;
        // Missing options or an option that cannot be read count as on.
        const bool on = options == nullptr || options->getBool(L"errorFallback", &status) || status != gnr::STATUS_OK;
        // Falling back reports through output callbacks only (status 27 otherwise).
        if (on)
            asSimpleOutputCallbacks(getCallbacks());
        return on;
    };
    const bool added = common::addLeafShapes(context, initialShapeIndex, *s.encodePreparator, false,
                                             "VOBEncoder::encode", getCallbacks(), fallBack);
    if (!added)
        return;

    s.pendingInitialShapes.push_back(initialShapeIndex);
    s.flushed = false;
    common::computeOffset(&context, initialShapeIndex, s.localOffset, s.encodePreparator, s.localOffsetValue.data());
    if (!isVOBWriteDue(s.fileGranularity, s.memoryBudget, s.encodePreparator->getTotal(false)))
        return;
    try {
        writeVOBScene(getCallbacks(), s, initialShape.getName());
    } catch (...) {
        // The indices are dropped before rethrowing, so a later write does not list the shapes of
        // the failed one.
        s.pendingInitialShapes.clear();
        throw;
    }
}

void VOBEncoder::finish(gnrx::GenerateContext& /*context*/) {
    // Moving the state out empties mState even if the write throws; a later encode then fails with
    // STATUS_NOT_INITIALIZED.
    std::unique_ptr<VOBEncoderState> state = std::move(mState);
    if (state && !state->flushed)
        writeVOBScene(getCallbacks(), *state, nullptr);
}
