/*
 * Turns a layer held in memory into the bytes of a binary USD crate file, returned as one string.
 * A walk over the layer appends the larger values straight to the output buffer, while names,
 * paths, fields and specs gather in index tables that drop duplicates. Small values travel inside
 * their 64-bit representation instead. Once the walk is over, the tables are written as compressed
 * sections, followed by a table of contents, and the header reserved at the start is filled in
 * last. Offsets stored on the way are positions in that one buffer, so bytes already written must
 * not move.
 */
#include "usdl/UsdcWriter.h"

#include "CrateFormat.h"

#include "usdl/TextFormat.h"

#include <cmath>
#include <set>
#include <stdexcept>
#include <unordered_map>

namespace usdl {

using namespace crate;

namespace {

// Layer metadata that USD types as double: numbers given as integers are written as doubles.
const std::set<std::string_view> DOUBLE_LAYER_KEYS = {"endFrame",          "endTimeCode", "framesPerSecond",
                                                      "kilogramsPerUnit",  "startFrame",  "startTimeCode",
                                                      "timeCodesPerSecond"};

// Throws std::invalid_argument, which abandons the whole write, since the callers do not catch it.
void checkName(bool ok, const char* what, const std::string& name) {
    if (!ok)
        throw std::invalid_argument(std::string("invalid ") + what + ": \"" + name + "\"");
}

// True when v survives a trip through a signed byte unchanged, so that it can be packed into a
// representation. For floating types 127 passes, while 1.5 and 128 do not; NaN fails the range
// comparisons. Negative zero is refused because an integer byte would lose its sign.
template <class T> bool inInt8(T v) {
    if constexpr (std::is_same_v<T, GfHalf>)
        return inInt8(v.toFloat());
    else if constexpr (std::is_floating_point_v<T>)
        return v >= -128 && v <= 127 && std::trunc(v) == v && !(v == 0 && std::signbit(v));
    else
        return v >= -128 && v <= 127;
}
// Precondition: inInt8(v) is true, otherwise the conversion changes the value. Halves go through
// float first.
template <class T> std::int8_t asInt8(T v) {
    if constexpr (std::is_same_v<T, GfHalf>)
        return static_cast<std::int8_t>(v.toFloat());
    else
        return static_cast<std::int8_t>(v);
}

// One entry of the path table. Nodes refer to each other by index in mPaths, not by pointer,
// because that vector grows while the layer is walked.
struct PathNode {
    std::uint32_t parent = 0;
    // Index in mTokens of the last path element, such as a prim name, a property name or
    // "{set=variant}".
    std::uint32_t token = 0;
    bool property = false;
    // In the order in which the children were first named, which becomes the sibling order of the
    // written tree.
    std::vector<std::uint32_t> children;
};

// Holds the state of one write. The tables refer to each other by index: strings, paths and fields
// to tokens, field sets to fields, and specs to paths and field sets. Entries are only appended,
// so an index stays valid once it has been handed out.
class CrateWriter {
public:
    // The header's bytes are reserved first, so that here() gives final file offsets from the
    // first value on. The root path takes index 0 with the empty token as its element, and it is
    // the one tree node made without child().
    CrateWriter() {
        mOut.assign(BOOTSTRAP_SIZE, '\0');
        token(";-)"); // index 0: never a property name's token, whose sign marks it
        mPaths.push_back({0, token(""), false, {}});
    }

    // Good for one call per object, since finish() moves the buffer out and the tables are not
    // cleared. The whole layer has to be walked first, because finish() writes out tables that the
    // walk fills.
    std::string write(const SdfLayerData& layer) {
        // Names and values are checked as they are written; nothing is returned on a refusal.
        layerSpec(layer);
        return finish();
    }

private:
    std::string mOut;
    // Set when a time code value, or an attribute of a time code type, is met; it raises the
    // version written in the header.
    bool mTimeCodes = false;
    std::vector<std::string> mTokens;
    std::unordered_map<std::string, std::uint32_t> mTokenIndex;
    // Each entry is an index in mTokens, so a string index and a token index for the same text are
    // different numbers and must not be mixed.
    std::vector<std::uint32_t> mStrings;
    std::unordered_map<std::uint32_t, std::uint32_t> mStringIndex;
    std::vector<PathNode> mPaths;
    // Finds a node from its parent, element token and property flag packed in one integer; see
    // child().
    std::unordered_map<std::uint64_t, std::uint32_t> mPathIndex;
    // Distinct pairs of a name token and the bits of a value's representation.
    std::vector<std::pair<std::uint32_t, std::uint64_t>> mFields;
    std::unordered_map<std::string, std::uint32_t> mFieldIndex;
    // All field sets end to end, each a run of indexes in mFields closed by FIELD_SET_END.
    std::vector<std::uint32_t> mFieldSets;
    struct SpecRecord {
        std::uint32_t path, fieldSet, type;
    };
    std::vector<SpecRecord> mSpecs;
    // Index of the empty path's node, made on first use, so a layer that never names the empty
    // path has no entry for it.
    std::optional<std::uint32_t> mEmptyPath;

    using Fields = std::vector<std::pair<std::uint32_t, ValueRep>>;

    // ---- Tables -----------------------------------------------------------------------------

