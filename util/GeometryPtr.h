#pragma once

namespace util {

class Geometry;

// Intrusive handle to a Geometry: copying adds a reference, dropping the last one destroys the
// geometry with its meshes. A null handle is allowed everywhere and does nothing.
class GeometryPtr {
public:
    GeometryPtr() = default;
    explicit GeometryPtr(Geometry* geometry);
    GeometryPtr(const GeometryPtr& other);
    GeometryPtr(GeometryPtr&& other) noexcept : mGeometry(other.mGeometry) { other.mGeometry = nullptr; }
    GeometryPtr& operator=(const GeometryPtr& other);
    GeometryPtr& operator=(GeometryPtr&& other) noexcept;
    ~GeometryPtr();

    // Releases the old geometry (destroying it at count 0), then references the new one.
    void reset(Geometry* geometry = nullptr);

    Geometry* get() const { return mGeometry; }
    Geometry* operator->() const { return mGeometry; }
    Geometry& operator*() const { return *mGeometry; }
    explicit operator bool() const { return mGeometry != nullptr; }

private:
    static void release(Geometry* geometry);

    Geometry* mGeometry = nullptr;
};

} // namespace util
