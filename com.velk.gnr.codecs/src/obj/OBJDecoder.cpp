/*
 * Turns the text of an OBJ file into one geometry: a single pass over the statements gathers
 * coordinates, faces and names, and a closing step resolves the material library and assembles the
 * meshes. DecodeState carries all of this through the pass; coordinate lists are global to the
 * file, while each ProtoMesh lists the global indices its faces use and numbers them locally
 * through the LocalIndexTables. Materials are noted by name during the pass and looked up at the
 * end, so a library statement may come after the faces that need it. The two query builders serve
 * the second and third attempt at finding the library.
 */
#include "obj/OBJDecoder.h"

#include "obj/OBJTextReader.h"

#include "common/AssetReferences.h"

#include "gnrx/DataBackend.h"
#include "gnrx/GeometryBuilder.h"
#include "gnrx/Material.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/MeshBuilder.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/StatusException.h"

#include "util/base/StringConversion.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace {

// Stands for "no material named yet" in the same field and maps as real names, so faces before the
// first usemtl need no special case until assembleMesh.
const std::string DEFAULT_MATERIAL = "@@@default@@@";
const std::wstring NAME_KEY = L"name";

// The mesh under construction for one group. The global-to-local index maps are shared by all
// meshes (LocalIndexTable): only the current mesh receives faces, so one table per kind, stamped
// with the mesh's ordinal, holds exactly what per-mesh maps would.
struct ProtoMesh {
    virtual ~ProtoMesh() = default;

    gnrx::MeshBuilder builder;
    // readGroup starts a new mesh only when this is above zero, and decode leaves out meshes where
    // it stayed zero.
    std::uint32_t faceCount = 0;
    // Gives a name's position in materialNames. The two must grow together, as that position is
    // the material index stored with the faces.
    std::unordered_map<std::string, std::uint32_t> materialIndices;
    std::vector<std::string> materialNames; // in order of first use
    // The position in this list is the local index. If faces use the global indices 7, 2, 7, the
    // list becomes 7, 2 and the faces get 0, 1, 0.
    std::vector<std::uint32_t> vertices;    // global indices in order of first use
    std::vector<std::uint32_t> uvs;
    std::vector<std::uint32_t> normals;
};

// Global index to the current mesh's local index: a dense table whose entries are valid only
// when stamped with the current mesh's ordinal.
class LocalIndexTable {
public:
    // Returns the local index of global in the mesh with this stamp, and appends global to list on
    // its first use. The caller has checked that global is below globalCount, so the resize makes
    // room for it. The list must be the current mesh's own for this kind, since its size gives the
    // next local index.
    std::uint32_t localIndex(std::uint32_t global, std::uint32_t meshStamp, std::vector<std::uint32_t>& list,
                             std::size_t globalCount) {
        if (global >= mStamp.size()) {
            // New slots get stamp 0, which no mesh has because stamps start at 1.
            mStamp.resize(globalCount, 0);
            mLocal.resize(globalCount, 0);
        }
        // An entry left by an earlier mesh carries another stamp and counts as absent, so a new
        // group needs no clearing of the table.
        if (mStamp[global] != meshStamp) {
            mStamp[global] = meshStamp;
            mLocal[global] = static_cast<std::uint32_t>(list.size());
            list.push_back(global);
        }
        return mLocal[global];
    }

private:
    std::vector<std::uint32_t> mStamp; // 0: no mesh
    std::vector<std::uint32_t> mLocal;
};

// What one decode call accumulates. current() and stamp() need at least one mesh, which decode
// adds before it reads the first statement.
struct DecodeState {
    std::vector<double> positions;
    std::vector<double> uvCoords;
    std::vector<double> normalCoords;
    std::vector<std::unique_ptr<ProtoMesh>> meshes;
    // Stays in force across groups: a g statement changes the mesh but not the material.
    std::string material = DEFAULT_MATERIAL;
    // The current mesh's index of `material`, while it is known.
    std::uint32_t materialIndex = 0;
    // Cleared when the material or the mesh changes; the next face then looks the index up again.
    // A usemtl that no face follows thus adds no material to the mesh.
    bool materialIndexKnown = false;
    std::string libraryName;
    std::wstring libraryKey;
    std::wstring libraryRefusal; // why the last library has no key (an OBJ file in memory)
    // Only noted during the pass, so that a file with thousands of bad indices gives one warning
    // per kind at the end.
    bool droppedUV = false;
    bool droppedNormal = false;
    // One table per kind, since v, vt and vn statements are numbered separately.
    LocalIndexTable vertexTable;
    LocalIndexTable uvTable;
    LocalIndexTable normalTable;

