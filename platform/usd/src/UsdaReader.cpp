/*
 * Turns USDA text into an SdfLayerData in one pass by recursive descent, with the lexer's
 * one-token lookahead deciding each branch. Scene structure is written straight into the specs
 * being built, while most values first become an untyped Node tree that is then converted, either
 * to a declared value type or by guessing from how the value is written. Everything shares the
 * single lexer, so the order of calls is the grammar: a method must consume exactly its own tokens
 * before the next one runs. A syntax or conversion error throws with its position and abandons the
 * whole layer, whereas an unknown metadata key only posts a warning. Nesting of prims and of
 * values is counted and capped, because both are read by recursion.
 */
#include "usdl/UsdaReader.h"

#include "UsdaLexer.h"

#include "usdl/Diagnostics.h"
#include "usdl/TextFormat.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <set>

namespace usdl {

namespace {

using usda::Lexer;
using usda::Token;
using usda::TokenKind;

// The metadata keys USD defines that the model keeps as other entries; any other key is kept too,
// with a warning.
const std::set<std::string_view> LAYER_KEYS = {"colorConfiguration",
                                               "colorManagementSystem",
                                               "comment",
                                               "endFrame",
                                               "endTimeCode",
                                               "expressionVariables",
                                               "framePrecision",
                                               "framesPerSecond",
                                               "kilogramsPerUnit",
                                               "owner",
                                               "playbackMode",
                                               "relocates",
                                               "sessionOwner",
                                               "startFrame",
                                               "startTimeCode",
                                               "timeCodesPerSecond"};
// Only keys that primMetadata() has no branch of its own for are looked up here, which is why
// "kind", "references" or "customData" are absent. A key given its own branch there no longer
// needs an entry.
const std::set<std::string_view> PRIM_KEYS = {"assetInfo",
                                              "clipSets",
                                              "clips",
                                              "colorSpace",
                                              "comment",
                                              "displayGroupOrder",
                                              "displayName",
                                              "doc",
                                              "documentation",
                                              "hidden",
                                              "payloadAssetDependencies",
                                              "permission",
                                              "prefixSubstitutions",
                                              "sdrMetadata",
                                              "suffixSubstitutions",
                                              "symmetricPeer",
                                              "symmetryArguments",
                                              "symmetryFunction"};
// propertyMetadata() has no branches for particular keys and looks up each one here, so
// "customData" is listed, unlike in the prim set. A missing entry costs a warning, not the value.
const std::set<std::string_view> PROPERTY_KEYS = {
    "allowedTokens",        "assetInfo",   "bindMaterialAs", "colorSpace",        "comment",
    "connectability",       "customData",  "displayGroup",   "displayName",       "doc",
    "documentation",        "elementSize", "hidden",         "interpolation",     "permission",
    "renderType",           "sdrMetadata", "symmetricPeer",  "symmetryArguments", "symmetryFunction",
    "unauthoredValuesIndex"};

// A value as written, before its type is known.
struct Node {
    // NAME also covers the bare words true, false, inf and nan, whose meaning depends on the type
    // asked for later. The word None is the exception: node() gives it the kind NONE at once.
    enum Kind { NUMBER, STRING, ASSET, PATH, NAME, TUPLE, LIST, DICT, NONE } kind = NONE;
    // Kept for containers too, where it is the opening bracket, so a conversion that fails later
    // can still report the position of the value.
    Token token; // where it starts; the text of a scalar
    // Filled for TUPLE and LIST only. A DICT uses `dictionary` instead, whose entries are already
    // converted because each one declares its type in the text.
    std::vector<Node> items;
    VtDictionary dictionary;
};

// Holds no state besides the lexer, and reading moves that forward only, so a Parser can read its
// layer once.
class Parser {
public:
    Parser(std::string_view text, const std::string& file) : mLexer(text, file) {}

    // The layer's metadata can stand only before the first prim, since "(" is tested once. From
    // then on everything up to the end of the text must be a prim, and prim() rejects any other
    // token.
    SdfLayerData layer() {
        SdfLayerData layer;
        if (mLexer.peek().is('('))
            layerMetadata(layer);
        while (mLexer.peek().kind != TokenKind::END) {
            // The empty spec is placed first and filled in place. The reference from back() stays
            // good because rootPrims does not grow again until prim() returns. Root prims have
            // depth 1.
            layer.rootPrims.emplace_back();
            prim(layer.rootPrims.back(), 1);
        }
        return layer;
    }

private:
    Lexer mLexer;

    [[noreturn]] void fail(const Token& at, const std::string& what) { mLexer.fail(at, what); }

