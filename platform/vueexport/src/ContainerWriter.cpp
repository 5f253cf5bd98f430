// The container's text: compact JSON, texts as UTF-8, float and index arrays as base64 of their
// little-endian 32-bit values, scalars as shortest round-trip numbers ("NaN", "Infinity" and
// "-Infinity" as strings).
#include "Container.h"
#include "Store.h"

#include "util/base/Base64.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <map>

#include <unistd.h>

namespace vueexport {

namespace {

// appendBase64 encodes a vector's memory as it lies, without swapping bytes, so a big-endian build
// has to stop here instead of writing reversed values.
static_assert(std::endian::native == std::endian::little, "the container holds little-endian values");

void appendString(std::string& out, const std::string& text) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative; compared without this cast
        // it would count as a control character and index HEX below its start.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += "\\u00";
            out += HEX[u >> 4];
            out += HEX[u & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

// JSON has no literal for NaN or the infinities, so they go out as strings that the reader's
// number() turns back into floats.
void appendFloat(std::string& out, float value) {
    if (std::isnan(value)) {
        out += "\"NaN\"";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
        return;
    }
    // "-0" would read back as the integer 0.
    if (value == 0.0f) {
        out += std::signbit(value) ? "-0.0" : "0";
        return;
    }
    // The shortest form of a float has at most 15 characters, as in -1.1754944e-38, so the
    // conversion cannot run out of room. to_chars writes no terminating zero; the text ends at
    // result.ptr.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// The longest 64-bit value, -9223372036854775808, takes 20 characters, so the buffer holds any
// integer type used here.
template <class T> void appendInteger(std::string& out, T value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// The text being written: a buffer that goes to the descriptor whenever it holds a chunk.
class Output {
public:
    static constexpr std::size_t CHUNK = std::size_t{1} << 20;

    // The spare quarter lets a full base64 piece (1048576 characters) follow up to 262144 waiting
    // ones without a reallocation.
    explicit Output(int fd) : mFd(fd) { mText.reserve(CHUNK + CHUNK / 4); }
    // Scopes keep this reference across spills, so the buffer must stay the same string object for
    // the whole write; flush() empties it and never replaces it.
    std::string& text() { return mText; }
    // Writes the buffer out once it holds a chunk.
    void spill() {
        if (mText.size() >= CHUNK)
            flush();
    }
    // Writes the buffer out; false once any write failed.
    bool flush() {
        const char* at = mText.data();
        // After a failed write nothing more goes to the descriptor: later text is dropped here,
        // and mOk stays false, so the last flush() still reports a failure that spill() ignored.
        std::size_t left = mOk ? mText.size() : 0;
        while (left > 0) {
            const ssize_t n = ::write(mFd, at, left);
            if (n < 0) {
                // A signal arriving before any byte was written is no failure; the same range is
                // tried again.
                if (errno == EINTR)
                    continue;
                mOk = false;
                break;
            }
            // write() may take fewer bytes than offered, so the loop goes on with the rest.
            at += n;
            left -= static_cast<std::size_t>(n);
        }
        mText.clear();
        return mOk;
    }

private:
    int mFd;
    bool mOk = true;
    std::string mText;
};

// Base64 of the values as a JSON string, encoded a chunk at a time.
template <class T> void appendBase64(Output& out, const std::vector<T>& values) {
    static_assert(sizeof(T) == 4);
    // Whole groups of three bytes per piece, so the pieces join into the text of the whole.
    static constexpr std::size_t PIECE = Output::CHUNK / 4 * 3;
    // Nine floats are 36 bytes and become 48 characters between the quotes; an empty vector
    // becomes an empty JSON string.
    const auto* bytes = reinterpret_cast<const unsigned char*>(values.data());
    const std::size_t length = values.size() * sizeof(T);
    std::string& text = out.text();
    text += '"';
    for (std::size_t done = 0; done < length;) {
        const std::size_t piece = std::min(PIECE, length - done);
        const std::size_t at = text.size();
        text.resize(at + util::base64Length(piece));
        util::encodeBase64(bytes + done, piece, text.data() + at);
        done += piece;
        // Spilling after each piece keeps a large array from piling up in memory. `text` remains
        // valid, since a flush only clears the string.
        out.spill();
    }
    text += '"';
}

// One JSON object or array being written: separators between its members, the closing bracket
// at the end of its scope.
class Scope {
public:
    // The closing bracket comes from the destructor, so nesting follows C++ scope: a Scope
    // declared later closes first, and a parent must not get a new member while a child is alive.
    // Copying is deleted because a copy would write the bracket twice.
    Scope(std::string& out, char open) : mOut(out), mClose(open == '{' ? '}' : ']') { mOut += open; }
    ~Scope() { mOut += mClose; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    // Starts a member of an object; the value follows.
    std::string& key(const char* name) {
        // The name is written unescaped, so it must not need escaping. The caller has to append
        // exactly one value to the returned string before the next key().
        next();
        mOut += '"';
        mOut += name;
        mOut += "\":";
        return mOut;
    }
    // Starts an element of an array.
    std::string& element() {
        next();
        return mOut;
    }
    void text(const char* name, const std::string& value) { appendString(key(name), value); }
    void number(const char* name, float value) { appendFloat(key(name), value); }
    template <class T> void integer(const char* name, T value) { appendInteger(key(name), value); }
    void boolean(const char* name, bool value) { key(name) += value ? "true" : "false"; }
    void colour(const char* name, const std::array<float, 3>& value) {
        key(name);
        Scope items(mOut, '[');
        for (const float v : value)
            appendFloat(items.element(), v);
    }

private:
    void next() {
        // The first member gets no comma and each later one gets it in front, so no trailing comma
        // has to be removed at the end.
        if (mMembers++ > 0)
            mOut += ',';
    }

    std::string& mOut;
    char mClose;
    std::size_t mMembers = 0;
};

void appendLayer(std::string& out, const LayerData& l) {
    Scope o(out, '{');
    o.integer("type", l.type);
    o.text("texture", l.texture);
    o.number("strength", l.strength);
    o.number("uOffset", l.uOffset);
    o.number("vOffset", l.vOffset);
    o.number("uTiling", l.uTiling);
    o.number("vTiling", l.vTiling);
}

// The layers come from the handle list, not from `values.layers`, which stays empty. Each handle
// must still name a layer in the store, because the result of find() is dereferenced directly.
void appendMaterial(std::string& out, const Store& store, const MaterialData& material) {
    const vxp::Material& m = material.values;
    Scope o(out, '{');
    o.text("name", m.name);
    o.colour("diffuse", m.diffuse);
    o.colour("specular", m.specular);
    o.number("specularShine", m.specularShine);
    o.number("specularStrength", m.specularStrength);
    o.number("opacity", m.opacity);
    o.number("ior", m.ior);
    Scope layers(o.key("layers"), '[');
    for (const std::uint64_t layer : material.layers)
        appendLayer(layers.element(), *store.find<LayerData>(layer));
}

// Takes the Output instead of its string so that the arrays can spill while the mesh's brackets
// are still open.
void appendMesh(Output& out, const MeshData& m) {
    Scope o(out.text(), '{');
    o.integer("vertexCount", m.vertexCount);
    o.integer("faceCount", m.faceCount);
    o.integer("flags", m.flags);
    o.key("positions");
    appendBase64(out, m.positions);
    o.key("normals");
    appendBase64(out, m.normals);
    // Null and an empty string differ: a mesh made with UVs but without vertices writes an empty
    // string, and the reader sets hasUVCoords from that difference.
    if (m.hasUVCoords) {
        o.key("uvCoords");
        appendBase64(out, m.uvCoords);
    } else {
        o.key("uvCoords") += "null";
    }
    o.key("indices");
    appendBase64(out, m.indices);
    Scope subMeshes(o.key("subMeshes"), '[');
    for (const SubMeshData& s : m.subMeshes) {
        Scope sub(subMeshes.element(), '{');
        sub.integer("firstIndex", s.firstIndex);
        sub.integer("indexCount", s.indexCount);
        sub.integer("firstVertex", s.firstVertex);
        sub.integer("vertexCount", s.vertexCount);
        sub.integer("material", s.material);
    }
}

// The meshes the object's nodes reach, in order of first use; a mesh two nodes share is there once.
std::vector<const MeshData*> meshesOf(const Store& store, const ObjectData& object,
                                      std::map<std::uint64_t, std::size_t>& numbers) {
    // `numbers` must come in empty; it receives each mesh handle's position in the result. Nodes
    // with mesh handles 7, 9, 7 and 0 give two meshes, with 7 numbered 0 and 9 numbered 1.
    std::vector<const MeshData*> meshes;
    for (const std::uint64_t node : object.nodes) {
        const NodeData* n = store.find<NodeData>(node);
        if (n->mesh == 0 || numbers.count(n->mesh) != 0)
            continue;
        // The size before push_back is the new mesh's index, so the number has to be taken first.
        numbers.emplace(n->mesh, meshes.size());
        meshes.push_back(store.find<MeshData>(n->mesh));
    }
    return meshes;
}

} // namespace

// Looks at the same meshes that writeContainer will write, so a mesh that no node of the object
// uses cannot fail the check. An object without materials passes only if its meshes have no
// sub-meshes.
bool materialsValid(const Store& store, const ObjectData& object) {
    std::map<std::uint64_t, std::size_t> numbers;
    const auto materialCount = static_cast<std::int64_t>(object.materials.size());
    for (const MeshData* m : meshesOf(store, object, numbers))
        for (const SubMeshData& s : m->subMeshes)
            if (s.material < 0 || s.material >= materialCount)
                return false;
    return true;
}

bool writeContainer(const Store& store, const ObjectData& object, int fd) {
    // Nodes are written before the meshes they refer to, so the numbering has to be complete
    // before any text is produced.
    std::map<std::uint64_t, std::size_t> meshNumbers;
    const std::vector<const MeshData*> meshes = meshesOf(store, object, meshNumbers);

    Output output(fd);
    {
        // The scopes add their closing brackets when this block ends; flushing inside it would
        // leave the last ones out of the file.
        std::string& out = output.text();
        Scope root(out, '{');
        root.text("format", CONTAINER_FORMAT);
        root.integer("version", CONTAINER_VERSION);
        root.text("notice", CONTAINER_NOTICE);
        root.number("unitToMeters", store.unitToMeters);
        root.boolean("keepYZ", store.keepYZ);
        {
            Scope o(root.key("object"), '{');
            o.text("name", object.name);
            {
                // The inner block closes the materials array before "nodes" begins; otherwise the
                // two arrays would nest.
                Scope materials(o.key("materials"), '[');
                for (const std::uint64_t material : object.materials) {
                    appendMaterial(materials.element(), store, *store.find<MaterialData>(material));
                    output.spill();
                }
            }
            Scope nodes(o.key("nodes"), '[');
            for (const std::uint64_t node : object.nodes) {
                const NodeData& n = *store.find<NodeData>(node);
                {
                    Scope item(nodes.element(), '{');
                    item.text("name", n.name);
                    // The file holds the mesh's position in "meshes", not its handle, which means
                    // something only inside the running process.
                    if (n.mesh == 0)
                        item.key("mesh") += "null";
                    else
                        item.integer("mesh", meshNumbers.at(n.mesh));
                }
                output.spill();
            }
        }
        Scope list(root.key("meshes"), '[');
        for (const MeshData* m : meshes) {
            // Called only for the separating comma; appendMesh then writes to the same string
            // through `output`.
            list.element();
            appendMesh(output, *m);
        }
    }
    // Covers the earlier spills too, as one failed write keeps the result false.
    return output.flush();
}

} // namespace vueexport