    std::uint32_t token(const std::string& text) {
        // The size before insertion is the index the new text will get. emplace ignores it when
        // the text is already there, so a repeated text returns its first index.
        const auto [it, added] = mTokenIndex.emplace(text, static_cast<std::uint32_t>(mTokens.size()));
        if (added)
            mTokens.push_back(text);
        return it->second;
    }
    std::uint32_t string(const std::string& text) {
        const std::uint32_t t = token(text);
        const auto [it, added] = mStringIndex.emplace(t, static_cast<std::uint32_t>(mStrings.size()));
        if (added)
            mStrings.push_back(t);
        return it->second;
    }
    // Finds or makes the node for one element below parent. It is the one place where nodes join
    // the tree, so a path that is first named as a target and gets its spec later still has a
    // single node.
    std::uint32_t child(std::uint32_t parent, const std::string& element, bool property) {
        const std::uint32_t t = token(element);
        // The lowest bit keeps a prim and a property of the same name apart under one parent. With
        // parent 3, token 5 and a property, the key is 3 << 33 plus 10 plus 1. The parent has 31
        // bits left, so keys are unique while path indexes stay below 2^31.
        const std::uint64_t key = (std::uint64_t(parent) << 33) | (std::uint64_t(t) << 1) | (property ? 1 : 0);
        const auto [it, added] = mPathIndex.emplace(key, static_cast<std::uint32_t>(mPaths.size()));
        if (added) {
            mPaths.push_back({parent, t, property, {}});
            // The parent is looked up by index after the push, because push_back may have moved
            // the nodes.
            mPaths[parent].children.push_back(it->second);
        }
        return it->second;
    }
    // A path of a value (a target, a connection, a reference's prim) in the table; the empty path
    // is an index the tree does not give.
    std::uint32_t path(const SdfPath& p) {
        if (p.IsEmpty()) {
            // A node of no parent: in the table, never in the tree.
            if (!mEmptyPath) {
                mEmptyPath = static_cast<std::uint32_t>(mPaths.size());
                mPaths.push_back({0, 0, false, {}});
            }
            return *mEmptyPath;
        }
        if (p.IsAbsoluteRootPath())
            return 0;
        // Recurses up to the root and adds missing ancestors on the way back, so a parent has a
        // lower index than its children. For /A/B.x this makes A, then B, then the property x.
        // Nodes made here need no spec, so a target may lie outside this layer.
        if (p.IsPropertyPath())
            return child(path(p.GetPrimPath()), p.GetName(), true);
        return child(path(p.GetParentPath()), p.GetName(), false);
    }

    // Records a spec and its fields. The fields must be complete by now, since each set is one
    // unbroken run in mFieldSets. If the first spec has two fields, it starts at 0 and its end
    // mark is at 2, so the next spec starts at 3. A spec with no fields gets the end mark alone.
    void spec(std::uint32_t pathIndex, SpecType type, const Fields& fields) {
        mSpecs.push_back({pathIndex, static_cast<std::uint32_t>(mFieldSets.size()), std::uint32_t(type)});
        for (const auto& [name, rep] : fields) {
            // The key is the 4 bytes of the name token and the 8 bytes of the representation.
            // Equal inlined values under one name therefore share a field, while equal values
            // written at two offsets count as different fields.
            std::string key(12, '\0');
            std::memcpy(key.data(), &name, 4);
            std::memcpy(key.data() + 4, &rep.bits, 8);
            const auto [it, added] = mFieldIndex.emplace(key, static_cast<std::uint32_t>(mFields.size()));
            if (added)
                mFields.emplace_back(name, rep.bits);
            mFieldSets.push_back(it->second);
        }
        mFieldSets.push_back(FIELD_SET_END);
    }

    // ---- Values -----------------------------------------------------------------------------

    std::uint64_t here() const { return mOut.size(); }
    // Rounds the size up to a multiple of 8 with zero bytes: 13 becomes 16, and 16 stays 16.
    void align8() { mOut.resize((mOut.size() + 7) & ~std::size_t(7), '\0'); }

    // Appends a value in its out-of-line form, without a type or count. Texts are written as table
    // indexes: tokens in the token table, strings and asset paths in the string table. This
    // differs from scalar(), which inlines an asset path as a token index.
    template <class T> void raw(const T& v) {
        if constexpr (std::is_same_v<T, bool>)
            appendRaw(mOut, std::uint8_t(v ? 1 : 0));
        else if constexpr (std::is_same_v<T, std::string>)
            appendRaw(mOut, string(v));
        else if constexpr (std::is_same_v<T, TfToken>)
            appendRaw(mOut, token(v.GetString()));
        else if constexpr (std::is_same_v<T, SdfAssetPath>)
            appendRaw(mOut, string(v.path));
        else if constexpr (requires { T::real; }) {
            // A quaternion is stored with its imaginary part first and its real part last,
            // whatever the order of its members in memory.
            for (const auto& c : v.imaginary)
                raw(c);
            raw(v.real);
        } else {
            static_assert(IsRawCopy<T>::value);
            appendRaw(mOut, v);
        }
    }

