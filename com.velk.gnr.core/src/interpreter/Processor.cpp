/*
 * Runs one rule of a compiled rule file as bytecode on a shape and returns what it produced:
 * successor shapes, or the single resulting shape, plus log records and access data. run() copies
 * the shape, puts its pending arguments on the operand stack, pushes a frame and calls execute(),
 * which repeats step() until that frame has returned; finishRun() then moves the output out.
 * Operations may call back through nestedCall(), pushChildShape() or runOperationSequence(), which
 * enter execute() again on the same operand, frame and shape stacks. bind() sets the rule file and
 * reset() clears what the last run left.
 */
#include "interpreter/Processor.h"

#include "constants/Opcodes.h"
#include "derivation/DerivationContext.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/SRLError.h"
#include "localedits/AccessLocations.h"
#include "localedits/SRTracker.h"
#include "operations/OperationSupport.h"
#include "rulefile/BuiltinTable.h"
#include "rulefile/SRLEnums.h"
#include "shape/Shape.h"
#include "values/GCArray.h"

#include "util/Cancellation.h"
#include "util/Geometry.h"
#include "util/Triangulator.h"
#include "util/base/RuntimeErrorST.h"
#include "util/base/StringConversion.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace srb {

namespace {

using constants::byteOf;
using constants::Op;

const std::string FRAME_LIMIT_TEXT = "SPU: max function call depth of ";
const std::string FRAME_LIMIT_END = " reached! Aborting.";

// Serves two limits with one text: the configured number of call frames in pushFrame, and the
// fixed number of nested execute calls in NestingGuard. The number in the message tells which one
// was hit.
std::runtime_error frameLimit(std::uint64_t limit) {
    return std::runtime_error(FRAME_LIMIT_TEXT + std::to_string(limit) + FRAME_LIMIT_END);
}

// d2i: truncation toward zero; NaN and values outside the int range give INT32_MIN.
std::int32_t doubleToInt(double v) {
    // Both bounds are exclusive and one beyond the int range, because truncation brings the
    // fractions back in: 2147483647.9 becomes 2147483647 and -2147483648.5 becomes -2147483648.
    // The test is negated so that NaN, for which every comparison is false, also takes the early
    // return; the cast below would be undefined for it.
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// Pops the shape stack back to the depth it had, on every path out of a nested call.
struct StackRestore {
    std::deque<Processor::ShapeEntry>& stack;
    std::size_t depth;
    // Runs during unwinding too, so a callee that throws or leaves shapes behind can't shift the
    // caller's top shape. It drops surplus entries but can't bring back ones the callee popped
    // below the recorded depth.
    ~StackRestore() {
        while (stack.size() > depth)
            stack.pop_back();
    }
};

// Keeps the count of nested execute calls.
struct NestingGuard {
    std::uint32_t& depth;
    explicit NestingGuard(std::uint32_t& d) : depth(d) {
        // The check comes before the increment: when a constructor throws, its destructor doesn't
        // run, so a count raised first would stay one too high.
        if (depth >= Processor::kMaxNativeNesting)
            throw frameLimit(Processor::kMaxNativeNesting);
        ++depth;
    }
    ~NestingGuard() { --depth; }
};

[[noreturn, gnu::cold]] void badCode(const std::string& message) {
    throw BadCode(message);
}

std::string methodText(const SRB::MethodRecord& m) {
    return util::toOSNarrow(m.name + m.descriptor);
}

// Empties every field of the output in place: cheaper than a new one, and the successor list
// keeps its storage (callers hand it back through out() after merging an output).
void startOutput(RunOutput& out) {
    out.successors.clear();
    if (!out.occluders.empty())
        out.occluders.clear();
    out.intraOcclusionQuery = false;
    out.error = 0;
    out.errorMessage.clear();
    out.unknownRule = false;
    out.result.reset();
    out.shapesLeft = 0;
    out.record.srlErrors.clear();
    out.record.print.clear();
    out.record.boolReports.clear();
    out.record.floatReports.clear();
    out.record.stringReports.clear();
    out.record.accessRecord.reset();
    out.readAttributes.clear();
}

// A root without children or records of its own counts as nothing recorded, so finishRun attaches
// no access record for it.
bool trackerHasRecords(const core::SRTracker& tracker) {
    if (!tracker.successorEntries.empty() || !tracker.detached.empty())
        return true;
    const core::SRTracker::Node* root = tracker.root.get();
    return root != nullptr && (!root->children.empty() || !root->records.empty());
}

// One shared empty string for the whole process. The function's static lets getCurrentImportPath
// return a valid pointer, never null, without allocating each time.
const std::shared_ptr<const std::wstring>& emptyShared() {
    static const auto empty = std::make_shared<const std::wstring>();
    return empty;
}

} // namespace

// The flag travels with each pointer, which lets one shape stack mix shapes it owns, such as the
// copies made for a run or a child, with borrowed ones that belong to the caller.
void Processor::ShapeRelease::operator()(core::Shape* shape) const {
    if (owned)
        delete shape;
}

Processor::Processor(std::shared_ptr<core::DerivationContext> context, bool trackReadAttributes,
                     bool trackAccessLocations) {
    // The own cache has to exist before bind, which clears it without a null check and makes it
    // the current one.
    mOwnCache = std::make_unique<ProcRunCache>();
    runCache = mOwnCache.get();
    bind(std::move(context), trackReadAttributes, trackAccessLocations);
}

void Processor::bind(std::shared_ptr<core::DerivationContext> context, bool trackReadAttributes,
                     bool trackAccessLocations) {
    // Reset comes first, while the tracker and the attribute record of the previous binding still
    // exist to be cleared.
    reset();
    mOwnCache->clear();
    runCache = mOwnCache.get();
    mNesting = 0;
    mInstructionPc = 0;
    substitutedTextures = 0;
    derivationContext = std::move(context);
    // The old pointer is kept for the comparison below and isn't dereferenced: assigning the new
    // context may already have released the file it pointed to.
    const SRB* before = srb;
    srb = nullptr;
    // These defaults hold when there is no context or no environment: 1024 frames, and a float
    // check that replaces NaN and INF with 0 and logs a warning.
    maxFuncCallDepth = 1024;
    floatCheck = 2;
    if (derivationContext) {
        srb = derivationContext->ruleFile.get();
        if (derivationContext->environment) {
            // A negative setting widens to a limit that is never reached.
            maxFuncCallDepth =
                static_cast<std::uint64_t>(static_cast<std::int64_t>(derivationContext->environment->maxFuncCallDepth));
            floatCheck = derivationContext->environment->floatCheck;
        }
    }
    // The constant handles are indexed by the file's constant pool, so another file makes them
    // useless. Binding to the same file again keeps them.
    if (srb != before)
        mOwnConstants.clear();
    // An existing record is reused when tracking stays on, since reset has just emptied it.
    if (!trackReadAttributes)
        attributeAccess.reset();
    else if (!attributeAccess)
        attributeAccess = std::make_unique<AttributeAccess>();
    // The tracker is rebuilt on every bind because its construction depends on the context. With
    // local edits it is given this processor; with access tracking alone it gets a null pointer
    // instead, and with neither there is no tracker, which is why its users test the pointer.
    trackerPtr.reset();
    if (derivationContext && !derivationContext->localEdits.children.empty())
        trackerPtr = std::make_unique<core::SRTracker>(trackAccessLocations, this);
    else if (trackAccessLocations)
        trackerPtr = std::make_unique<core::SRTracker>(true, nullptr);
}

// The order matters: reset still works on the attribute record and the tracker, so they are
// released after it.
Processor::~Processor() {
    reset();
    mOwnCache.reset();
    attributeAccess.reset();
    trackerPtr.reset();
}

// Takes a shape it neither changes nor keeps in the output, since the work is done on a copy.
// Failures of the rule come back as error -1 with a message; a cancelled derivation is the one
// case that leaves by exception.
RunOutput Processor::run(core::Shape* shape, const SRB::MethodRecord* method, ProcRunCache* cache,
                         std::int32_t derivationRun) {
    // The caller's cache replaces the current one for this run, and each way out below puts the
    // remembered one back. A path that skipped this would leave a pointer to a cache the caller
    // may since have destroyed.
    ProcRunCache* const remembered = runCache;
    if (cache != nullptr)
        runCache = cache;
    // Has to precede the two assignments that follow, because reset sets the predecessor to null
    // and the derivation run flag to 1.
    reset();
    predecessorShape = shape;
    derivationRunFlag = derivationRun;
    // A rule marked unknown is no error: the output has unknownRule set, error stays 0, and no
    // code is performed.
    if (method != nullptr && method->unknown) {
        mOut.unknownRule = true;
        runCache = remembered;
        return finishRun();
    }
    try {
        if (method == nullptr || shape == nullptr)
            throw std::runtime_error("SPU: invalid method, aborting operation.");
        // The copy is owned by the shape stack, which lets finishRun hand it out as the result
        // without copying it a second time.
        shapeStack.push_back(ShapeEntry(new core::Shape(*shape), ShapeRelease{true}));
        // The arguments must be on the operand stack before the frame is pushed, since the frame
        // is built on top of that stack. They were gathered by successorCall when an earlier run
        // created this shape.
        shape->pendingArgs.appendTo(operandStack);
        pushFrame(method);
        if (trackerPtr)
            trackerPtr->beginRun();
        execute();
    } catch (const util::Cancelled&) {
        // Not a failure of the rule: the derivation this run belongs to was given up.
        runCache = remembered;
        // This handler stands before the general ones so that they don't turn a cancellation into
        // an ordinary error output. Frames and shapes stay where they were until the next reset.
        throw;
    } catch (const util::RuntimeErrorST& e) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "Processor::run() failed, exception caught: '%s'") % e.what();
        mOut.error = -1;
        mOut.errorMessage = util::fromOSNarrow(e.what()) + L"\n" + util::fromOSNarrow(e.stackTrace());
    } catch (const std::exception& e) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "Processor::run() failed, exception caught: '%s'") % e.what();
        // The frames of a failed run aren't popped here. They remain for dump to list, and the
        // next reset logs that it found them and removes them.
        mOut.error = -1;
        mOut.errorMessage = util::fromOSNarrow(e.what());
    } catch (...) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "Processor::run() failed, unknown exception caught. ");
        mOut.error = -1;
        mOut.errorMessage = L"unknown error";
    }
    runCache = remembered;
    return finishRun();
}

