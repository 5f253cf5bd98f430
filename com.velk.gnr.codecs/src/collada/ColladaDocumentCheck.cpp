// The document check: one SAX pass with libxml2 set up as the loader's parser is (SAX1 callbacks,
// entities replaced, no DTD, no external entity), so that it meets the elements, attributes and
// text pieces the loader meets. It keeps only what the rules need: the open elements, and per
// mesh and per effect the few facts the loader looks up later. The first refusal stops the parse.

#include "collada/ColladaDocumentCheck.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace collada {

namespace {

constexpr std::string_view NAMESPACE_14 = "http://www.collada.org/2005/11/COLLADASchema";
constexpr std::string_view NAMESPACE_15 = "http://www.collada.org/2008/03/COLLADASchema";

// A primitive whose count exceeds the values of its index lists by more than this is refused:
// the loader reserves `count` indices before it reads one.
constexpr std::uint64_t PRIMITIVE_COUNT_SLACK = std::uint64_t{1} << 16;

// The elements the rules look at; every other element is Other.
enum class Tag : std::uint8_t {
    Other,
    COLLADA,
    IDREF_array,
    Name_array,
    SIDREF_array,
    accessor,
    bind_vertex_input,
    bool_array,
    brep,
    convex_mesh,
    effect,
    extra,
    float_array,
    geometry,
    h,
    input,
    instance_image,
    instance_visual_scene,
    int_array,
    library, // every library_* but the animations'
    library_animations,
    profile_other, // every profile_* of an effect but the common one
    lines,
    linestrips,
    matrix,
    mesh,
    newparam,
    p,
    param,
    polygons,
    polylist,
    profile_COMMON,
    sampler2D,
    scale,
    scene,
    source,
    spline,
    surface,
    technique,
    technique_common,
    texture,
    token_array,
    translate,
    triangles,
    trifans,
    tristrips,
    vcount,
    vertices,
    Count
};

struct TagName {
    std::string_view name;
    Tag tag;
};

// Sorted by name (checked below).
constexpr std::array TAG_NAMES{
    TagName{"COLLADA", Tag::COLLADA},
    TagName{"IDREF_array", Tag::IDREF_array},
    TagName{"Name_array", Tag::Name_array},
    TagName{"SIDREF_array", Tag::SIDREF_array},
    TagName{"accessor", Tag::accessor},
    TagName{"bind_vertex_input", Tag::bind_vertex_input},
    TagName{"bool_array", Tag::bool_array},
    TagName{"brep", Tag::brep},
    TagName{"convex_mesh", Tag::convex_mesh},
    TagName{"effect", Tag::effect},
    TagName{"extra", Tag::extra},
    TagName{"float_array", Tag::float_array},
    TagName{"geometry", Tag::geometry},
    TagName{"h", Tag::h},
    TagName{"input", Tag::input},
    TagName{"instance_image", Tag::instance_image},
    TagName{"instance_visual_scene", Tag::instance_visual_scene},
    TagName{"int_array", Tag::int_array},
    TagName{"library_animations", Tag::library_animations},
    TagName{"lines", Tag::lines},
    TagName{"linestrips", Tag::linestrips},
    TagName{"matrix", Tag::matrix},
    TagName{"mesh", Tag::mesh},
    TagName{"newparam", Tag::newparam},
    TagName{"p", Tag::p},
    TagName{"param", Tag::param},
    TagName{"polygons", Tag::polygons},
    TagName{"polylist", Tag::polylist},
    TagName{"profile_COMMON", Tag::profile_COMMON},
    TagName{"sampler2D", Tag::sampler2D},
    TagName{"scale", Tag::scale},
    TagName{"scene", Tag::scene},
    TagName{"source", Tag::source},
    TagName{"spline", Tag::spline},
    TagName{"surface", Tag::surface},
    TagName{"technique", Tag::technique},
    TagName{"technique_common", Tag::technique_common},
    TagName{"texture", Tag::texture},
    TagName{"token_array", Tag::token_array},
    TagName{"translate", Tag::translate},
    TagName{"triangles", Tag::triangles},
    TagName{"trifans", Tag::trifans},
    TagName{"tristrips", Tag::tristrips},
    TagName{"vcount", Tag::vcount},
    TagName{"vertices", Tag::vertices},
};

constexpr bool sortedByName() {
    for (std::size_t i = 1; i < TAG_NAMES.size(); ++i)
        if (!(TAG_NAMES[i - 1].name < TAG_NAMES[i].name))
            return false;
    return true;
}
static_assert(sortedByName());

// The loader names elements by their local name.
std::string_view localName(const char* name) {
    std::string_view text(name);
    const std::size_t colon = text.rfind(':');
    return colon == std::string_view::npos ? text : text.substr(colon + 1);
}

Tag tagOf(std::string_view name) {
    const auto* at = std::lower_bound(TAG_NAMES.begin(), TAG_NAMES.end(), name,
                                      [](const TagName& entry, std::string_view n) { return entry.name < n; });
    if (at != TAG_NAMES.end() && at->name == name)
        return at->tag;
    if (name.rfind("library_", 0) == 0)
        return Tag::library;
    return name.rfind("profile_", 0) == 0 ? Tag::profile_other : Tag::Other;
}

bool isPrimitive(Tag tag) {
    switch (tag) {
    case Tag::triangles:
    case Tag::polylist:
    case Tag::polygons:
    case Tag::trifans:
    case Tag::tristrips:
    case Tag::lines:
    case Tag::linestrips:
        return true;
    default:
        return false;
    }
}

bool isMesh(Tag tag) {
    return tag == Tag::mesh || tag == Tag::convex_mesh;
}

bool isGeometricElement(Tag tag) {
    return isMesh(tag) || tag == Tag::spline || tag == Tag::brep;
}

bool isArray(Tag tag) {
    switch (tag) {
    case Tag::float_array:
    case Tag::int_array:
    case Tag::bool_array:
    case Tag::Name_array:
    case Tag::IDREF_array:
    case Tag::SIDREF_array:
    case Tag::token_array:
        return true;
    default:
        return false;
    }
}

// The kinds of element whose loader state a second one inside the first would replace: each
// primitive, geometric element or array stands for its family.
Tag stateKind(Tag tag) {
    if (isPrimitive(tag))
        return Tag::triangles;
    if (isGeometricElement(tag))
        return Tag::mesh;
    if (isArray(tag))
        return Tag::float_array;
    switch (tag) {
    case Tag::geometry:
    case Tag::source:
    case Tag::vertices:
    case Tag::effect:
    case Tag::profile_COMMON:
    case Tag::newparam:
    case Tag::sampler2D:
    case Tag::surface:
    case Tag::scene:
        return tag;
    case Tag::library:
    case Tag::library_animations:
        return Tag::library;
    default:
        return Tag::Other;
    }
}

// The values the loader stores of a transformation it writes by index (more go past its end);
// 0 for every other element.
std::uint64_t transformationValues(Tag tag) {
    switch (tag) {
    case Tag::matrix:
        return 16;
    case Tag::translate:
    case Tag::scale:
        return 3;
    default:
        return 0;
    }
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// An unsigned decimal number between white space, as the loader reads counts; nothing else.
std::optional<std::uint64_t> decimal(const char* text) {
    std::string_view s(text);
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    if (s.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// The id a reference names: what follows its first "#" (the loader looks sources up by the
// fragment alone).
std::string fragmentOf(const char* reference) {
    const char* hash = std::strchr(reference, '#');
    return hash == nullptr ? std::string() : std::string(hash + 1);
}

// Counts white-space separated values over text pieces (the start of each, without branches:
// arrays and index lists are most of a document's bytes).
struct ValueCounter {
    std::uint64_t values = 0;
    bool inValue = false;

    static bool space(char c) { return (c == ' ') | (c == '\t') | (c == '\n') | (c == '\r'); }

    void add(const char* text, std::size_t length) {
        if (length == 0)
            return;
        std::uint64_t starts = !inValue && !space(text[0]) ? 1 : 0;
        // In blocks whose byte sums cannot overflow, which the compiler can vectorise.
        for (std::size_t block = 1; block < length; block += 255) {
            const std::size_t blockEnd = std::min(length, block + 255);
            std::uint8_t blockStarts = 0;
            for (std::size_t i = block; i < blockEnd; ++i)
                blockStarts = static_cast<std::uint8_t>(blockStarts + (space(text[i - 1]) & !space(text[i])));
            starts += blockStarts;
        }
        values += starts;
        inValue = !space(text[length - 1]);
    }
    void end() { inValue = false; }
};

// A source of the mesh as the loader files it: only a source with an array, under its id.
struct SourceFacts {
    bool hasArray = false;
    std::uint64_t stride = 0; // what the last common accessor after the array set; 0 without one
};

struct VertexInput {
    std::string semantic;
    std::string source; // the fragment
};

struct MeshFacts {
    std::map<std::string, SourceFacts, std::less<>> sources; // closed sources, the first of an id
    std::vector<VertexInput> vertexInputs;
};

struct PrimitiveFacts {
    std::optional<std::uint64_t> count;
    std::optional<std::string> position;
    std::vector<std::string> divided; // TEXCOORD and COLOR sources: the loader divides by their stride
    bool inputsChanged = true;
    ValueCounter indexValues;
};

struct Sampler {
    bool hasImage = false;
    std::string source; // the text of its source, raw: the loader compares it so
};

struct Parameters {
    std::map<std::string, Sampler, std::less<>> samplers; // by newparam sid, the first of a sid
    std::set<std::string, std::less<>> surfaces;
};

struct EffectFacts {
    Parameters effect;
    Parameters profile;
    std::vector<std::string> textures; // samplers named by the profile's textures, extra ones too
};

struct Frame {
    Tag tag;
    bool opaque; // inside extra data: not read by the loader's parser
};

class Checker {
public:
    Checker(xmlParserCtxtPtr context, std::string_view document) : mContext(context), mDocument(document) {}

    DocumentCheck result() const { return mResult; }
    bool sawRoot() const { return mRootSeen; }

    static void onStart(void* user, const xmlChar* name, const xmlChar** attributes) {
        static_cast<Checker*>(user)->start(reinterpret_cast<const char*>(name),
                                           reinterpret_cast<const char**>(attributes));
    }
    static void onEnd(void* user, const xmlChar*) { static_cast<Checker*>(user)->end(); }
    static void onText(void* user, const xmlChar* text, int length) {
        static_cast<Checker*>(user)->text(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
    }
    static void onError(void* user, const char*, ...) { static_cast<Checker*>(user)->parseError(); }

private:
    bool stopped() const { return mResult.verdict != DocumentCheck::Verdict::Loadable; }

    void stop(DocumentCheck::Verdict verdict, std::string reason) {
        if (stopped())
            return;
        mResult.verdict = verdict;
        mResult.reason = std::move(reason);
        xmlStopParser(mContext);
    }

    void refuse(const std::string& what) {
        stop(DocumentCheck::Verdict::Damaged,
             "COLLADA document check: line " + std::to_string(xmlSAX2GetLineNumber(mContext)) + ": " + what);
    }

    void parseError() {
        if (stopped())
            return;
        const ::xmlError& error = mContext->lastError;
        std::string message = error.message != nullptr ? error.message : "XML error";
        while (!message.empty() && isSpace(message.back()))
            message.pop_back();
        std::string reason = "COLLADA parsing error: line " + std::to_string(error.line) + ": " + message;
        // Before the root the loader has read nothing: it answers with its version failure.
        stop(mRootSeen ? DocumentCheck::Verdict::Damaged : DocumentCheck::Verdict::NotCollada, std::move(reason));
    }

    static const char* attribute(const char** attributes, std::string_view name) {
        for (const char** a = attributes; a != nullptr && a[0] != nullptr; a += 2)
            if (name == a[0])
                return a[1] != nullptr ? a[1] : "";
        return nullptr;
    }

    // What the loader needs on its element; false when refused.
    bool required(const char** attributes, std::string_view element, std::string_view name) {
        if (attribute(attributes, name) != nullptr)
            return true;
        refuse(std::string(element) + " without " + std::string(name));
        return false;
    }

    // Where the parser stands in the document's bytes.
    std::optional<std::size_t> position() const {
        const long consumed = xmlByteConsumed(mContext);
        if (consumed <= 0 || static_cast<std::size_t>(consumed) > mDocument.size())
            return std::nullopt;
        return static_cast<std::size_t>(consumed);
    }

    // At a start tag (the parser stands on its closing ">" or "/>"): where it begins (no "<"
    // stands inside a tag).
    std::optional<std::size_t> startTagBegin() const {
        const std::optional<std::size_t> at = position();
        if (!at)
            return std::nullopt;
        const std::size_t begin = mDocument.rfind('<', *at);
        return begin == std::string_view::npos ? std::nullopt : std::optional<std::size_t>(begin);
    }

    // At the end of an element (the parser stands past its end tag): the position past its ">".
    std::optional<std::size_t> tagEnd() const {
        const std::optional<std::size_t> at = position();
        if (!at || mDocument[*at - 1] != '>')
            return std::nullopt;
        return at;
    }

    // At the start tag of a part the decoder does not read (none open yet): where it begins, if the
    // document's bytes there are the tag's (not so in a two-byte encoding).
    void beginUnread(std::string_view qualified) {
        if (mUnreadBegin)
            return;
        mUnreadBegin = startTagBegin();
        if (mUnreadBegin && mDocument.compare(*mUnreadBegin + 1, qualified.size(), qualified) != 0)
            mUnreadBegin.reset();
        if (!mUnreadBegin)
            mResult.unlocatedParts = true;
        mUnreadDepth = mStack.size();
    }

    // The open element `depth` steps below the innermost (0: the innermost).
    Tag openTag(std::size_t depth) const {
        return depth < mStack.size() ? mStack[mStack.size() - 1 - depth].tag : Tag::Other;
    }
    bool opaque() const { return !mStack.empty() && mStack.back().opaque; }

    void root(const char* name, const char** attributes) {
        mRootSeen = true;
        bool collada = false;
        // The first namespace of either version decides, as for the loader.
        for (const char** a = attributes; a != nullptr && a[0] != nullptr && !collada && localName(name) == "COLLADA";
             a += 2) {
            const std::string_view key(a[0]);
            if ((key == "xmlns" || key.rfind("xmlns:", 0) == 0) && a[1] != nullptr &&
                (NAMESPACE_14 == a[1] || NAMESPACE_15 == a[1])) {
                collada = true;
                mVersion15 = NAMESPACE_15 == a[1];
            }
        }
        // The loader reads nothing of another root.
        if (!collada)
            stop(DocumentCheck::Verdict::NotCollada, "");
    }

    void start(const char* name, const char** attributes) {
        if (stopped())
            return;
        const std::string_view local = localName(name);
        const Tag tag = tagOf(local);
        if (!mRootSeen) {
            root(name, attributes);
            ++mOpenOfKind[static_cast<std::size_t>(stateKind(tag))];
            mStack.push_back({tag, false});
            return;
        }
        // Extra data and profile techniques hold any content; the loader's parser hands it on.
        const bool inOpaque =
            opaque() || tag == Tag::extra || (tag == Tag::technique && attribute(attributes, "profile") != nullptr);
        if (!inOpaque) {
            open(tag, local, name, attributes);
            ++mOpenOfKind[static_cast<std::size_t>(stateKind(tag))];
        } else if (tag == Tag::texture && mInProfile) {
            extraTexture(attributes);
        }
        mStack.push_back({tag, inOpaque});
    }

    // `name` is the element's local name, `qualified` its name as written.
    void open(Tag tag, std::string_view name, std::string_view qualified, const char** attributes) {
        const Tag up = openTag(0);
        // The loader reads elements by name wherever they stand: a document inside the document,
        // a library inside another or a state-keeping element inside one of its kind would start
        // the loader's state again inside the first.
        if (tag == Tag::COLLADA || ((tag == Tag::library || tag == Tag::library_animations) && mStack.size() != 1)) {
            refuse("a " + std::string(name) + " below the root");
            return;
        }
        const Tag kind = stateKind(tag);
        if (kind != Tag::Other && mOpenOfKind[static_cast<std::size_t>(kind)] > 0) {
            refuse("a " + std::string(name) + " inside an element of its kind");
            return;
        }
        // The loader keeps one mesh per geometry and one array per source: it drops the first
        // of two without freeing it.
        if (isGeometricElement(tag) && up == Tag::geometry && ++mGeometricElements > 1) {
            refuse("a geometry of more than one mesh, convex_mesh, spline or brep");
            return;
        }
        if (isArray(tag) && up == Tag::source && ++mSourceArrays > 1) {
            refuse("a source of more than one array");
            return;
        }
        if (tag == Tag::instance_visual_scene && up == Tag::scene && ++mSceneInstances > 1) {
            refuse("a scene of more than one instance_visual_scene");
            return;
        }
        switch (tag) {
        case Tag::library_animations:
            beginUnread(qualified);
            break;
        case Tag::profile_other:
            if (up == Tag::effect)
                beginUnread(qualified);
            break;
        case Tag::geometry:
            mGeometricElements = 0;
            break;
        case Tag::scene:
            mSceneInstances = 0;
            break;
        case Tag::input:
            if (required(attributes, "an input", "semantic") && required(attributes, "an input", "source"))
                input(attribute(attributes, "semantic"), attribute(attributes, "source"));
            break;
        case Tag::bind_vertex_input:
            required(attributes, "a bind_vertex_input", "semantic");
            break;
        case Tag::param:
            if (up == Tag::accessor)
                required(attributes, "an accessor param", "type");
            break;
        case Tag::matrix:
        case Tag::translate:
        case Tag::scale:
            mTransformationValues = ValueCounter();
            break;
        case Tag::float_array:
            // The loader reserves `count` values of an array of a source before it reads one.
            if (up != Tag::source)
                break;
            if (required(attributes, "a float_array", "count")) {
                mArrayCount = decimal(attribute(attributes, "count"));
                if (!mArrayCount)
                    refuse("a float_array count that is not a decimal number");
                mArrayValues = ValueCounter();
            }
            if (mOpenSource)
                mOpenSource->hasArray = true;
            break;
        case Tag::int_array:
            if (up == Tag::source && mOpenSource)
                mOpenSource->hasArray = true;
            break;
        case Tag::accessor:
            // The loader sets a source's stride only once its array has begun.
            if (up == Tag::technique_common && openTag(1) == Tag::source && mOpenSource && mOpenSource->hasArray) {
                const char* stride = attribute(attributes, "stride");
                mOpenSource->stride = stride == nullptr ? 1 : decimal(stride).value_or(0);
            }
            break;
        case Tag::source:
            mSourceArrays = 0;
            if (isMesh(up) && mMesh) {
                const char* id = attribute(attributes, "id");
                mOpenSourceId = id != nullptr ? id : "";
                mOpenSource = SourceFacts();
            }
            break;
        case Tag::mesh:
        case Tag::convex_mesh:
            mMesh = MeshFacts();
            break;
        case Tag::p:
            if (mPrimitive && (isPrimitive(up) || openTag(1) == Tag::polygons))
                indexList();
            break;
        case Tag::effect:
            mEffect = EffectFacts();
            break;
        case Tag::profile_COMMON:
            if (up == Tag::effect && mEffect) {
                mInProfile = true;
                mEffect->profile = Parameters();
                mEffect->textures.clear();
            }
            break;
        case Tag::newparam:
            if (mEffect && (up == Tag::effect || (up == Tag::profile_COMMON && mInProfile))) {
                const char* sid = attribute(attributes, "sid");
                mNewparam = sid != nullptr ? sid : "";
                mNewparamInProfile = up == Tag::profile_COMMON;
            }
            break;
        case Tag::sampler2D:
            if (up == Tag::newparam && mNewparam)
                mSampler = Sampler();
            break;
        case Tag::instance_image:
            // A sampler's image is of 1.5 only: the 1.4 parser does not read it.
            if (up == Tag::sampler2D && mSampler && mVersion15) {
                const char* url = attribute(attributes, "url");
                mSampler->hasImage = url != nullptr && *url != '\0';
            }
            break;
        case Tag::texture:
            if (mInProfile && required(attributes, "a texture", "texture"))
                texture(attribute(attributes, "texture"));
            break;
        default:
            if (isPrimitive(tag) && isMesh(up) && mMesh) {
                mPrimitive = PrimitiveFacts();
                // The loader reads any count (one beyond 64 bits wraps round to a huge one).
                if (const char* count = attribute(attributes, "count")) {
                    mPrimitive->count = decimal(count);
                    if (!mPrimitive->count)
                        refuse("a primitive count that is not a decimal number");
                }
            }
            break;
        }
    }

    void input(const char* semantic, const char* source) {
        const Tag up = openTag(0);
        if (up == Tag::vertices && mMesh) {
            mMesh->vertexInputs.push_back({semantic, fragmentOf(source)});
            return;
        }
        if (!isPrimitive(up) || !mPrimitive || !mMesh)
            return;
        const std::string_view s(semantic);
        if (s == "VERTEX") {
            // The loader puts the vertices' inputs in its place.
            if (mMesh->vertexInputs.empty()) {
                refuse("a VERTEX input before the mesh's vertices have an input");
                return;
            }
            for (const VertexInput& v : mMesh->vertexInputs)
                primitiveInput(v.semantic, v.source);
        } else {
            primitiveInput(s, fragmentOf(source));
        }
    }

    void primitiveInput(std::string_view semantic, const std::string& source) {
        if (semantic == "POSITION" && !mPrimitive->position)
            mPrimitive->position = source;
        else if (semantic == "TEXCOORD" || semantic == "COLOR")
            mPrimitive->divided.push_back(source);
        mPrimitive->inputsChanged = true;
    }

    // The loader reads the primitive's inputs and sources at an index list.
    void indexList() {
        PrimitiveFacts& primitive = *mPrimitive;
        if (!primitive.inputsChanged)
            return;
        primitive.inputsChanged = false;
        if (!primitive.position) {
            refuse("a primitive without a position input");
            return;
        }
        const auto positions = mMesh->sources.find(*primitive.position);
        if (positions == mMesh->sources.end()) {
            refuse("positions naming '" + *primitive.position + "', no source with an array read before them");
            return;
        }
        if (positions->second.stride != 3) {
            refuse("positions of stride " + std::to_string(positions->second.stride) + ", not 3");
            return;
        }
        for (const std::string& source : primitive.divided) {
            const auto found = mMesh->sources.find(source);
            if (found != mMesh->sources.end() && found->second.stride == 0) {
                refuse("an input naming '" + source + "', a source of stride 0");
                return;
            }
        }
    }

    const Sampler* findSampler(std::string_view sid) const {
        for (const Parameters* level : {&mEffect->profile, &mEffect->effect}) {
            const auto found = level->samplers.find(sid);
            if (found != level->samplers.end())
                return &found->second;
        }
        return nullptr;
    }

    void texture(const char* sid) {
        if (!mEffect)
            return;
        // The loader looks the sampler up when it meets the texture.
        if (findSampler(sid) == nullptr) {
            refuse("a texture naming '" + std::string(sid) + "', no sampler2D parameter of its effect");
            return;
        }
        mEffect->textures.emplace_back(sid);
    }

    void extraTexture(const char** attributes) {
        if (mEffect)
            if (const char* sid = attribute(attributes, "texture"))
                mEffect->textures.emplace_back(sid);
    }

    // The loader fills the profile's sampler array: a sampler without an image needs its surface
    // (a parameter of 1.4 only: the 1.5 parser reads no surface).
    void endProfile() {
        for (const std::string& sid : mEffect->textures) {
            const Sampler* sampler = findSampler(sid);
            if (sampler == nullptr || sampler->hasImage)
                continue;
            if (mVersion15) {
                refuse("sampler '" + sid + "' without an image");
                return;
            }
            if (mEffect->profile.surfaces.count(sampler->source) == 0 &&
                mEffect->effect.surfaces.count(sampler->source) == 0) {
                refuse("sampler '" + sid + "' naming '" + sampler->source + "', no surface parameter of its effect");
                return;
            }
        }
        mInProfile = false;
    }

    void text(const char* text, std::size_t length) {
        if (stopped() || mStack.empty() || opaque())
            return;
        switch (mStack.back().tag) {
        case Tag::float_array:
            if (mArrayCount)
                mArrayValues.add(text, length);
            break;
        case Tag::matrix:
        case Tag::translate:
        case Tag::scale:
            mTransformationValues.add(text, length);
            break;
        case Tag::p:
        case Tag::h:
        case Tag::vcount:
            if (mPrimitive)
                mPrimitive->indexValues.add(text, length);
            break;
        case Tag::source:
            if (mSampler && openTag(1) == Tag::sampler2D)
                mSampler->source.append(text, length);
            break;
        default:
            break;
        }
    }

    void end() {
        if (stopped() || mStack.empty())
            return;
        const Frame frame = mStack.back();
        mStack.pop_back();
        if (frame.opaque)
            return;
        --mOpenOfKind[static_cast<std::size_t>(stateKind(frame.tag))];
        const Tag up = openTag(0);
        switch (frame.tag) {
        case Tag::library_animations:
        case Tag::profile_other:
            if (mUnreadBegin && mUnreadDepth == mStack.size()) {
                if (const std::optional<std::size_t> end = tagEnd())
                    mResult.unreadParts.emplace_back(*mUnreadBegin, *end);
                else
                    mResult.unlocatedParts = true;
                mUnreadBegin.reset();
            }
            break;
        case Tag::matrix:
        case Tag::translate:
        case Tag::scale:
            if (mTransformationValues.values > transformationValues(frame.tag))
                refuse(std::string(frame.tag == Tag::matrix  ? "a matrix"
                                   : frame.tag == Tag::scale ? "a scale"
                                                             : "a translate") +
                       " of " + std::to_string(mTransformationValues.values) + " values");
            break;
        case Tag::float_array:
            if (mArrayCount && *mArrayCount != mArrayValues.values)
                refuse("a float_array count of " + std::to_string(*mArrayCount) + " for " +
                       std::to_string(mArrayValues.values) + " values");
            mArrayCount.reset();
            break;
        case Tag::source:
            if (isMesh(up) && mMesh && mOpenSource) {
                if (mOpenSource->hasArray)
                    mMesh->sources.emplace(mOpenSourceId, *mOpenSource);
                mOpenSource.reset();
            }
            break;
        case Tag::mesh:
        case Tag::convex_mesh:
            mMesh.reset();
            mPrimitive.reset();
            break;
        case Tag::p:
        case Tag::h:
        case Tag::vcount:
            if (mPrimitive)
                mPrimitive->indexValues.end();
            break;
        case Tag::effect:
            mEffect.reset();
            break;
        case Tag::profile_COMMON:
            if (mEffect && mInProfile)
                endProfile();
            break;
        case Tag::newparam:
            mNewparam.reset();
            break;
        case Tag::sampler2D:
            // The loader keeps the first sampler of a sid and loses a second without freeing it.
            if (mSampler && mNewparam && mEffect) {
                Parameters& level = mNewparamInProfile ? mEffect->profile : mEffect->effect;
                if (!level.samplers.emplace(*mNewparam, *mSampler).second) {
                    refuse("a second sampler2D parameter '" + *mNewparam + "'");
                    return;
                }
            }
            mSampler.reset();
            break;
        case Tag::surface:
            if (up == Tag::newparam && mNewparam && mEffect) {
                Parameters& level = mNewparamInProfile ? mEffect->profile : mEffect->effect;
                level.surfaces.insert(*mNewparam);
            }
            break;
        default:
            if (isPrimitive(frame.tag) && mPrimitive && isMesh(up)) {
                const std::uint64_t values = mPrimitive->indexValues.values;
                if (mPrimitive->count && *mPrimitive->count > values + PRIMITIVE_COUNT_SLACK)
                    refuse("a primitive count of " + std::to_string(*mPrimitive->count) + " for " +
                           std::to_string(values) + " index values");
                mPrimitive.reset();
            }
            break;
        }
    }

    xmlParserCtxtPtr mContext;
    DocumentCheck mResult;
    bool mRootSeen = false;
    bool mVersion15 = false; // the loader's 1.5 parser, else its 1.4 one
    std::vector<Frame> mStack;
    int mGeometricElements = 0; // of the open geometry
    int mSourceArrays = 0;      // of the open source
    int mSceneInstances = 0;    // visual scenes the scene instantiates
    std::array<int, static_cast<std::size_t>(Tag::Count)>
        mOpenOfKind{}; // open elements of each kind, outside extra data
    std::string_view mDocument;
    std::optional<std::size_t> mUnreadBegin; // of the open part the decoder does not read
    std::size_t mUnreadDepth = 0;            // the open elements around it

    std::optional<std::uint64_t> mArrayCount; // of the open float_array, when readable
    ValueCounter mArrayValues;
    ValueCounter mTransformationValues; // of the open matrix, translate or scale

    std::optional<MeshFacts> mMesh;
    std::string mOpenSourceId;
    std::optional<SourceFacts> mOpenSource;
    std::optional<PrimitiveFacts> mPrimitive;

    std::optional<EffectFacts> mEffect;
    bool mInProfile = false;
    std::optional<std::string> mNewparam; // the sid of the open parameter of the effect or its profile
    bool mNewparamInProfile = false;
    std::optional<Sampler> mSampler;
};

} // namespace

void blankUnreadParts(std::string& document, const DocumentCheck& check) {
    for (const auto& [begin, end] : check.unreadParts)
        for (std::size_t i = begin; i < end && i < document.size(); ++i)
            if (document[i] != '\n' && document[i] != '\r')
                document[i] = ' ';
}

std::optional<std::string> documentInUTF8(std::string_view document) {
    xmlInitParser();
    // Read as the check reads it (no network, entity references kept for the loader to meet).
    const xmlDocPtr tree = xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, nullptr,
                                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (tree == nullptr)
        return std::nullopt;
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(tree, &text, &size, "UTF-8");
    xmlFreeDoc(tree);
    if (text == nullptr)
        return std::nullopt;
    std::string utf8(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
    xmlFree(text);
    return utf8;
}

DocumentCheck checkDocument(std::string_view document) {
    xmlInitParser();
    // An empty buffer gives no context: the loader then reads no element either.
    xmlParserCtxtPtr context = xmlCreateMemoryParserCtxt(document.data(), static_cast<int>(document.size()));
    if (context == nullptr) {
        DocumentCheck none;
        none.verdict = DocumentCheck::Verdict::NotCollada;
        return none;
    }

    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.startElement = &Checker::onStart;
    handler.endElement = &Checker::onEnd;
    handler.characters = &Checker::onText;
    handler.error = &Checker::onError;
    handler.fatalError = &Checker::onError;

    Checker checker(context, document);
    if (context->sax != reinterpret_cast<xmlSAXHandlerPtr>(&xmlDefaultSAXHandler))
        xmlFree(context->sax);
    context->sax = &handler;
    context->userData = &checker;
    context->replaceEntities = 1;
    context->linenumbers = 1;
    context->validate = 0;
    xmlParseDocument(context);
    context->sax = nullptr;
    if (context->myDoc != nullptr) {
        xmlFreeDoc(context->myDoc);
        context->myDoc = nullptr;
    }
    xmlFreeParserCtxt(context);

    DocumentCheck result = checker.result();
    // No element at all (an empty or foreign text): the loader finds no version.
    if (result.verdict == DocumentCheck::Verdict::Loadable && !checker.sawRoot())
        result.verdict = DocumentCheck::Verdict::NotCollada;
    return result;
}

} // namespace collada
