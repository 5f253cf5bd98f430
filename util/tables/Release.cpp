// Releases the tables when the library holding them unloads. An ELF destructor runs after the
// static objects of the process (at exit) or of the libraries depending on this one (at dlclose)
// are destroyed, so no handle is released afterwards. A table some handle still reaches stays,
// and the shared values with it.
#include "Release.h"

namespace util::detail {

namespace {

__attribute__((destructor)) void releaseTables() {
    releaseDefaults();
    const bool materials = releaseMaterialTable();
    const bool shaders = releaseShaderTable();
    if (materials && shaders) {
        releaseMaterialValues();
        releaseShaderValues();
    }
}

} // namespace

} // namespace util::detail
