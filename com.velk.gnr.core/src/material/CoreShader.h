#pragma once

#include "gnrx/Shader.h"

#include "util/Shader.h"

namespace core {

// The one implementation of gnrx::Shader: a view of an interned core shader. Equal when both
// refer to the same interned key set.
class CoreShader final : public gnrx::Shader {
public:
    explicit CoreShader(const util::Shader& shader);
    ~CoreShader() override;

    bool equals(const gnrx::ComparableContent& other) const override;
    bool operator==(const gnrx::ComparableContent& other) const override;
    bool operator!=(const gnrx::ComparableContent& other) const override;
    // Orders the key sets; std::bad_cast when the other is not a shader of the runtime.
    bool operator<(const gnrx::ComparableContent& other) const override;

    const std::wstring& getName() const override;
    std::uint64_t getKeyIndex(const std::wstring& name) const override;
    bool hasKey(const std::wstring& name) const override;
    std::vector<std::wstring> getKeys() const override;

    const util::Shader& getCoreShader() const { return mShader; }

private:
    const util::Shader mShader;
};

} // namespace core