    // Puts the value in the representation itself when it fits without loss, and otherwise appends
    // it with raw() and stores its offset. Branches that find no small form fall out of the chain
    // to the shared code at the end.
    template <class T> ValueRep scalar(const T& v) {
        constexpr Type type = CrateTypeOf<T>::value;
        auto inlined = [&](std::uint64_t payload) { return ValueRep::make(type, payload, false, true, false); };
        if constexpr (std::is_same_v<T, SdfTimeCode>)
            mTimeCodes = true;
        if constexpr (std::is_same_v<T, bool>) {
            return inlined(v ? 1 : 0);
        } else if constexpr (std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint32_t>) {
            return inlined(v);
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
            // Going through the unsigned 32-bit type keeps the sign from spreading: -1 becomes
            // 0xFFFFFFFF, with the upper half of the payload zero.
            return inlined(static_cast<std::uint32_t>(v));
        } else if constexpr (std::is_same_v<T, GfHalf>) {
            return inlined(v.bits());
        } else if constexpr (std::is_same_v<T, float>) {
            std::uint32_t bits;
            std::memcpy(&bits, &v, 4);
            return inlined(bits);
        } else if constexpr (std::is_same_v<T, double>) {
            const float f = static_cast<float>(v);
            // A double is inlined as a float when the float gives back the same number: 0.5 does,
            // 0.1 does not. NaN is unequal to itself, so it is written out of line with its bits
            // intact.
            if (static_cast<double>(f) == v) {
                std::uint32_t bits;
                std::memcpy(&bits, &f, 4);
                return inlined(bits);
            }
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            // The inlined form has 32 bits. The value 3000000000 therefore goes out of line as a
            // signed integer but is inlined as an unsigned one.
            if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
                return inlined(static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
        } else if constexpr (std::is_same_v<T, std::uint64_t>) {
            if (v <= std::numeric_limits<std::uint32_t>::max())
                return inlined(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
            return inlined(string(v));
        } else if constexpr (std::is_same_v<T, TfToken>) {
            return inlined(token(v.GetString()));
        } else if constexpr (std::is_same_v<T, SdfAssetPath>) {
            return inlined(token(v.path));
        } else if constexpr (std::is_same_v<T, GfVec2h>) {
            // Two halves fill just 32 bits, so any pair is inlined, fractions included. This test
            // has to stand before the general vector branch, which inlines only small whole
            // numbers.
            return inlined(std::uint64_t(v[0].bits()) | (std::uint64_t(v[1].bits()) << 16));
        } else if constexpr (requires { T::values; }) {
            bool small = true;
            for (const auto& c : v.values)
                small = small && inInt8(c);
            if (small) {
                std::uint64_t payload = 0;
                // One byte per component, the first in the lowest byte: (1, -2, 3) gives 0x03FE01.
                // The cast to an unsigned byte matters, since a sign-extended -2 would set every
                // higher byte of the payload.
                for (std::size_t i = 0; i < T::dimension; ++i)
                    payload |= std::uint64_t(static_cast<std::uint8_t>(asInt8(v[i]))) << (8 * i);
                return inlined(payload);
            }
        } else if constexpr (requires { T::rows; }) {
            // A matrix is inlined when its diagonal fits in signed bytes and the rest is positive
            // zero. Only the diagonal is stored, so a negative zero elsewhere would be lost and is
            // refused. A 4x4 identity gives 0x01010101.
            bool diagonal = true;
            for (std::size_t r = 0; r < T::dimension; ++r)
                for (std::size_t c = 0; c < T::dimension; ++c)
                    diagonal = diagonal && (r == c ? inInt8(v[r][c]) : (v[r][c] == 0 && !std::signbit(v[r][c])));
            if (diagonal) {
                std::uint64_t payload = 0;
                for (std::size_t i = 0; i < T::dimension; ++i)
                    payload |= std::uint64_t(static_cast<std::uint8_t>(asInt8(v[i][i]))) << (8 * i);
                return inlined(payload);
            }
        }
        // The offset must be taken before raw() appends, because it has to point at the value's
        // first byte.
        const std::uint64_t at = here();
        raw(v);
        return ValueRep::make(type, at, false, false, false);
    }

    // Writes a count and the elements, and picks one of three forms: compressed integers,
    // compressed floating-point values, or plain elements. The compressed flag in the
    // representation has to match the form chosen, since the data after the count differs.
    template <class T> ValueRep array(const VtArray<T>& items) {
        constexpr Type type = CrateTypeOf<T>::value;
        if constexpr (std::is_same_v<T, SdfTimeCode>)
            mTimeCodes = true;
        // An empty array writes nothing to the buffer; the array flag with payload 0 stands for
        // it.
        if (items.empty())
            return ValueRep::make(type, 0, true, false, false);
        constexpr bool integral = std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::uint32_t> ||
                                  std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t>;
        constexpr bool floating = std::is_same_v<T, GfHalf> || std::is_same_v<T, float> || std::is_same_v<T, double>;
        const std::uint64_t count = items.size();
        if constexpr (integral) {
            const std::uint64_t at = here();
            appendRaw(mOut, count);
            // Short integer arrays are stored plainly after the count, without the padding used
            // for the other plain arrays.
            if (count < MIN_COMPRESSED_ARRAY) {
                for (const T& v : items)
                    appendRaw(mOut, v);
                return ValueRep::make(type, at, true, false, false);
            }
            writeCompressedInts(items.data(), items.size(), mOut);
            return ValueRep::make(type, at, true, false, true);
        } else if constexpr (floating) {
            if (count >= MIN_COMPRESSED_ARRAY) {
                // When this gives no result it has written nothing, so the plain form below starts
                // from an unchanged buffer.
                if (const auto rep = compressedFloats(items))
                    return *rep;
            }
        }
        // Puts the count on a multiple of 8, and with it the elements, which follow its 8 bytes.
        align8();
        const std::uint64_t at = here();
        appendRaw(mOut, count);
        // Types whose memory layout is the file layout are copied in one block. The others go
        // through raw() one by one, since they need table indexes or another order of parts.
        if constexpr (IsRawCopy<T>::value) {
            const std::size_t bytesAt = mOut.size();
            mOut.resize(bytesAt + count * sizeof(T));
            std::memcpy(mOut.data() + bytesAt, items.data(), count * sizeof(T));
        } else {
            for (const T& v : items)
                raw(v);
        }
        return ValueRep::make(type, at, true, false, false);
    }

    // Tries whole numbers first, then a table of repeated values, and gives no result when neither
    // applies. Both forms start with the count and a letter that tells them apart, 'i' or 't'.
    template <class T> std::optional<ValueRep> compressedFloats(const VtArray<T>& items) {
        constexpr Type type = CrateTypeOf<T>::value;
        auto asDouble = [](const T& v) {
            if constexpr (std::is_same_v<T, GfHalf>)
                return static_cast<double>(v.toFloat());
            else
                return static_cast<double>(v);
        };
        bool integers = true;
        for (const T& v : items) {
            const double d = asDouble(v);
            // Negative zero would come back as plain zero and is refused. NaN and infinities fail
            // the range test. A single unfit value rules out the integer form for the whole array.
            if (!(d >= std::numeric_limits<std::int32_t>::min() && d <= std::numeric_limits<std::int32_t>::max() &&
                  std::trunc(d) == d && !(d == 0 && std::signbit(d)))) {
                integers = false;
                break;
            }
        }
        const std::uint64_t at = here();
        if (integers) {
            appendRaw(mOut, std::uint64_t(items.size()));
            mOut.push_back('i');
            std::vector<std::int32_t> ints;
            ints.reserve(items.size());
            for (const T& v : items)
                ints.push_back(static_cast<std::int32_t>(asDouble(v)));
            writeCompressedInts(ints.data(), ints.size(), mOut);
            return ValueRep::make(type, at, true, false, true);
        }
        // A table of the distinct values, when there are few of them (by their bits, so that -0
        // and NaNs are kept as they are).
        const std::size_t limit = std::min<std::size_t>(items.size() / 4, 1024);
        std::vector<T> table;
        std::unordered_map<std::uint64_t, std::uint32_t> seen;
        std::vector<std::uint32_t> indexes;
        indexes.reserve(items.size());
        for (const T& v : items) {
            // Zeroed first because a half or a float fills only part of the 8 bytes, and stray
            // upper bytes would make equal values look distinct.
            std::uint64_t bits = 0;
            std::memcpy(&bits, &v, sizeof(T));
            const auto [it, added] = seen.emplace(bits, static_cast<std::uint32_t>(table.size()));
            if (added) {
                // Leaving here is harmless to the buffer, because the appends for this form come
                // after the loop.
                if (table.size() == limit)
                    return std::nullopt;
                table.push_back(v);
            }
            indexes.push_back(it->second);
        }
        appendRaw(mOut, std::uint64_t(items.size()));
        mOut.push_back('t');
        appendRaw(mOut, static_cast<std::uint32_t>(table.size()));
        for (const T& v : table)
            raw(v);
        writeCompressedInts(indexes.data(), indexes.size(), mOut);
        return ValueRep::make(type, at, true, false, true);
    }

    ValueRep dictionary(const VtDictionary& dict) {
        if (dict.empty())
            return ValueRep::make(Type::Dictionary, 0, false, true, false);
        // Entries' own data goes between their distance and their representation, so the
        // representations of the entries come after the count.
        const std::uint64_t at = here();
        appendRaw(mOut, std::uint64_t(dict.size()));
        for (const auto& [key, v] : dict) {
            appendRaw(mOut, string(key));
            nested(v);
        }
        return ValueRep::make(Type::Dictionary, at, false, false, false);
    }
    // Writes a jump, the value's own data and then its representation. The jump counts from its
    // own position to the representation. With the jump at 100 and an inlined value it is 8; with
    // 16 bytes of data between, it is 24 and the representation stands at 124. Dictionaries inside
    // dictionaries put their whole record in that gap.
    void nested(const VtValue& v) {
        const std::uint64_t jumpAt = here();
        appendRaw(mOut, std::int64_t(0));
        const ValueRep rep = value(v);
        const std::int64_t jump = static_cast<std::int64_t>(here() - jumpAt);
        // Patched through the offset, since the appends in value() may have moved the buffer.
        std::memcpy(mOut.data() + jumpAt, &jump, 8);
        appendRaw(mOut, rep.bits);
    }

    // Chooses the writer from the type held. An empty value has no form in the file and ends the
    // write, whereas a value block is a real value with a type of its own.
    ValueRep value(const VtValue& v) {
        return std::visit(
            [&](const auto& held) -> ValueRep {
                using T = std::decay_t<decltype(held)>;
                if constexpr (std::is_same_v<T, std::monostate>)
                    throw std::invalid_argument("an empty value");
                else if constexpr (std::is_same_v<T, SdfValueBlock>)
                    return ValueRep::make(Type::ValueBlock, 0, false, true, false);
                else if constexpr (std::is_same_v<T, std::shared_ptr<const VtDictionary>>)
                    return dictionary(*held);
                else if constexpr (requires { typename T::value_type; } && !std::is_same_v<T, std::string>)
                    return array(held);
                else
                    return scalar(held);
            },
            v.storage());
    }

    // The member pointer selects the table, token() or string(), and must agree with type, because
    // the indexes alone do not show which table they belong to. Those functions touch only the
    // tables, so the indexes follow the count without a gap.
    template <class T>
    ValueRep indexVector(Type type, const std::vector<T>& items,
                         std::uint32_t (CrateWriter::*index)(const std::string&)) {
        const std::uint64_t at = here();
        appendRaw(mOut, std::uint64_t(items.size()));
        for (const T& item : items) {
            if constexpr (std::is_same_v<T, TfToken>)
                appendRaw(mOut, (this->*index)(item.GetString()));
            else
                appendRaw(mOut, (this->*index)(item));
        }
        return ValueRep::make(type, at, false, false, false);
    }
    ValueRep tokenVector(const std::vector<std::string>& names) {
        return indexVector(Type::TokenVector, names, &CrateWriter::token);
    }
    ValueRep enumerant(Type type, std::uint32_t v) { return ValueRep::make(type, v, false, true, false); }

    // Writes a header byte of flags and then one counted list per flagged kind. Two prepended
    // items and one deleted item give two flags, a count of 2 with its items, and a count of 1
    // with its item. The item callback must append exactly one element.
    template <class Item, class F> ValueRep listOp(Type type, const SdfListOp<Item>& op, F&& item) {
        const std::uint64_t at = here();
        std::uint8_t header = 0;
        // An explicit list replaces every edit; USD keeps no edits beside it.
        if (op.isExplicit)
            header |= LISTOP_EXPLICIT | LISTOP_EXPLICIT_ITEMS;
        else if (!op.addedItems.empty())
            header |= LISTOP_ADDED;
        if (!op.isExplicit && !op.prependedItems.empty())
            header |= LISTOP_PREPENDED;
        if (!op.isExplicit && !op.appendedItems.empty())
            header |= LISTOP_APPENDED;
        if (!op.isExplicit && !op.deletedItems.empty())
            header |= LISTOP_DELETED;
        mOut.push_back(static_cast<char>(header));
        // An edit list without its flag leaves no trace, not even a count. An explicit list is
        // flagged even when empty and then writes a count of 0, which keeps "set to nothing" apart
        // from "no edit".
        auto list = [&](std::uint8_t bit, const std::vector<Item>& items) {
            if ((header & bit) == 0)
                return;
            appendRaw(mOut, std::uint64_t(items.size()));
            for (const Item& i : items)
                item(i);
        };
        // The order of these calls is the order in the file; the header says which lists exist but
        // not where they are.
        list(LISTOP_EXPLICIT_ITEMS, op.explicitItems);
        list(LISTOP_ADDED, op.addedItems);
        list(LISTOP_PREPENDED, op.prependedItems);
        list(LISTOP_APPENDED, op.appendedItems);
        list(LISTOP_DELETED, op.deletedItems);
        return ValueRep::make(type, at, false, false, false);
    }
    ValueRep pathListOp(const SdfListOp<SdfPath>& op) {
        return listOp(Type::PathListOp, op, [&](const SdfPath& p) { appendRaw(mOut, path(p)); });
    }
    // Shared by references and payloads, whose records differ only in the custom data count at the
    // end, which payloads lack. An empty prim path is allowed and is written as the index of the
    // empty path's node.
    void referenceItem(const SdfReference& r, bool reference) {
        appendRaw(mOut, string(r.assetPath));
        appendRaw(mOut, path(r.primPath));
        appendRaw(mOut, r.layerOffset.offset);
        appendRaw(mOut, r.layerOffset.scale);
        if (reference)
            appendRaw(mOut, std::uint64_t(0)); // no custom data
    }

    // The value in an attribute's own type.
    static void checkValue(const VtValue& v, const SdfValueTypeName& type, const std::string& name) {
        // A block is accepted for every attribute type, since it stands for the absence of a
        // value.
        if (!v.IsBlock() && !holdsType(v, type))
            throw std::invalid_argument("the value of \"" + name + "\" is not of type " + type.GetAsToken());
    }

    // Appends one field for each entry, in list order. The layer flag decides on the two special
    // cases, so the same key can be stored differently on a layer and on a prim or property.
    void metadata(Fields& fields, const MetadataList& list, bool layer) {
        for (const auto& [key, v] : list) {
            checkName(text::isIdentifier(key), "metadata key", key);
            // Outside the layer's own metadata, "doc" is stored under the name "documentation",
            // always as a string, even when it is held as a token.
            if (key == "doc" && !layer) {
                const std::string text = v.IsHolding<TfToken>()       ? v.Get<TfToken>().GetString()
                                         : v.IsHolding<std::string>() ? v.Get<std::string>()
                                                                      : "";
                fields.emplace_back(token("documentation"), scalar(text));
                continue;
            }
            if (layer && DOUBLE_LAYER_KEYS.count(key) != 0) {
                std::optional<double> number;
                if (v.IsHolding<std::int32_t>())
                    number = v.Get<std::int32_t>();
                else if (v.IsHolding<std::int64_t>())
                    number = static_cast<double>(v.Get<std::int64_t>());
                else if (v.IsHolding<float>())
                    number = v.Get<float>();
                // An integer 24 for framesPerSecond is stored as the double 24. Values of other
                // types, doubles among them, leave number unset and take the general way below.
                if (number) {
                    fields.emplace_back(token(key), scalar(*number));
                    continue;
                }
            }
            fields.emplace_back(token(key), value(v));
        }
    }

    // ---- Specs ------------------------------------------------------------------------------

    void layerSpec(const SdfLayerData& layer) {
        Fields fields;
        if (layer.doc)
            fields.emplace_back(token("documentation"), scalar(*layer.doc));
        if (layer.defaultPrim)
            fields.emplace_back(token("defaultPrim"), scalar(*layer.defaultPrim));
        if (layer.metersPerUnit)
            fields.emplace_back(token("metersPerUnit"), scalar(*layer.metersPerUnit));
        if (layer.upAxis)
            fields.emplace_back(token("upAxis"), scalar(*layer.upAxis));
        if (!layer.customLayerData.empty())
            fields.emplace_back(token("customLayerData"), dictionary(layer.customLayerData));
        if (!layer.subLayers.empty()) {
            std::vector<std::string> paths;
            for (const SdfSubLayer& s : layer.subLayers)
                paths.push_back(s.assetPath);
            // Sublayer paths and offsets are two separate vectors matched by position, so both
            // loops must run over the same list in the same order.
            fields.emplace_back(token("subLayers"), indexVector(Type::StringVector, paths, &CrateWriter::string));
            const std::uint64_t at = here();
            appendRaw(mOut, std::uint64_t(layer.subLayers.size()));
            for (const SdfSubLayer& s : layer.subLayers) {
                appendRaw(mOut, s.layerOffset.offset);
                appendRaw(mOut, s.layerOffset.scale);
            }
            fields.emplace_back(token("subLayerOffsets"),
                                ValueRep::make(Type::LayerOffsetVector, at, false, false, false));
        }
        metadata(fields, layer.otherMetadata, true);
        std::vector<std::string> names;
        for (const SdfPrimSpec& p : layer.rootPrims)
            names.push_back(p.name);
        if (!names.empty())
            fields.emplace_back(token("primChildren"), tokenVector(names));
        spec(0, SpecType::PseudoRoot, fields);
        for (const SdfPrimSpec& p : layer.rootPrims) {
            checkName(text::isIdentifier(p.name), "prim name", p.name);
            prim(child(0, p.name, false), p, SpecType::Prim);
        }
    }

    // Only the recursion lives here, so its frames stay small however deep the prims go.
    void prim(std::uint32_t pathIndex, const SdfPrimSpec& p, SpecType type) {
        primSpec(pathIndex, p, type);
        for (const SdfVariantSetSpec& set : p.variantSets)
            for (const SdfPrimSpec& v : set.variants)
                prim(variantPath(pathIndex, set, v), v, SpecType::Variant);
        for (const SdfPrimSpec& c : p.children)
            prim(childPath(pathIndex, c), c, SpecType::Prim);
    }
    [[gnu::noinline]] std::uint32_t variantPath(std::uint32_t parent, const SdfVariantSetSpec& set,
                                                const SdfPrimSpec& v) {
        // For set "size" and variant "big" the element is "{size=big}". It is a child of the prim
        // itself, beside the "{size=}" node that primSpec() makes for the set, and not below that
        // node.
        return child(parent, "{" + set.name + "=" + v.name + "}", false);
    }
    [[gnu::noinline]] std::uint32_t childPath(std::uint32_t parent, const SdfPrimSpec& c) {
        checkName(text::isIdentifier(c.name), "prim name", c.name);
        return child(parent, c.name, false);
    }

    // A prim's or variant's spec, its properties and its variant sets.
    [[gnu::noinline]] void primSpec(std::uint32_t pathIndex, const SdfPrimSpec& p, SpecType type) {
        if (!p.typeName.empty())
            checkName(text::isIdentifier(p.typeName), "prim type", p.typeName);
        Fields fields;
        // A variant is stored as an over whatever specifier it carries. For prims, 0 is def, 1 is
        // over and 2 is what remains.
        const std::uint32_t specifier = type == SpecType::Variant           ? 1
                                        : p.specifier == SdfSpecifier::DEF  ? 0
                                        : p.specifier == SdfSpecifier::OVER ? 1
                                                                            : 2;
        fields.emplace_back(token("specifier"), enumerant(Type::Specifier, specifier));
        if (!p.typeName.empty())
            fields.emplace_back(token("typeName"), scalar(TfToken(p.typeName)));
        if (p.kind)
            fields.emplace_back(token("kind"), scalar(*p.kind));
        if (p.instanceable)
            fields.emplace_back(token("instanceable"), scalar(*p.instanceable));
        if (p.active)
            fields.emplace_back(token("active"), scalar(*p.active));
        if (!p.apiSchemas.IsEmpty())
            fields.emplace_back(token("apiSchemas"), listOp(Type::TokenListOp, p.apiSchemas, [&](const TfToken& t) {
                                    appendRaw(mOut, token(t.GetString()));
                                }));
        if (!p.references.IsEmpty())
            fields.emplace_back(token("references"), listOp(Type::ReferenceListOp, p.references,
                                                            [&](const SdfReference& r) { referenceItem(r, true); }));
        if (!p.payloads.IsEmpty())
            fields.emplace_back(token("payload"), listOp(Type::PayloadListOp, p.payloads,
                                                         [&](const SdfPayload& r) { referenceItem(r, false); }));
        if (!p.inherits.IsEmpty())
            fields.emplace_back(token("inheritPaths"), pathListOp(p.inherits));
        if (!p.specializes.IsEmpty())
            fields.emplace_back(token("specializes"), pathListOp(p.specializes));
        if (!p.variantSetNames.IsEmpty())
            fields.emplace_back(token("variantSetNames"),
                                listOp(Type::StringListOp, p.variantSetNames,
                                       [&](const std::string& s) { appendRaw(mOut, string(s)); }));
        if (!p.variantSelections.empty()) {
            const std::uint64_t at = here();
            appendRaw(mOut, std::uint64_t(p.variantSelections.size()));
            for (const auto& [set, selection] : p.variantSelections) {
                appendRaw(mOut, string(set));
                appendRaw(mOut, string(selection));
            }
            fields.emplace_back(token("variantSelection"),
                                ValueRep::make(Type::VariantSelectionMap, at, false, false, false));
        }
        if (!p.customData.empty())
            fields.emplace_back(token("customData"), dictionary(p.customData));
        metadata(fields, p.otherMetadata, false);
        std::vector<std::string> names;
        // The names are listed in the layer's order, which keeps the order of the properties in
        // the file. They are checked later, in property(), and a bad one still stops the write
        // before anything is returned.
        for (const SdfPropertySpec& property : p.properties)
            names.push_back(std::visit([](const auto& s) { return s.name; }, property));
        if (!names.empty())
            fields.emplace_back(token("properties"), tokenVector(names));
        names.clear();
        for (const SdfVariantSetSpec& set : p.variantSets)
            names.push_back(set.name);
        if (!names.empty())
            fields.emplace_back(token("variantSetChildren"), tokenVector(names));
        names.clear();
        for (const SdfPrimSpec& c : p.children)
            names.push_back(c.name);
        if (!names.empty())
            fields.emplace_back(token("primChildren"), tokenVector(names));
        spec(pathIndex, type, fields);

        for (const SdfPropertySpec& property : p.properties)
            std::visit([&](const auto& s) { this->property(pathIndex, s); }, property);
        for (const SdfVariantSetSpec& set : p.variantSets) {
            checkName(text::isIdentifier(set.name), "variant set name", set.name);
            // The set's own node has nothing after the equals sign, as in "{size=}". Its spec
            // carries just the list of variant names.
            const std::uint32_t setPath = child(pathIndex, "{" + set.name + "=}", false);
            names.clear();
            for (const SdfPrimSpec& v : set.variants)
                names.push_back(v.name);
            spec(setPath, SpecType::VariantSet, {{token("variantChildren"), tokenVector(names)}});
        }
    }

    // Checks the default and every time sample against the declared type before it writes any of
    // them. Fields at their usual state, not custom and not uniform, are left out.
    void property(std::uint32_t primPath, const SdfAttributeSpec& a) {
        checkName(text::isPropertyName(a.name), "property name", a.name);
        if (!a.typeName.IsValid())
            throw std::invalid_argument("attribute \"" + a.name + "\" has no type");
        if (a.defaultValue)
            checkValue(*a.defaultValue, a.typeName, a.name);
        for (const auto& [time, v] : a.timeSamples)
            checkValue(v, a.typeName, a.name);
        Fields fields;
        fields.emplace_back(token("typeName"), scalar(TfToken(a.typeName.GetAsToken())));
        // The declared type counts by itself: an attribute of a time code type without any value
        // raises the file version too.
        if (a.typeName.GetRole() == ValueRole::TIMECODE)
            mTimeCodes = true;
        if (a.custom)
            fields.emplace_back(token("custom"), scalar(true));
        if (a.variability == SdfVariability::UNIFORM)
            fields.emplace_back(token("variability"), enumerant(Type::Variability, 1));
        if (a.defaultValue)
            fields.emplace_back(token("default"), value(*a.defaultValue));
        if (!a.timeSamples.empty())
            fields.emplace_back(token("timeSamples"), timeSamples(a.timeSamples));
        // Connections that are set but hold an empty list still get a field, which differs from
        // connections that are not set.
        if (a.connections)
            fields.emplace_back(token("connectionPaths"), pathListOp(*a.connections));
        metadata(fields, a.metadata, false);
        spec(child(primPath, a.name, true), SpecType::Attribute, fields);
    }

    void property(std::uint32_t primPath, const SdfRelationshipSpec& r) {
        checkName(text::isPropertyName(r.name), "property name", r.name);
        Fields fields;
        if (r.custom)
            fields.emplace_back(token("custom"), scalar(true));
        // Unlike an attribute, a relationship always stores its variability, and always as
        // uniform.
        fields.emplace_back(token("variability"), enumerant(Type::Variability, 1));
        if (r.targets)
            fields.emplace_back(token("targetPaths"), pathListOp(*r.targets));
        metadata(fields, r.metadata, false);
        spec(child(primPath, r.name, true), SpecType::Relationship, fields);
    }

    ValueRep timeSamples(const std::map<double, VtValue>& samples) {
        // The values' own data first, then the record: the times (a double vector inside the
        // skipped region), their representation, the count and the values' representations.
        std::vector<ValueRep> reps;
        reps.reserve(samples.size());
        // This has to finish before the record starts, since out-of-line values append to the
        // buffer and would break up the record.
        for (const auto& [time, v] : samples)
            reps.push_back(value(v));
        const std::uint64_t at = here();
        appendRaw(mOut, std::int64_t(0));
        const std::uint64_t timesAt = here();
        appendRaw(mOut, std::uint64_t(samples.size()));
        for (const auto& [time, v] : samples)
            appendRaw(mOut, time);
        // With two samples and the record at 200, the count is at 208, the times are at 216 and
        // 224, and the jump is 32. It leads to the representation of the times at 232, which
        // points back to 208.
        const std::int64_t jump = static_cast<std::int64_t>(here() - at);
        std::memcpy(mOut.data() + at, &jump, 8);
        appendRaw(mOut, ValueRep::make(Type::DoubleVector, timesAt, false, false, false).bits);
        // A second jump, from its own position to the count right behind it; there is nothing to
        // skip, because the values were written earlier.
        appendRaw(mOut, std::int64_t(8));
        appendRaw(mOut, std::uint64_t(samples.size()));
        for (const ValueRep& rep : reps)
            appendRaw(mOut, rep.bits);
        return ValueRep::make(Type::TimeSamples, at, false, false, false);
    }

    // ---- Sections ---------------------------------------------------------------------------

    std::string finish() {
        std::vector<std::pair<std::string, std::pair<std::uint64_t, std::uint64_t>>> sections;
        auto begin = [&] { return here(); };
        // Records where a section starts and its size in bytes. It must be called right after the
        // section's last append, because the size is measured up to the current end.
        auto end = [&](const char* name, std::uint64_t start) { sections.push_back({name, {start, here() - start}}); };

        // The path table: the tree's paths, then the empty path when a value names it.
        std::vector<std::uint32_t> order;
        std::vector<std::int32_t> jumps;
        std::vector<std::int32_t> elements;
        pathTree(order, elements, jumps);
        const std::uint64_t pathCount = mPaths.size();

        std::uint64_t start = begin();
        // The token texts joined in index order, each with a closing zero byte, so a reader can
        // split them again and count to an index.
        std::string tokenText;
        for (const std::string& t : mTokens) {
            tokenText += t;
            tokenText.push_back('\0');
        }
        appendRaw(mOut, std::uint64_t(mTokens.size()));
        appendRaw(mOut, std::uint64_t(tokenText.size()));
        const std::size_t lengthAt = mOut.size();
        appendRaw(mOut, std::uint64_t(0));
        compressFramed(tokenText, mOut);
        // The compressed size is known only afterwards, so 8 zero bytes hold its place and are
        // overwritten. The size does not include those 8 bytes.
        const std::uint64_t length = mOut.size() - lengthAt - 8;
        std::memcpy(mOut.data() + lengthAt, &length, 8);
        end("TOKENS", start);

        start = begin();
        appendRaw(mOut, std::uint64_t(mStrings.size()));
        for (const std::uint32_t s : mStrings)
            appendRaw(mOut, s);
        end("STRINGS", start);

        start = begin();
        appendRaw(mOut, std::uint64_t(mFields.size()));
        // Names and representations are split into two columns, compressed in different ways. Row
        // i of both columns is field i.
        std::vector<std::uint32_t> names;
        std::string reps;
        for (const auto& [name, bits] : mFields) {
            names.push_back(name);
            appendRaw(reps, bits);
        }
        writeCompressedInts(names.data(), names.size(), mOut);
        const std::size_t repsAt = mOut.size();
        appendRaw(mOut, std::uint64_t(0));
        compressFramed(reps, mOut);
        const std::uint64_t repsLength = mOut.size() - repsAt - 8;
        std::memcpy(mOut.data() + repsAt, &repsLength, 8);
        end("FIELDS", start);

        start = begin();
        appendRaw(mOut, std::uint64_t(mFieldSets.size()));
        writeCompressedInts(mFieldSets.data(), mFieldSets.size(), mOut);
        end("FIELDSETS", start);

        start = begin();
        // Two counts, since the empty path has a place in the table but not in the tree: with it,
        // the first is one more than the second.
        appendRaw(mOut, std::uint64_t(pathCount));
        appendRaw(mOut, std::uint64_t(order.size()));
        writeCompressedInts(order.data(), order.size(), mOut);
        writeCompressedInts(elements.data(), elements.size(), mOut);
        writeCompressedInts(jumps.data(), jumps.size(), mOut);
        end("PATHS", start);

        start = begin();
        // Three parallel columns with one row per spec, in the order in which spec() was called.
        std::vector<std::uint32_t> specPaths, specSets, specTypes;
        for (const SpecRecord& s : mSpecs) {
            specPaths.push_back(s.path);
            specSets.push_back(s.fieldSet);
            specTypes.push_back(s.type);
        }
        appendRaw(mOut, std::uint64_t(mSpecs.size()));
        writeCompressedInts(specPaths.data(), specPaths.size(), mOut);
        writeCompressedInts(specSets.data(), specSets.size(), mOut);
        writeCompressedInts(specTypes.data(), specTypes.size(), mOut);
        end("SPECS", start);

        const std::uint64_t toc = here();
        appendRaw(mOut, std::uint64_t(sections.size()));
        for (const auto& [name, range] : sections) {
            // Names are padded with zero bytes to a fixed width, so a section name must not be
            // longer than SECTION_NAME_SIZE.
            std::string record(SECTION_NAME_SIZE, '\0');
            std::memcpy(record.data(), name.data(), name.size());
            mOut += record;
            appendRaw(mOut, range.first);
            appendRaw(mOut, range.second);
        }
        // The reserved header can be filled in only now, when the position of the table of
        // contents and the need for time codes are known.
        std::memcpy(mOut.data(), MAGIC.data(), MAGIC.size());
        mOut[8] = 0;
        // The version is 0.8.0, or 0.9.0 when time codes are used, as that is the crate version
        // that introduced them. Other layers keep the lower number and stay readable for older
        // readers.
        mOut[9] = static_cast<char>(mTimeCodes ? 9 : 8);
        mOut[10] = 0;
        std::memcpy(mOut.data() + 16, &toc, 8);
        // The explicit move is needed because mOut is a member, and returning it plainly would
        // copy the whole file.
        return std::move(mOut);
    }

    // Depth first from the root: each entry's path, element token (negative for a property) and
    // jump (-2 leaf, -1 a child only, 0 a sibling only, else the distance to the next sibling).
    void pathTree(std::vector<std::uint32_t>& order, std::vector<std::int32_t>& elements,
                  std::vector<std::int32_t>& jumps) {
        std::vector<std::uint32_t> position(mPaths.size());
        // Zero means no next sibling. That is unambiguous because index 0 is the root, which is
        // nobody's sibling.
        std::vector<std::uint32_t> nextSibling(mPaths.size(), 0);
        for (const PathNode& node : mPaths)
            for (std::size_t i = 0; i + 1 < node.children.size(); ++i)
                nextSibling[node.children[i]] = node.children[i + 1];
        // An explicit stack in place of recursion, so a deep tree does not use up the call stack.
        // The empty path's node is no one's child and is therefore not reached.
        std::vector<std::uint32_t> stack{0};
        while (!stack.empty()) {
            const std::uint32_t p = stack.back();
            stack.pop_back();
            position[p] = static_cast<std::uint32_t>(order.size());
            order.push_back(p);
            const PathNode& node = mPaths[p];
            // The sign alone marks a property, so its token index must not be 0; the constructor
            // takes that index for another text.
            elements.push_back(node.property ? -static_cast<std::int32_t>(node.token)
                                             : static_cast<std::int32_t>(node.token));
            // Pushed in reverse so that the first child is popped first, and its whole subtree
            // comes before the next sibling.
            for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
                stack.push_back(*it);
        }
        // A second pass, because the distance to a sibling depends on the size of the subtree
        // between. For a root with A and B, and A1 under A, the order is root, A, A1, B and the
        // jumps are -1, 2, -2, -2.
        jumps.resize(order.size());
        for (std::size_t k = 0; k < order.size(); ++k) {
            const std::uint32_t p = order[k];
            const bool hasChild = !mPaths[p].children.empty();
            const bool hasSibling = nextSibling[p] != 0;
            if (hasChild && hasSibling)
                jumps[k] = static_cast<std::int32_t>(position[nextSibling[p]] - k);
            else if (hasChild)
                jumps[k] = -1;
            else if (hasSibling)
                jumps[k] = 0;
            else
                jumps[k] = -2;
        }
    }
};

} // namespace

// Uses a new writer for each layer, so no tables carry over between calls. The
// std::invalid_argument thrown for a bad name or value reaches the caller.
std::string writeUsdc(const SdfLayerData& layer) {
    return CrateWriter().write(layer);
}

} // namespace usdl
