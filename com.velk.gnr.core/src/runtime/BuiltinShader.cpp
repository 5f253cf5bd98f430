#include "runtime/BuiltinShader.h"

namespace runtime {

void initBuiltinShader() {
    if (testseams::beforeBuiltinShader)
        testseams::beforeBuiltinShader();
    // The built-in shader and its default material are installed when the library loads
    // (geometry/BuiltinShader.cpp); start-up has nothing further to set up.
}

} // namespace runtime
