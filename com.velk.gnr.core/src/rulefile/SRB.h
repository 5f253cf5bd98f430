#pragma once

#include "rulefile/MethodCode.h"
#include "rulefile/SelectorValue.h"
#include "util/Version.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace core {
class RuleFileInfoImpl;
}

namespace srb {

// One loaded compiled rule file: its resolved constant pool, the records of its callable
// methods, its rule file info, versions, declared attribute types and the problems found while
// loading. Filled once by load(), then shared by every worker thread and only read; the two
// lazily filled caches (import paths, attribute-initialiser calls) have a mutex each. Starts on a
// cache line of its own: the interpreter reads the pool on every constant, and a handle made by
// make_shared keeps its reference count just before the object, where every copy of the handle on
// any thread writes.
class alignas(64) SRB {
public:
    // A selector value.
    using Enum = SelectorValue;

    // The record of one callable method (or of a call that has no body: a placeholder).
    struct MethodRecord {
        std::int32_t cpIndex = 0;      // pool index of the entry that owns the record
        std::int32_t methodIndex = -1; // position in the class file's method list; -1 for a placeholder
        bool unknown = true;           // no body in this file
        std::int32_t maxStack = -1;
        std::int32_t argCount = 0;                 // parameters; 0 without a local variable table
        std::int32_t localSlotCount = 0;           // slots of the table's locals: 2 per double, else 1
        std::vector<std::int32_t> localKinds;      // per table entry: 0 int or bool, 1 double, 2 reference
        std::vector<std::int32_t> localArrayKinds; // per table entry: -1 none, 0 bool (or int), 1 float, 2 string
        std::vector<std::uint8_t> code;
        bool isPublic = true;
        std::wstring name;
        std::wstring namePrefix; // up to the first "$"; empty without one or when the name starts with it
        std::wstring descriptor;
        bool valid = true; // false when linking found a problem; such a method is never run

        // The code decoded for the interpreter, made on first use (the code and the pool are fixed
        // by then). With the pool the code runs against: its number constants resolved, for the
        // first pool asked for (another pool gets the plain decoding).
        const MethodCode& decoded(const SRB* pool = nullptr) const;
        MethodCodeCache decodedCode;  // plain
        MethodCodeCache resolvedCode; // number constants resolved against resolvedCode.get()->pool
    };

    enum Kind : std::int32_t {
        KIND_STRING = 0,
        KIND_DOUBLE = 1,
        KIND_INTEGER = 2,
        KIND_METHOD = 3,
        KIND_BUILTIN = 4,
        KIND_CREATE_SHAPE = 5,
        KIND_SELECTOR_CONVERSION = 6,
        KIND_SELECTOR = 7,
        KIND_STRING_CLASS = 8,
        KIND_FLOAT_ARRAY_CLASS = 9,
        KIND_BOOL_ARRAY_CLASS = 10,
        KIND_STRING_ARRAY_CLASS = 11,
    };

    // A resolved constant-pool entry: its kind and the payload that kind carries (a string for 0,
    // a double for 1, an int for 2, 4 and 6, a method record for 3, a selector value for 7).
    class CPEntry {
    public:
        using Payload = std::variant<std::monostate, std::shared_ptr<const std::wstring>, double, std::int32_t,
                                     std::unique_ptr<MethodRecord>, Enum::Ref>;

        CPEntry(std::int32_t kind, Payload payload) : kind(kind), payload(std::move(payload)) {}
        CPEntry(const CPEntry&) = delete;
        CPEntry& operator=(const CPEntry&) = delete;
        virtual ~CPEntry();

        // The payload of the kind, or null / 0 when the entry is of another kind.
        const std::shared_ptr<const std::wstring>* string() const {
            return std::get_if<std::shared_ptr<const std::wstring>>(&payload);
        }
        const double* doubleValue() const { return std::get_if<double>(&payload); }
        const std::int32_t* intValue() const { return std::get_if<std::int32_t>(&payload); }
        const MethodRecord* method() const {
            const auto* record = std::get_if<std::unique_ptr<MethodRecord>>(&payload);
            return record != nullptr ? record->get() : nullptr;
        }
        const Enum::Ref* selector() const { return std::get_if<Enum::Ref>(&payload); }

        const std::int32_t kind;
        const Payload payload;
    };

    using MethodSet = std::set<const MethodRecord*>;

    SRB();
    SRB(const SRB&) = delete;
    SRB& operator=(const SRB&) = delete;
    virtual ~SRB();

    // Reads the class file at the stream's position and fills this empty object: links the pool,
    // builds the rule file info, reads and checks the versions, records the attribute types and
    // logs the problems found. Unreadable class files, malformed descriptors and unknown selector
    // types leave by exception; every other problem is kept in errors() or warnings().
    void load(std::istream& stream);

    // The record of the method `name` + `descriptor` that the pool references, or null.
    const MethodRecord* findMethod(const std::wstring& name, const std::wstring& descriptor) const;

