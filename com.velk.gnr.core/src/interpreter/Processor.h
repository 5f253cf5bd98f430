#pragma once

#include "interpreter/RunOutput.h"
#include "operations/OperationContext.h"
#include "rulefile/BuiltinTable.h"
#include "rulefile/SRB.h"
#include "support/ThreadedExecutor.h"
#include "values/GCArray.h"
#include "values/OperandStack.h"

#include "util/GeometryPtr.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gnrx {
class CTString;
class SRLError;
class Table;
class Texture;
} // namespace gnrx

namespace util {
class Material;
class Texture;
class Triangulator;
} // namespace util

namespace core {
class AttributeStore;
class Occluder;
class DerivationContext;
class MaterialSetCache;
class SRTracker;
class Shape;
} // namespace core

namespace srb {

// One active method: its local area inside the operand stack and where it is in its code.
struct CallFrame {
    std::int64_t argCount = 0;
    std::int64_t localCount = 0;
    OperandStack* operandStack = nullptr;
    const MethodCode* code = nullptr; // the method's decoded code and local layout
    // Per kind (int, float, reference): the index of the frame's first local in that kind's list.
    std::array<std::int64_t, 3> kindBase{0, 0, 0};
    std::int64_t base = 0; // stack size right after the locals were pushed
    const SRB::MethodRecord* method = nullptr;
    std::uint64_t pc = 0;

    // Makes the frame over the argCount entries on top of the stack: pushes the further locals.
    // Throws BadCode when the arguments are missing or of other kinds.
    // pool: the rule file the code runs against, whose number constants may be resolved.
    CallFrame(OperandStack& stack, const SRB::MethodRecord& record, const SRB* pool = nullptr);
    // Makes this (spent) frame the frame of a new call, as the constructor does.
    void enter(OperandStack& stack, const SRB::MethodRecord& record, const SRB* pool = nullptr);
    // The index of the slot's local in the value list of its kind; -1 when no local starts at
    // the slot (a float's upper slot) or the slot is beyond the method's.
    std::int64_t slotIndex(std::uint32_t slot) const;
    // Removes the local area, keeping the result (the top entry above base) if there is one.
    void returnFrom();
};

// What runs share that use one cache: the static fields (by pool index) and results kept by
// operations between runs. The thread cache of a derivation's worker; used by one thread at a
// time.
struct ProcRunCache : util::ThreadedExecutor::ThreadCache {
    std::unordered_map<std::int32_t, Ref> statics;
    // The memo of material edits, made on first use (material/MaterialSetCache.h).
    std::shared_ptr<core::MaterialSetCache> materialSetCache;

    // Forgets what earlier runs left (statics depend on the rule file and the initial shape),
    // keeping the statics' buckets.
    void clear() {
        statics.clear();
        materialSetCache.reset();
    }
};

// Bookkeeping of attribute reads by registry index: in the attribute initialisation, per lazily
// initialised attribute, what its value read (derivation runs record their reads in
// RunOutput::readAttributes).
struct AttributeAccess {
    struct Frame {
        std::wstring name;
        std::vector<std::int32_t> reads; // in reading order, repeats kept
    };
    std::vector<Frame> frames;
    std::map<std::int32_t, std::vector<std::int32_t>> dependencies;

    void clear() {
        frames.clear();
        dependencies.clear();
    }
};

// The rule interpreter: runs compiled rule methods on shapes.
class Processor : public core::ops::OperationContext {
public:
    static constexpr std::uint32_t kMaxNativeNesting = 1024;

    // trackReadAttributes makes the attribute-access record, trackAccessLocations a tracker that
    // records accesses (one is made bound to this processor when the context has local edits).
    Processor(std::shared_ptr<core::DerivationContext> context, bool trackReadAttributes, bool trackAccessLocations);
    Processor(const Processor&) = delete;
    Processor& operator=(const Processor&) = delete;
    ~Processor() override;

    // Serves another derivation: binds the processor to the context as the constructor would
    // (settings, attribute-access record, tracker) after a reset; nothing of earlier runs stays,
    // its own run cache included.
    void bind(std::shared_ptr<core::DerivationContext> context, bool trackReadAttributes, bool trackAccessLocations);

    // Runs the method on the shape and returns what it emitted. A failure of the run is recorded in
    // the output; only util::Cancelled (the derivation was given up) leaves it.
    RunOutput run(core::Shape* shape, const SRB::MethodRecord* method, ProcRunCache* cache, std::int32_t derivationRun);
    // Starts a fresh output and clears the stacks, frames and everything else of the last run.
    void reset();
    // Ends the current run: a successful run without successors gives its top shape as result,
    // the tracker's records become the access record; returns the output and starts a fresh one.
    RunOutput finishRun();
    // The output of the run going on, which the built-ins fill.
    RunOutput& out() { return mOut; }
    const RunOutput& out() const { return mOut; }
    // Enters the method, whose arguments are on the operand stack.
    void pushFrame(const SRB::MethodRecord* method);
    // Interprets until the frame on top at the call has returned.
    void execute();
    // The processor's state with the failure and occlusion fields of `output` (the current output
    // unless given).
    void dump(std::wostream& out) const { dump(out, mOut); }
    void dump(std::wostream& out, const RunOutput& output) const;
    std::shared_ptr<const std::wstring> getCurrentImportPath() const;