    // Unknown metadata is kept, and said so.
    void checkKey(const Token& key, const std::set<std::string_view>& known) const {
        // A known key passes silently. In both cases the caller goes on to store the value, so
        // this check never loses data.
        if (known.count(key.text) == 0)
            TfDiagnosticMgr::GetInstance().PostWarning(mLexer.position(key) + ": unknown metadata \"" + key.text +
                                                       "\" kept");
    }

    // Returns the token it took so that a caller can report a later error at that bracket, as the
    // depth checks on "{" do.
    Token expectPunct(char c) {
        Token token = mLexer.next();
        if (!token.is(c))
            fail(token, std::string("expected '") + c + "'" + found(token));
        return token;
    }
    static std::string found(const Token& token) {
        return token.kind == TokenKind::END ? ", found the end of the file" : ", found \"" + token.text + "\"";
    }
    Token expectName() {
        Token token = mLexer.next();
        if (token.kind != TokenKind::NAME)
            fail(token, "expected a name" + found(token));
        return token;
    }
    Token expectString() {
        Token token = mLexer.next();
        if (token.kind != TokenKind::STRING)
            fail(token, "expected a string" + found(token));
        return token;
    }
    // Consumes the token only when it matches. That makes it both the test for optional
    // punctuation and the end condition of the list loops, which rely on a failed try leaving the
    // token for the next reader.
    bool takePunct(char c) {
        if (!mLexer.peek().is(c))
            return false;
        mLexer.next();
        return true;
    }

    // Values as written.
    Node node(int depth) {
        // Reads one complete value with no knowledge of its type. `depth` is the number of
        // containers already around it, so callers outside any value pass 0.
        Token token = mLexer.next();
        Node n;
        n.token = token;
        switch (token.kind) {
        case TokenKind::NUMBER:
            n.kind = Node::NUMBER;
            return n;
        case TokenKind::STRING:
            n.kind = Node::STRING;
            return n;
        case TokenKind::ASSET:
            n.kind = Node::ASSET;
            return n;
        case TokenKind::PATH:
            n.kind = Node::PATH;
            return n;
        case TokenKind::NAME:
            n.kind = token.text == "None" ? Node::NONE : Node::NAME;
            return n;
        default:
            break;
        }
        if (token.is('(') || token.is('[')) {
            // Each nested bracket is one more level of recursion, so the limit is tested before
            // descending. Otherwise a long run of "[" could exhaust the stack.
            if (depth >= MAX_VALUE_DEPTH)
                fail(token, "values nested deeper than " + std::to_string(MAX_VALUE_DEPTH));
            const char close = token.is('(') ? ')' : ']';
            n.kind = token.is('(') ? Node::TUPLE : Node::LIST;
            // The closing bracket is tried before each item, which allows both an empty list and a
            // trailing comma: "[1, 2,]" gives two items, because after the second comma "]" ends
            // the loop. Without a comma the next token has to be the closing bracket.
            while (!takePunct(close)) {
                n.items.push_back(node(depth + 1));
                if (!takePunct(',')) {
                    Token end = mLexer.next();
                    if (!end.is(close))
                        fail(end, std::string("expected ',' or '") + close + "'" + found(end));
                    break;
                }
            }
            return n;
        }
        if (token.is('{')) {
            if (depth >= MAX_VALUE_DEPTH)
                fail(token, "values nested deeper than " + std::to_string(MAX_VALUE_DEPTH));
            n.kind = Node::DICT;
            // Dictionary entries name their types, so they are converted here and not left as
            // nodes for the caller.
            n.dictionary = dictionaryBody(depth + 1);
            return n;
        }
        fail(token, "expected a value" + found(token));
    }

    // After "{": "type key = value" lines up to "}".
    VtDictionary dictionaryBody(int depth) {
        // The opening "{" must have been taken already. `depth` counts this dictionary itself, so
        // values inside can be read with node(depth) unchanged. A repeated key keeps its last
        // value.
        VtDictionary result;
        while (!takePunct('}')) {
            const Token type = expectName();
            bool array = false;
            if (takePunct('[')) {
                expectPunct(']');
                array = true;
            }
            // A key may be quoted, which allows names that are not identifiers, such as string "my
            // key" = "x".
            Token key = mLexer.next();
            if (key.kind != TokenKind::NAME && key.kind != TokenKind::STRING)
                fail(key, "expected a dictionary key" + found(key));
            expectPunct('=');
            // Nested dictionaries recurse directly instead of going through node() and typed(), as
            // typed() has no conversion to a dictionary. The depth limit therefore has to be
            // repeated here.
            if (type.text == "dictionary" && !array) {
                const Token open = expectPunct('{');
                if (depth >= MAX_VALUE_DEPTH)
                    fail(open, "values nested deeper than " + std::to_string(MAX_VALUE_DEPTH));
                result[key.text] = VtValue(dictionaryBody(depth + 1));
            } else {
                const auto typeName = findValueTypeName(array ? type.text + "[]" : type.text);
                if (!typeName)
                    fail(type, "unknown value type \"" + type.text + (array ? "[]" : "") + "\"");
                result[key.text] = typed(node(depth), *typeName);
            }
            takePunct(';');
        }
        return result;
    }