    ProtoMesh& current() { return *meshes.back(); }
    // 1 for the first mesh. It must change whenever the current mesh does, or the tables would
    // hand out local indices of the previous mesh.
    std::uint32_t stamp() const { return static_cast<std::uint32_t>(meshes.size()); }
};

// Compares with ASCII ranges directly, so the result does not depend on the locale.
bool isWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Names the current group or starts a new one. The trimmed rest of the line is one name: "left
// wing" becomes "left_wing", and each byte of a multi-byte character gives its own underscore.
void readGroup(DecodeState& state, std::string_view line, std::wstring& warnings) {
    std::size_t begin = 0;
    std::size_t end = line.size();
    while (begin < end && (line[begin] == ' ' || line[begin] == '\t'))
        ++begin;
    while (end > begin &&
           (line[end - 1] == ' ' || line[end - 1] == '\t' || line[end - 1] == '\n' || line[end - 1] == '\r'))
        --end;
    if (begin == end) {
        warnings += L"OBJ Reader: missing or empty argument to obj group tag, tag is ignored.\n";
        return;
    }
    std::wstring name;
    name.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i)
        name.push_back(isWordByte(line[i]) ? static_cast<wchar_t>(line[i]) : L'_');
    // A mesh without faces is reused and just renamed, so a g at the top of the file, or two in a
    // row, leaves no empty mesh behind.
    if (state.current().faceCount > 0) {
        state.meshes.push_back(std::make_unique<ProtoMesh>());
        // The cached index belongs to the finished mesh's material list; the new mesh starts with
        // an empty one.
        state.materialIndexKnown = false;
    }
    state.current().builder.setName(name);
}

[[noreturn]] void invalidVertexIndex(std::int64_t index, std::string_view line) {
    std::string message =
        "OBJ Decoder: detected invalid vertex index " + std::to_string(index + 1) + " in face statement: ";
    message.append(line);
    throw std::runtime_error(message);
}

// Reusable index lists of one face, handed to the mesh builder in one call (each list is then
// copied once, at its final size, instead of growing index by index).
struct FaceScratch {
    std::vector<std::uint32_t> vertices;
    std::vector<std::uint32_t> normals;
    // Holds exactly one list, for UV set 0. readFace fills the front element, so the outer list
    // must not be emptied.
    std::vector<std::vector<std::uint32_t>> uvLists{1};
    std::vector<std::uint32_t> noHoles;            // stays empty
    std::vector<std::vector<std::uint32_t>> noUVs; // stays empty
};