    // The nested call of operations: runs the method (of the entry at entryIndex) on the shape
    // with the current frame's arguments and leaves its result on top of the operand stack.
    void nestedCall(core::Shape* shape, std::int32_t entryIndex);

    // The built-in dispatch (interpreter/BuiltinDispatch.cpp): runs built-in `builtinId` on the
    // operand stack; ids of kBuiltinCount or more do nothing.
    void callBuiltin(std::int32_t builtinId);
    // The built-in's name widened, "" for kBuiltinCount and above.
    static std::wstring getBuiltinName(std::uint32_t builtinId);

    // Rule errors and warnings: "[Method: '<method>'] ", while a built-in runs its name and
    // "(): ", then the message; recorded with the top frame's method index and pc.
    void addSRLError(const std::wstring& message) override;
    // The float policy of "/srlenv/floatCheck" for argument `position` (1-based; below 0 for a
    // computed value): 1 records an error and throws, 2 warns and returns 0, else unchanged.
    double checkFloat(double value, std::int32_t position, bool arrayArgument);
    // Pops a float / a float array and applies the float policy to it; a float array with
    // non-finite elements comes back as a cleaned copy (same row count), a clean one as itself.
    double popFloatArgument(std::int32_t position);
    GC::FloatArrayPtr popFloatArrayArgument(std::int32_t position);
    GC::FloatArrayPtr checkFloatArray(GC::FloatArrayPtr array, std::int32_t position);

    // --- core::ops::OperationContext ---
    core::Shape* topShape() override;
    void pushShape(core::Shape* shape) override;
    void popShape() override;
    const core::Shape* runShape() const override { return predecessorShape; }
    const core::Shape* previousShape() const override;
    const util::Matrixf& objectRotation() const override;
    std::array<double, 3> objectOrigin() const override;
    const core::SRLSettings* settings() const override;
    core::DerivationContext* derivation() override { return derivationContext.get(); }
    bool derivationRun() const override { return derivationRunFlag != 0; }
    core::SRTracker* tracker() override { return trackerPtr.get(); }
    const core::LocalEditNode& localEditKeys() const override;
    void applyLocalEdits(const core::LocalEditValues& values) override;
    double runOperationSequence(std::int32_t index) override;
    void pushChildShape(core::Shape& shape, std::int32_t opSeq) override;
    std::string ruleName() const override;
    util::Triangulator& getCachedTriangulator() override;
    void storeSnapshot(const std::wstring& label) override;
    const core::ops::InitialShapeSelectors* initialShapeSelectors() override;
    bool evaluateBoolSequence(core::Shape& shape, std::int32_t opSeq) override;
    double evaluateFloatSequence(core::Shape& shape, std::int32_t opSeq) override;
    std::shared_ptr<const std::wstring> evaluateStringSequence(core::Shape& shape, std::int32_t opSeq) override;
    // The rule's street width of edge k: the method run with k as its argument.
    double callStreetWidth(const SRB::MethodRecord& method, std::uint32_t edge);
    double checkFloat(double value) override;
    void addSRLWarning(const std::wstring& message) override;

    // --- attributes by name (builtins/AttributeBuiltins.cpp) ---
    // One handle lookup of `_$getHandle`: keyed, the keyed attribute's -id (0 when absent); else
    // the slot + 1 of the name in the current shape's attribute set (0 when it has none).
    // `registryIndex` is written when the store knows the name.
    double lookupAttributeHandle(const std::wstring& name, bool keyed, std::int32_t& registryIndex);
    void recordAttributeRead(std::int32_t registryIndex);
    // Throws std::runtime_error "name not found" for a name the store does not know.
    void recordAttributeWrite(const std::wstring& name);

    // --- assets of the current project (assets/RuleAssets.cpp), as the context describes them;
    // each resolves the key once per derivation context and project and logs a rule error on
    // every request of a failed asset ---
    std::wstring currentProject() const override;
    std::shared_ptr<gnrx::Texture> getTextureAsset(const std::wstring& key) override;
    std::shared_ptr<const util::Texture> getTextureData(const std::wstring& name) override;
    std::shared_ptr<gnrx::CTString> getTextAsset(const std::wstring& key) override;
    std::shared_ptr<gnrx::Table> getTable(const std::wstring& key) override;
    util::Material getMaterialAsset(const std::wstring& key) override;
    util::GeometryPtr getGeometryAsset(const std::wstring& key, std::array<double, 3>* offset = nullptr) override;
    void countSubstitutedTexture() override { ++substitutedTextures; }