// Moves the collected output to the caller and leaves the processor's own output empty for the
// next run. After an error or an unknown rule the block below is skipped, so successors and log
// records gathered before a failure are still returned, but no result shape is taken from the
// stack.
RunOutput Processor::finishRun() {
    if (mOut.error == 0 && !mOut.unknownRule) {
        // Without successors the top shape is the result of the rule. An owned shape is released
        // to the output; a borrowed one is copied, because the output's pointer would otherwise
        // delete a shape that belongs to someone else.
        if (mOut.successors.empty() && !shapeStack.empty()) {
            ShapeEntry& top = shapeStack.back();
            if (top.get_deleter().owned)
                mOut.result.reset(top.release());
            else
                mOut.result = std::make_unique<core::Shape>(*top);
            shapeStack.pop_back();
        }
        // Counted after the result was taken: a run that ends with its one starting shape leaves
        // 0, while one that made successors doesn't pop that shape and leaves 1.
        mOut.shapesLeft = shapeStack.size();
        // The tracker keeps its nodes until the next run resets it.
        if (trackerPtr && trackerPtr->keepData && trackerHasRecords(*trackerPtr)) {
            core::SRTracker& t = *trackerPtr;
            // A run without successors still records where its single result stands.
            if (t.successorEntries.empty())
                t.successorEntries.push_back(core::SRTracker::SuccessorEntry{0, -1, t.current});
            t.assignSuccessorIndices();
            auto data = std::make_shared<core::SRData>();
            core::collectAccessLocations(t.root.get(), *data, {0});
            mOut.record.accessRecord = std::move(data);
        }
    }
    RunOutput done(std::move(mOut));
    // A moved-from output is valid but its contents are unspecified, so each field is emptied
    // explicitly before it is used again.
    startOutput(mOut);
    return done;
}

// Puts the state of a single run back to its start, on every run and every bind. The run cache
// with its statics and the constant handles aren't touched, so they carry over from one run to the
// next.
void Processor::reset() {
    operandStack.clear();
    if (!frameStack.empty()) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "SPU frame stack not empty after run, check SRLErrors!");
        frameStack.clear();
    }
    predecessorShape = nullptr;
    shapeStack.clear();
    startOutput(mOut);
    if (attributeAccess)
        attributeAccess->clear();
    if (trackerPtr)
        trackerPtr->reset();
    // With no builtin current, addRecord leaves out the builtin's name from the messages.
    builtinOperation = static_cast<std::uint32_t>(kNoBuiltin);
    derivationRunFlag = 1;
    substitutedTextures = 0;
    mNesting = 0;
    mInstructionPc = 0;
}

// Expects the arguments of the method on top of the operand stack. Both checks come before any
// change, so a failed push leaves the frame stack as it was.
void Processor::pushFrame(const SRB::MethodRecord* method) {
    // With a limit of 1024 the frame numbered 1024 is still pushed and the next one throws. This
    // also bounds recursion in the rules, which the execute loop alone would let grow.
    if (frameStack.size() >= maxFuncCallDepth)
        throw frameLimit(maxFuncCallDepth);
    if (method == nullptr)
        throw std::runtime_error("SPU: invalid method, aborting operation.");
    if (mSpareFrames.empty()) {
        frameStack.push_back(std::make_unique<CallFrame>(operandStack, *method, srb));
        return;
    }
    std::unique_ptr<CallFrame> frame = std::move(mSpareFrames.back());
    mSpareFrames.pop_back();
    // The frame is held by a local pointer while it is set up again. Should that throw, the frame
    // is dropped and neither list holds a half-prepared one.
    frame->enter(operandStack, *method, srb);
    frameStack.push_back(std::move(frame));
}

// Finished frames are kept for pushFrame to reuse, which spares an allocation per call. The object
// stays alive after this, but the next call may overwrite it, so no reference to it should be used
// beyond this point.
void Processor::popFrame() {
    mSpareFrames.push_back(std::move(frameStack.back()));
    frameStack.pop_back();
}

// The output is passed in separately because finishRun has already emptied the processor's own.
// Frames are listed from the innermost call outward.
void Processor::dump(std::wostream& out, const RunOutput& output) const {
    std::size_t occluders = 0;
    for (const auto& [key, shapes] : output.occluders)
        occluders += shapes.size();
    out << L"Processor:\n";
    out << L"\terror :                      " << output.error << L"\n";
    out << L"\tunknownRule:                 " << (output.unknownRule ? 1 : 0) << L"\n";
    out << L"\thasIntraOcclusionQuery:      " << (output.intraOcclusionQuery ? 1 : 0) << L"\n";
    out << L"\toccluderShapes:              " << occluders << L"\n";
    out << L"\tframeStack:                  (" << frameStack.size() << L" entries):\n";
    for (std::size_t i = frameStack.size(); i-- > 0;) {
        const CallFrame& f = *frameStack[i];
        out << L"\t\t[" << i << L": " << f.method->cpIndex << L" [ " << f.method->name << f.method->descriptor
            << L" ] pc = " << f.pc << L" ]\n";
    }
    out << L"\toperandStack:      ";
    operandStack.dump(out);
    out << L"\tshapeStack:        " << shapeStack.size() << L"\n";
    out << L"\tderivationContext: " << static_cast<const void*>(derivationContext.get()) << L"\n";
    out << L"\tpredecessorShape:  " << static_cast<const void*>(predecessorShape) << L"\n";
    out << L"\terror:             " << output.errorMessage << L"\n";
    out << L"\tbuiltinOperation:  ";
    if (builtinOperation < static_cast<std::uint32_t>(kBuiltinCount))
        out << getBuiltinName(builtinOperation);
    out << L"\n";
}

// Looks from the innermost frame outward for a method whose name has a prefix, so a method without
// one takes the import path of its nearest caller that has one. If no frame qualifies, or none is
// active, the result is the shared empty string.
std::shared_ptr<const std::wstring> Processor::getCurrentImportPath() const {
    for (std::size_t i = frameStack.size(); i-- > 0;) {
        const SRB::MethodRecord* m = frameStack[i]->method;
        if (!m->namePrefix.empty())
            return srb->getImportPath(m->cpIndex);
    }
    return emptyShared();
}