    // Conversions of written values to a type.
    template <class T> T number(const Node& n) {
        // inf and nan may arrive as names as well as numbers, so both kinds are let through. For
        // an integer type they then fail in from_chars, which reports "expected an integer".
        if (n.kind != Node::NUMBER && !(n.kind == Node::NAME && (n.token.text == "inf" || n.token.text == "nan")))
            fail(n.token, "expected a number" + found(n.token));
        std::string_view text = n.token.text;
        if constexpr (std::is_floating_point_v<T>) {
            if (text == "inf" || text == "+inf")
                return std::numeric_limits<T>::infinity();
            if (text == "-inf")
                return -std::numeric_limits<T>::infinity();
            if (text == "nan")
                return std::numeric_limits<T>::quiet_NaN();
        }
        // std::from_chars accepts a leading "-" but not a "+", so "+5" would fail unless the sign
        // were dropped here.
        if (!text.empty() && text.front() == '+')
            text.remove_prefix(1);
        T value{};
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        if (result.ec == std::errc::result_out_of_range) {
            if constexpr (std::is_floating_point_v<T>) {
                // Beyond the type's range: infinity or zero, as a float field reads it.
                const bool negative = text.front() == '-';
                // The sign of the exponent tells overflow from underflow. As a float, "1e50" has
                // no "-" after the "e" and becomes infinity, while "-1e-50" has one and becomes
                // negative zero.
                const bool tiny =
                    text.find_first_of("eE") != std::string_view::npos && text[text.find_first_of("eE") + 1] == '-';
                return tiny ? (negative ? -T(0) : T(0))
                            : (negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity());
            }
            fail(n.token, "number out of range: " + n.token.text.substr(0, 40));
        }
        // from_chars stops at the first character it cannot use and still reports success, so the
        // end pointer must be compared as well. Without that, "1.5" read as an int would quietly
        // become 1.
        if (result.ec != std::errc() || result.ptr != text.data() + text.size())
            fail(n.token,
                 "expected " + std::string(std::is_floating_point_v<T> ? "a number" : "an integer") + found(n.token));
        return value;
    }
    // Accepts true and false as well as 0 and 1; any other number is an error and is not taken as
    // true.
    bool boolean(const Node& n) {
        if (n.kind == Node::NAME && (n.token.text == "true" || n.token.text == "false"))
            return n.token.text == "true";
        const int value = number<int>(n);
        if (value != 0 && value != 1)
            fail(n.token, "expected a bool");
        return value == 1;
    }
    // Returns a reference into `n`, so the node must outlive its use. The size must match exactly:
    // (1, 2) is refused for a three-component vector and is not padded.
    const std::vector<Node>& tuple(const Node& n, std::size_t size) {
        if (n.kind != Node::TUPLE || n.items.size() != size)
            fail(n.token, "expected a tuple of " + std::to_string(size));
        return n.items;
    }
    // Half values are parsed as float and then narrowed, because std::from_chars is not used on
    // GfHalf itself.
    template <class T> T element(const Node& n) {
        if constexpr (std::is_same_v<T, GfHalf>)
            return GfHalf(number<float>(n));
        else
            return number<T>(n);
    }

