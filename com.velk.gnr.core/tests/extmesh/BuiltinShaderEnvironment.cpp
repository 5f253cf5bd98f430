#include "material/MaterialAttributes.h"

#include <gtest/gtest.h>

namespace {

// Materials with built-in keys need the built-in shader, as after runtime start-up.
class BuiltinShaderEnvironment : public ::testing::Environment {
public:
    void SetUp() override { core::defineBuiltinShader(); }
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new BuiltinShaderEnvironment);

} // namespace