// Runs a method to its end on the given shape while an outer instruction is still in progress. The
// shape is borrowed and must outlive the call. It needs an active frame, because the callee
// receives a copy of that frame's arguments.
void Processor::nestedCall(core::Shape* shape, std::int32_t entryIndex) {
    if (frameStack.empty())
        throw BadCode("nested call outside a run");
    const SRB::CPEntry* entry = srb != nullptr ? srb->entry(entryIndex) : nullptr;
    const SRB::MethodRecord* method = entry != nullptr ? entry->method() : nullptr;
    if (method == nullptr)
        throw BadCode("nested call of an entry that holds no method");
    const std::size_t depth = shapeStack.size();
    pushShape(shape);
    // The depth was taken before the push, so leaving the function removes the given shape as well
    // as whatever the callee left above it.
    const StackRestore restore{shapeStack, depth};
    operandStack.duplicateArguments(*frameStack.back());
    pushFrame(method);
    execute();
}

// Runs an operation sequence on a child shape with a snapshot of the child right beneath it. Two
// entries are on the stack while the sequence runs: the owned copy from here and, on top, the
// borrowed child from nestedCall.
void Processor::pushChildShape(core::Shape& shape, std::int32_t opSeq) {
    const std::size_t depth = shapeStack.size();
    // The state the shape had when its sequence started: the previous shape of its operations.
    shapeStack.push_back(ShapeEntry(new core::Shape(shape, true), ShapeRelease{true}));
    const StackRestore restore{shapeStack, depth};
    // Nodes the sequence leaves open (set opens a node and a step inside it) end with the
    // child's node: the next operation of the parent is tracked beside the child, not in it.
    struct TrackerScope {
        core::SRTracker* tracker;
        core::SRTracker::Node* opened;
        ~TrackerScope() {
            if (tracker == nullptr)
                return;
            // Going back to the remembered node first makes the pop close exactly that node,
            // however many the sequence left open inside it. As a destructor it also holds when
            // the sequence throws.
            tracker->current = opened;
            tracker->pop();
        }
    };
    core::SRTracker::Node* opened = nullptr;
    if (trackerPtr) {
        trackerPtr->push(0);
        opened = trackerPtr->current;
    }
    const TrackerScope scope{trackerPtr.get(), opened};
    nestedCall(&shape, opSeq);
}

// Gives an empty string when there is no file or predecessor, when the rule index is zero or
// negative, or when the pool entry holds no method.
std::string Processor::ruleName() const {
    if (srb == nullptr || predecessorShape == nullptr || predecessorShape->ruleIndex <= 0)
        return {};
    const SRB::CPEntry* entry = srb->entry(predecessorShape->ruleIndex);
    const SRB::MethodRecord* method = entry != nullptr ? entry->method() : nullptr;
    return method == nullptr ? std::string() : util::toOSNarrow(method->name + method->descriptor);
}

// Created on first use and then kept. Neither reset nor bind drops it, so callers share one object
// over many runs.
util::Triangulator& Processor::getCachedTriangulator() {
    if (!mTriangulator)
        mTriangulator = std::make_unique<util::Triangulator>();
    return *mTriangulator;
}

// Unlike nestedCall this pushes no shape, so the sequence works directly on the current top shape
// and its changes remain. The sequence has to leave a float on top of the operand stack, which is
// taken off as the return value.
double Processor::runOperationSequence(std::int32_t index) {
    if (frameStack.empty())
        throw BadCode("nested call outside a run");
    const SRB::CPEntry* entry = srb != nullptr ? srb->entry(index) : nullptr;
    const SRB::MethodRecord* method = entry != nullptr ? entry->method() : nullptr;
    if (method == nullptr)
        throw BadCode("nested call of an entry that holds no method");
    operandStack.duplicateArguments(*frameStack.back());
    pushFrame(method);
    execute();
    return operandStack.popFloat();
}

core::Shape* Processor::topShape() {
    return shapeStack.empty() ? nullptr : shapeStack.back().get();
}

// The stack doesn't take ownership: the caller keeps the shape alive until the entry is popped.
void Processor::pushShape(core::Shape* shape) {
    shapeStack.push_back(ShapeEntry(shape, ShapeRelease{false}));
}

void Processor::popShape() {
    if (!shapeStack.empty())
        shapeStack.pop_back();
}

// Returns a reference in both cases, which is why the empty node is static. The one from the
// context is valid as long as that context stays bound.
const core::LocalEditNode& Processor::localEditKeys() const {
    static const core::LocalEditNode none;
    return derivationContext ? derivationContext->localEdits : none;
}

double Processor::checkFloat(double value) {
    return checkFloat(value, -1, false);
}

// Finite values pass at once, and so does everything when the setting is neither 1 nor 2. Setting
// 1 logs an error and throws; setting 2 logs a warning and yields 0. A NaN at position 2 under
// setting 2 gives "parameter 2 is NaN, replacing it with 0."; a negative position stands for a
// value that is no argument and changes the wording.
double Processor::checkFloat(double value, std::int32_t position, bool arrayArgument) {
    if (std::isfinite(value) || (floatCheck != 1 && floatCheck != 2))
        return value;
    const bool nan = std::isnan(value);
    std::wstring text;
    if (position < 0)
        text = nan ? L"NaN occurred, " : L"INF occurred, ";
    else
        text = (arrayArgument ? L"array parameter " : L"parameter ") + std::to_wstring(position) +
               (arrayArgument ? (nan ? L" contains NaN, " : L" contains INF, ") : (nan ? L" is NaN, " : L" is INF, "));
    if (floatCheck == 1) {
        // The record is added before the throw, so the output of the failed run names the argument
        // while the exception carries just the short text.
        addSRLError(text + L"aborting operation.");
        throw std::runtime_error(nan ? "NaN check!" : "INF check!");
    }
    addSRLWarning(text + L"replacing it with 0.");
    return 0.0;
}

double Processor::popFloatArgument(std::int32_t position) {
    // Entries at or below the base are the frame's locals. Without this check a call with too few
    // arguments would consume them, or the caller's operands further down.
    if (frameStack.empty() || operandStack.size() <= static_cast<std::size_t>(frameStack.back()->base))
        throw BadCode("pop below the frame's locals");
    return checkFloat(operandStack.popFloat(), position, false);
}

GC::FloatArrayPtr Processor::popFloatArrayArgument(std::int32_t position) {
    if (frameStack.empty() || operandStack.size() <= static_cast<std::size_t>(frameStack.back()->base))
        throw BadCode("pop below the frame's locals");
    Ref r = operandStack.popReference();
    if (r.kind != RefKind::FloatArray)
        throw BadCode("float array argument " + std::to_string(position) + " is not a float array");
    // The raw pointer is read before the shared pointer is moved from. The new pointer shares
    // ownership with the old one and merely changes the type, so the array isn't copied.
    auto* raw = static_cast<const GC::FloatArray*>(r.ptr.get());
    return checkFloatArray(GC::FloatArrayPtr(std::move(r.ptr), raw), position);
}

// Returns the same array when nothing has to be replaced and a new one otherwise. The original
// isn't written to, since other references may share it.
GC::FloatArrayPtr Processor::checkFloatArray(GC::FloatArrayPtr array, std::int32_t position) {
    if (floatCheck == 0 || array == nullptr)
        return array;
    const auto& elements = array->elements();
    bool clean = true;
    for (const double v : elements) {
        if (!std::isfinite(v)) {
            clean = false;
            break;
        }
    }
    if (clean)
        return array;
    std::vector<double> copy(elements);
    // Each bad element is reported on its own: under setting 2, {1, NaN, INF} becomes {1, 0, 0}
    // with two warnings, while setting 1 throws at the NaN. The row count is carried over so the
    // new array keeps its layout.
    for (double& v : copy)
        v = checkFloat(v, position, true);
    return GC::makeArray(std::move(copy), array->getRows());
}

