/*
 * Implements the handlers through which rule code resolves attribute names to handles, reads and
 * sets attributes, queries the current shape and pushes, pops or emits shapes. A handle is a
 * double whose sign picks the source: positive for a slot of the attribute store, negative for the
 * keyed tables, 0 for no value. Reads go in two steps, first a handle lookup and then a peek of
 * the matching type, while sets go by name and may end in the material, in a shape field or in the
 * store. Lookups and store writes also feed the access record and the tracker, so their order
 * matters. Shape getters work on the top of the processor's shape stack and throw when it has
 * none.
 */
#include "builtins/AttributeBuiltins.h"

#include "builtins/MaterialEdits.h"
#include "constants/Opcodes.h"
#include "constants/RuntimeConstants.h"
#include "derivation/DerivationContext.h"
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/BuiltinHandlers.h"
#include "interpreter/Processor.h"
#include "localedits/SRTracker.h"
#include "operations/OperationSupport.h"
#include "rulefile/BuiltinTable.h"
#include "rulefile/SRLEnums.h"
#include "shape/Shape.h"

#include "util/base/StringConversion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace srb {

namespace {

// Turns a missing context into an exception, so that callers can use the reference without a test
// of their own.
core::DerivationContext& contextOf(Processor& p) {
    if (!p.derivationContext)
        throw std::runtime_error("SPU: attribute access without a derivation context");
    return *p.derivationContext;
}

// The top of the shape stack, so after a push the getters and setters work on the copy until it is
// popped.
core::Shape& currentShape(Processor& p) {
    core::Shape* shape = p.topShape();
    if (shape == nullptr)
        throw std::runtime_error("SPU: attribute access without a current shape");
    return *shape;
}

const util::Version& compilerVersionOf(const Processor& p) {
    // Without a rule file only the style-free alternative applies.
    return p.srb != nullptr ? p.srb->compilerVersion() : constants::QUALIFIED_NAME_VERSION_BOUND;
}

// One shared empty string for the whole program, built on first use. Getters hand it out instead
// of a null pointer, so string results can be dereferenced.
const GC::RuleString& emptyRuleString() {
    static const GC::RuleString empty = std::make_shared<const std::wstring>();
    return empty;
}

bool isMaterialName(const std::wstring& name) {
    // The prefix has nine characters, the length compared here. A shorter name simply compares
    // unequal, because position 0 is valid even for an empty string.
    return name.compare(0, 9, L"material.") == 0;
}

std::string narrow(const std::wstring& text) {
    return util::toOSNarrow(text);
}

// --- handles ---

// The instruction after the call loads a local and the one after that calls a keyed
// `_$getHandle`: the name is that of a keyed attribute. Never reads past the code's end.
bool isKeyedUse(const Processor& p) {
    // Without a frame or a rule file there is no code to look ahead in, so the name counts as that
    // of a plain attribute.
    if (p.frameStack.empty() || p.srb == nullptr)
        return false;
    const CallFrame& frame = *p.frameStack.back();
    const std::vector<std::uint8_t>& code = frame.method->code;
    const std::uint64_t pc = frame.pc;
    if (pc >= code.size())
        return false;
    using constants::Op;
    const auto op = static_cast<Op>(code[pc]);
    const auto inRange = [op](Op first, Op last) { return op >= first && op <= last; };
    // Length of the load instruction in bytes: two when the local's index follows the opcode, one
    // for the forms that carry the index 0 to 3 in the opcode itself. Another opcode here means
    // that no key is being loaded.
    std::uint64_t length = 0;
    if (op == Op::iload || op == Op::dload || op == Op::aload) // with an index byte
        length = 2;
    else if (inRange(Op::iload_0, Op::iload_3) || inRange(Op::dload_0, Op::dload_3) ||
             inRange(Op::aload_0, Op::aload_3))
        length = 1;
    else
        return false;
    const std::uint64_t next = pc + length;
    // The call needs three bytes, its opcode and a two-byte index. With 10 bytes of code and the
    // load at 5, a two-byte load gives next = 7, and 7 + 3 = 10 still fits.
    if (next + 3 > code.size() || static_cast<Op>(code[next]) != Op::invokestatic) // u2 pool index
        return false;
    // The index is stored high byte first: the bytes 1 and 44 give 256 + 44 = 300.
    const std::int32_t index = (static_cast<std::int32_t>(code[next + 1]) << 8) | code[next + 2];
    const auto& refs = p.srb->keyedHandleRefs();
    // The binary search relies on the references being in ascending order.
    return std::binary_search(refs.begin(), refs.end(), index);
}

// Tries the candidate names that the fallback supplies until one yields a handle, and returns 0
// when none does. The name must not be null. The tracker is told of the read before the lookup, so
// a name without a value is recorded as well, provided that the rule file knows an attribute type
// for it.
double getHandleByName(Processor& p, const GC::RuleString& name) {
    core::SRTracker* tracker = p.tracker();
    if (tracker != nullptr && tracker->current != nullptr && p.srb != nullptr && p.srb->getAttributeType(*name) != 0)
        tracker->record(name, false);
    const bool keyed = isKeyedUse(p);
    std::int32_t registryIndex = -1;
    const std::optional<double> found = constants::lookUpAttributeWithFallback(
        *name, compilerVersionOf(p), [&](const std::wstring& candidate) -> std::optional<double> {
            // Reset for each candidate, since the lookup can report a registry index even when it
            // finds no slot. Otherwise the index of a rejected candidate could be recorded as the
            // read of a later one.
            registryIndex = -1;
            const double handle = p.lookupAttributeHandle(candidate, keyed, registryIndex);
            return handle != 0 ? std::optional<double>(handle) : std::nullopt;
        });
    if (found) {
        // Only store attributes count as reads here. Keyed handles are negative and leave no
        // entry.
        if (*found > 0 && registryIndex >= 0)
            p.recordAttributeRead(registryIndex);
        return *found;
    }
    // A plain attribute without a value is about to be initialised. The frame opened here collects
    // the reads made meanwhile, and recordAttributeWrite closes it when the value is set. Keyed
    // names and other run flags open none.
    if (p.attributeAccess && !keyed && p.derivationRunFlag == 0)
        p.attributeAccess->frames.push_back(AttributeAccess::Frame{*name, {}});
    return 0.0;
}

// The keyed id a keyed handle names, or nothing.
std::optional<std::int32_t> keyedId(double keyedHandle) {
    // A keyed handle is the negated id: -3 names id 3, while 0 and positive handles name nothing.
    // The negation is done in 64 bits because the smallest 32-bit value, to which the conversion
    // clamps, has no positive 32-bit counterpart; it is rejected before the cast.
    const std::int64_t h = handleFromDouble(keyedHandle);
    if (h >= 0 || -h > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(-h);
}

// Finds the map of the keyed attribute by its id, then the element index by the key. An index e
// becomes the handle -(e + 1), so that element 0 gives -1 and stays distinct from 0, the answer
// for an unknown id or key. Note that the incoming handle holds an id and the returned one an
// element index, though both are negative.
template <class Keys, class Key> double elementHandle(const Keys& table, double keyedHandle, const Key& key) {
    const auto id = keyedId(keyedHandle);
    if (!id)
        return 0.0;
    const auto keys = table.find(*id);
    if (keys == table.end())
        return 0.0;
    const auto element = keys->second.find(key);
    if (element == keys->second.end() || element->second < 0)
        return 0.0;
    return -(static_cast<double>(element->second) + 1.0);
}

double getBoolKeyHandle(Processor& p, double keyedHandle, bool key) {
    return elementHandle(contextOf(p).keyedAttributes.boolKeys, keyedHandle, static_cast<unsigned char>(key ? 1 : 0));
}

double getFloatKeyHandle(Processor& p, double keyedHandle, double key) {
    return elementHandle(contextOf(p).keyedAttributes.floatKeys, keyedHandle, key);
}

double getStringKeyHandle(Processor& p, double keyedHandle, const GC::RuleString& key) {
    return elementHandle(contextOf(p).keyedAttributes.stringKeys, keyedHandle, *key);
}

// --- peeks ---

template <class V> const typename V::value_type& elementAt(const V& elements, std::int64_t handle) {
    // Reverses elementHandle: -1 gives element 0 and -5 gives element 4. A handle of 0 or above
    // gives a negative index and is caught by the same range test, which must come before the
    // access because the handle is a number passed in by rule code.
    const std::int64_t e = -handle - 1;
    if (e < 0 || static_cast<std::uint64_t>(e) >= elements.size())
        throw std::out_of_range("keyed attribute element " + std::to_string(e) + " out of range (" +
                                std::to_string(elements.size()) + " elements)");
    return elements[static_cast<std::size_t>(e)];
}

// Store handles are slot numbers plus one, so handle 1 is slot 0. Callers must have ruled out
// handles of 0 and below.
std::int32_t slotOf(std::int64_t handle) {
    return static_cast<std::int32_t>(handle - 1);
}

// As in the other scalar peeks, 0 yields the default of the type, a positive handle reads a store
// slot and a negative one an element of the keyed table. The handle must be used with the peek of
// the same type, since it carries no type itself.
bool peekBool(Processor& p, double handle) {
    const std::int64_t h = handleFromDouble(handle);
    if (h == 0)
        return false;
    if (h > 0)
        return contextOf(p).attributeStore.getBoolValue(slotOf(h));
    return elementAt(contextOf(p).keyedAttributes.boolElements, h) != 0;
}

double peekFloat(Processor& p, double handle) {
    const std::int64_t h = handleFromDouble(handle);
    // NaN marks the missing number, which keeps it apart from an attribute whose value is 0.
    if (h == 0)
        return std::numeric_limits<double>::quiet_NaN();
    if (h > 0)
        return contextOf(p).attributeStore.getFloatValue(slotOf(h));
    return elementAt(contextOf(p).keyedAttributes.floatElements, h);
}

GC::RuleString peekString(Processor& p, double handle) {
    const std::int64_t h = handleFromDouble(handle);
    if (h == 0)
        return emptyRuleString();
    if (h > 0) {
        // The store may answer with a null pointer, which is replaced here so that the caller gets
        // a string in either case.
        GC::RuleString value = contextOf(p).attributeStore.getStringValue(slotOf(h));
        return value ? value : emptyRuleString();
    }
    // The keyed table holds plain strings, so the result is a new shared string with its own copy
    // of the text.
    return std::make_shared<const std::wstring>(elementAt(contextOf(p).keyedAttributes.stringElements, h));
}

// An array attribute by handle: the shared empty array for the "no value" handle 0; map
// handles (negative) have no array form.
template <class Ptr>
Ptr peekArray(Processor& p, double handle, const char* kind, Ptr (core::AttributeStore::*get)(std::int32_t) const,
              const Ptr& empty) {
    const std::int64_t h = handleFromDouble(handle);
    if (h == 0)
        return empty;
    if (h < 0)
        throw std::runtime_error(std::string("map handles not supported for peeking ") + kind + " arrays!");
    // The getter arrives as a member pointer, which lets the three array kinds share the handle
    // checks. A null result from the store is treated like handle 0.
    Ptr value = (contextOf(p).attributeStore.*get)(slotOf(h));
    return value ? value : empty;
}

GC::BoolArrayPtr peekBoolArray(Processor& p, double handle) {
    return peekArray(p, handle, "bool", &core::AttributeStore::getBoolArrayValue, GC::emptyBoolArray());
}

GC::FloatArrayPtr peekFloatArray(Processor& p, double handle) {
    return peekArray(p, handle, "float", &core::AttributeStore::getFloatArrayValue, GC::emptyFloatArray());
}

GC::StringArrayPtr peekStringArray(Processor& p, double handle) {
    return peekArray(p, handle, "string", &core::AttributeStore::getStringArrayValue, GC::emptyStringArray());
}

// --- set ---

// Opens the set node when the tracker follows set calls (not while it applies local edits).
bool openSetNode(Processor& p) {
    // The result tells whether a node was opened. It has to be passed on to storeWrite and
    // closeSetNode, so that a value is recorded and a step pushed only for a set that has its
    // node.
    core::SRTracker* tracker = p.tracker();
    if (tracker == nullptr || tracker->applyingEdits || tracker->current == nullptr)
        return false;
    tracker->push(core::SRTracker::SET);
    return true;
}

void closeSetNode(Processor& p, bool open) {
    // The tracker is tested again instead of being taken as unchanged since the node was opened.
    // The step then ends the set node.
    if (open && p.tracker() != nullptr && p.tracker()->current != nullptr)
        p.tracker()->push(core::SRTracker::STEP);
}

// Writes through the store (the shape gets the changed set), then the access record and tracker.
template <class Write> void storeWrite(Processor& p, const GC::RuleString& name, bool trackerOpen, Write&& write) {
    core::Shape& shape = currentShape(p);
    // The store is given the shape's present set and returns the one to keep. Without the
    // assignment the shape would go on reading through its former set.
    shape.attrIndexSet = write(contextOf(p).attributeStore, shape.attrIndexSet);
    // This has to follow the write, because it looks the name up in the store and throws when the
    // name has no registry index.
    p.recordAttributeWrite(*name);
    if (trackerOpen && p.tracker() != nullptr && p.tracker()->current != nullptr)
        p.tracker()->record(name, true);
}

// Finds the float behind a scope or pivot name, or null for another name. The pointer leads into
// the given shape and must not outlive it.
float* writableShapeField(core::Shape& shape, const std::wstring& name) {
    struct Field {
        util::Vector3f core::Shape::*vector;
        float util::Vector3f::*component;
    };
    // Built once from five prefixes and three axes, which makes 15 names. "pivot.oy", for
    // instance, is the prefix "pivot.o" with the axis y and leads to pivotRotation.y. The table
    // holds member pointers, not addresses, so it serves every shape.
    static const std::unordered_map<std::wstring, Field> fields = [] {
        std::unordered_map<std::wstring, Field> m;
        const std::pair<const wchar_t*, util::Vector3f core::Shape::*> groups[] = {
            {L"scope.s", &core::Shape::scopeSize},
            {L"scope.t", &core::Shape::scopeTranslation},
            {L"scope.r", &core::Shape::scopeRotation},
            {L"pivot.p", &core::Shape::pivotPosition},
            {L"pivot.o", &core::Shape::pivotRotation}};
        const std::pair<wchar_t, float util::Vector3f::*> axes[] = {
            {L'x', &util::Vector3f::x}, {L'y', &util::Vector3f::y}, {L'z', &util::Vector3f::z}};
        for (const auto& [prefix, vector] : groups)
            for (const auto& [axis, component] : axes)
                m.emplace(std::wstring(prefix) + axis, Field{vector, component});
        return m;
    }();
    const auto it = fields.find(name);
    return it == fields.end() ? nullptr : &(shape.*(it->second.vector).*(it->second.component));
}

// Names whose values can be read but not set. The list must be tested before the store write: a
// name missing from it would be stored as an ordinary attribute, with no warning.
bool isReadOnlyFloatName(const std::wstring& name) {
    static const std::wstring_view names[] = {L"comp.index",
                                              L"comp.total",
                                              L"split.index",
                                              L"split.total",
                                              L"initialShape.origin.px",
                                              L"initialShape.origin.py",
                                              L"initialShape.origin.pz",
                                              L"initialShape.origin.ox",
                                              L"initialShape.origin.oy",
                                              L"initialShape.origin.oz",
                                              L"scope.elevation",
                                              L"uid"};
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

bool isReadOnlyStringName(const std::wstring& name) {
    static const std::wstring_view names[] = {L"comp.sel", L"initialShape.name", L"initialShape.startRule",
                                              L"initialShape.symbol"};
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// The cases run from special to general: material, shape field, seed, read-only name, store. Only
// the last goes through storeWrite, so the others leave neither an access record nor a tracker
// entry for the name.
void setFloatValue(Processor& p, const GC::RuleString& name, double value, bool trackerOpen) {
    const std::wstring& n = *name;
    core::Shape& shape = currentShape(p);
    if (isMaterialName(n)) {
        const MaterialEditModel& model = *materialEditModel();
        core::MaterialSetCache& cache = materialSetCacheOf(p);
        // The key is filled from the material as it is before the edit, together with the name and
        // the value, and must be ready before applyCachedEdit uses it. When that call returns
        // false, the name moves on to the cases below and can end as an ordinary store attribute.
        cache.floatKey.assign(shape.material, n, value);
        if (applyCachedEdit(shape.material, cache.floatEdits, cache.floatKey, p.substitutedTextures,
                            [&](util::Material& edited) { return model.setFloat(edited, n, value); }))
            return;
    }
    // Shape fields are floats, so the value loses precision: a set of 0.1 reads back as about
    // 0.10000000149.
    if (float* field = writableShapeField(shape, n)) {
        *field = static_cast<float>(value);
        return;
    }
    if (n == L"seedian") {
        // The value is cut to a whole number, clamped to the signed 32-bit range and then taken as
        // unsigned: 7.9 gives 7, -1 gives 4294967295 and NaN gives 0. With a modulus of 1000, a
        // seed of 2500 would become 500; a modulus of 0 skips the reduction, which would otherwise
        // divide by zero.
        auto seed = static_cast<std::uint32_t>(handleFromDouble(value));
        if (shape.random.modulus != 0)
            seed %= shape.random.modulus;
        // Seed and state are set together, so that the generator starts again from the new seed
        // and the seedian getter reports it.
        shape.random.seed = seed;
        shape.random.state = seed;
        return;
    }
    // A set of a read-only name only warns. The value is dropped and the run goes on.
    if (isReadOnlyFloatName(n)) {
        p.addSRLWarning(L"Can not set float attribute " + n + L" to " + core::ops::fixedSix(value) + L" (read-only)");
        return;
    }
    storeWrite(p, name, trackerOpen, [&](core::AttributeStore& store, const core::AttributeStore::SetPtr& set) {
        return store.setFloat(set, n, value);
    });
}

// The handler of `color` (S)V as the dispatch has it, or its not-yet-built failure.
void callColorOperation(Processor& p, const GC::RuleString& value) {
    constexpr BuiltinId kColor = builtinId("color", "(S)V");
    // The slot is read at each call, so the operation used is the one registered at that moment.
    const BuiltinSlot slot = builtin_detail::gHandlerSlots[kColor];
    if (slot == nullptr) {
        const BuiltinEntry& b = BuiltinTable[static_cast<std::size_t>(kColor)];
        p.addSRLError(L"built-in " + std::to_wstring(kColor) + L" " + util::fromOSNarrow(std::string(b.descriptor)) +
                      L" is not yet built, aborting operation.");
        throw std::runtime_error("Built-in " + std::string(b.name) + std::string(b.descriptor) + " (id " +
                                 std::to_string(kColor) + ") is not yet built.");
    }
    // The table keeps handlers without their type. The cast must restore the exact function type
    // that belongs to the id, since a call through another type is undefined behaviour.
    reinterpret_cast<BuiltinFn<kColor>>(slot)(p, value);
}

void setStringValue(Processor& p, const GC::RuleString& name, const GC::RuleString& value, bool trackerOpen) {
    const std::wstring& n = *name;
    currentShape(p); // throws without a current shape
    if (isMaterialName(n)) {
        bool known = false;
        // A failing material edit is reported as an error and ends this set, but the exception
        // does not leave the handler, so the run continues.
        try {
            known = applyMaterialStringEdit(p, n, *value);
        } catch (const std::exception& e) {
            p.addSRLError(L"Can not set material string attribute " + n + L" to '" + *value + L"' (" +
                          util::fromOSNarrow(e.what()) + L")");
            return;
        }
        if (known)
            return;
        // Reached only when the material edit did not take the name. The color operation is called
        // outside the try block, so its exceptions, unlike those of the edit, reach the caller.
        // Other material names that were not taken fall through to the store.
        if (n == L"material.color.rgb") {
            callColorOperation(p, value);
            return;
        }
    }
    if (isReadOnlyStringName(n)) {
        p.addSRLWarning(L"Can not set string attribute " + n + L" to '" + *value + L"' (read-only)");
        return;
    }
    storeWrite(p, name, trackerOpen, [&](core::AttributeStore& store, const core::AttributeStore::SetPtr& set) {
        return store.setString(set, n, value);
    });
}

void setBoolValue(Processor& p, const GC::RuleString& name, bool value, bool trackerOpen) {
    const std::wstring& n = *name;
    core::Shape& shape = currentShape(p);
    // The two trim flags live in the shape itself and bypass the store, matching the getters that
    // read them from there.
    if (n == L"trim.horizontal") {
        shape.trimHorizontal = value;
        return;
    }
    if (n == L"trim.vertical") {
        shape.trimVertical = value;
        return;
    }
    if (isMaterialName(n))
        throw std::runtime_error("setting material attribute '" + narrow(n) + "' not implemented yet.");
    storeWrite(p, name, trackerOpen, [&](core::AttributeStore& store, const core::AttributeStore::SetPtr& set) {
        return store.setBool(set, n, value);
    });
}

void setBoolArrayAttribute(Processor& p, const GC::RuleString& name, const GC::BoolArrayPtr& value) {
    // Array sets go straight to the store: no name is matched against material or shape fields,
    // and the false keeps the tracker out. The access record is still written.
    storeWrite(p, name, false, [&](core::AttributeStore& store, const core::AttributeStore::SetPtr& set) {
        return store.setBoolArray(set, *name, value);
    });
}

void setFloatArrayAttribute(Processor& p, const GC::RuleString& name, const GC::FloatArrayPtr& value) {
    storeWrite(p, name, false, [&](core::AttributeStore& store, const core::AttributeStore::SetPtr& set) {
        return store.setFloatArray(set, *name, value);
    });
}

void setStringArrayAttribute(Processor& p, const GC::RuleString& name, const GC::StringArrayPtr& value) {
    storeWrite(p, name, false, [&](core::AttributeStore& store, const core::AttributeStore::SetPtr& set) {
        return store.setStringArray(set, *name, value);
    });
}

// --- getters ---

template <float util::Vector3f::*Axis> double scopeTranslation(Processor& p) {
    // The component is a template argument, so that each axis becomes a function of its own that
    // takes only the processor, as a getter without arguments must.
    return currentShape(p).scopeTranslation.*Axis;
}
template <float util::Vector3f::*Axis> double scopeSize(Processor& p) {
    return currentShape(p).scopeSize.*Axis;
}
template <float util::Vector3f::*Axis> double scopeRotation(Processor& p) {
    return currentShape(p).scopeRotation.*Axis;
}
template <float util::Vector3f::*Axis> double pivotPosition(Processor& p) {
    return currentShape(p).pivotPosition.*Axis;
}
template <float util::Vector3f::*Axis> double pivotOrientation(Processor& p) {
    return currentShape(p).pivotRotation.*Axis;
}
template <std::size_t Axis> double originPosition(Processor& p) {
    return contextOf(p).worldOrigin[Axis];
}
template <float util::Vector3f::*Axis> double originOrientation(Processor& p) {
    return contextOf(p).worldOrientation.*Axis;
}

bool trimHorizontal(Processor& p) {
    return currentShape(p).trimHorizontal;
}
bool trimVertical(Processor& p) {
    return currentShape(p).trimVertical;
}
double seedian(Processor& p) {
    // Reports the seed that the random sequence started from, not its current state.
    return currentShape(p).random.seed;
}
double compIndex(Processor& p) {
    return currentShape(p).compIndex;
}
double compTotal(Processor& p) {
    return currentShape(p).compTotal;
}
double splitIndex(Processor& p) {
    return currentShape(p).splitIndex;
}
double splitTotal(Processor& p) {
    return currentShape(p).splitTotal;
}

// The names of the "Comp" values by number, as users see them ("object.front").
const std::vector<GC::RuleString>& compSelectorNames() {
    // Built on first use and indexed by the number of each value. Numbers that no value uses
    // remain null entries, which compSel has to test for.
    static const std::vector<GC::RuleString> names = [] {
        std::vector<GC::RuleString> list;
        if (const auto* values = SRLEnums::instance().values("Comp")) {
            for (const auto& [name, number] : *values) {
                // A negative number cannot serve as an index, so such a value gets no name.
                if (number < 0)
                    continue;
                // The values need not come in numeric order. The list grows to fit the number at
                // hand: number 5 in a list of 3 extends it to 6 entries.
                if (list.size() <= static_cast<std::size_t>(number))
                    list.resize(static_cast<std::size_t>(number) + 1);
                std::wstring text = util::fromOSNarrow(name);
                // Only the first dollar sign is replaced, so "object$front" becomes
                // "object.front".
                const std::size_t dollar = text.find(L'$');
                if (dollar != std::wstring::npos)
                    text[dollar] = L'.';
                list[static_cast<std::size_t>(number)] = std::make_shared<const std::wstring>(std::move(text));
            }
        }
        return list;
    }();
    return names;
}

GC::RuleString compSel(Processor& p) {
    const std::int32_t selector = currentShape(p).compSelector;
    const auto& names = compSelectorNames();
    // Selectors outside the table and gaps within it both read as the empty string.
    if (selector < 0 || static_cast<std::size_t>(selector) >= names.size() ||
        !names[static_cast<std::size_t>(selector)])
        return emptyRuleString();
    return names[static_cast<std::size_t>(selector)];
}

double uid(Processor& p) {
    // Taken from the predecessor shape and not from the top of the stack, so pushing a copy does
    // not change the result.
    if (p.predecessorShape == nullptr)
        throw std::runtime_error("SPU: uid outside a run");
    return p.predecessorShape->id;
}

GC::RuleString initialShapeName(Processor& p) {
    return std::make_shared<const std::wstring>(contextOf(p).initialShapeName);
}

GC::RuleString initialShapeStartRule(Processor& p) {
    const core::DerivationContext& context = contextOf(p);
    const core::Shape* initial = context.initialShape.get();
    // A rule index of 0 or below means that the shape has no rule. This and the other missing
    // links, down to an entry that is no method, give the empty string and not an error.
    if (initial == nullptr || initial->ruleIndex <= 0 || !context.ruleFile)
        return emptyRuleString();
    const SRB::CPEntry* entry = context.ruleFile->entry(initial->ruleIndex);
    const SRB::MethodRecord* method = entry != nullptr ? entry->method() : nullptr;
    if (method == nullptr)
        return emptyRuleString();
    return std::make_shared<const std::wstring>(ruleDisplayName(method->name));
}

// --- shape stack and successors ---

void pushShapeCopy(Processor& p) {
    core::Shape& current = currentShape(p);
    // The copy takes the changes made until the matching pop, and the shape below stays as it was.
    // The release flag marks the entry as owned, which is what popShapeCopy checks before it
    // removes one.
    p.shapeStack.push_back(Processor::ShapeEntry(new core::Shape(current, true), Processor::ShapeRelease{true}));
    if (core::SRTracker* tracker = p.tracker(); tracker != nullptr && tracker->current != nullptr)
        tracker->push(core::SRTracker::SCOPE);
}

void popShapeCopy(Processor& p) {
    // Only a shape `_$push` made may go: the run's own shape and shapes lent by callers stay.
    if (p.shapeStack.size() < 2 || !p.shapeStack.back().get_deleter().owned)
        throw std::runtime_error("SPU: _$pop without a pushed shape, aborting.");
    p.shapeStack.pop_back();
    if (core::SRTracker* tracker = p.tracker(); tracker != nullptr && tracker->current != nullptr)
        tracker->popScope();
}

// Emits a copy of the current shape as a successor whose rule index is 0, which means no rule.
void nil(Processor& p) {
    core::Shape& current = currentShape(p);
    auto child = std::make_unique<core::Shape>(current, true);
    child->ruleIndex = 0;
    p.out().successors.push_back(std::move(child));
    if (core::SRTracker* tracker = p.tracker(); tracker != nullptr && tracker->current != nullptr) {
        tracker->current->closed = 1;
        // Must follow the push_back, since the index is that of the child just added: with three
        // successors it is 2.
        tracker->setIndex(p.out().successors.size() - 1, 0);
    }
}

// --- style selectors ---

void setStyleSelector(Processor& p, std::int32_t slot, std::int32_t value) {
    core::DerivationContext& context = contextOf(p);
    // Tested before the conversion to unsigned, which would turn -1 into a huge slot number.
    if (slot < 0)
        throw std::runtime_error("_$setStyleSelector: negative slot " + std::to_string(slot) + ", aborting.");
    // Slot 7 needs 8 entries. The sum is formed in 64 bits, so even the largest slot number does
    // not overflow, and the size is checked before the table is touched.
    const std::uint64_t count = static_cast<std::uint64_t>(slot) + 1;
    GC::checkArraySize(count, static_cast<std::uint64_t>(context.getMaxArraySize()));
    context.styleSelectors.set(static_cast<std::size_t>(slot), value);
}

std::int32_t getStyleSelector(Processor& p, std::int32_t slot) {
    std::int32_t value = 0;
    // The sign is tested first, so a negative slot never reaches the unsigned conversion. A slot
    // for which the table reports no value is an error and does not read as 0.
    if (slot < 0 || !contextOf(p).styleSelectors.get(static_cast<std::size_t>(slot), value))
        throw std::runtime_error("_$getStyleSelector: no style selector slot " + std::to_string(slot) + ", aborting.");
    return value;
}

} // namespace

// Cuts toward zero, so 3.9 gives 3 and -2.7 gives -2. NaN becomes 0, the handle for no value.
// Numbers beyond the 32-bit range, infinities included, are clamped first, because converting them
// directly is undefined behaviour.
std::int32_t handleFromDouble(double value) {
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

// Drops everything up to the first dollar sign and turns the remaining ones into dots: "a$b$c"
// becomes "b.c". A name without a dollar sign is returned unchanged.
std::wstring ruleDisplayName(const std::wstring& methodName) {
    const std::size_t dollar = methodName.find(L'$');
    std::wstring name = dollar == std::wstring::npos ? methodName : methodName.substr(dollar + 1);
    std::replace(name.begin(), name.end(), L'$', L'.');
    return name;
}

// The node is opened before the write and closed after it, so that what storeWrite records for the
// name falls between the two.
void setFloatAttribute(Processor& p, const GC::RuleString& name, double value) {
    const bool open = openSetNode(p);
    setFloatValue(p, name, value, open);
    closeSetNode(p, open);
}

void setStringAttribute(Processor& p, const GC::RuleString& name, const GC::RuleString& value) {
    const bool open = openSetNode(p);
    setStringValue(p, name, value, open);
    closeSetNode(p, open);
}

void setBoolAttribute(Processor& p, const GC::RuleString& name, bool value) {
    const bool open = openSetNode(p);
    setBoolValue(p, name, value, open);
    closeSetNode(p, open);
}

// Returns the handle in the form that the next call expects. A keyed name gives its negated id, so
// id 3 is -3, for the lookup by key; a plain name gives its slot plus one, so slot 4 is 5, for a
// peek. The registry index is written only when the store reports one, so the caller has to preset
// it.
double Processor::lookupAttributeHandle(const std::wstring& name, bool keyed, std::int32_t& registryIndex) {
    core::DerivationContext& context = contextOf(*this);
    if (keyed) {
        const auto& names = context.keyedAttributes.names;
        const auto it = names.find(name);
        return it != names.end() && it->second > 0 ? -static_cast<double>(it->second) : 0.0;
    }
    std::uint32_t registered = 0;
    // The search uses the set of the current shape, so one name can lead to different slots on
    // different shapes. A name may be registered although this shape has no slot for it; then the
    // index is reported and the handle is 0.
    const std::int32_t slot = context.attributeStore.lookup(currentShape(*this).attrIndexSet, name, &registered);
    if (registered != 0)
        registryIndex = static_cast<std::int32_t>(registered);
    return slot >= 0 ? static_cast<double>(slot) + 1.0 : 0.0;
}

// With run flag 1 the read goes into the output's set of read attributes. With flag 0 it belongs
// to the innermost attribute being initialised and is dropped when there is none. Other flags
// record nothing.
void Processor::recordAttributeRead(std::int32_t registryIndex) {
    if (!attributeAccess)
        return;
    if (derivationRunFlag == 1)
        mOut.readAttributes.insert(registryIndex);
    else if (derivationRunFlag == 0 && !attributeAccess->frames.empty())
        attributeAccess->frames.back().reads.push_back(registryIndex);
}

void Processor::recordAttributeWrite(const std::wstring& name) {
    if (derivationRunFlag != 0 || !attributeAccess)
        return;
    std::uint32_t registered = 0;
    // No set is passed because only the registry index is wanted, whatever slots the current shape
    // has.
    contextOf(*this).attributeStore.lookup(nullptr, name, &registered);
    if (registered == 0)
        throw std::runtime_error("name not found");
    // Only a set that ends a lazy initialisation (its failed lookup pushed a frame) has a frame.
    if (attributeAccess->frames.empty())
        return;
    const auto index = static_cast<std::int32_t>(registered);
    // Replaces earlier dependencies of this attribute with the reads gathered in its frame. They
    // have to be copied before the frame is popped.
    attributeAccess->dependencies[index] = attributeAccess->frames.back().reads;
    attributeAccess->frames.pop_back();
    // The finished attribute counts as a read of the one that was waiting for it. If the
    // initialisation of A needs B and that of B reads C, B gets the dependency C first, then B
    // joins the reads of A, and A ends with B alone.
    if (!attributeAccess->frames.empty())
        attributeAccess->frames.back().reads.push_back(index);
}

// Ties each name and descriptor to its handler. The descriptor lists the arguments and then the
// result, so "(D,Z)D" takes a double and a bool after the processor and returns a double.
// Overloads such as "set" differ only in the descriptor, which must agree with the handler's
// signature.
void registerAttributeBuiltins() {
    registerBuiltin<builtinId("_$getHandle", "(S)D")>(&getHandleByName);
    registerBuiltin<builtinId("_$getHandle", "(D,Z)D")>(&getBoolKeyHandle);
    registerBuiltin<builtinId("_$getHandle", "(D,D)D")>(&getFloatKeyHandle);
    registerBuiltin<builtinId("_$getHandle", "(D,S)D")>(&getStringKeyHandle);
    registerBuiltin<builtinId("_$peekBool", "(D)Z")>(&peekBool);
    registerBuiltin<builtinId("_$peekFloat", "(D)D")>(&peekFloat);
    registerBuiltin<builtinId("_$peekStr", "(D)S")>(&peekString);
    registerBuiltin<builtinId("_$peekBoolArray", "(D)BA")>(&peekBoolArray);
    registerBuiltin<builtinId("_$peekFloatArray", "(D)FA")>(&peekFloatArray);
    registerBuiltin<builtinId("_$peekStrArray", "(D)SA")>(&peekStringArray);

    // The scalar sets are registered through the wrappers that open and close the tracker's node,
    // not through the inner value functions.
    registerBuiltin<builtinId("set", "(S,D)V")>(&setFloatAttribute);
    registerBuiltin<builtinId("set", "(S,S)V")>(&setStringAttribute);
    registerBuiltin<builtinId("set", "(S,Z)V")>(&setBoolAttribute);
    registerBuiltin<builtinId("set", "(S,BA)V")>(&setBoolArrayAttribute);
    registerBuiltin<builtinId("set", "(S,FA)V")>(&setFloatArrayAttribute);
    registerBuiltin<builtinId("set", "(S,SA)V")>(&setStringArrayAttribute);

    using V = util::Vector3f;
    registerBuiltin<builtinId("scope$tx", "()D")>(&scopeTranslation<&V::x>);
    registerBuiltin<builtinId("scope$ty", "()D")>(&scopeTranslation<&V::y>);
    registerBuiltin<builtinId("scope$tz", "()D")>(&scopeTranslation<&V::z>);
    registerBuiltin<builtinId("scope$sx", "()D")>(&scopeSize<&V::x>);
    registerBuiltin<builtinId("scope$sy", "()D")>(&scopeSize<&V::y>);
    registerBuiltin<builtinId("scope$sz", "()D")>(&scopeSize<&V::z>);
    registerBuiltin<builtinId("scope$rx", "()D")>(&scopeRotation<&V::x>);
    registerBuiltin<builtinId("scope$ry", "()D")>(&scopeRotation<&V::y>);
    registerBuiltin<builtinId("scope$rz", "()D")>(&scopeRotation<&V::z>);
    registerBuiltin<builtinId("pivot$px", "()D")>(&pivotPosition<&V::x>);
    registerBuiltin<builtinId("pivot$py", "()D")>(&pivotPosition<&V::y>);
    registerBuiltin<builtinId("pivot$pz", "()D")>(&pivotPosition<&V::z>);
    registerBuiltin<builtinId("pivot$ox", "()D")>(&pivotOrientation<&V::x>);
    registerBuiltin<builtinId("pivot$oy", "()D")>(&pivotOrientation<&V::y>);
    registerBuiltin<builtinId("pivot$oz", "()D")>(&pivotOrientation<&V::z>);
    registerBuiltin<builtinId("trim$horizontal", "()Z")>(&trimHorizontal);
    registerBuiltin<builtinId("trim$vertical", "()Z")>(&trimVertical);
    registerBuiltin<builtinId("seedian", "()D")>(&seedian);
    registerBuiltin<builtinId("comp$index", "()D")>(&compIndex);
    registerBuiltin<builtinId("comp$total", "()D")>(&compTotal);
    registerBuiltin<builtinId("comp$sel", "()S")>(&compSel);
    registerBuiltin<builtinId("split$index", "()D")>(&splitIndex);
    registerBuiltin<builtinId("split$total", "()D")>(&splitTotal);
    registerBuiltin<builtinId("uid", "()D")>(&uid);
    registerBuiltin<builtinId("initialShape$origin$px", "()D")>(&originPosition<0>);
    registerBuiltin<builtinId("initialShape$origin$py", "()D")>(&originPosition<1>);
    registerBuiltin<builtinId("initialShape$origin$pz", "()D")>(&originPosition<2>);
    registerBuiltin<builtinId("initialShape$origin$ox", "()D")>(&originOrientation<&V::x>);
    registerBuiltin<builtinId("initialShape$origin$oy", "()D")>(&originOrientation<&V::y>);
    registerBuiltin<builtinId("initialShape$origin$oz", "()D")>(&originOrientation<&V::z>);
    registerBuiltin<builtinId("initialShape$name", "()S")>(&initialShapeName);
    registerBuiltin<builtinId("initialShape$startRule", "()S")>(&initialShapeStartRule);
    // The symbol and the start rule share one handler and thus give the same text.
    registerBuiltin<builtinId("initialShape$symbol", "()S")>(&initialShapeStartRule);

    registerBuiltin<builtinId("_$push", "()V")>(&pushShapeCopy);
    registerBuiltin<builtinId("_$pop", "()V")>(&popShapeCopy);
    registerBuiltin<builtinId("NIL", "()V")>(&nil);
    registerBuiltin<builtinId("_$setStyleSelector", "(I,I)V")>(&setStyleSelector);
    registerBuiltin<builtinId("_$getStyleSelector", "(I)I")>(&getStyleSelector);
}

} // namespace srb
