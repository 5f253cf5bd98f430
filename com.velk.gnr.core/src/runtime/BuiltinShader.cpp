/*
 * Defines the material shader, after running the test hook if there is one.
 */
#include "runtime/BuiltinShader.h"

#include "material/MaterialAttributes.h"

namespace runtime {

void initBuiltinShader() {
    if (testseams::beforeBuiltinShader)
        testseams::beforeBuiltinShader();
    core::defineBuiltinShader();
}

} // namespace runtime