    // Picks the written form from T at compile time. Vectors, matrices and quaternions are
    // recognised by their members rather than by a list of type names, so another type with the
    // same members would be read without a change here.
    template <class T> T scalar(const Node& n) {
        if constexpr (std::is_same_v<T, bool>)
            return boolean(n);
        else if constexpr (std::is_same_v<T, std::uint8_t>) {
            // Read through a wider type so that 300 gets the uchar message. A negative number
            // fails earlier, since from_chars takes no minus sign for an unsigned type.
            const unsigned value = number<unsigned>(n);
            if (value > 255)
                fail(n.token, "number out of range for uchar");
            return static_cast<std::uint8_t>(value);
        } else if constexpr (std::is_same_v<T, SdfTimeCode>)
            return SdfTimeCode{number<double>(n)};
        else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, TfToken>) {
            if (n.kind != Node::STRING)
                fail(n.token, "expected a string" + found(n.token));
            return T(n.token.text);
        } else if constexpr (std::is_same_v<T, SdfAssetPath>) {
            if (n.kind != Node::ASSET)
                fail(n.token, "expected an asset path" + found(n.token));
            return SdfAssetPath{n.token.text};
        } else if constexpr (requires {
                                 T::dimension;
                                 T::values;
                             }) {
            T value;
            const auto& items = tuple(n, T::dimension);
            for (std::size_t i = 0; i < T::dimension; ++i)
                value[i] = element<typename decltype(value.values)::value_type>(items[i]);
            return value;
        } else if constexpr (requires {
                                 T::dimension;
                                 T::rows;
                             }) {
            // A matrix is a tuple of row tuples, and both levels are checked for size: a dimension
            // of 2 needs ((1, 0), (0, 1)), where the first inner tuple becomes value[0].
            T value;
            const auto& rows = tuple(n, T::dimension);
            for (std::size_t r = 0; r < T::dimension; ++r) {
                const auto& row = tuple(rows[r], T::dimension);
                for (std::size_t c = 0; c < T::dimension; ++c)
                    value[r][c] = number<double>(row[c]);
            }
            return value;
        } else if constexpr (requires {
                                 T::real;
                                 T::imaginary;
                             }) {
            // The real part is written first: (1, 0, 0, 0) gives real 1 and a zero imaginary part.
            // The loop reads items 1 to 3 into components 0 to 2.
            T value;
            const auto& items = tuple(n, 4);
            value.real = element<decltype(value.real)>(items[0]);
            for (std::size_t i = 0; i < 3; ++i)
                value.imaginary[i] = element<decltype(value.real)>(items[i + 1]);
            return value;
        } else {
            return element<T>(n);
        }
    }

    // Converts a node to the declared type. None is handled before the type is looked at, so it is
    // accepted for every type and becomes a value block.
    VtValue typed(const Node& n, const SdfValueTypeName& type) {
        if (n.kind == Node::NONE)
            return VtValue(SdfValueBlock{});
        // Only the C++ type held by this default matters, not its content. The visit turns the
        // run-time type name into the compile-time T that scalar() needs.
        const VtValue prototype = defaultValueOf(type);
        return std::visit(
            [&](const auto& held) -> VtValue {
                using T = std::decay_t<decltype(held)>;
                if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, SdfValueBlock> ||
                              std::is_same_v<T, std::shared_ptr<const VtDictionary>>) {
                    fail(n.token, "a value of no type");
                } else if constexpr (requires { typename T::value_type; } && !std::is_same_v<T, std::string>) {
                    if (n.kind != Node::LIST)
                        fail(n.token, "expected an array" + found(n.token));
                    // Each item is converted on its own, so float[] with [1, 2] calls
                    // scalar<float> twice. A wrong item is reported at its own position, not at
                    // the start of the array.
                    T items;
                    items.reserve(n.items.size());
                    for (const Node& item : n.items)
                        items.push_back(scalar<typename T::value_type>(item));
                    return VtValue(std::move(items));
                } else {
                    return VtValue(scalar<T>(n));
                }
            },
            prototype.storage());
    }

    // Metadata values without a declared type.
    VtValue untyped(const Node& n, const std::string& key) {
        // For these keys a string is free text and stays a std::string; under any other key it
        // becomes a TfToken. Code reading such metadata back has to ask for the matching type.
        static const std::set<std::string> STRING_KEYS{"doc", "comment", "documentation", "displayName",
                                                       "displayGroup"};
        switch (n.kind) {
        case Node::NONE:
            return VtValue(SdfValueBlock{});
        case Node::STRING:
            return STRING_KEYS.count(key) != 0 ? VtValue(n.token.text) : VtValue(TfToken(n.token.text));
        case Node::ASSET:
            return VtValue(SdfAssetPath{n.token.text});
        case Node::NAME:
            if (n.token.text == "true" || n.token.text == "false")
                return VtValue(n.token.text == "true");
            // The names left that can convert are inf and nan; any other bare word fails inside
            // number() with "expected a number".
            return VtValue(number<double>(n));
        case Node::NUMBER: {
            const std::string& text = n.token.text;
            // A point, an exponent, or the "n" of inf and nan marks a floating value. Anything
            // else is tried as an integer first, so that 3 stays an integer while 3.0 becomes a
            // double.
            if (text.find_first_of(".eEn") == std::string::npos) {
                std::int64_t value = 0;
                // The added 0 or 1 steps over a leading "+", which from_chars would refuse.
                const auto r = std::from_chars(text.data() + (text[0] == '+'), text.data() + text.size(), value);
                if (r.ec == std::errc() && r.ptr == text.data() + text.size()) {
                    // The narrowest fit wins: 2147483647 is held as 32 bits and 2147483648 as 64
                    // bits. A number too large even for 64 bits falls through to the double below.
                    if (value >= std::numeric_limits<std::int32_t>::min() &&
                        value <= std::numeric_limits<std::int32_t>::max())
                        return VtValue(static_cast<std::int32_t>(value));
                    return VtValue(value);
                }
            }
            return VtValue(number<double>(n));
        }
        case Node::DICT:
            return VtValue(n.dictionary);
        case Node::LIST: {
            // The first item decides the type of the whole list, so a list that mixes strings and
            // numbers fails at the first item that differs. An empty list has nothing to go by and
            // becomes an array of doubles.
            if (!n.items.empty() && n.items[0].kind == Node::STRING) {
                VtArray<TfToken> items;
                for (const Node& item : n.items)
                    items.push_back(scalar<TfToken>(item));
                return VtValue(std::move(items));
            }
            VtArray<double> items;
            for (const Node& item : n.items)
                items.push_back(number<double>(item));
            return VtValue(std::move(items));
        }
        default:
            fail(n.token, "unsupported metadata value for \"" + key + "\"");
        }
    }