// Parses the corners of one face and adds it to the current mesh. The number of slashes since the
// last blank tells what a number is: none means a vertex, one a UV, two a normal. So "5/2/7" gives
// all three, and "5//7" a vertex and a normal. A bad vertex index aborts the decoding; a bad UV or
// normal index is skipped and noted.
void readFace(DecodeState& state, std::string_view line, FaceScratch& scratch) {
    ProtoMesh& mesh = state.current();
    const std::uint32_t stamp = state.stamp();
    scratch.vertices.clear();
    scratch.normals.clear();
    std::vector<std::uint32_t>& uvIndices = scratch.uvLists.front();
    uvIndices.clear();
    const std::size_t n = line.size();
    std::size_t pos = 0;
    int slashes = 0;
    while (pos < n) {
        while (pos < n && line[pos] == '/') {
            ++slashes;
            ++pos;
        }
        const std::size_t blanks = pos;
        while (pos < n && (line[pos] == ' ' || line[pos] == '\t'))
            ++pos;
        // A blank starts a new corner, so the next number is a vertex again.
        if (pos != blanks)
            slashes = 0;
        const std::size_t start = pos;
        while (pos < n && ((line[pos] >= '0' && line[pos] <= '9') || line[pos] == '-'))
            ++pos;
        if (pos == start)
            break; // a comment, a sign or a slash after a blank ends the face
        const std::string_view token = line.substr(start, pos - start);
        std::int32_t value = 0;
        const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
        // Fails for a lone minus sign and for a number outside the 32-bit range.
        if (ec != std::errc())
            throw std::runtime_error("OBJ Decoder:: detected invalid index " + std::string(token));
        if (slashes > 2)
            throw std::runtime_error("OBJ Decoder: syntax error in face list");
        // Counts what has been read up to this statement, so a face can refer only to coordinates
        // that stand before it in the file.
        const std::size_t count = slashes == 0   ? state.positions.size() / 3
                                  : slashes == 1 ? state.uvCoords.size() / 2
                                                 : state.normalCoords.size() / 3;
        // Turns one-based and relative numbers into a zero-based index. With 8 vertices read, 3
        // gives 2 and -1 gives 7, while 0 gives 8 and -9 gives -1, which the range check refuses.
        // The 64-bit type keeps the sum from overflowing.
        const std::int64_t index = value > 0 ? std::int64_t(value) - 1 : std::int64_t(value) + std::int64_t(count);
        const bool valid = index >= 0 && std::uint64_t(index) < count &&
                           std::uint64_t(index) <= std::numeric_limits<std::uint32_t>::max();
        // Meaningful only when valid is true, which each branch below tests before using it.
        const auto global = static_cast<std::uint32_t>(index);
        if (slashes == 0) {
            if (!valid)
                invalidVertexIndex(index, line);
            scratch.vertices.push_back(state.vertexTable.localIndex(global, stamp, mesh.vertices, count));
        } else if (slashes == 1) {
            if (valid)
                uvIndices.push_back(state.uvTable.localIndex(global, stamp, mesh.uvs, count));
            else
                state.droppedUV = true;
        } else {
            if (valid)
                scratch.normals.push_back(state.normalTable.localIndex(global, stamp, mesh.normals, count));
            else
                state.droppedNormal = true;
        }
    }
    // Looked up at the first face after a change, because only then is it certain which mesh uses
    // the material.
    if (!state.materialIndexKnown) {
        // The new index is the size of the name list before the name is added, so a mesh's first
        // material gets 0.
        const auto [it, added] =
            mesh.materialIndices.try_emplace(state.material, static_cast<std::uint32_t>(mesh.materialNames.size()));
        if (added)
            mesh.materialNames.push_back(state.material);
        state.materialIndex = it->second;
        state.materialIndexKnown = true;
    }
    // The builder gets local indices here; the coordinates they refer to are added later by
    // assembleMesh.
    mesh.builder.addFace(scratch.vertices, scratch.noHoles, state.materialIndex, scratch.normals,
                         uvIndices.empty() ? scratch.noUVs : scratch.uvLists);
    ++mesh.faceCount;
}

// count is at most 3, the size of the buffer. Appending exactly count values keeps the list a
// whole number of tuples, on which the divisions in readFace and the offsets in assembleMesh rely.
void appendCoords(std::vector<double>& coords, obj::TextCursor& cursor, std::size_t count) {
    double values[3];
    obj::parseNumbers(cursor.logicalLine(), count, values);
    coords.insert(coords.end(), values, values + count);
}

// Regular-expression text in which every character stands for itself; blanks, quotes and "="
// (which the query language reads as term syntax) become hexadecimal escapes.
void appendLiteral(std::wstring& out, std::wstring_view text) {
    static const std::wstring_view special = L".[]{}()\\*+?|^$";
    static const wchar_t* const hex = L"0123456789ABCDEF";
    for (const wchar_t c : text) {
        // A space becomes \x20 and "=" becomes \x3D. Two digits are enough because the characters
        // tested here lie below 0x80.
        if (c <= 0x20 || c == L'"' || c == L'\'' || c == L'=' || c == 0x7F) {
            out += L"\\x";
            out += hex[(c >> 4) & 0xF];
            out += hex[c & 0xF];
        } else {
            if (special.find(c) != std::wstring_view::npos)
                out += L'\\';
            out += c;
        }
    }
}