// Adds one log record, with level 0 for errors and 1 for warnings. Outside a frame the method id
// and pc are -1; otherwise the text starts with the method, then the builtin if one is current, as
// in "[Method: 'm'] name(): message".
void Processor::addRecord(std::int32_t level, const std::wstring& message) {
    std::int32_t methodId = -1, pc = -1;
    std::wstring text;
    if (!frameStack.empty()) {
        const CallFrame& top = *frameStack.back();
        methodId = top.method->methodIndex;
        // This is the pc stored in the frame. For a builtin it is already past the call, because
        // the invoke handler saves the resume position first: a three-byte call at 10 is recorded
        // as 13.
        pc = static_cast<std::int32_t>(static_cast<std::uint32_t>(top.pc));
        text = L"[Method: '" + top.method->name + L"'] ";
    }
    if (builtinOperation != static_cast<std::uint32_t>(kNoBuiltin))
        text += getBuiltinName(builtinOperation) + L"(): ";
    text += message;
    mOut.record.srlErrors.push_back(std::make_shared<gnrx::SRLError>(level, methodId, pc, text));
}

void Processor::addSRLError(const std::wstring& message) {
    addRecord(0, message);
}

void Processor::addSRLWarning(const std::wstring& message) {
    addRecord(1, message);
}

// Turns a rule call into a new successor shape instead of a frame; the rule itself is performed in
// a later run. From the bottom up the operands are the rule index, the arguments and an entry
// count that includes both itself and the rule index.
void Processor::successorCall() {
    CallFrame& frame = *frameStack.back();
    OperandStack& s = operandStack;
    const std::size_t working = s.size() - static_cast<std::size_t>(frame.base);
    if (working == 0)
        throw BadCode("successor call without its entry count");
    const std::int32_t k = s.popInt();
    // With three arguments the stack ends in rule index, a, b, c, 5. The count 5 less itself
    // leaves 4 entries that must lie within this frame, and 5 - 2 gives the 3 arguments.
    if (k < 2 || static_cast<std::size_t>(k) - 1 > working - 1)
        throw BadCode("successor call with an entry count outside the frame's entries");
    const std::size_t args = static_cast<std::size_t>(k) - 2;
    // Checked before anything is moved: the entry below the arguments must be an int, or the later
    // pop would read the wrong kind of value.
    if (s.tags[s.size() - args - 1] != OperandStack::INT)
        throw BadCode("successor call without a rule index");
    core::Shape* current = topShape();
    if (current == nullptr)
        throw BadCode("successor call without a current shape");
    // A shape without primitives gets no successor, but its operands must still be removed, or the
    // following instructions would find them on the stack.
    if (!core::ops::hasPrimitives(current->geometry.get())) {
        s.drop(args);
        s.popInt();
        return;
    }
    auto child = std::make_unique<core::Shape>(*current, true);
    // The arguments move first because they lie above the rule index; once they are gone the index
    // is on top. They wait in the child until run() puts them on the stack again.
    child->pendingArgs.takeTop(s, args);
    child->ruleIndex = s.popInt();
    const std::int32_t ruleIndex = child->ruleIndex;
    mOut.successors.push_back(std::move(child));
    if (trackerPtr && trackerPtr->current != nullptr) {
        trackerPtr->current->closed = 1;
        // The index is that of the successor just added, so this has to follow the push.
        trackerPtr->setIndex(mOut.successors.size() - 1, ruleIndex);
    }
}

// The slow path behind the constant lookup in step: builds a handle with the processor's own copy
// of the string or selector and stores it under the pool index. An entry of another kind, or one
// with an empty payload, gives the null handle and isn't stored.
const Ref& Processor::makeOwnConstant(std::uint32_t index, const SRB::CPEntry& entry) {
    static const Ref none;
    std::shared_ptr<const void> source;
    Ref handle;
    if (const auto* text = entry.kind == SRB::KIND_STRING ? entry.string() : nullptr) {
        source = *text;
        if (*text)
            handle = Ref(RefKind::String, std::make_shared<const std::wstring>(**text));
    } else if (const auto* selector = entry.kind == SRB::KIND_SELECTOR ? entry.selector() : nullptr) {
        source = *selector;
        if (*selector)
            handle = Ref(RefKind::Selector, SelectorValue::make((*selector)->value(), (*selector)->name()));
    }
    if (!source)
        return none;
    // Growing to the size of the whole pool at once avoids a resize per constant. A resize moves
    // the stored handles, so a returned reference is good only until the next new constant.
    if (index >= mOwnConstants.size())
        mOwnConstants.resize(std::max<std::size_t>(index + 1, srb != nullptr ? srb->entries().size() : 0));
    // Keeping the source pointer alive matters as much as the handle: step recognises a cached
    // constant by the payload's address, and that address can't be reused for another payload
    // while it is held here.
    mOwnConstants[index] = OwnConstant{std::move(source), std::move(handle)};
    return mOwnConstants[index].handle;
}

// Replaces the string on top of the stack with the selector of that name, looked up among the
// names of the given type. An unknown name ends the run, with an ordinary error and not one for
// malformed code, since the string may come from the rule's data.
void Processor::selectorFromString(std::int32_t typeIndex) {
    const auto& types = srb->selectorTypeNames();
    if (typeIndex < 0 || static_cast<std::size_t>(typeIndex) >= types.size())
        throw BadCode("selector type index out of range");
    if (operandStack.size() <= static_cast<std::size_t>(frameStack.back()->base))
        throw BadCode("pop below the frame's locals");
    const Ref text = operandStack.popReference();
    if (text.kind != RefKind::String)
        throw BadCode("selector conversion of a value that is not a string");
    const std::wstring& given = *static_cast<const std::wstring*>(text.ptr.get());
    std::wstring name = given;
    for (wchar_t& c : name) {
        // Dots become dollar signs before the lookup, so "a.b" is searched as "a$b". The error
        // text below uses the string as it was given.
        if (c == L'.')
            c = L'$';
    }
    const std::int32_t value =
        SRLEnums::instance().getValue(types[static_cast<std::size_t>(typeIndex)], util::toOSNarrow(name));
    if (value < 0) {
        const std::string typeName = types[static_cast<std::size_t>(typeIndex)];
        const std::string narrow = util::toOSNarrow(given);
        // The fixed text takes 52 characters and the terminator one more, so 64 beyond the two
        // names is enough. A longer message would have to raise this, or it would be cut off.
        std::vector<char> buffer(narrow.size() + typeName.size() + 64);
        std::snprintf(buffer.data(), buffer.size(), "'%s' is not a valid selector for %s. Aborting processor.",
                      narrow.c_str(), typeName.c_str());
        throw std::runtime_error(buffer.data());
    }
    operandStack.pushReference(Ref(RefKind::Selector, SelectorValue::make(value, std::move(name))));
}

void Processor::execute() {
    NestingGuard guard(mNesting);
    if (frameStack.empty())
        throw BadCode("execute without a frame");
    // This call is responsible for the frame on top at entry and those it calls, nothing below.
    // Entered with three frames it stops when two are left, which is how an outer execute finds
    // its own frame untouched.
    const std::size_t target = frameStack.size() - 1;
    // A call from bytecode returns here with the new frame on top, so it costs no native stack.
    // Native nesting grows just when an operation calls execute again, which is what the guard
    // above counts.
    while (frameStack.size() > target) {
        CallFrame* frame = frameStack.back().get();
        if (!frame->method->valid)
            throw std::runtime_error("SPU: invalid method, aborting operation.");
        const std::uint64_t start = frame->pc;
        try {
            step(frame);
        } catch (const BadCode& e) {
            // The innermost execute turns the fault into a runtime_error with method and pc. Outer
            // ones don't catch that type, so the text isn't wrapped again on its way to run().
            const CallFrame& f = *frameStack.back();
            (void)start;
            throw std::runtime_error(std::string("SPU: malformed code: ") + e.what() + " in " + methodText(*f.method) +
                                     " at pc " + std::to_string(mInstructionPc));
        }
    }
}

