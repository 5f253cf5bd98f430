/*
 * Lets tests address a data object through a command key and then check what arrived in it.
 * FlatTreeReader copies the schema when constructed; its typed getters then go from attribute name
 * to schema entry, from the entry's group to the node's block, and from the slot there into the
 * value arrays. The two recorders copy what they are given, so that it can be compared after the
 * calls. RecordingRenderData locks in its recording methods, while RecordingShapeRenderData does
 * not and needs calls that do not overlap.
 */
#pragma once

// Support of the command-key tests: keys as the application codecs write them, a reader of the
// flattened shape tree written from its layout alone, and fake data objects that record calls.

#include "qn/QNCodecs.h"

#include <cstdint>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace hookstest {

// name + ",data=" + the address as a wide stream prints an untyped pointer.
inline std::wstring commandKey(const std::wstring& name, const void* data) {
    // The stream chooses the spelling of the address, so on Linux it starts with 0x, as in
    // "/QN/extractShapeTree,data=0x7ffd12345678".
    std::wostringstream key;
    key << name << L",data=" << data;
    return key.str();
}

// Reads a QNShapeTreeData by its layout: schema descriptors, records by node number, slots.
class FlatTreeReader {
public:
    struct Attribute {
        std::wstring name;
        std::int32_t type;
        std::int32_t group;
        std::int32_t offset;
    };
    struct Record {
        std::int32_t parent;
        std::int32_t id;
        // Entry g is where the node's block of group g starts in the indices array; slot adds an
        // attribute's offset to it.
        std::vector<std::int32_t> blocks; // groups 0 to 5
        std::vector<std::int32_t> children;
    };

    // attrDef holds the attribute count, then five ints per attribute: name length, name position,
    // type, group and offset. Attribute 0 starts at 1 and attribute 2 at 1 + 5 * 2 = 11.
    explicit FlatTreeReader(const QNShapeTreeData& data) : d(data) {
        const std::int32_t count = d.attrDef.at(0);
        for (std::int32_t i = 0; i < count; ++i) {
            const std::size_t at = 1 + 5 * static_cast<std::size_t>(i);
            schema.push_back({text(d.attrDef.at(at), d.attrDef.at(at + 1)), d.attrDef.at(at + 2), d.attrDef.at(at + 3),
                              d.attrDef.at(at + 4)});
        }
    }

    // UTF-16 units back to code points.
    std::wstring text(std::int32_t length, std::int32_t position) const {
        std::wstring out;
        for (std::int32_t i = 0; i < length; ++i) {
            const char16_t unit = d.stringAttributes.at(static_cast<std::size_t>(position + i));
            // A high surrogate takes the next unit with it, and the extra ++i counts both against
            // length, which is in units. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // The result fits one wchar_t where that type has 32 bits, as on Linux.
            if (unit >= 0xD800 && unit < 0xDC00) {
                const char16_t low = d.stringAttributes.at(static_cast<std::size_t>(position + ++i));
                out += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            } else {
                out += static_cast<wchar_t>(unit);
            }
        }
        return out;
    }

    // A record starts at offsets[node] and holds parent, id, child count n, six block starts and n
    // children, so it is 9 + n ints long. With n = 2 the children are at 9 and 10 from its start.
    Record record(std::int32_t node) const {
        std::size_t at = static_cast<std::size_t>(d.offsets.at(static_cast<std::size_t>(node)));
        Record r;
        r.parent = d.shapeData.at(at);
        r.id = d.shapeData.at(at + 1);
        const std::int32_t n = d.shapeData.at(at + 2);
        r.blocks.assign(d.shapeData.begin() + static_cast<std::ptrdiff_t>(at + 3),
                        d.shapeData.begin() + static_cast<std::ptrdiff_t>(at + 9));
        r.children.assign(d.shapeData.begin() + static_cast<std::ptrdiff_t>(at + 9),
                          d.shapeData.begin() + static_cast<std::ptrdiff_t>(at + 9 + n));
        return r;
    }

    // An unknown name throws, so a misspelt attribute fails the test instead of reading some other
    // slot. hasAttribute is the way to ask whether a name exists.
    const Attribute& attribute(const std::wstring& name) const {
        for (const Attribute& a : schema) {
            if (a.name == name)
                return a;
        }
        throw std::out_of_range("no attribute in the schema");
    }
    bool hasAttribute(const std::wstring& name) const {
        for (const Attribute& a : schema) {
            if (a.name == name)
                return true;
        }
        return false;
    }