const std::wstring NON_ASCII_GROUP = L"[^\\x20-\\x7E]";
const std::wstring NON_ASCII_GROUP_ANCHORED = L"[^/x20-/x7E]"; // as anchoring leaves it

bool outsidePrintable(unsigned char b) {
    return b < 0x20 || b > 0x7F;
}

// Returns a key only when the search finds exactly one. The answer is read as keys that each end
// in a semicolon: "a.mtl;" gives "a.mtl", while "a.mtl;b.mtl;" and an empty answer give an empty
// string, so an ambiguous match is not used.
std::wstring searchSingleKey(const gnrx::ResolveMap& resolveMap, const std::wstring& query) {
    const std::wstring answer = resolveMap.searchKey(L"", query);
    const std::size_t first = answer.find(L';');
    if (first == std::wstring::npos || first + 1 != answer.size())
        return {};
    return answer.substr(0, first);
}

std::wstring materialKeyWarning(const wchar_t* head, const std::wstring& key, const wchar_t* tail) {
    return std::wstring(head) + key + tail;
}

// Finds the library's key by the three ways and appends its materials; failures become warnings.
void lookUpLibrary(const DecodeState& state, gnr::Cache* cache, const std::wstring& objKey,
                   const gnrx::ResolveMap* resolveMap, std::vector<std::shared_ptr<gnrx::Material>>& materials,
                   std::wstring& warnings) {
    const std::wstring& libraryKey = state.libraryKey;
    std::wstring outside; // why the library's own key was not read: it leaves the OBJ's package
    // Way 1 takes the key decode has anchored, way 2 allows for non-ASCII characters encoded
    // differently, way 3 accepts the sole .mtl key of the folder. The first way that reads a
    // library ends the search. Other failures than a missing decoder or a missing key end it too,
    // with a warning.
    for (int way = 1; way <= 3; ++way) {
        // Both searches need a map; without one the loop ends at the closing warning.
        if (way > 1 && resolveMap == nullptr)
            break;
        try {
            std::wstring key;
            if (way == 1) {
                try {
                    common::requireInsidePackage(resolveMap, objKey, util::fromOSNarrow(state.libraryName), libraryKey);
                } catch (const std::invalid_argument& e) {
                    outside = util::fromOSNarrow(e.what());
                    continue; // the map may still hold it under another key
                }
                key = libraryKey;
            } else if (way == 2)
                key = searchSingleKey(*resolveMap, obj::libraryPatternQuery(resolveMap, objKey, state.libraryName));
            else
                key = searchSingleKey(*resolveMap, obj::libraryFolderQuery(resolveMap, objKey, state.libraryName));
            if (key.empty())
                continue;
            gnrx::DataBackend::resolveMaterial(cache, materials, key, resolveMap, &warnings);
            if (way > 1)
                warnings += L"Could not resolve material '" + libraryKey + L"' - using '" + key + L"' instead.\n";
            return;
        } catch (const std::invalid_argument&) {
            // no decoder for the key: the next way
        } catch (const gnrx::StatusException& e) {
            if (e.getStatus() == gnr::STATUS_STREAMADAPTOR_NOT_FOUND)
                continue; // a key nobody holds: the next way
            // Drops what a failed read may have appended, so that the material names fall back to
            // the default material.
            materials.clear();
            warnings +=
                L"Could not resolve material '" + libraryKey + L"' - error '" + util::fromOSNarrow(e.what()) + L"'.\n";
            return;
        } catch (const std::exception& e) {
            materials.clear();
            warnings +=
                L"Could not resolve material '" + libraryKey + L"' - error '" + util::fromOSNarrow(e.what()) + L"'.\n";
            return;
        } catch (...) {
            materials.clear();
            warnings += materialKeyWarning(L"Could not resolve material '", libraryKey, L"' - unspecified error.\n");
            return;
        }
    }
    // Reached when no way gave a library. If the library's own key was refused, that reason is
    // reported instead of "unavailable".
    if (!outside.empty())
        warnings += L"Could not resolve material '" + util::fromOSNarrow(state.libraryName) + L"' - error '" + outside +
                    L"'.\n";
    else
        warnings += materialKeyWarning(L"Could not resolve material '", libraryKey, L"' - unavailable.\n");
}

