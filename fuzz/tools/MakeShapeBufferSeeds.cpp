// Writes the shape-buffer seeds: each record once per harness mode (reader, decoder, listing),
// and a few adaptor paths.
//   gnr_fuzz_make_shapebuffer_seeds <folder>
#include "shapebuffer/ShapeBufferTestSupport.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using namespace sbtest;
namespace mpr = common::mpr;

// Writes seeds that consist of one raw mode byte followed by the payload. For modes 0 to 2 the
// payload is a serialized shape record, for mode 3 the characters of a path. main() builds three
// records with the test support helpers, from bare triangles to textured parts, and writes each
// under every record mode before it adds the paths.
void writeSeed(const std::string& path, std::uint8_t mode, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    // The mode goes out as a byte value, not as a digit: mode 1 is the byte 1, not '1'.
    out.put(char(mode));
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> records;
    // A strip of five points stands for three triangles, and the fan of four points below for two.
    Part strip{mpr::PART_TRIANGLE_STRIP, {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {1, 1, 1}, {0, 2, 2}}, {}, 0};
    Part fan{mpr::PART_TRIANGLE_FAN, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {}, 1};
    Part triangles{mpr::PART_TRIANGLES, {{0, 0, 3}, {1, 0, 3}, {0, 1, 3}}, {{0, 0}, {1, 0}, {0, 1}}, 0};
    records.emplace_back("triangles", serialize(makeRecord({triangles}, false)));
    records.emplace_back("parts",
                         serialize(makeRecord({strip, fan, quadRing(), quadRing(mpr::PART_INNER_RING, 0.5)}, true)));
    records.emplace_back(
        "textured",
        serialize(makeRecord({triangles, fan}, true,
                             blocks(block(props(std::make_unique<mpr::MaterialPropertyColor>(1, 2, 3),
                                                makeTexture(4, mpr::TC_JPEG, jpgaData(12, 4)),
                                                std::make_unique<mpr::MaterialPropertyTransparency>(20),
                                                std::make_unique<mpr::MaterialPropertyShininess>(40),
                                                std::make_unique<mpr::MaterialPropertyCullBackFaces>())),
                                    block(props(std::make_unique<mpr::MaterialPropertySharedTexture>(0),
                                                std::make_unique<mpr::MaterialPropertyEdgeColor>(),
                                                std::make_unique<mpr::MaterialPropertyEdgeWidth>(2),
                                                makeTexture(3, mpr::TC_RAW, std::vector<std::uint8_t>(12, 5))))))));
    // Three records in three modes give nine files, from triangles-0 to textured-2.
    for (const auto& [name, bytes] : records)
        for (std::uint8_t mode = 0; mode < 3; ++mode)
            writeSeed(folder + "/" + name + "-" + std::to_string(mode), mode, bytes);
    // Numbers the path seeds, since the paths contain slashes and cannot serve as file names.
    int n = 0;
    // Besides a plain path these hold an empty segment, a number with a leading space and plus
    // sign, a negative number, and 2147483648, one more than a signed 32-bit integer can hold.
    for (const std::string path : {"/12/34/house_0.jpg", "/12//34/x", " /+7/-1/a", "/2147483648/1/a"})
        writeSeed(folder + "/path-" + std::to_string(n++), 3, std::vector<std::uint8_t>(path.begin(), path.end()));
    return 0;
}
