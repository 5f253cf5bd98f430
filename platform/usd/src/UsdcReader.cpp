/*
 * Decodes the binary USD crate format from a view of the file's bytes into the layer model.
 * CrateReader checks the header, loads the tables of tokens, strings, fields, field sets, paths
 * and specs, and then builds the layer by following child lists down from the pseudo-root. A spec
 * leads to its run of fields, and a field's representation either holds the value itself or gives
 * its file offset. Indexes are checked against their tables, storage is charged to one shared
 * CrateLimits, and malformed input ends in an exception.
 */
#include "usdl/UsdcReader.h"

#include "CrateFormat.h"

#include "usdl/TextFormat.h"
#include "usdl/UsdaReader.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <unordered_map>

namespace usdl {

using namespace crate;

namespace {

// Marks an absent index: the parent of the root, the root before the tree is read, and in
// mSpecOfPath a path that has no spec.
constexpr std::uint32_t NO_PATH = 0xFFFFFFFFu;
// Elements of one path: prims, variant selections and a property.
constexpr int MAX_PATH_DEPTH = 4 * MAX_PRIM_DEPTH + 16;

// One element of a path, linked to its parent by index, so a full path is the chain up to the
// root. The token is the canonical index of the element's text. An entry stays without set until
// the walk in paths() reaches it.
struct PathEntry {
    std::uint32_t parent = NO_PATH;
    std::uint32_t token = 0;
    bool property = false;
    bool set = false;
    std::uint16_t depth = 0;
};

// fieldSet is the position in mFieldSets where the run of this spec starts, not the number of the
// run.
struct Spec {
    std::uint32_t path = 0;
    std::uint32_t fieldSet = 0;
    SpecType type = SpecType::Unknown;
};

// The name is a view into mTokenData, so a Field must not outlive the reader that made it.
struct Field {
    std::string_view name;
    ValueRep rep;
};

std::string versionText(const Version& v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

// Metadata values as the USDA reader gives them when a key has no declared type: texts as tokens
// (but the texts of documentation and display names as strings), integral numbers as int (int64
// beyond it), other numbers as double, lists as token or double arrays.
const std::set<std::string_view> STRING_KEYS{"doc", "comment", "documentation", "displayName", "displayGroup"};

// Text without '.', 'e', 'E' or 'n' is tried as an integer; the 'n' keeps out "inf" and "nan". So
// "3" gives an int, "3000000000" an int64 and "2.5" a double. An integer too large for int64, such
// as 18446744073709551615, fails the first parse and falls through to double.
VtValue numberAsText(const std::string& text) {
    if (text.find_first_of(".eEn") == std::string::npos) {
        std::int64_t value = 0;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
        if (r.ec == std::errc() && r.ptr == text.data() + text.size()) {
            if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max())
                return VtValue(static_cast<std::int32_t>(value));
            return VtValue(value);
        }
    }
    double value = 0;
    if (text == "inf")
        return VtValue(std::numeric_limits<double>::infinity());
    if (text == "-inf")
        return VtValue(-std::numeric_limits<double>::infinity());
    if (text == "nan")
        return VtValue(std::numeric_limits<double>::quiet_NaN());
    std::from_chars(text.data(), text.data() + text.size(), value);
    return VtValue(value);
}

// Text of a number, or nothing for other types. Bool has to be tested first, because it counts as
// an integral type and would otherwise become 0 or 1. Half and float use the float formatter, so
// the double parsed from the text later is the one nearest to that text and not the widened float.
template <class T> std::optional<std::string> numberText(const T& v) {
    if constexpr (std::is_same_v<T, bool>)
        return std::nullopt;
    else if constexpr (std::is_integral_v<T>)
        return std::to_string(v);
    else if constexpr (std::is_same_v<T, float>)
        return text::formatFloat(v);
    else if constexpr (std::is_same_v<T, double>)
        return text::formatDouble(v);
    else if constexpr (std::is_same_v<T, GfHalf>)
        return text::formatFloat(v.toFloat());
    else if constexpr (std::is_same_v<T, SdfTimeCode>)
        return text::formatDouble(v.value);
    else
        return std::nullopt;
}

// Passes numbers through their text and back, so they get the type that the same digits would get
// in a text file: a double whose text is a plain integer comes back as an int. Values with no
// number text, such as bools and dictionaries, are returned as they are.
VtValue normalizeMetadata(const std::string& key, const VtValue& value) {
    return std::visit(
        [&](const auto& held) -> VtValue {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return STRING_KEYS.count(key) != 0 ? value : VtValue(TfToken(held));
            } else if constexpr (requires { typename T::value_type; } && !std::is_same_v<T, std::string>) {
                using E = typename T::value_type;
                // An empty list has no element to judge by and becomes an empty double array,
                // whatever its element type was.
                if (held.empty())
                    return VtValue(VtArray<double>());
                if constexpr (std::is_same_v<E, std::string> || std::is_same_v<E, TfToken>) {
                    VtArray<TfToken> items;
                    for (const E& item : held)
                        items.emplace_back(TfToken(item));
                    return VtValue(std::move(items));
                } else if constexpr (std::is_same_v<E, bool>) {
                    return value;
                } else if constexpr (requires { numberText(held[0]).value(); }) {
                    // The elements share one type, so the first one tells whether there is a
                    // number text for all of them. Element types without one keep the array as it
                    // is.
                    if (!numberText(held[0]))
                        return value;
                    VtArray<double> items;
                    for (const E& item : held) {
                        const VtValue n = numberAsText(*numberText(item));
                        // numberAsText may answer with an int or int64 for some elements and a
                        // double for others. The list has one element type, so each is brought to
                        // double: 1 and 2.5 give 1.0 and 2.5.
                        items.push_back(n.IsHolding<double>()         ? n.Get<double>()
                                        : n.IsHolding<std::int32_t>() ? double(n.Get<std::int32_t>())
                                                                      : double(n.Get<std::int64_t>()));
                    }
                    return VtValue(std::move(items));
                } else {
                    return value;
                }
            } else if constexpr (requires { numberText(held).value(); }) {
                const auto text = numberText(held);
                return text ? numberAsText(*text) : value;
            } else {
                return value;
            }
        },
        value.storage());
}

// Holds the tables and turns them into a layer. An object is good for one read(): a second walk
// would find the path entries already set and report them as given twice. The bytes are a view, so
// the caller's buffer must stay alive while it works.
class CrateReader {
public:
    explicit CrateReader(std::string_view bytes) : mBytes(bytes), mLimits(bytes.size()) {}

    // The order is fixed. The header gives the section positions, the sections fill the tables,
    // and layer() looks things up in them.
    SdfLayerData read() {
        bootstrap();
        sections();
        return layer();
    }

private:
    std::string_view mBytes;
    CrateLimits mLimits;
    Version mVersion;
    std::uint64_t mTocOffset = 0;
    std::unordered_map<std::string, std::pair<std::uint64_t, std::uint64_t>> mSections;

    // Owns the text of the tokens. mTokens, the keys of mTokenIndex and the field names are views
    // into this string, so it must not change once tokens() has run.
    std::string mTokenData;
    std::vector<std::string_view> mTokens;
    std::vector<std::uint32_t> mCanonical; // the first token of the same text
    std::unordered_map<std::string_view, std::uint32_t> mTokenIndex;
    std::vector<std::uint32_t> mStrings;
    std::vector<Field> mFields;
    std::vector<std::uint32_t> mFieldSets;
    std::vector<PathEntry> mPaths;
    std::uint32_t mRootPath = NO_PATH;
    // Paths already built, by path index. path() returns references into this vector, which is why
    // it gets its size once, in paths(), and is not resized afterwards.
    std::vector<std::optional<SdfPath>> mPathCache;
    std::vector<Spec> mSpecs;
    // Spec index by path index, with NO_PATH where a path has no spec.
    std::vector<std::uint32_t> mSpecOfPath;
    // Set when specAt hands out a spec. It stops a child that is listed twice from being read into
    // the layer twice.
    std::vector<bool> mSpecUsed;
    // Children by parent and name: the parent's path index in the upper 32 bits, the canonical
    // token in the lower. Parent 2 and token 5 give 0x0000000200000005. Variant sets and variants
    // are here too; properties have their own map, so a prim and a property of the same name under
    // one parent do not clash.
    std::unordered_map<std::uint64_t, std::uint32_t> mPrimChildren;
    std::unordered_map<std::uint64_t, std::uint32_t> mPropertyChildren;

