#pragma once

#include "gnr/Export.h"
#include "gnrx/Content.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gnrx {

// The typed key set of a material: a name and keys, each with a value type and an element count,
// addressed by name or by key index (dense, in order of addition). Immutable; shaders of the same
// name and keys compare equal.
class GNR_API Shader : public ComparableContent {
public:
    // Value type of a key.
    enum KeyType : std::int32_t { KT_INT = 0, KT_BOOL = 1, KT_FLOAT = 2, KT_STRING = 3, KT_TEXTURE = 4 };

    // A new object over the process-wide default shader: "EmptyShader" without keys until the
    // runtime is initialised, then the built-in material shader.
    static std::shared_ptr<Shader> getDefault();

    ~Shader() override;

    virtual const std::wstring& getName() const = 0;
    // std::invalid_argument "unknown shader key: <name>" for a name the shader lacks.
    virtual std::uint64_t getKeyIndex(const std::wstring& name) const = 0;
    virtual bool hasKey(const std::wstring& name) const = 0;
    // The key names in ascending UTF-16 order.
    virtual std::vector<std::wstring> getKeys() const = 0;

protected:
    Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;
};

} // namespace gnrx
