// A stand-in library with its own copy of the geometry library: its shaders must intern into
// the runtime's table, like those of every other library of the process.
#include "util/Material.h"
#include "util/MaterialRegistry.h"
#include "util/Shader.h"

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

PLUGIN_EXPORT util::Shader* gnrUtilTestMakeShader() {
    auto* shader = new util::Shader;
    shader->setName(L"CrossLibrary");
    shader->addKey(L"diffuseColor", util::SKT_FLOAT, 3);
    shader->addKey(L"\U00010000", util::SKT_INT, 1);
    return shader;
}

PLUGIN_EXPORT void gnrUtilTestDeleteShader(util::Shader* shader) {
    delete shader;
}

PLUGIN_EXPORT const util::Shader* gnrUtilTestEmptyShader() {
    return &util::Shader::getEmptyShader();
}

// A material of the built-in shader, made and changed with this library's copy of util.
PLUGIN_EXPORT util::Material* gnrUtilTestMakeBuiltinMaterial() {
    return new util::Material(util::detail::builtinShader());
}

PLUGIN_EXPORT util::Material* gnrUtilTestMakeEditedMaterial() {
    const util::Shader& shader = util::detail::builtinShader();
    auto* material = new util::Material(shader);
    material->clearTexture(shader.getKey(L"diffuseMap"), 1);
    return material;
}

PLUGIN_EXPORT void gnrUtilTestDeleteMaterial(util::Material* material) {
    delete material;
}
