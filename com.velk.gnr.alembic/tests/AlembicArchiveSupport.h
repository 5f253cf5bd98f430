#pragma once

// What the Alembic tests share: archives kept for the independent Ogawa checker, the decoded
// values of the test reader's samples, output callbacks that hold a seekable byte entity, and a
// walk over the archive's tree that applies the transforms.

#include "abcr/Reader.h"

#include "RecordingCallbacks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace abctest {

// Keeps the archive in the folder $GNR_ALEMBIC_KEEP names, when it names one, for the
// independent Ogawa checker's CTest entry.
inline void keep(const std::vector<std::uint8_t>& bytes) {
    const char* folder = std::getenv("GNR_ALEMBIC_KEEP");
    if (folder == nullptr || *folder == 0)
        return;
    static int count = 0;
    const std::filesystem::path dir(folder);
    std::filesystem::create_directories(dir);
    const std::string name =
        std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + std::to_string(++count);
    std::ofstream out(dir / (name + ".abc"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The sample's values as little-endian elements of T.
template <class T> std::vector<T> valuesOf(const abcr::Property& p) {
    std::vector<T> out(p.first.values.size() / sizeof(T));
    if (!out.empty())
        std::memcpy(out.data(), p.first.values.data(), out.size() * sizeof(T));
    return out;
}

// The NUL-separated strings of a string sample.
inline std::vector<std::string> stringsOf(const abcr::Property& p) {
    std::vector<std::string> out;
    std::string current;
    for (const std::uint8_t c : p.first.values) {
        if (c == 0) {
            out.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(c));
        }
    }
    return out;
}

inline const abcr::Property* findProperty(const std::vector<abcr::Property>& properties, const std::string& name) {
    for (const auto& p : properties)
        if (p.name == name)
            return &p;
    return nullptr;
}

// The property at a path of names ("a/b/c") below the object's top compound.
inline const abcr::Property* propertyAt(const abcr::Object& object, const std::string& path) {
    const std::vector<abcr::Property>* level = &object.properties;
    const abcr::Property* found = nullptr;
    std::stringstream in(path);
    for (std::string name; std::getline(in, name, '/');) {
        found = findProperty(*level, name);
        if (found == nullptr)
            return nullptr;
        level = &found->children;
    }
    return found;
}

inline const abcr::Object* objectAt(const abcr::Object& top, const std::string& fullName) {
    if (top.fullName == fullName)
        return &top;
    for (const auto& child : top.children)
        if (const abcr::Object* found = objectAt(child, fullName))
            return found;
    return nullptr;
}

// Every object below the top, depth first.
inline void forEachObject(const abcr::Object& top, const std::function<void(const abcr::Object&)>& visit) {
    for (const auto& child : top.children) {
        visit(child);
        forEachObject(child, visit);
    }
}

// A 4x4 matrix in row-vector convention (translation in the last row).
using Matrix = std::array<double, 16>;
inline constexpr Matrix IDENTITY{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

inline Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                m[r * 4 + c] += a[r * 4 + k] * b[k * 4 + c];
    return m;
}

// The transform's own matrix: its translation or matrix sample, or the identity.
inline Matrix localMatrix(const abcr::Object& object) {
    const abcr::Property* ops = propertyAt(object, ".xform/.ops");
    const abcr::Property* vals = propertyAt(object, ".xform/.vals");
    if (ops == nullptr || vals == nullptr)
        return IDENTITY;
    const auto v = valuesOf<double>(*vals);
    Matrix m = IDENTITY;
    if (v.size() == 3) {
        m[12] = v[0];
        m[13] = v[1];
        m[14] = v[2];
    } else if (v.size() == 16) {
        for (int i = 0; i < 16; ++i)
            m[i] = v[i];
    }
    return m;
}

// The poly meshes of the archive with their world positions and face counts.
struct WorldGeometry {
    std::size_t faces = 0;
    std::size_t meshes = 0;
    std::array<double, 6> box{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                              -std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()};
};

inline void collectWorld(const abcr::Object& object, const Matrix& parent, WorldGeometry& out) {
    const Matrix world = multiply(localMatrix(object), parent);
    const abcr::Property* counts = propertyAt(object, ".geom/.faceCounts");
    const abcr::Property* positions = propertyAt(object, ".geom/P");
    if (counts != nullptr && positions != nullptr) {
        ++out.meshes;
        out.faces += valuesOf<std::int32_t>(*counts).size();
        const auto p = valuesOf<float>(*positions);
        for (std::size_t i = 0; i + 2 < p.size(); i += 3) {
            const double x = p[i], y = p[i + 1], z = p[i + 2];
            for (int a = 0; a < 3; ++a) {
                const double w = x * world[a] + y * world[4 + a] + z * world[8 + a] + world[12 + a];
                out.box[a] = std::min(out.box[a], w);
                out.box[3 + a] = std::max(out.box[3 + a], w);
            }
        }
    }
    for (const auto& child : object.children)
        collectWorld(child, world, out);
}

inline WorldGeometry worldGeometry(const abcr::Archive& archive) {
    WorldGeometry out;
    collectWorld(archive.top, IDENTITY, out);
    return out;
}

// Recording callbacks whose byte entities are written at a position of their own, as a file is,
// so that an archive's header can be patched by seeking back. A handle that open did not hand out
// (a failed open answers 0) is refused with status 8 by write, seek, tell and close.
class ArchiveCallbacks : public objtest::RecordingCallbacks {
public:
    gnr::Status write(std::uint64_t handle, const std::uint8_t* bytes, size_t size) override {
        if (!valid(handle))
            return gnr::STATUS_ILLEGAL_VALUE;
        Entity& e = entities[handle - 1];
        ++e.byteWrites;
        e.byteWriteSizes.push_back(size);
        if (auto it = writeStatus.find(e.name); it != writeStatus.end() && it->second != gnr::STATUS_OK)
            return it->second;
        std::uint64_t& at = position(handle);
        if (e.bytes.size() < at + size)
            e.bytes.resize(at + size);
        std::memcpy(e.bytes.data() + at, bytes, size);
        at += size;
        return gnr::STATUS_OK;
    }
    gnr::Status write(std::uint64_t handle, const wchar_t* text) override {
        if (!valid(handle))
            return gnr::STATUS_ILLEGAL_VALUE;
        return RecordingCallbacks::write(handle, text);
    }
    gnr::Status seek(std::uint64_t handle, std::int64_t offset, SeekOrigin origin) override {
        calls.push_back(L"seek " + std::to_wstring(handle) + L" " + std::to_wstring(offset) + L" " +
                        std::to_wstring(static_cast<int>(origin)));
        if (!valid(handle))
            return gnr::STATUS_ILLEGAL_VALUE;
        std::uint64_t& at = position(handle);
        const std::int64_t base = origin == SO_BEGIN     ? 0
                                  : origin == SO_CURRENT ? static_cast<std::int64_t>(at)
                                                         : static_cast<std::int64_t>(entities[handle - 1].bytes.size());
        if (base + offset < 0)
            return gnr::STATUS_ILLEGAL_VALUE;
        at = static_cast<std::uint64_t>(base + offset);
        return gnr::STATUS_OK;
    }
    std::uint64_t tell(std::uint64_t handle, gnr::Status* status = nullptr) override {
        calls.push_back(L"tell " + std::to_wstring(handle));
        if (status != nullptr)
            *status = valid(handle) ? gnr::STATUS_OK : gnr::STATUS_ILLEGAL_VALUE;
        return valid(handle) ? position(handle) : 0;
    }
    gnr::Status logStats(std::uint64_t handle, const std::uint64_t* indices, size_t count, gnr::ContentType type,
                         const gnr::AttributeMap* map) override {
        calls.push_back(L"logStats " + std::to_wstring(handle));
        return RecordingCallbacks::logStats(handle, indices, count, type, map);
    }
    gnr::Status close(std::uint64_t handle, const std::uint64_t* indices = nullptr, size_t count = 0) override {
        if (!valid(handle)) {
            calls.push_back(L"close " + std::to_wstring(handle));
            return gnr::STATUS_ILLEGAL_VALUE;
        }
        return RecordingCallbacks::close(handle, indices, count);
    }

    // The archive of the entity, read by the test reader (and kept for the Ogawa checker); a
    // failure when there is none.
    abcr::Archive archive(const std::wstring& name = L"base_name.abc") const {
        const Entity* e = find(name);
        if (e == nullptr) {
            ADD_FAILURE() << "no entity " << std::string(name.begin(), name.end());
            return {};
        }
        keep(e->bytes);
        return abcr::read(e->bytes);
    }

private:
    bool valid(std::uint64_t handle) const { return handle >= 1 && handle <= entities.size(); }
    std::uint64_t& position(std::uint64_t handle) {
        if (mPositions.size() < entities.size())
            mPositions.resize(entities.size(), 0);
        return mPositions[handle - 1];
    }
    std::vector<std::uint64_t> mPositions;
};

} // namespace abctest