// Gives the mesh its coordinates and materials in the order of the local indices, then moves it
// into the geometry. The builder is reset by this, so a mesh can be assembled once.
void assembleMesh(ProtoMesh& mesh, const DecodeState& state, const std::shared_ptr<gnrx::Material>& defaultMaterial,
                  const std::unordered_map<std::wstring, std::shared_ptr<gnrx::Material>>& byName,
                  gnrx::GeometryBuilder& geometry, std::wstring& warnings) {
    // Each list gathered into its own array, which the builder takes over.
    const auto gather = [](const std::vector<std::uint32_t>& list, const std::vector<double>& coords,
                           std::size_t width) {
        std::vector<double> out;
        out.reserve(list.size() * width);
        for (const std::uint32_t g : list) {
            // Global index 4 with width 3 starts at element 12.
            const double* p = coords.data() + std::size_t(g) * width;
            out.insert(out.end(), p, p + width);
        }
        return out;
    };
    mesh.builder.addVertexCoords(gather(mesh.vertices, state.positions, 3));
    mesh.builder.addUVCoords(0, gather(mesh.uvs, state.uvCoords, 2));
    mesh.builder.addNormalCoords(gather(mesh.normals, state.normalCoords, 3));
    // A face's material index is a position in this list, so a name the library lacks still takes
    // its place, with the default material; leaving it out would shift the later ones.
    for (const std::string& name : mesh.materialNames) {
        if (name == DEFAULT_MATERIAL) {
            mesh.builder.addMaterial(defaultMaterial);
            continue;
        }
        const auto it = byName.find(obj::widenName(name));
        mesh.builder.addMaterial(it != byName.end() ? it->second : defaultMaterial);
    }
    geometry.addMesh(mesh.builder.createSharedAndReset(&warnings));
}

} // namespace