    // List-op prefixes.
    enum class Edit { EXPLICIT, DELETE, ADD, PREPEND, APPEND, REORDER };
    // Consumes a prefix word only if there is one. Without it the edit is EXPLICIT, meaning the
    // written list is the whole value.
    Edit editPrefix() {
        const Token& t = mLexer.peek();
        Edit edit = Edit::EXPLICIT;
        if (t.isName("delete"))
            edit = Edit::DELETE;
        else if (t.isName("add"))
            edit = Edit::ADD;
        else if (t.isName("prepend"))
            edit = Edit::PREPEND;
        else if (t.isName("append"))
            edit = Edit::APPEND;
        else if (t.isName("reorder"))
            edit = Edit::REORDER;
        if (edit != Edit::EXPLICIT)
            mLexer.next();
        return edit;
    }
    // Sets the list belonging to one edit and leaves the others alone, so "delete" and "prepend"
    // statements for the same field add up in one list op. Repeating the same edit replaces its
    // earlier items.
    template <class T> void apply(SdfListOp<T>& op, Edit edit, std::vector<T> items) {
        switch (edit) {
        case Edit::EXPLICIT:
            op.isExplicit = true;
            op.explicitItems = std::move(items);
            return;
        case Edit::DELETE:
            op.deletedItems = std::move(items);
            return;
        case Edit::ADD:
            op.addedItems = std::move(items);
            return;
        case Edit::PREPEND:
            op.prependedItems = std::move(items);
            return;
        case Edit::APPEND:
        case Edit::REORDER:
            op.appendedItems = std::move(items);
            return;
        }
    }
    // One item or a bracketed list of them; None for an empty explicit list.
    template <class F> auto items(F item) -> std::vector<decltype(item())> {
        // `item` reads one element from the lexer, and its return type fixes the element type of
        // the vector. It is called only where an element must start, so it should throw on
        // anything else.
        std::vector<decltype(item())> result;
        // None yields no items, just as "[]" does. With no prefix, apply() still marks the list op
        // explicit, which keeps an authored empty list distinct from no list at all.
        if (mLexer.peek().isName("None")) {
            mLexer.next();
            return result;
        }
        if (!takePunct('[')) {
            result.push_back(item());
            return result;
        }
        while (!takePunct(']')) {
            result.push_back(item());
            if (!takePunct(',')) {
                expectPunct(']');
                break;
            }
        }
        return result;
    }
    SdfPath path() {
        const Token token = mLexer.next();
        if (token.kind != TokenKind::PATH)
            fail(token, "expected a path" + found(token));
        // An std::invalid_argument from SdfPath carries no place in the text, so it is rethrown as
        // a positioned error at the path token.
        try {
            return SdfPath(token.text);
        } catch (const std::invalid_argument& e) {
            fail(token, e.what());
        }
    }
    SdfLayerOffset layerOffset() {
        // The parenthesis is optional and so is each field in it: without them the defaults of
        // SdfLayerOffset stand. With (offset = 10; scale = 2) both are replaced.
        SdfLayerOffset offset;
        if (!takePunct('('))
            return offset;
        while (!takePunct(')')) {
            const Token key = expectName();
            expectPunct('=');
            const double value = number<double>(node(0));
            if (key.text == "offset")
                offset.offset = value;
            else if (key.text == "scale")
                offset.scale = value;
            else
                fail(key, "unknown layer offset field \"" + key.text + "\"");
            takePunct(';');
        }
        return offset;
    }
    SdfReference reference() {
        SdfReference result;
        // Takes an asset, a path, or an asset followed by a path, but not neither. With a path
        // alone, assetPath stays as constructed. `t` refers to the lexer's own lookahead token, so
        // it is not used after the token has been taken.
        const Token& t = mLexer.peek();
        if (t.kind == TokenKind::ASSET)
            result.assetPath = mLexer.next().text;
        else if (t.kind != TokenKind::PATH)
            fail(t, "expected a reference" + found(t));
        if (mLexer.peek().kind == TokenKind::PATH)
            result.primPath = path();
        result.layerOffset = layerOffset();
        return result;
    }