    // ---- Structure --------------------------------------------------------------------------

    void bootstrap() {
        // Must come first, because the version bytes are then indexed directly without a check of
        // their own.
        if (mBytes.size() < BOOTSTRAP_SIZE)
            corrupt("file shorter than its header");
        if (!isUsdc(mBytes))
            corrupt("no crate magic");
        // Bytes 8, 9 and 10 hold the version. Minor versions 4 to 9 of major version 0 are
        // accepted; the methods below choose layouts by it, so a wider range needs a look at each
        // use of mVersion.
        mVersion = {static_cast<unsigned char>(mBytes[8]), static_cast<unsigned char>(mBytes[9]),
                    static_cast<unsigned char>(mBytes[10])};
        if (mVersion.major != 0 || mVersion.minor < 4 || mVersion.minor > 9)
            throw std::runtime_error("unsupported USD crate file version " + versionText(mVersion));
        ByteReader in(mBytes, 16, "header");
        mTocOffset = in.read<std::uint64_t>();
        if (mTocOffset < BOOTSTRAP_SIZE || mTocOffset >= mBytes.size())
            corrupt("table of contents out of bounds");
        ByteReader toc(mBytes, mTocOffset, "table of contents");
        const std::uint64_t count = toc.readCount(SECTION_RECORD_SIZE);
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::string_view rawName = toc.take(SECTION_NAME_SIZE);
            // Names have a fixed width and are cut at the first zero byte. Without one, find
            // returns npos and the min keeps the full width.
            const std::string name(rawName.substr(0, std::min(rawName.find('\0'), rawName.size())));
            const auto start = toc.read<std::uint64_t>();
            const auto size = toc.read<std::uint64_t>();
            // Compared by subtraction because start + size could wrap: start 100 with a size of
            // 2^64 - 1 adds up to 99 and would pass. The first test makes the subtraction itself
            // sound.
            if (start > mBytes.size() || size > mBytes.size() - start)
                corrupt("section " + name + " out of bounds");
            // With two sections of one name, emplace keeps the first.
            mSections.emplace(name, std::make_pair(start, size));
        }
    }

    // A reader over one section: nothing past its end can be read.
    // `what` is "section <name>", the text of its errors.
    ByteReader section(const char* name, const char* what) {
        // The view is cut at the section's end but still starts at the file's beginning, so
        // positions in the reader remain file offsets. The sum cannot overflow, as bootstrap() has
        // checked both numbers.
        const auto it = mSections.find(name);
        if (it == mSections.end())
            corrupt(std::string(what) + " missing");
        return ByteReader(mBytes.substr(0, it->second.first + it->second.second), it->second.first, what);
    }

    // Each step needs the ones before it: strings, fields and paths refer to tokens, field sets to
    // fields, and specs to both paths and field sets. Changing the order would check indexes
    // against tables that are still empty.
    void sections() {
        tokens();
        strings();
        fields();
        fieldSets();
        paths();
        specs();
    }

    void tokens() {
        ByteReader in = section("TOKENS", "section TOKENS");
        const auto count = in.read<std::uint64_t>();
        const auto size = in.read<std::uint64_t>();
        const auto compressed = in.read<std::uint64_t>();
        const std::string_view framed = in.take(compressed);
        // Each token ends in a zero byte and so takes at least one, which bounds the count by the
        // size before anything is reserved for it.
        if (count > size)
            corrupt("section TOKENS: more tokens than bytes");
        if (size != 0)
            mTokenData = decompressFramed(framed, size, mLimits, "section TOKENS");
        mLimits.takeItems(count, sizeof(std::string_view) * 3, "section TOKENS");
        mTokens.reserve(count);
        std::size_t pos = 0;
        for (std::uint64_t i = 0; i < count; ++i) {
            // Splits the text at its zero bytes: "a", zero, "bc", zero gives two tokens. Two zeros
            // in a row give an empty token. Text that runs out before the count is reached is an
            // error.
            const std::size_t end = mTokenData.find('\0', pos);
            if (end == std::string::npos)
                corrupt("section TOKENS: token " + std::to_string(i) + " has no end");
            mTokens.emplace_back(mTokenData.data() + pos, end - pos);
            pos = end + 1;
        }
        // emplace keeps the first index of a text and returns it for repeats. If tokens 3 and 7
        // are both "x", mCanonical[7] is 3. Names can then be compared by index, provided both
        // sides have been made canonical.
        mCanonical.resize(count);
        for (std::uint32_t i = 0; i < count; ++i)
            mCanonical[i] = mTokenIndex.emplace(mTokens[i], i).first->second;
    }

    // Checks the index while it still has 64 bits and narrows it afterwards, so a large value
    // cannot wrap into the table's range.
    std::uint32_t tokenIndex(std::uint64_t index, const char* what) const {
        if (index >= mTokens.size())
            corrupt(std::string(what) + ": token index " + std::to_string(index) + " past the table");
        return static_cast<std::uint32_t>(index);
    }

    // A string is stored as the index of a token. The indexes are checked here once, so string()
    // needs to check just its own argument.
    void strings() {
        ByteReader in = section("STRINGS", "section STRINGS");
        const std::uint64_t count = in.readCount(4);
        mStrings.resize(count);
        for (auto& s : mStrings)
            s = tokenIndex(in.read<std::uint32_t>(), "section STRINGS");
    }

    void fields() {
        ByteReader in = section("FIELDS", "section FIELDS");
        const auto count = in.read<std::uint64_t>();
        const std::vector<std::uint32_t> names = readCompressedInts<std::uint32_t>(in, count, mLimits);
        const auto compressed = in.read<std::uint64_t>();
        const std::string_view framed = in.take(compressed);
        mLimits.takeItems(count, 8, "section FIELDS");
        // With no fields there is nothing to decompress, and the compressed bytes are merely
        // skipped. Otherwise a field takes 8 bytes, the raw bits of its value representation, in
        // the same order as the names.
        const std::string reps = count != 0 ? decompressFramed(framed, count * 8, mLimits, "section FIELDS") : "";
        mFields.resize(count);
        for (std::uint64_t i = 0; i < count; ++i) {
            mFields[i].name = mTokens[tokenIndex(names[i], "section FIELDS")];
            std::memcpy(&mFields[i].rep.bits, reps.data() + i * 8, 8);
        }
    }

    void fieldSets() {
        ByteReader in = section("FIELDSETS", "section FIELDSETS");
        const auto count = in.read<std::uint64_t>();
        // The runs of all specs lie one after another in this list, each closed by FIELD_SET_END.
        // Checking the indexes here lets fieldsOf use them without a test.
        mFieldSets = readCompressedInts<std::uint32_t>(in, count, mLimits);
        for (const std::uint32_t f : mFieldSets)
            if (f != FIELD_SET_END && f >= mFields.size())
                corrupt("section FIELDSETS: field index " + std::to_string(f) + " past the table");
    }

