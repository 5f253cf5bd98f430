// Opens the codecs plug-in beside a library exporting the plain lerc_* names and reports how
// the names were found: one line per fact, "marker <n>" last. Run under LD_BIND_NOW=1
// LD_DEBUG=bindings by the binding test.
//   gnr_lerc_binding_probe global <stand-in> <plug-in>
//   gnr_lerc_binding_probe scope <scope library>
//   gnr_lerc_binding_probe alone <plug-in>      (opened as the runtime opens it; no stand-in)
// With the argument "lookup" after the others, the lerc_* names are also looked up through the
// plug-in's handle ("plugin-scope <name> in <file>"): the raster library the plug-in links loads
// another LERC build there. What is found is only located, never called; the dynamic linker
// records these lookups as bindings of the plug-in, so the binding record of such a run is not
// the one the test checks.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using Decode = unsigned int (*)(const unsigned char*, unsigned int, unsigned char*, int, int, int, unsigned int, void*);
using Size = unsigned int (*)(const void*, unsigned int, int, int, int, const unsigned char*, double, unsigned int*);

const char* fileOf(void* symbol) {
    Dl_info info{};
    if (symbol == nullptr || dladdr(symbol, &info) == 0 || info.dli_fname == nullptr)
        return "(none)";
    return info.dli_fname;
}

const char* const GNR_NAMES[] = {"gnr_lerc_computeCompressedSize", "gnr_lerc_encode", "gnr_lerc_getBlobInfo",
                                 "gnr_lerc_decode", "gnr_lerc_decodeToDouble"};
const char* const PLAIN_NAMES[] = {"lerc_computeCompressedSize", "lerc_encode", "lerc_getBlobInfo", "lerc_decode",
                                   "lerc_decodeToDouble"};

// The plug-in's own functions work: a 2 x 2 byte raster has a positive compressed size.
void checkPlugin(void* handle) {
    auto size = reinterpret_cast<Size>(dlsym(handle, "gnr_lerc_computeCompressedSize"));
    if (size == nullptr) {
        std::printf("plugin size missing\n");
        return;
    }
    const unsigned char pixels[4] = {1, 2, 3, 4};
    unsigned int bytes = 0;
    const unsigned int code = size(pixels, 1, 2, 2, 1, nullptr, 0.0, &bytes);
    std::printf("plugin size %u %u\n", code, bytes);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    const bool pluginLookup = std::strcmp(argv[argc - 1], "lookup") == 0;
    if (pluginLookup)
        --argc;
    const std::string mode = argv[1];
    void* lookup = nullptr; // the handle the names are looked up through
    void* plugin = nullptr;
    if (mode == "global" && argc == 4) {
        void* standIn = dlopen(argv[2], RTLD_NOW | RTLD_GLOBAL);
        plugin = dlopen(argv[3], RTLD_NOW | RTLD_LOCAL);
        if (standIn == nullptr || plugin == nullptr) {
            std::printf("dlopen failed: %s\n", dlerror());
            return 3;
        }
        lookup = standIn;
    } else if (mode == "scope") {
        lookup = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
        if (lookup == nullptr) {
            std::printf("dlopen failed: %s\n", dlerror());
            return 3;
        }
        plugin = dlsym(lookup, "gnr_lerc_decode") != nullptr ? lookup : nullptr;
    } else if (mode == "alone") {
        plugin = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
        if (plugin == nullptr) {
            std::printf("dlopen failed: %s\n", dlerror());
            return 3;
        }
        lookup = plugin;
    } else {
        return 2;
    }
    if (pluginLookup && plugin != nullptr)
        for (const char* name : PLAIN_NAMES)
            std::printf("plugin-scope %s in %s\n", name, fileOf(dlsym(plugin, name)));
    for (const char* name : GNR_NAMES)
        std::printf("%s in %s\n", name, fileOf(dlsym(plugin != nullptr ? plugin : lookup, name)));
    if (mode != "alone")
        for (const char* name : PLAIN_NAMES)
            std::printf("%s in %s\n", name, fileOf(dlsym(lookup, name)));
    if (plugin != nullptr)
        checkPlugin(plugin);
    // Only the stand-in's (or the control's) lerc_decode is called: it answers with its marker.
    auto decode = mode == "alone" ? nullptr : reinterpret_cast<Decode>(dlsym(lookup, "lerc_decode"));
    std::printf("marker %u\n", decode != nullptr ? decode(nullptr, 0, nullptr, 0, 0, 0, 0, nullptr) : 0u);
    std::fflush(stdout);
    return 0;
}