    void layerMetadata(SdfLayerData& layer) {
        expectPunct('(');
        while (!takePunct(')')) {
            if (mLexer.peek().kind == TokenKind::STRING) {
                // A lone string is the layer's doc.
                layer.doc = mLexer.next().text;
                continue;
            }
            // Sublayers are read directly because an asset may be followed by an offset, as in
            // @a.usda@ (offset = 10). node() would stop at that "(" and demand a comma or "]".
            const Token key = expectName();
            expectPunct('=');
            if (key.text == "subLayers") {
                expectPunct('[');
                while (!takePunct(']')) {
                    const Token asset = mLexer.next();
                    if (asset.kind != TokenKind::ASSET)
                        fail(asset, "expected an asset path" + found(asset));
                    layer.subLayers.push_back({asset.text, layerOffset()});
                    if (!takePunct(',')) {
                        expectPunct(']');
                        break;
                    }
                }
                continue;
            }
            // The value is read before the key is examined, so an unknown key's value is consumed
            // too and reading can go on after it.
            const Node value = node(0);
            if (key.text == "doc")
                layer.doc = scalar<std::string>(value);
            else if (key.text == "metersPerUnit")
                layer.metersPerUnit = number<double>(value);
            else if (key.text == "upAxis")
                layer.upAxis = scalar<TfToken>(value);
            else if (key.text == "defaultPrim")
                layer.defaultPrim = scalar<TfToken>(value);
            else if (key.text == "customLayerData") {
                if (value.kind != Node::DICT)
                    fail(value.token, "expected a dictionary");
                layer.customLayerData = value.dictionary;
            } else {
                // Stored as a list of pairs, so a key written twice is kept twice, in the order
                // written.
                checkKey(key, LAYER_KEYS);
                layer.otherMetadata.emplace_back(key.text, untyped(value, key.text));
            }
        }
    }

    void primMetadata(SdfPrimSpec& prim) {
        // The caller has already taken the "(", unlike in layerMetadata() and propertyMetadata(),
        // which take it themselves. Prims and variants share this method.
        while (!takePunct(')')) {
            if (mLexer.peek().kind == TokenKind::STRING) {
                prim.otherMetadata.emplace_back("doc", VtValue(mLexer.next().text));
                continue;
            }
            const Edit edit = editPrefix();
            const Token key = expectName();
            expectPunct('=');
            const std::string& k = key.text;
            // The fields that allow list edits read their items straight from the lexer, since one
            // reference may span an asset, a path and an offset, which a single Node cannot hold.
            // They must be tested before the branch that rejects an edit prefix.
            if (k == "apiSchemas") {
                apply(prim.apiSchemas, edit, items([&] { return TfToken(expectString().text); }));
            } else if (k == "references") {
                apply(prim.references, edit, items([&] { return reference(); }));
            } else if (k == "payload") {
                apply(prim.payloads, edit, items([&] { return reference(); }));
            } else if (k == "inherits") {
                apply(prim.inherits, edit, items([&] { return path(); }));
            } else if (k == "specializes") {
                apply(prim.specializes, edit, items([&] { return path(); }));
            } else if (k == "variantSets") {
                apply(prim.variantSetNames, edit, items([&] { return expectString().text; }));
            } else if (edit != Edit::EXPLICIT) {
                fail(key, "\"" + k + "\" takes no list edit");
            } else {
                const Node value = node(0);
                if (k == "kind")
                    prim.kind = scalar<TfToken>(value);
                else if (k == "instanceable")
                    prim.instanceable = boolean(value);
                else if (k == "active")
                    prim.active = boolean(value);
                else if (k == "customData") {
                    if (value.kind != Node::DICT)
                        fail(value.token, "expected a dictionary");
                    prim.customData = value.dictionary;
                } else if (k == "variants") {
                    if (value.kind != Node::DICT)
                        fail(value.token, "expected a dictionary");
                    for (const auto& [set, selection] : value.dictionary) {
                        // The selections come from a dictionary whose entries declare their own
                        // type, so the text must say string shade = "red". An entry declared as
                        // another type is refused even if it was written in quotes.
                        if (!selection.IsHolding<std::string>())
                            fail(value.token, "a variant selection is a string");
                        prim.variantSelections[set] = selection.Get<std::string>();
                    }
                } else {
                    checkKey(key, PRIM_KEYS);
                    prim.otherMetadata.emplace_back(k, untyped(value, k));
                }
            }
            takePunct(';');
        }
    }