    void paths() {
        ByteReader in = section("PATHS", "section PATHS");
        const auto size = in.read<std::uint64_t>();
        const auto count = in.read<std::uint64_t>();
        // size is the number of paths in the table and count the number of tree entries. As a path
        // may be given once at most, more entries than paths cannot be right. Fewer are allowed,
        // and the paths left over stay unset.
        if (count > size)
            corrupt("section PATHS: more entries than paths");
        mLimits.takeItems(size, sizeof(PathEntry) + sizeof(std::optional<SdfPath>) + 4, "section PATHS");
        // Three parallel arrays with one slot for each tree entry: the path it defines, its
        // element name, and a jump that says where the walk goes next.
        const auto pathIndexes = readCompressedInts<std::uint32_t>(in, count, mLimits);
        const auto elementTokens = readCompressedInts<std::int32_t>(in, count, mLimits);
        const auto jumps = readCompressedInts<std::int32_t>(in, count, mLimits);
        mPaths.resize(size);
        mPathCache.resize(size);
        if (count == 0)
            return;
        // Depth-first walk: entries with a sibling to come are stacked.
        std::vector<std::pair<std::uint64_t, std::uint32_t>> pending;
        std::vector<bool> visited(count);
        std::uint64_t k = 0;
        std::uint32_t parent = NO_PATH;
        while (true) {
            if (k >= count)
                corrupt("section PATHS: entry " + std::to_string(k) + " past the table");
            // Besides catching loops, this bounds the walk: each round marks a new entry, so there
            // are at most count rounds however the jumps are set.
            if (visited[k])
                corrupt("section PATHS: the tree visits an entry twice");
            visited[k] = true;
            const std::uint32_t index = pathIndexes[k];
            if (index >= size)
                corrupt("section PATHS: path index " + std::to_string(index) + " past the table");
            PathEntry& entry = mPaths[index];
            if (entry.set)
                corrupt("section PATHS: path " + std::to_string(index) + " given twice");
            entry.set = true;
            // Holds for the first entry alone. The root may have no sibling, so NO_PATH is never
            // stacked as a parent, and later entries have a real one. The root's element token is
            // not looked at.
            if (parent == NO_PATH) {
                mRootPath = index;
            } else {
                const std::int32_t token = elementTokens[k];
                // A negative token marks a property, and its absolute value is the index: -7 is
                // the property named by token 7. The smallest int32 has no positive counterpart,
                // so it is refused before the negation below could overflow.
                if (token == std::numeric_limits<std::int32_t>::min())
                    corrupt("section PATHS: bad element token");
                entry.parent = parent;
                entry.property = token < 0;
                entry.token =
                    mCanonical[tokenIndex(static_cast<std::uint32_t>(token < 0 ? -token : token), "section PATHS")];
                // The parent has already passed the depth test, so the sum is at most one above
                // the limit when it is tested here.
                entry.depth = static_cast<std::uint16_t>(mPaths[parent].depth + 1);
                if (entry.depth > MAX_PATH_DEPTH)
                    corrupt("section PATHS: paths deeper than " + std::to_string(MAX_PATH_DEPTH));
                const std::uint64_t key = (std::uint64_t(parent) << 32) | entry.token;
                auto& children = entry.property ? mPropertyChildren : mPrimChildren;
                // If two siblings have the same name, the first one stays in the map.
                children.emplace(key, index);
            }
            const std::int32_t jump = jumps[k];
            if (jump < -2)
                corrupt("section PATHS: bad jump " + std::to_string(jump));
            // A positive jump means a child next and a sibling that many entries on, 0 a sibling
            // next, -1 a child next, -2 neither. With the jumps -1, 2, -2, -2, entry 0 is the
            // root, 1 its child, 2 the child of 1, and 3, stacked at entry 1, the second child of
            // the root.
            const bool hasChild = jump > 0 || jump == -1;
            const bool hasSibling = jump >= 0;
            if (hasSibling && parent == NO_PATH)
                corrupt("section PATHS: the root has a sibling");
            // Stacks the sibling with the current parent, so this must happen before parent moves
            // down to this entry. A target past the table is caught when the loop takes it up.
            if (hasChild && hasSibling)
                pending.emplace_back(k + static_cast<std::uint64_t>(jump), parent);
            if (hasChild) {
                parent = index;
                ++k;
            } else if (hasSibling) {
                ++k;
            } else {
                // A branch ends here. The walk goes on with the sibling stacked last, and is done
                // when none is left.
                if (pending.empty())
                    break;
                std::tie(k, parent) = pending.back();
                pending.pop_back();
            }
        }
    }

    void specs() {
        ByteReader in = section("SPECS", "section SPECS");
        const auto count = in.read<std::uint64_t>();
        const auto paths = readCompressedInts<std::uint32_t>(in, count, mLimits);
        const auto sets = readCompressedInts<std::uint32_t>(in, count, mLimits);
        const auto types = readCompressedInts<std::uint32_t>(in, count, mLimits);
        mSpecOfPath.assign(mPaths.size(), NO_PATH);
        mSpecs.resize(count);
        mSpecUsed.resize(count);
        for (std::uint64_t i = 0; i < count; ++i) {
            // The path must be one that the walk reached. An unset entry has no parent or name, so
            // a spec on it would have no place in the tree.
            if (paths[i] >= mPaths.size() || !mPaths[paths[i]].set)
                corrupt("section SPECS: path index " + std::to_string(paths[i]) + " past the table");
            if (sets[i] >= mFieldSets.size())
                corrupt("section SPECS: field set " + std::to_string(sets[i]) + " past the table");
            if (types[i] == 0 || types[i] > 11)
                corrupt("section SPECS: bad spec type " + std::to_string(types[i]));
            if (mSpecOfPath[paths[i]] != NO_PATH)
                corrupt("section SPECS: two specs for one path");
            // At most one spec is allowed for a path, so this entry is written once and the lookup
            // by path is unambiguous.
            mSpecOfPath[paths[i]] = static_cast<std::uint32_t>(i);
            mSpecs[i] = {paths[i], sets[i], SpecType(types[i])};
        }
    }

    // The fields of a spec: its run in the field sets, up to the end marker. Runs may overlap, so
    // each field taken counts against the limit.
    std::vector<Field> fieldsOf(const Spec& spec) {
        std::vector<Field> result;
        for (std::size_t i = spec.fieldSet;; ++i) {
            // Specs give a start and no length, so the run must meet an end marker before the
            // table ends. With the entries 4, 7, END, a start of 0 gives fields 4 and 7, and a
            // start of 1 gives field 7.
            if (i >= mFieldSets.size())
                corrupt("section FIELDSETS: a field set has no end");
            if (mFieldSets[i] == FIELD_SET_END)
                return result;
            mLimits.take(sizeof(Field), "fields");
            result.push_back(mFields[mFieldSets[i]]);
        }
    }

    // ---- Texts and paths --------------------------------------------------------------------

    std::string_view token(std::uint64_t index) const { return mTokens[tokenIndex(index, "token")]; }
    // Goes through two tables: the string index gives a token index, and that gives the text. It
    // must not be mixed up with token(), which takes a token index directly.
    std::string_view string(std::uint64_t index) const {
        if (index >= mStrings.size())
            corrupt("string index " + std::to_string(index) + " past the table");
        return mTokens[mStrings[index]];
    }