namespace obj {

// A library name of "m", the bytes C3 BC and ".mtl" first becomes m[^\x20-\x7E]{1,2}.mtl and is
// anchored like a plain name. The anchored text is then split again, so that the group stays a
// pattern while everything around it is escaped, ending in m[^\x20-\x7E]{1,2}\.mtl.
std::wstring libraryPatternQuery(const gnr::ResolveMap* resolveMap, const std::wstring& objKey,
                                 std::string_view libraryName) {
    std::string pattern;
    pattern.reserve(libraryName.size() + 16);
    for (std::size_t i = 0; i < libraryName.size();) {
        if (!outsidePrintable(static_cast<unsigned char>(libraryName[i]))) {
            pattern.push_back(libraryName[i++]);
            continue;
        }
        std::size_t run = 0;
        // One group covers the whole run. Its upper bound is the byte count, since a character of
        // the key may stand for one byte or for several.
        while (i < libraryName.size() && outsidePrintable(static_cast<unsigned char>(libraryName[i])))
            ++i, ++run;
        pattern += "[^\\x20-\\x7E]{1," + std::to_string(run) + "}";
    }
    // Anchoring comes before escaping, because it expects a key and not a regular expression. It
    // can turn the group's backslashes into slashes, hence the second spelling searched for below.
    const std::wstring anchored = gnrx::ResolveMap::anchorRelativeKey(resolveMap, objKey, util::fromOSNarrow(pattern));
    std::wstring query = L"$";
    std::size_t pos = 0;
    while (pos < anchored.size()) {
        std::size_t group = anchored.find(NON_ASCII_GROUP_ANCHORED, pos);
        std::size_t groupLength = NON_ASCII_GROUP_ANCHORED.size();
        const std::size_t plain = anchored.find(NON_ASCII_GROUP, pos);
        // find gives npos, the largest value, when there is no match, so this comparison picks the
        // earlier group in each case.
        if (plain < group) {
            group = plain;
            groupLength = NON_ASCII_GROUP.size();
        }
        // The group counts only with its "{1,k}" behind it.
        std::size_t close = std::wstring::npos;
        if (group != std::wstring::npos && anchored.compare(group + groupLength, 3, L"{1,") == 0) {
            std::size_t d = group + groupLength + 3;
            while (d < anchored.size() && anchored[d] >= L'0' && anchored[d] <= L'9')
                ++d;
            if (d > group + groupLength + 3 && d < anchored.size() && anchored[d] == L'}')
                close = d;
        }
        if (close == std::wstring::npos) {
            // Without a complete group the opening bracket counts as literal text. The scan
            // resumes just behind it, which also guarantees progress.
            const std::size_t literalEnd = group == std::wstring::npos ? anchored.size() : group + 1;
            appendLiteral(query, std::wstring_view(anchored).substr(pos, literalEnd - pos));
            pos = literalEnd;
            continue;
        }
        appendLiteral(query, std::wstring_view(anchored).substr(pos, group - pos));
        // Writes the backslash spelling whichever one was found, and copies the "{1,k}" unchanged.
        query += NON_ASCII_GROUP;
        query.append(anchored, group + groupLength, close + 1 - (group + groupLength));
        pos = close + 1;
    }
    return query;
}

std::wstring libraryFolderQuery(const gnr::ResolveMap* resolveMap, const std::wstring& objKey,
                                std::string_view libraryName) {
    // Both kinds of separator count. A name without one gives an empty folder, and the star then
    // directly starts the relative key.
    const std::size_t slash = libraryName.find_last_of("/\\");
    const std::string folder(slash == std::string_view::npos ? std::string_view() : libraryName.substr(0, slash + 1));
    const std::wstring anchored =
        gnrx::ResolveMap::anchorRelativeKey(resolveMap, objKey, util::fromOSNarrow(folder) + L"*.mtl");
    // Only the star put in above is a wildcard.
    const std::size_t star = anchored.rfind(L'*');
    std::wstring query = L"$";
    // If anchoring left no star, the whole text is matched literally.
    if (star == std::wstring::npos) {
        appendLiteral(query, anchored);
        return query;
    }
    appendLiteral(query, std::wstring_view(anchored).substr(0, star));
    query += L".*";
    appendLiteral(query, std::wstring_view(anchored).substr(star + 1));
    return query;
}

} // namespace obj

// "fo" is read exactly like "f". Smoothing and object statements are known words, but decode skips
// them just as it skips unknown ones.
OBJDecoder::OBJDecoder()
    : mKeywords{{"v", Statement::VERTEX},
                {"vt", Statement::UV},
                {"vn", Statement::NORMAL},
                {"f", Statement::FACE},
                {"fo", Statement::FACE},
                {"mtllib", Statement::LIBRARY},
                {"usemtl", Statement::USE_MATERIAL},
                {"g", Statement::GROUP},
                {"s", Statement::SMOOTHING},
                {"o", Statement::OBJECT}} {}

OBJDecoder::~OBJDecoder() = default;

