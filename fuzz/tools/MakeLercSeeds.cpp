// Writes the seeds of the lerc_primitives harness (the hand vectors of the LERC tests and
// outputs of the writers, see LercSeeds.h) into a folder, one file per seed:
//   gnr_fuzz_make_lerc_seeds <folder>
// Run by hand; the files are checked in.
#include "LercSeeds.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (const lerctest::Seed& seed : lerctest::seedInputs()) {
        std::ofstream out(folder / (seed.name + ".bin"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.input.data()), std::streamsize(seed.input.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", seed.name.c_str());
            return 1;
        }
    }
    return 0;
}
