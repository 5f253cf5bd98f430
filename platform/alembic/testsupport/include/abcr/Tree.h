#pragma once
// Walks over archives the test reader read: sample values, properties and objects by path, and the
// poly meshes' world geometry with the transforms above them applied. Header only, for tests.
#include "abcr/Reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace abcr::tree {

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
    std::array<double, 6> box{std::numeric_limits<double>::max(),  std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::max(),  -std::numeric_limits<double>::max(),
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

} // namespace abcr::tree