    MetadataList propertyMetadata() {
        // Having no parenthesis is normal and gives an empty list. A lone string is filed under
        // "doc", the same key that the written-out form uses.
        MetadataList list;
        if (!takePunct('('))
            return list;
        while (!takePunct(')')) {
            if (mLexer.peek().kind == TokenKind::STRING) {
                list.emplace_back("doc", VtValue(mLexer.next().text));
                continue;
            }
            const Token key = expectName();
            expectPunct('=');
            checkKey(key, PROPERTY_KEYS);
            list.emplace_back(key.text, untyped(node(0), key.text));
            takePunct(';');
        }
        return list;
    }

    // Reads a prim into `result`, which the caller has placed in its list already: nothing of a
    // prim's size lives on the stack of the recursion, which goes 1,000 prims deep.
    void prim(SdfPrimSpec& result, int depth) {
        {
            // The enclosing block ends the tokens' lives before body() recurses, so their strings
            // are not held once for each nesting level.
            const Token specifier = expectName();
            if (depth > MAX_PRIM_DEPTH)
                fail(specifier, "prims nested deeper than " + std::to_string(MAX_PRIM_DEPTH));
            if (specifier.text == "def")
                result.specifier = SdfSpecifier::DEF;
            else if (specifier.text == "over")
                result.specifier = SdfSpecifier::OVER;
            else if (specifier.text == "class")
                result.specifier = SdfSpecifier::CLASS;
            else
                fail(specifier, "expected def, over or class" + found(specifier));
            // The type is optional, as in def "A" against def Mesh "A". Since the prim's name is
            // always quoted, a bare name here can only be the type.
            if (mLexer.peek().kind == TokenKind::NAME)
                result.typeName = mLexer.next().text;
            const Token name = expectString();
            if (!text::isIdentifier(name.text))
                fail(name, "invalid prim name \"" + name.text + "\"");
            result.name = name.text;
        }
        if (takePunct('('))
            primMetadata(result);
        expectPunct('{');
        body(result, depth);
    }

    // After "{" of a prim or variant: properties, variant sets and children up to "}".
    void body(SdfPrimSpec& prim, int depth) {
        // Each round handles one statement, chosen from its first token without consuming it.
        // Whatever is not a prim or a variant set is taken to be a property.
        while (!takePunct('}')) {
            const Token& t = mLexer.peek();
            // Tested here so that a missing brace is reported as such; otherwise the end of the
            // text would reach property() and be reported as a missing name.
            if (t.kind == TokenKind::END)
                fail(t, "expected '}'" + found(t));
            if (t.isName("def") || t.isName("over") || t.isName("class")) {
                // The parent's list is not touched again until this child is read.
                prim.children.emplace_back();
                // The parameter `prim` hides the method of the same name, hence the explicit
                // this->.
                this->prim(prim.children.back(), depth + 1);
                continue;
            }
            if (t.isName("variantSet")) {
                mLexer.next();
                variantSet(prim, depth);
                continue;
            }
            property(prim);
        }
    }

    void variantSet(SdfPrimSpec& prim, int depth) {
        // Built locally and moved into the prim once complete. A variant is stored as an
        // SdfPrimSpec, so it can carry metadata, properties, children and further variant sets
        // through the same methods as a prim.
        SdfVariantSetSpec set;
        set.name = expectString().text;
        expectPunct('=');
        expectPunct('{');
        while (!takePunct('}')) {
            set.variants.emplace_back();
            SdfPrimSpec& variant = set.variants.back();
            variant.name = expectString().text;
            if (takePunct('('))
                primMetadata(variant);
            const Token open = expectPunct('{');
            // A variant counts as a level of its own, because body() recurses for it too: in a
            // prim at depth 1 the variant's body has depth 2 and a child prim inside it depth 3.
            if (depth + 1 > MAX_PRIM_DEPTH)
                fail(open, "prims nested deeper than " + std::to_string(MAX_PRIM_DEPTH));
            body(variant, depth + 1);
        }
        prim.variantSets.push_back(std::move(set));
    }