    // The first path segment of the imported rule file that defines the method called by the
    // entry at `cpIndex` (kind 3), or the shared empty string for a method that is not imported.
    // Computed once per index, under its own lock. Throws util::RuntimeErrorST when the import
    // is not declared, std::runtime_error when the entry holds no method record.
    std::shared_ptr<const std::wstring> getImportPath(std::int32_t cpIndex) const;

    // Fills the set with the method records the initialiser "_$init" "()V" calls (empty without
    // one). Throws std::runtime_error "VM : unhandled opcode." for an instruction outside the
    // interpreter's set.
    void collectInitCalls(MethodSet& calls) const;

    // --- read access, without locks ---
    const std::vector<std::unique_ptr<CPEntry>>& entries() const { return mEntries; }
    // The entry at a pool index, or null (also beyond the end).
    const CPEntry* entry(std::int64_t index) const {
        return index >= 0 && static_cast<std::size_t>(index) < mEntries.size() ? mEntries[index].get() : nullptr;
    }
    const std::vector<std::int32_t>& ownFieldRefs() const { return mOwnFieldRefs; }
    const std::vector<std::string>& selectorTypeNames() const { return mSelectorTypeNames; }
    const std::vector<std::int32_t>& keyedHandleRefs() const { return mKeyedHandleRefs; }
    // Null until loaded.
    const core::RuleFileInfoImpl* ruleFileInfo() const { return mRuleFileInfo.get(); }
    const std::map<std::wstring, std::int32_t>& methodsByKey() const { return mMethodsByKey; }
    const util::Version& compilerVersion() const { return mCompilerVersion; }
    const util::Version& languageVersion() const { return mLanguageVersion; }
    const std::vector<std::wstring>& errors() const { return mErrors; }
    const std::vector<std::wstring>& warnings() const { return mWarnings; }
    const std::unordered_map<std::wstring, std::int32_t>& attributeTypes() const { return mAttributeTypes; }
    // Attribute type code of a declared attribute name (1 bool ... 6 string array), 0 when absent.
    std::int32_t getAttributeType(const std::wstring& name) const;
    // The declared type of an attribute name as encoder services ask for it (getAttributeType).
    std::int32_t getDeclaredType(const std::wstring& name) const { return getAttributeType(name); }
    // True when the rule file declares the name, whatever its type.
    bool hasMethod(const std::wstring& name) const { return mAttributeTypes.contains(name); }

    // The set of methods the attribute initialiser calls, built on first use by its user under
    // initCallsMutex(); null until then.
    std::unique_ptr<MethodSet>& initCalls() const { return mInitCalls; }
    std::mutex& initCallsMutex() const { return mInitCallsMutex; }

    // How often an import path has been searched for (not answered from the cache); for tests.
    std::size_t importPathSearchCount() const;

    // --- filling, while loading ---
    // Makes the entry of kind 3 at `cpIndex` and maps name + descriptor to it.
    void registerMethod(std::int32_t cpIndex, std::unique_ptr<MethodRecord> record);
    void addSelectorConstant(std::int32_t cpIndex, Enum::Ref value);
    // Appends `typeName` to selectorTypeNames and makes the entry of kind 6 holding its index.
    void addSelectorConversion(std::int32_t cpIndex, const std::string& typeName);
    void addOwnFieldRef(std::int32_t cpIndex);
    // Any other entry.
    void setEntry(std::int32_t cpIndex, std::int32_t kind, CPEntry::Payload payload = {});
    // Keeps the list ascending.
    void addKeyedHandleRef(std::int32_t cpIndex);
    void setAttributeType(const std::wstring& name, std::int32_t type) { mAttributeTypes[name] = type; }
    void setVersions(const util::Version& compiler, const util::Version& language) {
        mCompilerVersion = compiler;
        mLanguageVersion = language;
    }

private:
    std::vector<std::unique_ptr<CPEntry>> mEntries;
    std::vector<std::int32_t> mOwnFieldRefs;
    std::vector<std::string> mSelectorTypeNames;
    std::vector<std::int32_t> mKeyedHandleRefs;
    std::unique_ptr<core::RuleFileInfoImpl> mRuleFileInfo;
    std::map<std::wstring, std::int32_t> mMethodsByKey;
    util::Version mCompilerVersion;
    util::Version mLanguageVersion;
    std::vector<std::wstring> mErrors;
    std::vector<std::wstring> mWarnings;
    std::unordered_map<std::wstring, std::int32_t> mAttributeTypes;

    mutable std::vector<std::shared_ptr<const std::wstring>> mImportPaths;
    mutable std::mutex mImportPathMutex;
    mutable std::size_t mImportPathSearches = 0;

    mutable std::unique_ptr<MethodSet> mInitCalls;
    mutable std::mutex mInitCallsMutex;
};

// The check a derivation makes before it uses a rule file: a rule file with errors is refused
// with gnrx::StatusException (status 33) carrying the errors, in UTF-8, one per line. Warnings
// are the caller's business.
void refuseIfErrors(const SRB& srb);

} // namespace srb