void OBJDecoder::decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream, gnr::Cache* cache,
                        const std::wstring& key, const gnrx::ResolveMap* resolveMap, std::wstring& warnings) {
    const gnrx::URIPtr uri = gnrx::ResolveMap::resolveKeyWithURIFallback(resolveMap, key);
    const std::string bytes = obj::readStreamBytes(stream);
    obj::TextCursor cursor(bytes);
    DecodeState state;
    FaceScratch faceScratch;
    // Takes the faces that come before the first g statement, and makes current() valid from the
    // start.
    state.meshes.push_back(std::make_unique<ProtoMesh>());

    while (cursor.good()) {
        const std::string_view token = cursor.token();
        if (token.empty() || token.front() == '#' || token.front() == '$') {
            cursor.skipLine();
            continue;
        }
        // The table's transparent comparator allows the search with a string_view, without
        // building a string per statement.
        const auto it = mKeywords.find(token);
        if (it == mKeywords.end() || it->second == Statement::SMOOTHING || it->second == Statement::OBJECT) {
            cursor.skipRestOfTokenLine();
            continue;
        }
        switch (it->second) {
        case Statement::VERTEX:
            appendCoords(state.positions, cursor, 3);
            break;
        case Statement::UV:
            appendCoords(state.uvCoords, cursor, 2);
            break;
        case Statement::NORMAL:
            appendCoords(state.normalCoords, cursor, 3);
            break;
        case Statement::FACE:
            readFace(state, cursor.logicalLine(), faceScratch);
            break;
        case Statement::LIBRARY:
            // A later mtllib replaces an earlier one, with its key and its refusal, so only the
            // last library is looked up after the loop.
            state.libraryName.assign(cursor.logicalLine());
            state.libraryRefusal.clear();
            try {
                state.libraryKey = common::anchorAssetReference(resolveMap, key, util::fromOSNarrow(state.libraryName));
            } catch (const std::invalid_argument& e) {
                // An empty key marks the library as unusable. The reason is kept for a warning
                // after the loop, since the geometry can still be read without materials.
                state.libraryKey.clear();
                state.libraryRefusal = util::fromOSNarrow(e.what());
            }
            break;
        case Statement::USE_MATERIAL: {
            // The name is the first word of the statement's own line; the rest of that line goes.
            const std::string_view line = cursor.restOfLine();
            std::size_t begin = 0;
            while (begin < line.size() && obj::isClassicSpace(line[begin]))
                ++begin;
            std::size_t end = begin;
            while (end < line.size() && !obj::isClassicSpace(line[end]))
                ++end;
            // A usemtl without a name goes back to the default material.
            state.material = end > begin ? std::string(line.substr(begin, end - begin)) : DEFAULT_MATERIAL;
            state.materialIndexKnown = false;
            break;
        }
        case Statement::GROUP:
            readGroup(state, cursor.restOfLine(), warnings);
            break;
        case Statement::SMOOTHING:
        case Statement::OBJECT:
            break;
        }
    }

    std::vector<std::shared_ptr<gnrx::Material>> materials;
    if (!state.libraryKey.empty())
        lookUpLibrary(state, cache, key, resolveMap, materials, warnings);
    else if (!state.libraryRefusal.empty())
        warnings += L"Could not resolve material '" + util::fromOSNarrow(state.libraryName) + L"' - error '" +
                    state.libraryRefusal + L"'.\n";
    // When several materials share a name, try_emplace keeps the first.
    std::unordered_map<std::wstring, std::shared_ptr<gnrx::Material>> byName;
    for (const std::shared_ptr<gnrx::Material>& material : materials)
        if (material)
            byName.try_emplace(material->getString(NAME_KEY), material);

    if (state.droppedUV)
        warnings += L"OBJ Decoder: dropped at least one invalid UV index.\n";
    if (state.droppedNormal)
        warnings += L"OBJ Decoder: dropped at least one invalid vertex normal index.\n";

    // One default material serves all meshes of the file.
    std::shared_ptr<gnrx::Material> defaultMaterial = gnrx::MaterialBuilder().createSharedAndReset();
    gnrx::GeometryBuilder geometry;
    bool anyFaces = false;
    for (const auto& mesh : state.meshes) {
        if (mesh->faceCount == 0)
            continue; // faceless groups (a trailing "g") are left out
        anyFaces = true;
        assembleMesh(*mesh, state, defaultMaterial, byName, geometry, warnings);
    }
    // A second mesh is added only after a face, so without faces the front mesh is the only one.
    if (!anyFaces) // the mesh builder refuses it with its own message
        assembleMesh(*state.meshes.front(), state, defaultMaterial, byName, geometry, warnings);
    geometry.setURI(uri);
    results.push_back(geometry.createSharedAndReset(&warnings));
}
