// A host that does not link the runtime: it loads the runtime library, makes the geometry
// library's tables (the default shader interns into both) and unloads it, several times. It
// prints the heap growth over the later rounds and ends with 0 when the runtime unloaded every
// time and nothing was left behind (under AddressSanitizer: LeakSanitizer finds no leak).
#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// One load, first use of the tables and unload; false when any step fails.
bool loadUseUnload(const char* runtime) {
    void* library = dlopen(runtime, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return false;
    }
    // util::detail::emptyShader(), exported by the runtime.
    using EmptyShader = const void* (*)();
    const auto emptyShader = reinterpret_cast<EmptyShader>(dlsym(library, "_ZN4util6detail11emptyShaderEv"));
    if (emptyShader == nullptr || emptyShader() == nullptr) {
        std::fprintf(stderr, "no default shader\n");
        return false;
    }
    if (dlclose(library) != 0 || dlopen(runtime, RTLD_NOW | RTLD_NOLOAD) != nullptr) {
        std::fprintf(stderr, "the runtime did not unload\n");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const int rounds = std::atoi(argv[2]);
    // The first round also makes what the loader and the C library keep for good.
    if (rounds < 2 || !loadUseUnload(argv[1]))
        return 2;
    const std::size_t before = mallinfo2().uordblks;
    for (int i = 1; i < rounds; ++i)
        if (!loadUseUnload(argv[1]))
            return 2;
    const std::size_t after = mallinfo2().uordblks;
    const long long perRound = (static_cast<long long>(after) - static_cast<long long>(before)) / (rounds - 1);
    std::printf("heap growth per round: %lld bytes\n", perRound);
#if defined(__SANITIZE_ADDRESS__)
    if (__lsan_do_recoverable_leak_check() != 0)
        return 1;
#endif
    // The tables alone took 16.5 KB a round; what the loader and the runtime's dependencies keep
    // from round to round stays near 2 KB.
    return perRound > 8192 ? 1 : 0;
}