// Performs the top frame's instructions until it calls or returns.
void Processor::step(CallFrame*& frameRef) {
    CallFrame& frame = *frameRef;
    OperandStack& s = operandStack;
    // The bytes are read only by tableswitch; every other instruction comes decoded.
    const std::vector<std::uint8_t>& code = frame.method->code;
    // The decoded instructions are indexed by byte position, the same numbering the bytecode uses.
    // Jump targets therefore need no translation, and the length of an instruction is counted in
    // bytes.
    const DecodedInsn* const insns = frame.code->insns.data();
    const std::size_t size = frame.code->insns.size();
    // Operands of this frame start at this size of the tag list; what lies below is out of reach
    // for pops. Locals are found through a base per kind instead: a float base of 4 and local 1
    // mean floats[5].
    const std::size_t base = static_cast<std::size_t>(frame.base);
    const std::int64_t intBase = frame.kindBase[OperandStack::INT];
    const std::int64_t floatBase = frame.kindBase[OperandStack::FLOAT];
    const std::int64_t referenceBase = frame.kindBase[OperandStack::REFERENCE];
    // The position is kept in a local variable for speed. It must be written back to the frame
    // before anything that reads it there, such as a log record, a call or a return.
    std::uint64_t pc = frame.pc;
    const DecodedInsn* insn = nullptr;

    // The immediate or pool index of the instruction.
    auto operand = [&]() SRB_ALWAYS_INLINE -> std::uint32_t { return static_cast<std::uint32_t>(insn->operand); };
    // The index of the instruction's local in the list of its kind, whose frame base is given.
    auto local = [&](std::int64_t kindBase)
                     SRB_ALWAYS_INLINE -> std::size_t { return static_cast<std::size_t>(kindBase + insn->operand); };
    // The float local of a fused instruction.
    auto fusedLocal = [&](std::int64_t kindBase)
                          SRB_ALWAYS_INLINE -> std::size_t { return static_cast<std::size_t>(kindBase + insn->local); };
    auto s4at = [&](std::uint64_t at) SRB_ALWAYS_INLINE -> std::int32_t {
        if (at + 4 > size)
            badCode("instruction truncated by the end of the code");
        const std::uint32_t v = (std::uint32_t{code[at]} << 24) | (std::uint32_t{code[at + 1]} << 16) |
                                (std::uint32_t{code[at + 2]} << 8) | code[at + 3];
        return static_cast<std::int32_t>(v);
    };
    auto avail = [&](std::size_t n) SRB_ALWAYS_INLINE {
        if (s.size() < base + n)
            badCode("pop below the frame's locals");
    };
    auto popI = [&]() SRB_ALWAYS_INLINE {
        if (!s.topAbove(base, OperandStack::INT)) [[unlikely]]
            s.throwPopFailure(base, OperandStack::INT);
        return s.takeInt();
    };
    auto popD = [&]() SRB_ALWAYS_INLINE {
        if (!s.topAbove(base, OperandStack::FLOAT)) [[unlikely]]
            s.throwPopFailure(base, OperandStack::FLOAT);
        return s.takeFloat();
    };
    auto popA = [&]() SRB_ALWAYS_INLINE {
        avail(1);
        return s.popReference();
    };
    // Offsets count from the start of the current instruction, not from the following one. Just
    // tableswitch needs this, because its targets stay in the raw bytes.
    auto jump = [&](std::int64_t offset) SRB_ALWAYS_INLINE {
        const std::int64_t to = static_cast<std::int64_t>(mInstructionPc) + offset;
        if (to < 0 || static_cast<std::uint64_t>(to) >= size)
            badCode("branch outside the code");
        pc = static_cast<std::uint64_t>(to);
    };
    // A jump to the instruction's decoded target.
    auto jumpToTarget = [&]() SRB_ALWAYS_INLINE {
        // Decoding marks a target outside the code with a negative value. It becomes a fault when
        // the jump is taken, so such a branch that is not taken does no harm.
        if (insn->operand < 0)
            badCode("branch outside the code");
        pc = static_cast<std::uint64_t>(insn->operand);
    };
    auto entryAt = [&](std::uint32_t index) SRB_ALWAYS_INLINE -> const SRB::CPEntry& {
        const SRB::CPEntry* e = srb->entry(index);
        if (e == nullptr)
            badCode("constant pool index " + std::to_string(index) + " out of range");
        return *e;
    };
    // The processor's own handle of a string or selector constant (source: the entry's payload).
    auto ownConstant = [&](std::uint32_t index, const void* source, const SRB::CPEntry& e)
                           SRB_ALWAYS_INLINE -> const Ref& {
        // The null test is needed because unused slots also have a null source and would otherwise
        // count as a match.
        if (index < mOwnConstants.size() && source != nullptr && mOwnConstants[index].source.get() == source) [[likely]]
            return mOwnConstants[index].handle;
        return makeOwnConstant(index, e);
    };
    // A static is a selector constant or a field reference of the file.
    auto staticAt = [&](std::uint32_t index) SRB_ALWAYS_INLINE -> const SRB::CPEntry* {
        if (const SRB::CPEntry* e = srb->entry(index))
            return e;
        for (const std::int32_t field : srb->ownFieldRefs()) {
            if (static_cast<std::uint32_t>(field) == index)
                return nullptr;
        }
        badCode("constant pool index " + std::to_string(index) + " is no static field");
    };
    auto branch = [&](bool taken) SRB_ALWAYS_INLINE {
        // Gives the two outcomes separate nodes in the tracker: falling through stays in the
        // first, while a taken branch closes that one and opens a second beside it. Edits tracked
        // on different paths thus don't share a position.
        if (trackerPtr && trackerPtr->current != nullptr) {
            trackerPtr->push(core::SRTracker::BRANCH);
            if (taken) {
                trackerPtr->pop();
                trackerPtr->push(core::SRTracker::BRANCH);
            }
        }
        if (taken)
            jumpToTarget();
    };
    auto floatOp = [&](auto f) SRB_ALWAYS_INLINE {
        // The right operand was pushed last and comes off first: 7 and then 2 with a subtraction
        // gives a = 7, b = 2 and the result 5. The integer version follows the same order.
        const double b = popD();
        const double a = popD();
        s.pushFloat(f(a, b));
    };
    auto intOp = [&](auto f) SRB_ALWAYS_INLINE {
        const std::int32_t b = popI();
        const std::int32_t a = popI();
        s.pushInt(f(a, b));
    };
    // dcmpl / dcmpg: `unordered` when either is NaN.
    auto floatCompare = [&](std::int32_t unordered) SRB_ALWAYS_INLINE {
        const double b = popD();
        const double a = popD();
        if (std::isnan(a) || std::isnan(b))
            s.pushInt(unordered);
        else
            s.pushInt(a > b ? 1 : a == b ? 0 : -1);
    };
    // The fused compare (insn) and the branch after it (at pc) on a and b.
    auto compareAndBranch = [&](double a, double b) SRB_ALWAYS_INLINE {
        // The spare bits say when to branch: bit 0 for less, bit 1 for equal, bit 2 for greater,
        // and bit 3 makes a NaN count as greater instead of less. With 0b0011, comparing 1 to 2
        // gives -1, tests bit 0 and branches, and so does a NaN.
        const int result = a > b ? 1 : a == b ? 0 : a < b ? -1 : (insn->spare & 0b1000) != 0 ? 1 : -1;
        // The branch is the instruction now: its pc for the tracker and any fault.
        mInstructionPc = pc;
        frame.pc = pc;
        // Steps over the branch, so a branch not taken continues after it. The target is read from
        // the fused compare, which must still be the current instruction here.
        pc += insns[pc].length;
        branch(((insn->spare >> (result + 1)) & 1) != 0);
    };
    auto intBranch = [&](auto taken) SRB_ALWAYS_INLINE {
        // The top entry is the left side of the test: with 3 pushed and then 5, IfICmpLt asks
        // whether 5 < 3.
        const std::int32_t t = popI();
        const std::int32_t b = popI();
        branch(taken(t, b));
    };
    auto checkIndex = [&](std::int32_t index, std::size_t length) SRB_ALWAYS_INLINE -> std::size_t {
        if (index < 0 || static_cast<std::size_t>(index) >= length)
            badCode("vector index " + std::to_string(index) + " out of range");
        return static_cast<std::size_t>(index);
    };
    auto checkLength = [&](std::int32_t n) SRB_ALWAYS_INLINE -> std::size_t {
        // Tested before the conversion to an unsigned size, where -1 would become a huge length.
        // The configured maximum is applied before the caller allocates; a negative one counts as
        // 0, and without a context there is no maximum.
        if (n < 0)
            badCode("negative array length");
        if (derivationContext)
            GC::checkArraySize(static_cast<std::uint64_t>(n),
                               static_cast<std::uint64_t>(std::max(0, derivationContext->getMaxArraySize())));
        return static_cast<std::size_t>(n);
    };

    // Direct threading: the loop's head jumps to the handler through the table, and the handlers
    // of the common operations dispatch the next instruction themselves (SRB_NEXT_INSTRUCTION),
    // so each of those has its own, better predicted, indirect jump. The switch holds the
    // handlers; a `break` leaves it for the loop's head.
    static const void* const dispatch[] = {
#define SRB_HANDLER_LABEL(name) &&h_##name,
        SRB_HANDLERS(SRB_HANDLER_LABEL)
#undef SRB_HANDLER_LABEL
    };
// Saves the position, checks that it lies inside the code, and jumps to the handler with pc
// already past the instruction. Handlers thus see mInstructionPc as their own position and pc as
// the next one.
#define SRB_NEXT_INSTRUCTION()                                                                                         \
    do {                                                                                                               \
        frame.pc = pc;                                                                                                 \
        if (pc >= size) [[unlikely]]                                                                                   \
            throw BadCode("code ends without a return");                                                               \
        mInstructionPc = pc;                                                                                           \
        insn = insns + pc;                                                                                             \
        pc += insn->length;                                                                                            \
        goto* dispatch[static_cast<std::size_t>(insn->handler)];                                                       \
    } while (false)

    for (;;) {
        SRB_NEXT_INSTRUCTION();
        switch (insn->handler) {
        // These first four handlers stand for instructions that could not be decoded properly. The
        // fault is raised when one is reached, so a method with such code on a path not taken
        // still runs.
        case Handler::Unhandled:
        h_Unhandled:
            throw std::runtime_error("VM : unhandled opcode.");
        case Handler::Truncated:
        h_Truncated:
            badCode("instruction truncated by the end of the code");
        case Handler::SlotRange:
        h_SlotRange:
            badCode("local slot " + std::to_string(insn->operand) + " beyond the method's " +
                    std::to_string(frame.code->slotKinds.size()) + " slots");
        case Handler::SlotKind:
        h_SlotKind:
            badCode("local slot " + std::to_string(insn->operand) + " of another kind");
        case Handler::PushNull:
        h_PushNull:
            s.pushReference(Ref());
            break;
        case Handler::PushInt:
        h_PushInt:
            s.pushInt(static_cast<std::int32_t>(insn->operand));
            SRB_NEXT_INSTRUCTION();
        case Handler::PushFloat:
        h_PushFloat:
            // Here the operand is a whole number to be converted, so 1 gives 1.0. The next handler
            // takes its operand as the bit pattern of a double instead.
            s.pushFloat(static_cast<double>(insn->operand));
            SRB_NEXT_INSTRUCTION();
        case Handler::PushFloatBits:
        h_PushFloatBits:
            s.pushFloat(std::bit_cast<double>(insn->operand));
            SRB_NEXT_INSTRUCTION();
        case Handler::Ldc:
        h_Ldc : {
            const std::uint32_t index = operand();
            const SRB::CPEntry& e = entryAt(index);
            if (const std::int32_t* v = e.kind == SRB::KIND_INTEGER ? e.intValue() : nullptr)
                s.pushInt(*v);
            else if (const auto* str = e.kind == SRB::KIND_STRING ? e.string() : nullptr)
                s.pushReference(ownConstant(index, str->get(), e));
            else if (const auto* sel = e.kind == SRB::KIND_SELECTOR ? e.selector() : nullptr)
                s.pushReference(ownConstant(index, sel->get(), e));
            else
                throw BadCode("ldc of an entry that is neither an integer nor a constant reference");
            break;
        }
        case Handler::Ldc2:
        h_Ldc2 : {
            const SRB::CPEntry& e = entryAt(operand());
            const double* v = e.kind == SRB::KIND_DOUBLE ? e.doubleValue() : nullptr;
            if (v == nullptr)
                throw BadCode("ldc2_w of an entry that is not a float");
            s.pushFloat(*v);
            SRB_NEXT_INSTRUCTION();
        }
        case Handler::ILoad:
        h_ILoad:
            s.pushInt(s.ints[local(intBase)]);
            SRB_NEXT_INSTRUCTION();
        case Handler::DLoad:
        h_DLoad:
            s.pushFloat(s.floats[local(floatBase)]);
            SRB_NEXT_INSTRUCTION();
        case Handler::ALoad:
        h_ALoad : {
            // Copied out before the push, because a growing list may move the element being read.
            Ref copy = s.references[local(referenceBase)];
            s.pushReference(std::move(copy));
            break;
        }
        case Handler::IStore:
        h_IStore : {
            const std::size_t at = local(intBase);
            s.ints[at] = popI();
            SRB_NEXT_INSTRUCTION();
        }
        case Handler::DStore:
        h_DStore : {
            const std::size_t at = local(floatBase);
            s.floats[at] = popD();
            SRB_NEXT_INSTRUCTION();
        }
        case Handler::AStore:
        h_AStore : {
            const std::size_t at = local(referenceBase);
            s.references[at] = popA();
            break;
        }
        case Handler::IAStore:
        h_IAStore : {
            // Operands come off as value, index, vector, and the other array stores use the same
            // order. The vector is changed in place, so every reference to it sees the new
            // element.
            const std::int32_t value = popI();
            const std::int32_t index = popI();
            const Ref v = popA();
            if (v.kind != RefKind::IntVector)
                throw BadCode("iastore into a value that is not an integer vector");
            auto& elements = *static_cast<std::vector<std::int32_t>*>(v.ptr.get());
            elements[checkIndex(index, elements.size())] = value;
            break;
        }
        case Handler::DAStore:
        h_DAStore : {
            const double value = popD();
            const std::int32_t index = popI();
            const Ref v = popA();
            if (v.kind != RefKind::FloatVector)
                throw BadCode("dastore into a value that is not a float vector");
            auto& elements = *static_cast<GC::Array<double>::Elements*>(v.ptr.get());
            elements[checkIndex(index, elements.size())] = value;
            break;
        }
        case Handler::AAStore:
        h_AAStore : {
            Ref value = popA();
            const std::int32_t index = popI();
            const Ref v = popA();
            if (v.kind == RefKind::StringVector) {
                // Null is accepted in both kinds of reference vector. For any other value the kind
                // must match, because elements are later read back without a type of their own to
                // check.
                if (value.kind != RefKind::String && value.kind != RefKind::Null)
                    throw BadCode("aastore of a value that is not a string into a string vector");
                auto& elements = *static_cast<GC::Array<std::shared_ptr<const std::wstring>>::Elements*>(v.ptr.get());
                elements[checkIndex(index, elements.size())] = std::static_pointer_cast<const std::wstring>(value.ptr);
            } else if (v.kind == RefKind::ArrayVector) {
                auto& vec = *static_cast<RefVector*>(v.ptr.get());
                if (value.kind != vec.elementKind && value.kind != RefKind::Null)
                    throw BadCode("aastore of a value of another kind than the vector's elements");
                vec.elements[checkIndex(index, vec.elements.size())] = std::move(value);
            } else {
                throw BadCode("aastore into a value that is not a vector of references");
            }
            break;
        }
        case Handler::BAStore:
        h_BAStore : {
            const std::int32_t value = popI();
            const std::int32_t index = popI();
            const Ref v = popA();
            if (v.kind != RefKind::ByteVector)
                throw BadCode("bastore into a value that is not a byte vector");
            auto& elements = *static_cast<GC::Array<unsigned char>::Elements*>(v.ptr.get());
            // Elements are kept as 0 or 1, so storing 7 reads back as 1.
            elements[checkIndex(index, elements.size())] = value != 0 ? 1 : 0;
            break;
        }
        case Handler::Pop:
        h_Pop:
            avail(1);
            if (s.topTag() == OperandStack::REFERENCE)
                s.popReference();
            else
                s.popInt();
            SRB_NEXT_INSTRUCTION();
        case Handler::Pop2:
        h_Pop2:
            // A float is a single entry on this stack, so this two-slot instruction removes one
            // value; Dup2 likewise copies one.
            popD();
            SRB_NEXT_INSTRUCTION();
        case Handler::Dup:
        h_Dup:
            avail(1);
            if (s.topTag() == OperandStack::INT) {
                s.pushInt(s.ints.back());
            } else {
                if (s.topTag() != OperandStack::REFERENCE)
                    throw BadCode("dup of a float");
                Ref copy = s.references.back();
                s.pushReference(std::move(copy));
            }
            SRB_NEXT_INSTRUCTION();
        case Handler::Dup2:
        h_Dup2 : {
            const double v = popD();
            s.pushFloat(v);
            s.pushFloat(v);
            SRB_NEXT_INSTRUCTION();
        }
        case Handler::DAdd:
        h_DAdd:
            floatOp([](double a, double b) { return a + b; });
            SRB_NEXT_INSTRUCTION();
        case Handler::DSub:
        h_DSub:
            floatOp([](double a, double b) { return a - b; });
            SRB_NEXT_INSTRUCTION();
        case Handler::DMul:
        h_DMul:
            floatOp([](double a, double b) { return a * b; });
            SRB_NEXT_INSTRUCTION();
        case Handler::DDiv:
        h_DDiv:
            floatOp([](double a, double b) { return a / b; });
            SRB_NEXT_INSTRUCTION();
        case Handler::DRem:
        h_DRem:
            // The remainder has the sign of the left operand: -7 and 3 give -1.
            floatOp([](double a, double b) { return std::fmod(a, b); });
            break;
        case Handler::DNeg:
        h_DNeg: // flips the sign bit in place
            avail(1);
            if (s.topTag() != OperandStack::FLOAT)
                throw BadCode("dneg of a value that is not a float");
            // Negating differs from subtracting from zero: 0.0 becomes -0.0.
            s.floats.back() = -s.floats.back();
            SRB_NEXT_INSTRUCTION();
        case Handler::IAnd:
        h_IAnd:
            intOp([](std::int32_t a, std::int32_t b) { return a & b; });
            break;
        case Handler::IOr:
        h_IOr:
            intOp([](std::int32_t a, std::int32_t b) { return a | b; });
            break;
        case Handler::IXor:
        h_IXor:
            intOp([](std::int32_t a, std::int32_t b) { return a ^ b; });
            break;
        case Handler::D2I:
        h_D2I:
            s.pushInt(doubleToInt(popD()));
            break;
        case Handler::DCmpL:
        h_DCmpL:
            floatCompare(-1);
            SRB_NEXT_INSTRUCTION();
        case Handler::DCmpG:
        h_DCmpG:
            floatCompare(1);
            SRB_NEXT_INSTRUCTION();
        // Fused pairs of the running form (MethodCode.h): pc is at the partner, which for the
        // float constants is one byte long.
        case Handler::FloatConstAdd:
        h_FloatConstAdd:
            // If the top isn't a float of this frame, the constant is pushed as if nothing were
            // fused. The partner then runs by itself and reports the fault at its own position,
            // which works because pc still points at it.
            if (!s.topAbove(base, OperandStack::FLOAT)) [[unlikely]]
                goto h_PushFloatBits;
            s.floats.back() = s.floats.back() + std::bit_cast<double>(insn->operand);
            pc += 1;
            SRB_NEXT_INSTRUCTION();
        case Handler::FloatConstSub:
        h_FloatConstSub:
            if (!s.topAbove(base, OperandStack::FLOAT)) [[unlikely]]
                goto h_PushFloatBits;
            // The constant is the right operand: 5.0 on the stack and a constant of 2.0 leave 3.0.
            // The extra step of 1 skips the arithmetic instruction already performed here.
            s.floats.back() = s.floats.back() - std::bit_cast<double>(insn->operand);
            pc += 1;
            SRB_NEXT_INSTRUCTION();
        case Handler::FloatConstMul:
        h_FloatConstMul:
            if (!s.topAbove(base, OperandStack::FLOAT)) [[unlikely]]
                goto h_PushFloatBits;
            s.floats.back() = s.floats.back() * std::bit_cast<double>(insn->operand);
            pc += 1;
            SRB_NEXT_INSTRUCTION();
        case Handler::FloatConstDiv:
        h_FloatConstDiv:
            if (!s.topAbove(base, OperandStack::FLOAT)) [[unlikely]]
                goto h_PushFloatBits;
            s.floats.back() = s.floats.back() / std::bit_cast<double>(insn->operand);
            pc += 1;
            SRB_NEXT_INSTRUCTION();
        case Handler::FloatCompareBranch:
        h_FloatCompareBranch : {
            const std::size_t n = s.tags.size();
            if (n < base + 2 || s.tags[n - 1] != OperandStack::FLOAT || s.tags[n - 2] != OperandStack::FLOAT)
                [[unlikely]] {
                // The fallback does the compare alone. Its checked pops raise the fault for a
                // missing or wrong operand, and the branch would follow as an instruction of its
                // own.
                floatCompare((insn->spare & 0b1000) != 0 ? 1 : -1);
                SRB_NEXT_INSTRUCTION();
            }
            const double b = s.takeFloat();
            const double a = s.takeFloat();
            compareAndBranch(a, b);
            SRB_NEXT_INSTRUCTION();
        }
        // Fused with float locals (MethodCode.h): the locals are floats, so these never fall back.
        case Handler::LocalConstAdd:
        h_LocalConstAdd : {
            // Load, constant and arithmetic in one: the local itself isn't changed and just the
            // result is pushed, so the operand stack doesn't hold the two inputs at any time.
            const double v = s.floats[fusedLocal(floatBase)] + std::bit_cast<double>(insn->operand);
            s.pushFloat(v);
            pc += 1;
            SRB_NEXT_INSTRUCTION();
        }
        case Handler::LocalConstSub:
        h_LocalConstSub : {
            const double v = s.floats[fusedLocal(floatBase)] - std::bit_cast<double>(insn->operand);
            s.pushFloat(v);
            pc += 1;
            SRB_NEXT_INSTRUCTION();
        }
        case Handler::LocalConstMul:
        h_LocalConstMul : {
            const double v = s.floats[fusedLocal(floatBase)] * std::bit_cast<double>(insn->operand);
            s.pushFloat(v);
            pc += 1;
            SRB_NEXT_INSTRUCTION();
        }
        case Handler::LocalConstDiv:
        h_LocalConstDiv : {
            const double v = s.floats[fusedLocal(floatBase)] / std::bit_cast<double>(insn->operand);
            s.pushFloat(v);
            pc += 1;
            SRB_NEXT_INSTRUCTION();
        }
        case Handler::LocalConstCompareBranch:
        h_LocalConstCompareBranch : {
            const double a = s.floats[fusedLocal(floatBase)];
            const double b = std::bit_cast<double>(insn->operand);
            // Both values are read before this line, since the operand of the next instruction is
            // a branch target and no longer the constant.
            insn = insns + pc;
            pc += insn->length;
            compareAndBranch(a, b);
            SRB_NEXT_INSTRUCTION();
        }
        case Handler::LocalsCompareBranch:
        h_LocalsCompareBranch : {
            const double a = s.floats[fusedLocal(floatBase)];
            // The instruction holds two locals, the left side in its local field and the right
            // side in its operand.
            const double b = s.floats[static_cast<std::size_t>(floatBase + insn->operand)];
            // On to the fused compare, which holds the branch.
            insn = insns + pc;
            pc += insn->length;
            compareAndBranch(a, b);
            SRB_NEXT_INSTRUCTION();
        }
        // Conditional branches: the top entry against zero, then the top against the one below.
        case Handler::IfEq:
        h_IfEq:
            branch(popI() == 0);
            SRB_NEXT_INSTRUCTION();
        case Handler::IfNe:
        h_IfNe:
            branch(popI() != 0);
            SRB_NEXT_INSTRUCTION();
        case Handler::IfLt:
        h_IfLt:
            branch(popI() < 0);
            SRB_NEXT_INSTRUCTION();
        case Handler::IfGe:
        h_IfGe:
            branch(popI() >= 0);
            SRB_NEXT_INSTRUCTION();
        case Handler::IfGt:
        h_IfGt:
            branch(popI() > 0);
            SRB_NEXT_INSTRUCTION();
        case Handler::IfLe:
        h_IfLe:
            branch(popI() <= 0);
            SRB_NEXT_INSTRUCTION();
        case Handler::IfICmpEq:
        h_IfICmpEq:
            intBranch([](std::int32_t t, std::int32_t b) { return t == b; });
            SRB_NEXT_INSTRUCTION();
        case Handler::IfICmpNe:
        h_IfICmpNe:
            intBranch([](std::int32_t t, std::int32_t b) { return t != b; });
            SRB_NEXT_INSTRUCTION();
        case Handler::IfICmpLt:
        h_IfICmpLt:
            intBranch([](std::int32_t t, std::int32_t b) { return t < b; });
            SRB_NEXT_INSTRUCTION();
        case Handler::IfICmpGe:
        h_IfICmpGe:
            intBranch([](std::int32_t t, std::int32_t b) { return t >= b; });
            SRB_NEXT_INSTRUCTION();
        case Handler::IfICmpGt:
        h_IfICmpGt:
            intBranch([](std::int32_t t, std::int32_t b) { return t > b; });
            SRB_NEXT_INSTRUCTION();
        case Handler::IfICmpLe:
        h_IfICmpLe:
            intBranch([](std::int32_t t, std::int32_t b) { return t <= b; });
            SRB_NEXT_INSTRUCTION();
        case Handler::Goto:
        h_Goto: // unsigned offset
            jumpToTarget();
            SRB_NEXT_INSTRUCTION();
        case Handler::TableSwitch:
        h_TableSwitch : {
            // The table starts at the next multiple of four: a pc of 5 gives 8, and 8 stays 8. It
            // holds the default offset, the low and high bounds, and then one offset per value.
            const std::uint64_t at = (pc + 3) & ~std::uint64_t{3};
            const std::int32_t dflt = s4at(at);
            const std::int32_t low = s4at(at + 4);
            const std::int32_t high = s4at(at + 8);
            if (high < low)
                throw BadCode("tableswitch with high below low");
            // Computed in 64 bits, because the full int range has 2^32 values, which would
            // overflow 32.
            const std::uint64_t count = static_cast<std::uint64_t>(std::int64_t{high} - low) + 1;
            if (at + 12 + 4 * count > size)
                throw BadCode("instruction truncated by the end of the code");
            const std::int32_t i = popI();
            if (i < low || i > high)
                jump(dflt);
            else
                jump(s4at(at + 12 + 4 * static_cast<std::uint64_t>(std::int64_t{i} - low)));
            break;
        }
        case Handler::Return:
        h_Return:
            frame.pc = pc;
            // The frame must finish its return while it is still on the stack; popFrame then
            // offers it for reuse. Leaving step is required, as the bases held in its local
            // variables belong to the old frame.
            frame.returnFrom();
            popFrame();
            frameRef = nullptr;
            return;
        case Handler::GetStatic:
        h_GetStatic : {
            const std::uint32_t index = operand();
            const SRB::CPEntry* e = staticAt(index);
            if (e != nullptr && e->kind == SRB::KIND_SELECTOR && e->selector() != nullptr) {
                s.pushReference(ownConstant(index, e->selector()->get(), *e));
            } else {
                // A field not yet set reads as null. The values live in the run cache, so with one
                // handed to run() they last beyond that run.
                const auto found = runCache->statics.find(static_cast<std::int32_t>(index));
                s.pushReference(found != runCache->statics.end() ? found->second : Ref());
            }
            break;
        }
        case Handler::PutStatic:
        h_PutStatic : {
            const std::uint32_t index = operand();
            // Called for its check alone: an index that is no static throws here, before the value
            // is taken from the stack.
            staticAt(index);
            avail(1);
            if (s.topTag() == OperandStack::INT)
                throw std::runtime_error("srb.set int field not implemented yet!");
            if (s.topTag() == OperandStack::FLOAT)
                throw std::runtime_error("srb.set double field not implemented yet!");
            runCache->statics[static_cast<std::int32_t>(index)] = s.popReference();
            break;
        }
        case Handler::InvokeStatic:
        h_InvokeStatic : {
            const SRB::CPEntry& e = entryAt(operand());
            // Saves the position after the call. A called method makes step return, and this frame
            // later resumes from here; without it the call would be repeated forever.
            frame.pc = pc;
            switch (e.kind) {
            case SRB::KIND_METHOD:
                pushFrame(e.method());
                frameRef = nullptr;
                return;
            case SRB::KIND_BUILTIN:
                // Builtins run within this step and may enter execute again. The frame reference
                // stays valid meanwhile, because the frame stack holds pointers and growing it
                // doesn't move the frames.
                callBuiltin(*e.intValue());
                break;
            case SRB::KIND_CREATE_SHAPE:
                successorCall();
                break;
            case SRB::KIND_SELECTOR_CONVERSION:
                selectorFromString(*e.intValue());
                break;
            default:
                throw std::runtime_error("SPU: illegal invokestatic cp index, aborting.");
            }
            break;
        }
        case Handler::NewArray:
        h_NewArray : {
            const std::uint32_t type = operand();
            // The length is checked before the element type is looked at. Vectors of the three
            // supported types start filled with zero.
            const std::size_t n = checkLength(popI());
            if (type == 4)
                s.pushReference(RefKind::ByteVector, std::make_shared<GC::Array<unsigned char>::Elements>(n, 0));
            else if (type == 7)
                s.pushReference(RefKind::FloatVector, std::make_shared<GC::Array<double>::Elements>(n, 0.0));
            else if (type == 10)
                s.pushReference(RefKind::IntVector, std::make_shared<std::vector<std::int32_t>>(n, 0));
            else
                throw std::runtime_error("not implemented!");
            break;
        }
        case Handler::ANewArray:
        h_ANewArray : {
            const SRB::CPEntry& e = entryAt(operand());
            const std::size_t n = checkLength(popI());
            RefKind element = RefKind::Null;
            switch (e.kind) {
            case SRB::KIND_STRING_CLASS:
                s.pushReference(RefKind::StringVector,
                                std::make_shared<GC::Array<std::shared_ptr<const std::wstring>>::Elements>(n));
                // Goes straight to the next instruction: a string vector has a list type of its
                // own and needs none of the setup below, which a break out of this inner switch
                // would run into.
                continue;
            case SRB::KIND_FLOAT_ARRAY_CLASS:
                element = RefKind::FloatArray;
                break;
            case SRB::KIND_BOOL_ARRAY_CLASS:
                element = RefKind::BoolArray;
                break;
            case SRB::KIND_STRING_ARRAY_CLASS:
                element = RefKind::StringArray;
                break;
            default:
                throw std::runtime_error("not implemented!");
            }
            auto vec = std::make_shared<RefVector>();
            // The kind is stored with the vector so that a later aastore can refuse elements of
            // another kind. The elements themselves start as null.
            vec->elementKind = element;
            vec->elements.resize(n);
            s.pushReference(RefKind::ArrayVector, std::move(vec));
            break;
        }
        case Handler::IfNonNull:
        h_IfNonNull : { // signed offset
            const Ref v = popA();
            // Jumps directly and not through the branch helper, so a null test leaves no node in
            // the tracker.
            if (v)
                jumpToTarget();
            break;
        }
        }
    }
}