    // --- material edits of the current shape, memoised in the run cache (builtins/MaterialEdits.cpp) ---
    using MaterialTextureSetter =
        std::function<void(util::Material&, const std::shared_ptr<const util::Texture>&, const std::wstring&)>;
    void setMaterialColor(const std::vector<double>& components);
    void setMaterialOpacity(double opacity);
    void setMaterialTexture(const std::wstring& key, const std::wstring& text, const MaterialTextureSetter& setter);
    void setMaterialAttributes(const std::vector<GC::RuleString>& entries);
    // Sets a texture or string attribute of the current shape's material by its full name;
    // false for any other name (material/MaterialAttributeEdits.cpp).
    bool setMaterialStringAttribute(const std::wstring& fullName, const std::wstring& value);
    // Texture substitutes handed to material edits for textures that could not be loaded; an
    // edit during which this grew is not memoised.
    std::uint64_t substitutedTextures = 0;

    // --- context queries against the occluders (builtins/ContextQueryBuiltins.cpp); selectors as
    // their numbers (0 all, 1 inter, 2 intra), a null label as the empty one ---
    struct SelectedOccluders {
        const core::Occluder* intra = nullptr;
        const std::vector<const core::Occluder*>* inter = nullptr; // null: none
    };
    // The occluders the selector consults: marks the run as asking intra occlusion for selectors
    // 0 and 2 (unless disabled), even before an intra-occluder exists. False when none.
    bool selectOccluders(std::int32_t selector, SelectedOccluders& out);
    bool inside(std::int32_t selector, const GC::RuleString& label);
    bool overlaps(std::int32_t selector, const GC::RuleString& label);
    bool touches(std::int32_t selector, const GC::RuleString& label);
    double minimumDistance(std::int32_t selector, const GC::RuleString& label);
    double computeMinimumDistance(std::int32_t selector, const std::wstring& label);
    double contextCompare(std::int32_t selector, const GC::RuleString& label, std::int32_t comparison);
    std::uint64_t computeContextCompare(const SelectedOccluders& occluders, const std::wstring& label,
                                        std::int32_t comparison);
    double contextCount(std::int32_t selector, const GC::RuleString& label);
    void label(const GC::RuleString& label);
    // Whether getCachedTriangulator has made the triangulator.
    bool hasCachedTriangulator() const { return mTriangulator != nullptr; }

    const SRB* srb = nullptr;
    std::uint64_t maxFuncCallDepth = 1024;
    std::int32_t floatCheck = 2;
    std::vector<std::unique_ptr<CallFrame>> frameStack;
    OperandStack operandStack;
    core::Shape* predecessorShape = nullptr;
    // Deletes the shapes the processor owns; shapes pushed by callers stay theirs.
    struct ShapeRelease {
        bool owned = true;
        void operator()(core::Shape* shape) const;
    };
    using ShapeEntry = std::unique_ptr<core::Shape, ShapeRelease>;

    std::deque<ShapeEntry> shapeStack;
    std::shared_ptr<core::DerivationContext> derivationContext;
    std::uint32_t builtinOperation = static_cast<std::uint32_t>(kNoBuiltin); // the built-in running
    std::int32_t derivationRunFlag = 1;
    std::unique_ptr<AttributeAccess> attributeAccess;
    std::unique_ptr<core::SRTracker> trackerPtr;
    ProcRunCache* runCache = nullptr;

private:
    void executeChecked();
    void step(CallFrame*& frame);
    void successorCall();
    void selectorFromString(std::int32_t typeIndex);
    void addRecord(std::int32_t level, const std::wstring& message);

    // Leaves the top frame, keeping it for the next call.
    void popFrame();

    // The handle of the pool's string or selector constant at the index that this processor
    // pushes: a copy with a reference count of its own, made on first use.
    [[gnu::noinline]] const Ref& makeOwnConstant(std::uint32_t index, const SRB::CPEntry& entry);

    RunOutput mOut;
    // Own copies of the constants (by pool index), so that processors running one rule file on
    // several threads never count references on one shared object. Each keeps its source alive:
    // a handle whose source is not the entry's payload is made again.
    struct OwnConstant {
        std::shared_ptr<const void> source;
        Ref handle;
    };
    std::vector<OwnConstant> mOwnConstants;
    std::unique_ptr<ProcRunCache> mOwnCache;
    std::vector<std::unique_ptr<CallFrame>> mSpareFrames; // left frames, reused by pushFrame
    std::uint32_t mNesting = 0;
    std::uint64_t mInstructionPc = 0;                  // opcode position of the instruction being performed
    std::unique_ptr<util::Triangulator> mTriangulator; // getCachedTriangulator, made on first use
};

} // namespace srb