    // The two ints of the attribute's slot in the node's block.
    std::pair<std::int32_t, std::int32_t> slot(std::int32_t node, const std::wstring& name) const {
        // The position is the block start of the attribute's group plus its offset. With a block
        // starting at 20 and an offset of 4, the slot is indices[24] and indices[25]. What the two
        // ints mean depends on the type, so the caller must pick the getter that fits.
        const Attribute& a = attribute(name);
        const std::size_t at =
            static_cast<std::size_t>(record(node).blocks.at(static_cast<std::size_t>(a.group)) + a.offset);
        return {d.indices.at(at), d.indices.at(at + 1)};
    }
    // For a single number the second int is an index into doubleAttributes; the first is not
    // looked at.
    double number(std::int32_t node, const std::wstring& name) const {
        return d.doubleAttributes.at(static_cast<std::size_t>(slot(node, name).second));
    }
    // A single bool sits in the slot itself: the second int is the value, not an index.
    bool boolean(std::int32_t node, const std::wstring& name) const { return slot(node, name).second == 1; }
    std::wstring string(std::int32_t node, const std::wstring& name) const {
        const auto [length, position] = slot(node, name);
        return text(length, position);
    }
    // For an array the slot holds the element count and the index of the first element, so a count
    // of 0 gives an empty vector.
    std::vector<double> numbers(std::int32_t node, const std::wstring& name) const {
        const auto [count, first] = slot(node, name);
        return {d.doubleAttributes.begin() + first, d.doubleAttributes.begin() + first + count};
    }
    std::vector<bool> booleans(std::int32_t node, const std::wstring& name) const {
        const auto [count, first] = slot(node, name);
        std::vector<bool> out;
        for (std::int32_t i = 0; i < count; ++i)
            out.push_back(d.boolAttributes.at(static_cast<std::size_t>(first + i)) != 0);
        return out;
    }
    std::vector<std::wstring> strings(std::int32_t node, const std::wstring& name) const {
        const auto [count, first] = slot(node, name);
        std::vector<std::wstring> out;
        for (std::int32_t i = 0; i < count; ++i) {
            // Each string of an array takes two ints in stringArrays, its length and its position
            // in the text. first counts ints, not pairs: with first = 10, element 3 is read from
            // 16 and 17.
            const std::size_t at = static_cast<std::size_t>(first + 2 * i);
            out.push_back(text(d.stringArrays.at(at), d.stringArrays.at(at + 1)));
        }
        return out;
    }

    // Held by reference, so the data must outlive the reader. Later changes to the values are
    // seen, while the schema stays as it was at construction.
    const QNShapeTreeData& d;
    std::vector<Attribute> schema;
};

// A render data object that records what it receives, under a mutex.
class RecordingRenderData final : public QNRenderData {
public:
    struct Entry {
        std::string mesh;
        std::wstring materialName;
        util::Material material;
        util::Matrixf transformation;
        std::size_t vertices;
    };
    struct Picker {
        std::uint32_t id;
        std::vector<std::string> meshes;
    };

    void addRenderMesh(const util::Mesh& mesh, const util::Material& material, const util::Matrixf& transformation,
                       util::Triangulator&) override {
        const std::lock_guard<std::mutex> lock(mutex);
        // findString gives null for a material without a name, which is recorded as an empty
        // string.
        const std::wstring* name = material.findString(nameKey());
        entries.push_back(
            {mesh.name, name != nullptr ? *name : std::wstring(), material, transformation, mesh.vertices.size()});
        order.push_back("mesh");
        threads.insert(std::this_thread::get_id());
    }
    void addPickerEntry(std::uint32_t shapeId, const std::vector<const util::Mesh*>& meshes,
                        const util::Matrixf&) override {
        const std::lock_guard<std::mutex> lock(mutex);
        // Keeps the names of the meshes, not the pointers, so an entry can be read after the
        // meshes are gone.
        Picker entry{shapeId, {}};
        for (const util::Mesh* mesh : meshes)
            entry.meshes.push_back(mesh->name);
        pickers.push_back(entry);
        order.push_back("picker");
    }
    void setIntersectorBox(const util::Mesh& box) override {
        const std::lock_guard<std::mutex> lock(mutex);
        boxes.push_back(box.vertices);
        order.push_back("box");
    }

    static std::uint64_t nameKey();

    // Held while one of the three recording methods runs. The containers are public and reading
    // them takes no lock by itself, so read them once the calls have ended.
    std::mutex mutex;
    std::vector<Entry> entries;
    std::vector<Picker> pickers;
    std::vector<std::vector<util::Vector3f>> boxes;
    // One entry per call of the three recording methods, which shows how meshes, pickers and boxes
    // followed each other; the separate vectors cannot.
    std::vector<std::string> order;
    std::set<std::thread::id> threads; // that added render meshes
};

// A shape-render data object that records its calls in order.
class RecordingShapeRenderData final : public QNShapeRenderData {
public:
    struct Call {
        std::string mesh;
        std::wstring materialName;
        util::Material material;
        util::Matrixf transformation;
        // Kept for comparing identity, such as whether two calls passed the same mesh. It may
        // dangle after the call, which is why the name and vertices are copied.
        const util::Mesh* address;
        std::vector<util::Vector3f> vertices;
    };
    void addRenderMesh(const util::Mesh& mesh, const util::Material& material,
                       const util::Matrixf& transformation) override {
        const std::wstring* name = material.findString(RecordingRenderData::nameKey());
        calls.push_back(
            {mesh.name, name != nullptr ? *name : std::wstring(), material, transformation, &mesh, mesh.vertices});
    }
    std::vector<Call> calls;
};

} // namespace hookstest
