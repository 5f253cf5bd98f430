#pragma once

#include "util/ShaderContainer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace util {

namespace detail {
struct InternedShader;
}

// The typed key set of a material, as a counted handle to an immutable interned container:
// equal key sets share one container, and every change interns a new one.
class Shader {
public:
    // The empty shader.
    Shader();
    Shader(const Shader& other);
    Shader& operator=(const Shader& other);
    virtual ~Shader();

    // A handle to the entry equal to the container (inserted when new).
    static Shader intern(const detail::ShaderContainer& container);
    static const Shader& getEmptyShader();

    // Renaming to the current name keeps the container.
    void setName(const std::wstring& name);
    // Adds (or finds) a key on a copy of the container and re-interns it. On an exception the
    // shader keeps its container.
    std::uint64_t addKey(const std::wstring& name, ShaderKeyType type, std::uint64_t size);
    std::uint64_t getKey(const std::wstring& name) const { return getContainer().getKey(name); }
    bool hasKey(const std::wstring& name) const;
    // All key names in ascending UTF-16 order.
    std::vector<std::wstring> getKeys() const;

    const detail::ShaderContainer& getContainer() const;
    const std::wstring& getName() const { return getContainer().getName(); }

    // Same interned container.
    bool operator==(const Shader& other) const { return mEntry == other.mEntry; }

private:
    explicit Shader(detail::InternedShader* entry) : mEntry(entry) {}
    void swap(Shader& other) noexcept;

    detail::InternedShader* mEntry;
};

} // namespace util
