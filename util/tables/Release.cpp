// Releases the tables when the library holding them unloads, at dlclose or at process exit. The
// releasing object is the library's first static object (its init priority), so its destructor
// runs after every static object made later, the libraries loaded later included, gave up its
// handles. A table some handle still reaches stays, and the shared values with it.
#include "Release.h"

namespace util::detail {

namespace {

struct TablesRelease {
    TablesRelease() = default;
    TablesRelease(const TablesRelease&) = delete;
    TablesRelease& operator=(const TablesRelease&) = delete;
    ~TablesRelease() {
        releaseDefaults();
        const bool materials = releaseMaterialTable();
        const bool shaders = releaseShaderTable();
        if (materials && shaders) {
            releaseMaterialValues();
            releaseShaderValues();
        }
    }
};

__attribute__((init_priority(101))) TablesRelease tablesRelease;

} // namespace

} // namespace util::detail
