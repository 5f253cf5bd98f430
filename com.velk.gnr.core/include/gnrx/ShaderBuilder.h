#pragma once

#include "gnr/Export.h"
#include "gnrx/Builder.h"
#include "gnrx/Shader.h"

#include <cstdint>
#include <memory>
#include <string>

namespace gnrx {

// Defines a shader on top of the default shader: renames it and adds keys. Every change makes a
// new interned key set; shaders already handed out keep theirs.
class GNR_API ShaderBuilder : public SharedPtrBuilder<Shader> {
public:
    // Starts from the default shader.
    ShaderBuilder();
    virtual ~ShaderBuilder();
    ShaderBuilder(const ShaderBuilder&) = delete;
    ShaderBuilder& operator=(const ShaderBuilder&) = delete;

    void setName(const std::wstring& name);
    // Adds the key or finds an existing one of the same type and count; returns its index. A
    // type outside 0 to 4 becomes KT_INT. std::invalid_argument "support for dynamic arrays as
    // shader key type is not yet implemented!" for count 0, std::runtime_error "tried to add an
    // existing key with non-matching type/size" for an existing key of another type or count;
    // the builder keeps its shader then.
    std::uint64_t addKey(const std::wstring& name, Shader::KeyType type, std::uint64_t count);

    // A shader sharing the builder's key set; the builder goes on unchanged.
    std::shared_ptr<Shader> createShared(std::wstring* warnings = nullptr) const override;
    // Hands out the shader under construction and starts again from the default shader.
    std::shared_ptr<Shader> createSharedAndReset(std::wstring* warnings = nullptr) override;

private:
    Shader* mShader; // a CoreShader, owned
};

} // namespace gnrx
