#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

// Hot stack operations are inlined even into the large interpreter loop; not under ASan, where
// every inlined body adds its red zones to the loop's stack frame.
#if defined(__SANITIZE_ADDRESS__)
#define SRB_ALWAYS_INLINE
#else
#define SRB_ALWAYS_INLINE __attribute__((always_inline))
#endif
#define SRB_INLINE inline SRB_ALWAYS_INLINE
namespace srb {

// A failure of malformed compiled code caught by the interpreter's checks (a pop of the wrong
// kind, a slot or branch outside the method, ...). The processor adds method and pc.
class BadCode : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a reference on the stack points to; kept beside the type-erased pointer so that stores
// and dispatch can check what they get.
enum class RefKind : std::int32_t {
    Null = 0,
    String,       // std::wstring (const)
    FloatArray,   // GC::Array<double>
    BoolArray,    // GC::Array<bool>
    StringArray,  // GC::Array<std::wstring>
    IntVector,    // std::vector<std::int32_t>
    FloatVector,  // GC::Array<double>::Elements
    ByteVector,   // GC::Array<unsigned char>::Elements
    StringVector, // GC::Array<std::shared_ptr<const std::wstring>>::Elements
    ArrayVector,  // srb::RefVector of float, bool or string arrays
    Selector,     // srb::SelectorValue (const)
    SplitNode,    // GC::SplitNode
    Other,
};

// A shared reference with its kind.
struct Ref {
    RefKind kind = RefKind::Null;
    std::shared_ptr<void> ptr;

    Ref() = default;
    Ref(RefKind k, std::shared_ptr<void> p) : kind(p ? k : RefKind::Null), ptr(std::move(p)) {}
    template <class T> Ref(RefKind k, std::shared_ptr<const T> p) : Ref(k, std::const_pointer_cast<T>(std::move(p))) {}
    explicit operator bool() const { return ptr != nullptr; }
};

// A vector of array references made by anewarray; every element has the element kind or is null.
struct RefVector {
    RefKind elementKind = RefKind::Null;
    std::vector<Ref> elements;
};

struct CallFrame;

// The list of one kind of operand: a std::vector whose push the interpreter's loop inlines (in
// a function that large the compiler calls vector::push_back out of line).
template <class T> struct OperandList : std::vector<T> {
    static_assert(std::is_trivially_copyable_v<T>);
    using std::vector<T>::vector;
    using std::vector<T>::operator=;
    OperandList() = default;
    OperandList(std::vector<T> list) : std::vector<T>(std::move(list)) {}

    SRB_INLINE void push(T v) {
#if defined(__GLIBCXX__)
        auto& impl = this->_M_impl;
        if (impl._M_finish != impl._M_end_of_storage) [[likely]] {
            ::new (static_cast<void*>(impl._M_finish)) T(v);
            ++impl._M_finish;
            return;
        }
#endif
        pushGrowing(v);
    }

private:
    [[gnu::noinline]] void pushGrowing(T v) {
        this->push_back(v);
    }
};

// The interpreter's operand stack: one tag per operand and a list per kind of value. The typed
// pops check the kind and that the stack holds the entry (BadCode otherwise).
struct OperandStack {
    enum Tag : std::int32_t { INT = 0, FLOAT = 1, REFERENCE = 2 };

    OperandList<std::int32_t> tags;
    OperandList<std::int32_t> ints;
    OperandList<double> floats;
    std::vector<Ref> references;

    SRB_INLINE void pushInt(std::int32_t v) {
        tags.push(INT);
        ints.push(v);
    }
    SRB_INLINE void pushFloat(double v) {
        tags.push(FLOAT);
        floats.push(v);
    }
    SRB_INLINE void pushReference(Ref v) {
        tags.push(REFERENCE);
        references.push_back(std::move(v));
    }
    void pushReference(RefKind kind, std::shared_ptr<void> v) { pushReference(Ref(kind, std::move(v))); }

    SRB_INLINE std::int32_t topTag() const {
        if (tags.empty()) [[unlikely]]
            throwEmpty();
        return tags.back();
    }
    SRB_INLINE std::int32_t popInt() {
        expectTop(INT);
        tags.pop_back();
        const std::int32_t v = ints.back();
        ints.pop_back();
        return v;
    }
    SRB_INLINE double popFloat() {
        expectTop(FLOAT);
        tags.pop_back();
        const double v = floats.back();
        floats.pop_back();
        return v;
    }
    SRB_INLINE Ref popReference() {
        expectTop(REFERENCE);
        tags.pop_back();
        Ref v = std::move(references.back());
        references.pop_back();
        return v;
    }

    // Whether the top entry lies above `floor` entries and has the tag; the unchecked pops below
    // take such an entry.
    SRB_INLINE bool topAbove(std::size_t floor, std::int32_t tag) const {
        return tags.size() > floor && tags.back() == tag;
    }
    SRB_INLINE std::int32_t takeInt() {
        tags.pop_back();
        const std::int32_t v = ints.back();
        ints.pop_back();
        return v;
    }
    SRB_INLINE double takeFloat() {
        tags.pop_back();
        const double v = floats.back();
        floats.pop_back();
        return v;
    }
    // The failure of a pop of `tag` (below `floor`, or of another kind).
    [[noreturn, gnu::cold]] void throwPopFailure(std::size_t floor, std::int32_t tag) const;

    // How many of the top n entries (n at most size()) have each kind, indexed by tag.
    std::array<std::int64_t, 3> countTop(std::size_t n) const;
    // Removes the top n entries whatever their kinds.
    void drop(std::size_t n);
    // Removes the top n entries, of which perKind[k] have kind k.
    SRB_INLINE void dropCounted(std::size_t n, const std::array<std::int64_t, 3>& perKind) {
        tags.resize(tags.size() - n);
        ints.resize(ints.size() - static_cast<std::size_t>(perKind[INT]));
        floats.resize(floats.size() - static_cast<std::size_t>(perKind[FLOAT]));
        if (perKind[REFERENCE] != 0)
            references.resize(references.size() - static_cast<std::size_t>(perKind[REFERENCE]));
    }
    // Empties the target, then moves the top n entries into it, bottom first.
    void moveTopEntries(OperandStack& target, std::size_t n);
    // Appends copies of the frame's argument entries: the first argCount entries of its local
    // area (references shared).
    void duplicateArguments(const CallFrame& frame);
    // "OperandStack (<n> entries):" and one line per entry, top first.
    void dump(std::wostream& out) const;

    std::size_t size() const { return tags.size(); }
    bool empty() const { return tags.empty(); }
    void clear() {
        tags.clear();
        ints.clear();
        floats.clear();
        references.clear();
    }
    // Appends each of the four lists to the matching list of the target.
    void appendTo(OperandStack& target) const {
        target.tags.insert(target.tags.end(), tags.begin(), tags.end());
        target.ints.insert(target.ints.end(), ints.begin(), ints.end());
        target.floats.insert(target.floats.end(), floats.begin(), floats.end());
        target.references.insert(target.references.end(), references.begin(), references.end());
    }

private:
    SRB_INLINE void expectTop(std::int32_t tag) const {
        if (tags.empty() || tags.back() != tag) [[unlikely]]
            throwWrongKind(tag);
    }
    [[noreturn, gnu::cold]] void throwWrongKind(std::int32_t tag) const;
    [[noreturn, gnu::cold]] static void throwEmpty();
};

} // namespace srb