    // A path of the table as the layer model holds it; the empty path for an entry the tree does
    // not give.
    const SdfPath& path(std::uint64_t index) {
        if (index >= mPaths.size())
            corrupt("path index " + std::to_string(index) + " past the table");
        std::optional<SdfPath>& cached = mPathCache[index];
        if (cached)
            return *cached;
        // Such an entry was not reached by the walk. The empty path is cached as well, so the next
        // request takes the short way.
        if (!mPaths[index].set) {
            cached = SdfPath();
            return *cached;
        }
        std::vector<std::uint32_t> chain;
        for (std::uint32_t p = static_cast<std::uint32_t>(index); p != NO_PATH; p = mPaths[p].parent)
            chain.push_back(p);
        std::string text = "/";
        // The chain runs from the leaf up to the root, so it is read backwards and starts one past
        // the root, whose "/" is already there. No slash goes next to a variant selection: World,
        // {lod=high}, Mesh and the property points give /World{lod=high}Mesh.points.
        for (auto it = chain.rbegin() + 1; it < chain.rend(); ++it) {
            const PathEntry& e = mPaths[*it];
            const std::string_view name = mTokens[e.token];
            if (e.property)
                text += '.';
            else if (text.back() != '/' && !name.starts_with('{') && !name.starts_with('[') && text.back() != '}')
                text += '/';
            text += name;
        }
        // A path repeats the text of its ancestors, so deep trees can need far more text than the
        // token table has. The length is charged once, since later calls return from the cache.
        mLimits.take(text.size(), "paths");
        try {
            cached = SdfPath(text);
        } catch (const std::invalid_argument&) {
            corrupt("path not supported: " + text.substr(0, 200));
        }
        return *cached;
    }

    // ---- Values -----------------------------------------------------------------------------

    [[noreturn]] static void wrongType(const Field& field) {
        corrupt("field \"" + std::string(field.name) + "\" has type " + std::to_string(int(field.rep.type())));
    }
    // For fields with one possible layout. Callers read the payload according to that layout right
    // afterwards, so this check has to come first.
    static void expectType(const Field& field, Type type) {
        if (field.rep.type() != type || field.rep.isArray())
            wrongType(field);
    }
    // A payload is a file offset unless the representation is inlined, in which case it is the
    // value itself. Inlined ones are refused here so that their bits are not used as a position.
    ByteReader at(ValueRep rep, const char* what) const {
        if (rep.isInlined())
            corrupt(std::string(what) + " inlined");
        return ByteReader(mBytes, rep.payload(), what);
    }