#undef SRB_NEXT_INSTRUCTION

// Gathers the methods that the initializer calls directly; calls made inside those aren't
// followed. It scans the bytes in order without running them, so calls on either side of a branch
// are included. Without an initializer the set is empty.
void SRB::collectInitCalls(MethodSet& calls) const {
    calls.clear();
    const MethodRecord* init = findMethod(L"_$init", L"()V");
    if (init == nullptr)
        return;
    const std::vector<std::uint8_t>& code = init->code;
    std::size_t pc = 0;
    while (pc < code.size()) {
        const Op op = static_cast<Op>(code[pc]);
        const std::size_t length = instructionLength(code, pc);
        // A length of 0 means the instruction can't be measured. Going on would keep pc in place
        // and loop forever.
        if (length == 0)
            throw std::runtime_error("VM : unhandled opcode.");
        if (op == Op::invokestatic && pc + 3 <= code.size()) {
            // The pool index is two bytes with the high one first: 1 and 44 give 300. The test
            // above makes sure both bytes exist, so a call cut off by the end of the code is
            // passed over.
            const CPEntry* e = entry((std::int64_t{code[pc + 1]} << 8) | code[pc + 2]);
            if (e != nullptr && e->kind == KIND_METHOD && e->method() != nullptr)
                calls.insert(e->method());
        }
        pc += length;
    }
}

} // namespace srb