    // Lets several statements about one property, such as a default and then its time samples,
    // fill a single spec. An attribute and a relationship of the same name do not match each
    // other. The reference is good only until prim.properties grows again.
    template <class Spec> Spec& findOrAdd(SdfPrimSpec& prim, const std::string& name) {
        for (SdfPropertySpec& property : prim.properties)
            if (auto* spec = std::get_if<Spec>(&property); spec != nullptr && spec->name == name)
                return *spec;
        Spec spec;
        spec.name = name;
        prim.properties.emplace_back(std::move(spec));
        return std::get<Spec>(prim.properties.back());
    }

    void property(SdfPrimSpec& prim) {
        const Edit edit = editPrefix();
        bool custom = false;
        SdfVariability variability = SdfVariability::VARYING;
        // The qualifiers may come in any order and may repeat; the last one naming a variability
        // wins. "config" is stored as uniform.
        while (true) {
            const Token& t = mLexer.peek();
            if (t.isName("custom"))
                custom = true;
            else if (t.isName("uniform") || t.isName("config"))
                variability = SdfVariability::UNIFORM;
            else if (t.isName("varying"))
                variability = SdfVariability::VARYING;
            else
                break;
            mLexer.next();
        }
        const Token type = expectName();
        if (type.text == "rel") {
            const Token name = expectName();
            if (!text::isPropertyName(name.text))
                fail(name, "invalid property name \"" + name.text + "\"");
            SdfRelationshipSpec& rel = findOrAdd<SdfRelationshipSpec>(prim, name.text);
            // Once a statement has said custom it stays so, while the variability is taken from
            // the latest statement.
            rel.custom = rel.custom || custom;
            rel.variability = variability;
            if (takePunct('=')) {
                // `targets` stays empty for a relationship that is only declared, so "rel x" can
                // be told from "rel x = None", which creates an explicit list with no items.
                if (!rel.targets)
                    rel.targets.emplace();
                apply(*rel.targets, edit, items([&] { return path(); }));
            }
            MetadataList metadata = propertyMetadata();
            rel.metadata.insert(rel.metadata.end(), metadata.begin(), metadata.end());
            return;
        }
        bool array = false;
        if (takePunct('[')) {
            expectPunct(']');
            array = true;
        }
        const auto typeName = findValueTypeName(array ? type.text + "[]" : type.text);
        if (!typeName)
            fail(type, "unknown value type \"" + type.text + (array ? "[]" : "") + "\"");
        const Token name = expectName();
        if (!text::isPropertyName(name.text))
            fail(name, "invalid property name \"" + name.text + "\"");
        SdfAttributeSpec& attr = findOrAdd<SdfAttributeSpec>(prim, name.text);
        attr.typeName = *typeName;
        attr.custom = attr.custom || custom;
        attr.variability = variability;
        // One statement sets either a field after "." or the default after "=", never both. Since
        // findOrAdd() returns the same spec again, a later statement can supply the other.
        if (takePunct('.')) {
            const Token field = expectName();
            expectPunct('=');
            if (field.text == "connect") {
                if (!attr.connections)
                    attr.connections.emplace();
                apply(*attr.connections, edit, items([&] { return path(); }));
            } else if (field.text == "timeSamples") {
                expectPunct('{');
                while (!takePunct('}')) {
                    const double time = number<double>(node(0));
                    expectPunct(':');
                    // The right side of an assignment is evaluated first, so a value that fails to
                    // convert leaves no entry behind. In {1: 0.5, 2: None} the second sample
                    // becomes a value block, and a repeated time keeps its last value.
                    attr.timeSamples[time] = typed(node(0), *typeName);
                    if (!takePunct(',')) {
                        expectPunct('}');
                        break;
                    }
                }
            } else {
                fail(field, "unknown attribute field \"" + field.text + "\"");
            }
        } else if (takePunct('=')) {
            attr.defaultValue = typed(node(0), *typeName);
        }
        MetadataList metadata = propertyMetadata();
        // Appended and not replaced, because an earlier statement about the same attribute may
        // have brought metadata of its own.
        attr.metadata.insert(attr.metadata.end(), metadata.begin(), metadata.end());
    }
};

} // namespace

SdfLayerData readUsda(std::string_view text, const std::string& file) {
    // Must come first: the parser treats the header line as a comment and would not notice a wrong
    // one, and binary data would fail with a misleading syntax error instead of the message meant
    // for it.
    usda::checkHeader(text, file);
    return Parser(text, file).layer();
}

} // namespace usdl