    template <class T> static T fromInlined(std::uint64_t payload) {
        const auto low = static_cast<std::uint32_t>(payload);
        // The value sits in the low 32 bits. Signed types go through int32 so that the sign is
        // extended: the bits 0xFFFFFFFF give -1 as an int64 but 4294967295 as a uint64.
        if constexpr (std::is_same_v<T, bool>)
            return low != 0;
        else if constexpr (std::is_same_v<T, std::uint8_t>)
            return static_cast<std::uint8_t>(low);
        else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>)
            return static_cast<T>(static_cast<std::int32_t>(low));
        else if constexpr (std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::uint64_t>)
            return static_cast<T>(low);
        else if constexpr (std::is_same_v<T, GfHalf>)
            return GfHalf::fromBits(static_cast<std::uint16_t>(low));
        else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double> || std::is_same_v<T, SdfTimeCode>) {
            // Doubles and time codes are inlined as the bits of a float, not as a number cast
            // down.
            float f;
            std::memcpy(&f, &low, 4);
            if constexpr (std::is_same_v<T, SdfTimeCode>)
                return SdfTimeCode{f};
            else
                return static_cast<T>(f);
        } else if constexpr (requires { T::values; }) {
            T v;
            if constexpr (std::is_same_v<T, GfVec2h>) {
                // Small enough to be its own raw bits (two halves).
                for (std::size_t i = 0; i < T::dimension; ++i)
                    v[i] = GfHalf::fromBits(static_cast<std::uint16_t>(low >> (16 * i)));
                return v;
            }
            for (std::size_t i = 0; i < T::dimension; ++i) {
                // Vector components are signed bytes, the first in the lowest: 0x00FF0201 gives
                // (1, 2, -1).
                const auto c = static_cast<std::int8_t>(low >> (8 * i));
                using C = typename decltype(v.values)::value_type;
                if constexpr (std::is_same_v<C, GfHalf>)
                    v[i] = GfHalf(float(c));
                else
                    v[i] = static_cast<C>(c);
            }
            return v;
        } else if constexpr (requires { T::rows; }) {
            // Just the diagonal is stored, one signed byte for each element, so 0x0201 gives a 2x2
            // matrix the diagonal 1, 2. The other elements are what the default constructor of T
            // leaves.
            T m;
            for (std::size_t i = 0; i < T::dimension; ++i)
                m[i][i] = static_cast<std::int8_t>(low >> (8 * i));
            return m;
        } else {
            corrupt("a value of this type is never inlined");
        }
    }

    // One element as it is stored out of line or in an uncompressed array.
    template <class T> T readRaw(ByteReader& in) {
        if constexpr (std::is_same_v<T, bool>)
            return in.read<std::uint8_t>() != 0;
        else if constexpr (std::is_same_v<T, std::string>)
            return std::string(string(in.read<std::uint32_t>()));
        else if constexpr (std::is_same_v<T, TfToken>)
            return TfToken(token(in.read<std::uint32_t>()));
        else if constexpr (std::is_same_v<T, SdfAssetPath>)
            return SdfAssetPath{std::string(string(in.read<std::uint32_t>()))};
        else if constexpr (requires { T::real; }) {
            using C = decltype(T::real);
            T q;
            for (auto& c : q.imaginary)
                c = readRaw<C>(in);
            q.real = readRaw<C>(in);
            return q;
        } else {
            // Stops the build for a type whose bytes in the file may not be copied into the object
            // as they are.
            static_assert(IsRawCopy<T>::value);
            const std::string_view raw = in.take(sizeof(T));
            T v;
            std::memcpy(&v, raw.data(), sizeof(T));
            return v;
        }
    }
    // The size of an element in the file, which may differ from its size in memory: a TfToken
    // takes 4 bytes here, its index. It must agree with what readRaw consumes, since array()
    // checks its count against it.
    template <class T> static constexpr std::uint64_t rawSize() {
        if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::uint8_t>)
            return 1;
        else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, TfToken> ||
                           std::is_same_v<T, SdfAssetPath>)
            return 4;
        else if constexpr (requires { T::real; })
            return 4 * sizeof(T::real);
        else
            return sizeof(T);
    }

    // Strings, tokens and asset paths are inlined as table indexes. An asset path on its own
    // indexes the token table, while readRaw takes one inside an array through the string table.
    // Other types come from the payload bits or from the offset given there.
    template <class T> T scalar(ValueRep rep) {
        if constexpr (std::is_same_v<T, std::string>) {
            if (!rep.isInlined())
                corrupt("string value not inlined");
            return std::string(string(rep.payload() & 0xFFFFFFFFu));
        } else if constexpr (std::is_same_v<T, TfToken>) {
            if (!rep.isInlined())
                corrupt("token value not inlined");
            return TfToken(token(rep.payload() & 0xFFFFFFFFu));
        } else if constexpr (std::is_same_v<T, SdfAssetPath>) {
            if (!rep.isInlined())
                corrupt("asset path value not inlined");
            return SdfAssetPath{std::string(token(rep.payload() & 0xFFFFFFFFu))};
        } else {
            if (rep.isInlined())
                return fromInlined<T>(rep.payload());
            ByteReader in(mBytes, rep.payload(), "value");
            return readRaw<T>(in);
        }
    }

    template <class T> VtArray<T> array(ValueRep rep) {
        // A payload of zero stands for an empty array. There is no array data to read then, not
        // even a count.
        if (rep.payload() == 0)
            return {};
        ByteReader in(mBytes, rep.payload(), "array");
        std::uint64_t count = 0;
        // The count has 64 bits from version 0.7 on and 32 bits before. Below 0.5 a 32-bit rank
        // stands in front of it and has to be skipped.
        if (mVersion.atLeast(0, 7)) {
            count = in.read<std::uint64_t>();
        } else {
            if (!mVersion.atLeast(0, 5))
                in.read<std::uint32_t>(); // the rank
            count = in.read<std::uint32_t>();
        }
        constexpr bool integral = std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::uint32_t> ||
                                  std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t>;
        constexpr bool floating = std::is_same_v<T, GfHalf> || std::is_same_v<T, float> || std::is_same_v<T, double>;
        // Short arrays are stored plainly even if their representation says compressed, so the
        // length has to be tested as well. Integer arrays can be compressed from version 0.5 on
        // and floating-point ones from 0.6; other combinations end in the error below.
        if (rep.isCompressed() && count >= MIN_COMPRESSED_ARRAY) {
            if constexpr (integral) {
                if (mVersion.atLeast(0, 5))
                    return readCompressedInts<T>(in, count, mLimits);
            } else if constexpr (floating) {
                if (mVersion.atLeast(0, 6))
                    return compressedFloats<T>(in, count);
            }
            corrupt("compressed array of type " + std::to_string(int(rep.type())));
        }
        // The count comes from the file, so it is checked and charged before anything is sized or
        // multiplied by it.
        in.checkCount(count, rawSize<T>());
        mLimits.takeItems(count, sizeof(T), "array");
        VtArray<T> items;
        if constexpr (IsRawCopy<T>::value) {
            items.resize(count);
            const std::string_view raw = in.take(count * sizeof(T));
            if (count != 0)
                std::memcpy(items.data(), raw.data(), raw.size());
        } else {
            items.reserve(count);
            for (std::uint64_t i = 0; i < count; ++i)
                items.push_back(readRaw<T>(in));
        }
        return items;
    }

    // A code byte selects the form. With 'i' the numbers are stored as compressed int32 and
    // converted. With 't' a table of values is followed by compressed indexes into it: the table
    // 0.5, 2 with the indexes 1, 0, 1 gives 2, 0.5, 2.
    template <class T> VtArray<T> compressedFloats(ByteReader& in, std::uint64_t count) {
        const auto code = in.read<std::uint8_t>();
        auto toT = [](auto v) {
            if constexpr (std::is_same_v<T, GfHalf>)
                return GfHalf(static_cast<float>(v));
            else
                return static_cast<T>(v);
        };
        VtArray<T> items;
        if (code == 'i') {
            const auto ints = readCompressedInts<std::int32_t>(in, count, mLimits);
            mLimits.takeItems(count, sizeof(T), "array");
            items.reserve(count);
            for (const std::int32_t v : ints)
                items.push_back(toT(v));
        } else if (code == 't') {
            const auto size = in.read<std::uint32_t>();
            in.checkCount(size, sizeof(T));
            // A table with more entries than the array has elements is refused.
            if (size > count)
                corrupt("array lookup table larger than the array");
            std::vector<T> table;
            table.reserve(size);
            for (std::uint32_t i = 0; i < size; ++i)
                table.push_back(readRaw<T>(in));
            const auto indexes = readCompressedInts<std::uint32_t>(in, count, mLimits);
            mLimits.takeItems(count, sizeof(T), "array");
            items.reserve(count);
            for (const std::uint32_t i : indexes) {
                if (i >= size)
                    corrupt("array lookup index " + std::to_string(i) + " past its table");
                items.push_back(table[i]);
            }
        } else {
            corrupt("unknown array compression " + std::to_string(int(code)));
        }
        return items;
    }

    // A nested value: an int64 distance from its own position to the representation.
    VtValue nested(ByteReader& in, int depth) { return value(nestedRep(in), depth); }
    // Leaves the reader just behind the 8 bytes of the representation. dictionaryAt and
    // timeSamples count on that position to go on reading.
    ValueRep nestedRep(ByteReader& in) {
        jumpForward(in);
        return {in.read<std::uint64_t>()};
    }
    // An int64 distance from its own position, past data nested in between.
    static void jumpForward(ByteReader& in) {
        // The distance counts from its own first byte, so it must be at least 8 to get past
        // itself. By the time of the check those 8 bytes have been read, hence left() + 8. Stored
        // at 100, a distance of 24 leads to 124.
        const std::uint64_t at = in.pos();
        const auto jump = in.read<std::int64_t>();
        if (jump < 8 || static_cast<std::uint64_t>(jump) > in.left() + 8)
            corrupt(std::string(in.what()) + ": bad nested value offset");
        in.seek(at + static_cast<std::uint64_t>(jump));
    }

    VtDictionary dictionaryAt(ByteReader& in, int depth) {
        // An entry takes at least 12 bytes: 4 for the key's string index and 8 for the distance to
        // its value.
        const std::uint64_t count = in.readCount(12);
        mLimits.takeItems(count, 64, "dictionary");
        VtDictionary result;
        for (std::uint64_t i = 0; i < count; ++i) {
            std::string key(string(in.read<std::uint32_t>()));
            // The value's own data is read through other readers, so this one ends up behind the
            // representation, where the next entry starts. If a key occurs twice, the later value
            // wins.
            result[std::move(key)] = nested(in, depth + 1);
        }
        return result;
    }

    VtDictionary dictionary(ValueRep rep, int depth) {
        if (rep.type() != Type::Dictionary || rep.isArray())
            corrupt("expected a dictionary");
        // An inlined dictionary is an empty one and has no data to read.
        if (rep.isInlined())
            return {};
        ByteReader in = at(rep, "dictionary");
        return dictionaryAt(in, depth);
    }

    // Returns the indexes as they stand in the file. They are not checked here; the callers pass
    // them to token(), string() or tokenIndex(), which do that.
    std::vector<std::uint32_t> indexVector(ValueRep rep, const char* what) {
        if (rep.isInlined())
            corrupt(std::string(what) + " inlined");
        ByteReader in(mBytes, rep.payload(), what);
        const std::uint64_t count = in.readCount(4);
        mLimits.takeItems(count, 4, what);
        std::vector<std::uint32_t> result(count);
        for (auto& i : result)
            i = in.read<std::uint32_t>();
        return result;
    }

    // Any value the layer model holds: plain values and their arrays, dictionaries, vectors of
    // tokens, strings and doubles, None.
    VtValue value(ValueRep rep, int depth) {
        // Offsets may lead anywhere in the file, even back to a value that encloses this one. The
        // depth limit ends such a loop, so nested reads have to pass depth + 1.
        if (depth > MAX_VALUE_DEPTH)
            corrupt("values nested deeper than " + std::to_string(MAX_VALUE_DEPTH));
        mLimits.take(16, "values");
        VtValue result;
        // withPlainType calls the lambda with the C++ type that belongs to the crate type and
        // tells whether there was one. The types handled below have no such counterpart and do not
        // come as arrays.
        const bool plain = withPlainType(rep.type(), [&](auto tag) {
            using T = typename decltype(tag)::type;
            result = rep.isArray() ? VtValue(array<T>(rep)) : VtValue(scalar<T>(rep));
        });
        if (plain)
            return result;
        if (rep.isArray())
            corrupt("array of type " + std::to_string(int(rep.type())));
        switch (rep.type()) {
        case Type::Dictionary:
            return VtValue(dictionary(rep, depth));
        case Type::ValueBlock:
            return VtValue(SdfValueBlock{});
        case Type::TokenVector: {
            VtArray<TfToken> items;
            for (const std::uint32_t i : indexVector(rep, "token vector"))
                items.emplace_back(token(i));
            return VtValue(std::move(items));
        }
        case Type::StringVector: {
            VtArray<std::string> items;
            for (const std::uint32_t i : indexVector(rep, "string vector"))
                items.emplace_back(string(i));
            return VtValue(std::move(items));
        }
        case Type::DoubleVector: {
            ByteReader in = at(rep, "double vector");
            const std::uint64_t count = in.readCount(8);
            mLimits.takeItems(count, 8, "double vector");
            VtArray<double> items(count);
            for (double& d : items)
                d = in.read<double>();
            return VtValue(std::move(items));
        }
        // A value that merely wraps another one. It counts as a level of nesting, so a chain of
        // wrappers is limited too.
        case Type::Value: {
            ByteReader in = at(rep, "value");
            return nested(in, depth + 1);
        }
        case Type::Specifier:
        case Type::Variability:
        case Type::Permission: {
            // Enumerants that turn up outside their own fields become tokens. The row is the type
            // and the column the stored number, so variability 1 gives "uniform". The test before
            // the lookup keeps the column within 0 to 2.
            static const char* const NAMES[3][3] = {
                {"def", "over", "class"}, {"varying", "uniform", "uniform"}, {"public", "private", "private"}};
            const int row = rep.type() == Type::Specifier ? 0 : rep.type() == Type::Variability ? 1 : 2;
            const std::uint64_t v = rep.payload() & 0xFFFFFFFFu;
            if (!rep.isInlined() || v > 2)
                corrupt("bad enumerant");
            return VtValue(TfToken(NAMES[row][v]));
        }
        default:
            throw std::runtime_error("USD crate value type " + std::to_string(int(rep.type())) + " is not supported");
        }
    }

    // ---- Composite fields -------------------------------------------------------------------

    template <class Item, class F> SdfListOp<Item> listOp(const Field& field, Type type, F&& item) {
        expectType(field, type);
        ByteReader in = at(field.rep, "list op");
        SdfListOp<Item> op;
        const auto header = in.read<std::uint8_t>();
        auto list = [&](std::uint8_t bit) {
            std::vector<Item> items;
            if ((header & bit) == 0)
                return items;
            const std::uint64_t count = in.readCount(4);
            mLimits.takeItems(count, sizeof(Item), "list op");
            items.reserve(count);
            for (std::uint64_t i = 0; i < count; ++i)
                items.push_back(item(in));
            return items;
        };
        // The calls below follow the order of the lists in the file, and each moves the same
        // reader forward. They must not be reordered to match the struct.
        op.isExplicit = (header & LISTOP_EXPLICIT) != 0;
        op.explicitItems = list(LISTOP_EXPLICIT_ITEMS);
        op.addedItems = list(LISTOP_ADDED);
        op.prependedItems = list(LISTOP_PREPENDED);
        op.appendedItems = list(LISTOP_APPENDED);
        op.deletedItems = list(LISTOP_DELETED);
        // The model keeps no reordering; as in text, it stands for appended items.
        std::vector<Item> ordered = list(LISTOP_ORDERED);
        if (op.appendedItems.empty())
            op.appendedItems = std::move(ordered);
        return op;
    }

    SdfListOp<SdfPath> pathListOp(const Field& field) {
        return listOp<SdfPath>(field, Type::PathListOp, [&](ByteReader& in) { return path(in.read<std::uint32_t>()); });
    }

    // Reads one reference or payload. References have a layer offset in all accepted versions,
    // payloads from 0.8 on; below that the bytes are not there and the offset keeps its default.
    SdfReference referenceItem(ByteReader& in, bool reference) {
        SdfReference r;
        r.assetPath = std::string(string(in.read<std::uint32_t>()));
        r.primPath = path(in.read<std::uint32_t>());
        if (reference || mVersion.atLeast(0, 8)) {
            r.layerOffset.offset = in.read<double>();
            r.layerOffset.scale = in.read<double>();
        }
        // The result is thrown away, but the dictionary has to be read to bring the reader to the
        // next item of the list.
        if (reference)
            dictionaryAt(in, 1); // custom data, which the model does not keep
        return r;
    }

    SdfListOp<SdfPayload> payloads(const Field& field) {
        // The field may hold a single payload and not a list op. It becomes an explicit list with
        // that one item, so the rest of the code sees one form.
        if (field.rep.type() == Type::Payload && !field.rep.isArray()) {
            ByteReader in = at(field.rep, "payload");
            SdfListOp<SdfPayload> op;
            op.isExplicit = true;
            op.explicitItems.push_back(referenceItem(in, false));
            return op;
        }
        return listOp<SdfPayload>(field, Type::PayloadListOp, [&](ByteReader& in) { return referenceItem(in, false); });
    }

    // Names are made canonical here because child() looks them up by index, and paths() stored
    // canonical indexes. Without this, a repeated token text would miss its path.
    std::vector<std::uint32_t> tokenVector(const Field& field) {
        expectType(field, Type::TokenVector);
        std::vector<std::uint32_t> result = indexVector(field.rep, "token vector");
        for (std::uint32_t& t : result)
            t = mCanonical[tokenIndex(t, "token vector")];
        return result;
    }

    template <class T> T plainField(const Field& field) {
        if (field.rep.isArray() || field.rep.type() != CrateTypeOf<T>::value)
            wrongType(field);
        return scalar<T>(field.rep);
    }
    // Accepts whatever arithmetic type the file used, so metersPerUnit may be stored as a float, a
    // double or an integer. Values of other types are refused.
    double numberField(const Field& field) {
        const VtValue v = value(field.rep, 0);
        double result = 0;
        const bool number = std::visit(
            [&](const auto& held) {
                using T = std::decay_t<decltype(held)>;
                if constexpr (std::is_arithmetic_v<T>) {
                    result = static_cast<double>(held);
                    return true;
                }
                return false;
            },
            v.storage());
        if (!number)
            wrongType(field);
        return result;
    }
    std::uint32_t enumerant(const Field& field, Type type) {
        expectType(field, type);
        const std::uint64_t v = field.rep.payload() & 0xFFFFFFFFu;
        if (!field.rep.isInlined() || v > 2)
            corrupt("field \"" + std::string(field.name) + "\" has a bad enumerant");
        return static_cast<std::uint32_t>(v);
    }

    // ---- The layer model --------------------------------------------------------------------

    const Spec& specAt(std::uint32_t path, SpecType type, const std::string& what) {
        const std::uint32_t index = path < mSpecOfPath.size() ? mSpecOfPath[path] : NO_PATH;
        if (index == NO_PATH || mSpecs[index].type != type)
            corrupt("no " + what + " spec");
        if (mSpecUsed[index])
            corrupt("a " + what + " spec is used twice");
        mSpecUsed[index] = true;
        return mSpecs[index];
    }
    // The token must be canonical, as the keys of both maps are. A name in a child list without a
    // path in the tree is an error and not skipped.
    std::uint32_t child(std::uint32_t parent, std::uint32_t token, bool property, const char* what) {
        const auto& children = property ? mPropertyChildren : mPrimChildren;
        const auto it = children.find((std::uint64_t(parent) << 32) | token);
        if (it == children.end())
            corrupt(std::string("no path for the ") + what + " \"" + std::string(mTokens[token]).substr(0, 200) + "\"");
        return it->second;
    }
    // For names put together from parts, which have no index at hand. mTokenIndex gives the first
    // index of a text, which is the canonical one that child() expects.
    std::uint32_t childByText(std::uint32_t parent, const std::string& text, const char* what) {
        const auto it = mTokenIndex.find(text);
        if (it == mTokenIndex.end())
            corrupt(std::string("no path for the ") + what + " \"" + text.substr(0, 200) + "\"");
        return child(parent, it->second, false, what);
    }

    SdfLayerData layer() {
        if (mRootPath == NO_PATH)
            corrupt("no paths");
        SdfLayerData layer;
        const Spec& root = specAt(mRootPath, SpecType::PseudoRoot, "pseudo-root");
        // The lists are collected first and used after the loop. Fields may come in any order, so
        // the offsets could precede the sub-layers they belong to, and the children are read once
        // the layer's own fields are complete.
        std::vector<std::uint32_t> children;
        std::vector<std::string> subLayers;
        std::vector<SdfLayerOffset> offsets;
        for (const Field& f : fieldsOf(root)) {
            if (f.name == "primChildren")
                children = tokenVector(f);
            else if (f.name == "documentation")
                layer.doc = plainField<std::string>(f);
            else if (f.name == "metersPerUnit")
                layer.metersPerUnit = numberField(f);
            else if (f.name == "upAxis")
                layer.upAxis = plainField<TfToken>(f);
            else if (f.name == "defaultPrim")
                layer.defaultPrim = plainField<TfToken>(f);
            else if (f.name == "customLayerData")
                layer.customLayerData = dictionary(f.rep, 0);
            else if (f.name == "subLayers") {
                expectType(f, Type::StringVector);
                for (const std::uint32_t s : indexVector(f.rep, "sub-layers"))
                    subLayers.emplace_back(string(s));
            } else if (f.name == "subLayerOffsets") {
                expectType(f, Type::LayerOffsetVector);
                ByteReader in = at(f.rep, "layer offsets");
                const std::uint64_t count = in.readCount(16);
                for (std::uint64_t i = 0; i < count; ++i) {
                    SdfLayerOffset o;
                    o.offset = in.read<double>();
                    o.scale = in.read<double>();
                    offsets.push_back(o);
                }
            } else {
                // Fields without a member of their own keep their name as the key, and their
                // values take the types described at normalizeMetadata.
                const std::string key(f.name);
                layer.otherMetadata.emplace_back(key, normalizeMetadata(key, value(f.rep, 0)));
            }
        }
        // Offsets belong to sub-layers by position. With three sub-layers and one offset, the last
        // two get a default one, and offsets beyond the sub-layers are left out.
        for (std::size_t i = 0; i < subLayers.size(); ++i)
            layer.subLayers.push_back({subLayers[i], i < offsets.size() ? offsets[i] : SdfLayerOffset{}});
        for (const std::uint32_t name : children) {
            // The new prim is filled completely before the next one is added, so the reference
            // from back() is not in use when the vector grows.
            layer.rootPrims.emplace_back();
            prim(child(mRootPath, name, false, "prim"), layer.rootPrims.back(), SpecType::Prim, 1);
        }
        return layer;
    }

    // A prim or variant still to be read. The pointer leads into the lists of its parent's spec,
    // so those must not change size until it has been filled.
    struct Nested {
        std::uint32_t path;
        SdfPrimSpec* spec;
        SpecType type;
    };

    // Reads a prim or variant into `result`, already in its parent's list. Only the recursion
    // lives here, so its frames stay small 1,000 prims deep.
    void prim(std::uint32_t pathIndex, SdfPrimSpec& result, SpecType type, int depth) {
        if (depth > MAX_PRIM_DEPTH)
            tooDeep();
        // primSpec has finished with the lists of result when it returns, so the pointers stay
        // valid while the loop fills in one entry after another.
        for (const Nested& n : primSpec(pathIndex, result, type))
            prim(n.path, *n.spec, n.type, depth + 1);
    }
    // Kept out of line so that building the error text takes no room in the frames of prim().
    [[noreturn, gnu::noinline]] static void tooDeep() {
        corrupt("prims nested deeper than " + std::to_string(MAX_PRIM_DEPTH));
    }

    // The prim's own fields and properties; its variants and children, made in place, to read next.
    [[gnu::noinline]] std::vector<Nested> primSpec(std::uint32_t pathIndex, SdfPrimSpec& result, SpecType type) {
        std::vector<Nested> nested;
        const Spec& spec = specAt(pathIndex, type, type == SpecType::Prim ? "prim" : "variant");
        // The path element of a variant is the whole "{set=name}", so its name is not taken from
        // here. The caller's primSpec has already set it from the list of variants.
        const std::string_view name = mTokens[mPaths[pathIndex].token];
        if (type == SpecType::Prim) {
            if (!text::isIdentifier(name))
                corrupt("invalid prim name \"" + std::string(name).substr(0, 200) + "\"");
            result.name = std::string(name);
        }
        std::vector<std::uint32_t> children;
        std::vector<std::uint32_t> properties;
        std::vector<std::uint32_t> variantSets;
        // A prim spec without a specifier is an "over".
        if (type == SpecType::Prim)
            result.specifier = SdfSpecifier::OVER;
        for (const Field& f : fieldsOf(spec)) {
            const std::string_view n = f.name;
            if (n == "specifier") {
                // The value is checked for variants too, but just prims take it over.
                const std::uint32_t s = enumerant(f, Type::Specifier);
                if (type == SpecType::Prim)
                    result.specifier = s == 0 ? SdfSpecifier::DEF : s == 1 ? SdfSpecifier::OVER : SdfSpecifier::CLASS;
            } else if (n == "typeName") {
                result.typeName = plainField<TfToken>(f).GetString();
                if (!result.typeName.empty() && !text::isIdentifier(result.typeName))
                    corrupt("invalid prim type \"" + result.typeName.substr(0, 200) + "\"");
            } else if (n == "primChildren") {
                children = tokenVector(f);
            } else if (n == "properties") {
                properties = tokenVector(f);
            } else if (n == "variantSetChildren") {
                variantSets = tokenVector(f);
            } else if (n == "kind") {
                result.kind = plainField<TfToken>(f);
            } else if (n == "instanceable") {
                result.instanceable = plainField<bool>(f);
            } else if (n == "active") {
                result.active = plainField<bool>(f);
            } else if (n == "apiSchemas") {
                result.apiSchemas = listOp<TfToken>(
                    f, Type::TokenListOp, [&](ByteReader& in) { return TfToken(token(in.read<std::uint32_t>())); });
            } else if (n == "references") {
                result.references = listOp<SdfReference>(f, Type::ReferenceListOp,
                                                         [&](ByteReader& in) { return referenceItem(in, true); });
            } else if (n == "payload") {
                result.payloads = payloads(f);
            } else if (n == "inheritPaths") {
                result.inherits = pathListOp(f);
            } else if (n == "specializes") {
                result.specializes = pathListOp(f);
            } else if (n == "variantSetNames") {
                result.variantSetNames = listOp<std::string>(f, Type::StringListOp, [&](ByteReader& in) {
                    return std::string(string(in.read<std::uint32_t>()));
                });
            } else if (n == "variantSelection") {
                expectType(f, Type::VariantSelectionMap);
                ByteReader in = at(f.rep, "variant selections");
                const std::uint64_t count = in.readCount(8);
                for (std::uint64_t i = 0; i < count; ++i) {
                    std::string set(string(in.read<std::uint32_t>()));
                    result.variantSelections[std::move(set)] = std::string(string(in.read<std::uint32_t>()));
                }
            } else if (n == "customData") {
                result.customData = dictionary(f.rep, 0);
            } else if (n == "documentation") {
                result.otherMetadata.emplace_back("doc", VtValue(plainField<std::string>(f)));
            } else {
                const std::string key(n);
                result.otherMetadata.emplace_back(key, normalizeMetadata(key, value(f.rep, 0)));
            }
        }
        // Properties, variants and children are looked up after all fields have been read, as the
        // lists may come in any order. Properties are read at once, the others are left to the
        // caller.
        for (const std::uint32_t p : properties)
            property(child(pathIndex, p, true, "property"), result);
        for (const std::uint32_t s : variantSets) {
            const std::string setName(mTokens[s]);
            if (!text::isIdentifier(setName))
                corrupt("invalid variant set name \"" + setName.substr(0, 200) + "\"");
            // A variant set is a path element of its own, with nothing after the equals sign. The
            // set lod with the variant high has the elements {lod=} and {lod=high}, and both hang
            // directly under the prim, not one under the other.
            const std::uint32_t setPath = childByText(pathIndex, "{" + setName + "=}", "variant set");
            std::vector<std::uint32_t> variants;
            for (const Field& f : fieldsOf(specAt(setPath, SpecType::VariantSet, "variant set")))
                if (f.name == "variantChildren")
                    variants = tokenVector(f);
            result.variantSets.push_back({setName, {}});
            SdfVariantSetSpec& set = result.variantSets.back();
            set.variants.resize(variants.size());
            for (std::size_t i = 0; i < variants.size(); ++i) {
                set.variants[i].name = std::string(mTokens[variants[i]]);
                const std::uint32_t variantPath =
                    childByText(pathIndex, "{" + setName + "=" + set.variants[i].name + "}", "variant");
                // The pointer stays null for now, because adding the next set may move the sets
                // already in the list.
                nested.push_back({variantPath, nullptr, SpecType::Variant});
            }
        }
        // Pointers once every list has its size.
        std::size_t k = 0;
        // Visits the variants in the order in which they were added to nested, so counting k up is
        // enough to match them.
        for (SdfVariantSetSpec& set : result.variantSets)
            for (SdfPrimSpec& variant : set.variants)
                nested[k++].spec = &variant;
        // Sized before the addresses of its elements are taken, so it does not grow while they are
        // in use.
        result.children.resize(children.size());
        for (std::size_t i = 0; i < children.size(); ++i)
            nested.push_back({child(pathIndex, children[i], false, "prim"), &result.children[i], SpecType::Prim});
        return nested;
    }

    // Returns the value if it is a block or already fits the declared type. The one conversion is
    // for time codes, which may be stored as plain doubles, alone or in arrays: a double 24
    // becomes the time code 24. Other mismatches are errors.
    VtValue conform(VtValue v, const SdfValueTypeName& type, const std::string& name) {
        if (v.IsBlock() || holdsType(v, type))
            return v;
        if (type.GetRole() == ValueRole::TIMECODE) {
            if (v.IsHolding<double>())
                return VtValue(SdfTimeCode{v.Get<double>()});
            if (v.IsHolding<VtArray<double>>()) {
                VtArray<SdfTimeCode> items;
                for (const double d : v.Get<VtArray<double>>())
                    items.push_back({d});
                return VtValue(std::move(items));
            }
        }
        corrupt("the value of \"" + name.substr(0, 200) + "\" is not of type " + type.GetAsToken());
    }

    void property(std::uint32_t pathIndex, SdfPrimSpec& prim) {
        // The type is read before specAt is called, because a property may be of two types while
        // specAt wants a single one to compare with. specAt then marks the spec as used.
        const std::uint32_t index = mSpecOfPath[pathIndex];
        if (index == NO_PATH)
            corrupt("no property spec");
        const SpecType type = mSpecs[index].type;
        if (type != SpecType::Attribute && type != SpecType::Relationship)
            corrupt("a property that is no attribute or relationship");
        const Spec& spec = specAt(pathIndex, type, "property");
        const std::string name(mTokens[mPaths[pathIndex].token]);
        if (!text::isPropertyName(name))
            corrupt("invalid property name \"" + name.substr(0, 200) + "\"");
        bool custom = false;
        SdfVariability variability = SdfVariability::VARYING;
        MetadataList metadata;
        std::optional<SdfListOp<SdfPath>> paths;
        // The default and the samples are kept as representations, since the type name they must
        // fit may come later among the fields. They are decoded after the loop.
        std::optional<ValueRep> defaultRep;
        std::optional<ValueRep> samplesRep;
        std::optional<SdfValueTypeName> typeName;
        for (const Field& f : fieldsOf(spec)) {
            const std::string_view n = f.name;
            if (n == "custom") {
                custom = plainField<bool>(f);
            } else if (n == "variability") {
                // Relationships are always uniform; their text form does not say so.
                const bool uniform = enumerant(f, Type::Variability) != 0;
                if (type == SpecType::Attribute)
                    variability = uniform ? SdfVariability::UNIFORM : SdfVariability::VARYING;
            } else if (n == "targetChildren" || n == "connectionChildren") {
                // Given by the list ops.
            } else if (type == SpecType::Relationship && n == "targetPaths") {
                paths = pathListOp(f);
            } else if (type == SpecType::Attribute && n == "connectionPaths") {
                paths = pathListOp(f);
            } else if (type == SpecType::Attribute && n == "typeName") {
                const TfToken t = plainField<TfToken>(f);
                typeName = findValueTypeName(t.GetString());
                if (!typeName)
                    throw std::runtime_error("USD crate attribute type \"" + t.GetString().substr(0, 200) +
                                             "\" is not supported");
            } else if (type == SpecType::Attribute && n == "default") {
                defaultRep = f.rep;
            } else if (type == SpecType::Attribute && n == "timeSamples") {
                expectType(f, Type::TimeSamples);
                samplesRep = f.rep;
            } else if (n == "documentation") {
                metadata.emplace_back("doc", VtValue(plainField<std::string>(f)));
            } else {
                const std::string key(n);
                metadata.emplace_back(key, normalizeMetadata(key, value(f.rep, 0)));
            }
        }
        if (type == SpecType::Relationship) {
            SdfRelationshipSpec rel;
            rel.name = name;
            rel.custom = custom;
            rel.variability = variability;
            // Stays without a value if the spec has no target paths, which sets a merely declared
            // relationship apart from one with an empty list of targets.
            rel.targets = std::move(paths);
            rel.metadata = std::move(metadata);
            prim.properties.emplace_back(std::move(rel));
            return;
        }
        if (!typeName)
            corrupt("attribute \"" + name.substr(0, 200) + "\" without a type");
        SdfAttributeSpec attr;
        attr.name = name;
        attr.typeName = *typeName;
        attr.custom = custom;
        attr.variability = variability;
        attr.connections = std::move(paths);
        attr.metadata = std::move(metadata);
        if (defaultRep)
            attr.defaultValue = conform(value(*defaultRep, 0), *typeName, name);
        // Has to come after the type name is set, because timeSamples checks the values against
        // the type in attr.
        if (samplesRep)
            timeSamples(*samplesRep, attr);
        prim.properties.emplace_back(std::move(attr));
    }

    // The data starts with a distance to the representation of the times. Right behind that
    // representation stands a second distance, which leads to the number of values and their
    // representations, 8 bytes each. The calls have to keep this order, as they move one reader.
    void timeSamples(ValueRep rep, SdfAttributeSpec& attr) {
        ByteReader in = at(rep, "time samples");
        const VtValue times = value(nestedRep(in), 1);
        // The times may be stored as a double vector or as an array of doubles, since value()
        // makes the same type of both.
        if (!times.IsHolding<VtArray<double>>())
            corrupt("time samples without a list of times");
        jumpForward(in);
        const std::uint64_t count = in.readCount(8);
        const auto& t = times.Get<VtArray<double>>();
        // Must hold before the loop, which uses one index for both lists.
        if (count != t.size())
            corrupt("time samples: " + std::to_string(count) + " values for " + std::to_string(t.size()) + " times");
        for (std::uint64_t i = 0; i < count; ++i)
            attr.timeSamples[t[i]] = conform(value({in.read<std::uint64_t>()}, 1), attr.typeName, attr.name);
    }
};

} // namespace

// Looks at the leading magic alone, so a true result does not mean that the rest can be read.
// bootstrap() uses it after its own size check.
bool isUsdc(std::string_view bytes) {
    return bytes.starts_with(MAGIC);
}

// Throws if the file is malformed, of an unsupported version, or holds a value or attribute type
// that the model has no place for. No partly read layer is returned.
SdfLayerData readUsdc(std::string_view bytes) {
    return CrateReader(bytes).read();
}

} // namespace usdl
