// The DXT texture encoder: DDS files read back by nvddsinfo, by python3-pil and by this test's
// own reader of the DXT3 alpha, and the alpha coverage of the mip chain.
#include "TextureCodecTestSupport.h"
#include "TextureTestSupport.h"

#include "ObjExportSupport.h"
#include "textures/DxtCompression.h"
#include "textures/DxtEncoder.h"

#include "common/MaterialTextureHelpers.h"

#include "gnrtest/TempDir.h"
#include "gnrx/NamePreparator.h"

#include <cmath>
#include <cstring>
#include <random>

namespace {

using namespace texcodectest;
using codecstest::Owned;

std::vector<std::uint8_t> encodeDxt(const TexturePtr& texture, bool flip = false) {
    objtest::RecordingCallbacks callbacks;
    const Owned<const gnr::AttributeMap> options =
        codecstest::makeMap([&](gnr::AttributeMapBuilder& b) { b.setBool(L"textureFlipH", flip); });
    encodeWith<DxtEncoder>(textures::DXT_ENCODER_ID, options.get(), callbacks, {texture});
    EXPECT_EQ(callbacks.entities.size(), 1u);
    return callbacks.entities.empty() ? std::vector<std::uint8_t>{} : callbacks.entities[0].bytes;
}

std::vector<std::uint8_t> patternRGBA(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = rgba.data() + (std::size_t(y) * width + x) * 4;
            p[0] = std::uint8_t(x * 255 / std::max(1u, width - 1));
            p[1] = std::uint8_t(y * 255 / std::max(1u, height - 1));
            p[2] = std::uint8_t((x + y) * 2);
            p[3] = std::uint8_t(255 - x);
        }
    return rgba;
}

const char* const PYTHON = "/usr/bin/python3";

TEST(DxtEncoder, DDSLevelsAsNvddsinfoReportsThem) {
    gnrtest::TempDir dir;
    struct Case {
        std::uint32_t width, height, levels;
    };
    for (const Case c : {Case{256, 64, 9}, Case{1, 1, 1}, Case{5, 3, 3}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const std::vector<std::uint8_t> file =
            encodeDxt(makeTexture(c.width, c.height, gnrx::Texture::RGBA8, patternRGBA(c.width, c.height)));
        const DDSImage dds = readDDS(file);
        EXPECT_EQ(dds.fourCC, "DXT3");
        EXPECT_EQ(dds.width, c.width);
        EXPECT_EQ(dds.height, c.height);
        const std::filesystem::path path = dir / "t.dds";
        texturetest::writeBytes(path, file);
        const std::string info = texturetest::output("nvddsinfo " + texturetest::quoted(path));
        EXPECT_NE(info.find("DXT3"), std::string::npos) << info;
        // A single level carries no mipmap count (DDSD_MIPMAPCOUNT unset, count 0).
        if (c.levels == 1) {
            EXPECT_EQ(info.find("DDSD_MIPMAPCOUNT"), std::string::npos) << info;
            EXPECT_NE(info.find("Mipmap count: 0"), std::string::npos) << info;
        } else {
            EXPECT_NE(info.find("DDSD_MIPMAPCOUNT"), std::string::npos) << info;
            EXPECT_NE(info.find("Mipmap count: " + std::to_string(c.levels)), std::string::npos) << info;
        }
    }
}

// PSNR of PIL's decode of level 0 against the input, over RGBA.
TEST(DxtEncoder, PILDecodesLevelZeroCloseToTheInput) {
    gnrtest::TempDir dir;
    const std::uint32_t width = 256, height = 64;
    const std::vector<std::uint8_t> rgba = patternRGBA(width, height);
    texturetest::writeBytes(dir / "t.dds", encodeDxt(makeTexture(width, height, gnrx::Texture::RGBA8, rgba)));
    texturetest::writeBytes(dir / "t.rgba", rgba);
    const std::string script = "import sys, math\n"
                               "from PIL import Image\n"
                               "im = Image.open(sys.argv[1]).convert('RGBA')\n"
                               "a = im.tobytes(); b = open(sys.argv[2], 'rb').read()\n"
                               "assert im.size == (256, 64) and len(a) == len(b)\n"
                               "mse = sum((x - y) ** 2 for x, y in zip(a, b)) / len(a)\n"
                               "psnr = 99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse)\n"
                               "print(('ok %.2f' if psnr >= 30 else 'low %.2f') % psnr)\n";
    texturetest::writeBytes(dir / "psnr.py", std::vector<std::uint8_t>(script.begin(), script.end()));
    const std::string psnr =
        texturetest::output(std::string(PYTHON) + " " + texturetest::quoted(dir / "psnr.py") + " " +
                            texturetest::quoted(dir / "t.dds") + " " + texturetest::quoted(dir / "t.rgba"));
    EXPECT_EQ(psnr.substr(0, 3), "ok ") << psnr;
}

TEST(DxtEncoder, RGB8IsOpaqueAndFlipMovesTheFirstRowLast) {
    // RGB8: alpha 255 (explicit alpha 15) everywhere, on every level.
    const std::vector<std::uint8_t> rgb(8 * 8 * 3, 90);
    const std::vector<std::uint8_t> opaque = encodeDxt(makeTexture(8, 8, gnrx::Texture::RGB8, rgb));
    const DDSImage image = readDDS(opaque);
    for (std::uint32_t level = 0; level < image.mipmaps; ++level)
        EXPECT_EQ(image.alpha4(opaque, level), std::vector<std::uint8_t>(std::size_t(64) >> (2 * level), 15)) << level;
    // A first row of alpha 255 over rows of alpha 0: last in the file when flipped.
    std::vector<std::uint8_t> rgba(8 * 8 * 4, 0);
    for (int x = 0; x < 8; ++x)
        rgba[x * 4 + 3] = 255;
    for (bool flip : {false, true}) {
        const std::vector<std::uint8_t> file = encodeDxt(makeTexture(8, 8, gnrx::Texture::RGBA8, rgba), flip);
        const std::vector<std::uint8_t> alpha = readDDS(file).alpha4(file, 0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(alpha[y * 8 + x], y == (flip ? 7 : 0) ? 15 : 0) << flip << " " << x << "," << y;
    }
}

// 256 x 256, alpha seeded random in 0 to 200 (coverage at 0.5 about 36 %). The scaled chain keeps
// level 0's coverage down to 16 x 16; box filtering alone loses more than half of it by 64 x 64.
TEST(DxtEncoder, MipChainKeepsTheAlphaCoverage) {
    const std::uint32_t size = 256;
    std::mt19937 random(20261220);
    std::vector<std::uint8_t> bgra(std::size_t(size) * size * 4);
    for (std::size_t k = 0; k < bgra.size(); k += 4) {
        bgra[k] = 40;
        bgra[k + 1] = 120;
        bgra[k + 2] = 200;
        bgra[k + 3] = std::uint8_t(random() % 201);
    }
    const ByteBuffer kept = textures::compressBGRA(bgra.data(), size, size);
    const ByteBuffer plain = textures::compressLevels(textures::buildMipChain(bgra, size, size, false));
    const std::vector<std::uint8_t> keptFile(kept.data(), kept.data() + kept.size());
    const std::vector<std::uint8_t> plainFile(plain.data(), plain.data() + plain.size());
    const DDSImage dds = readDDS(keptFile);
    ASSERT_EQ(dds.mipmaps, 9u);
    const double top = coverage4(dds.alpha4(keptFile, 0));
    EXPECT_NEAR(top, 0.36, 0.05);
    EXPECT_EQ(coverage4(readDDS(plainFile).alpha4(plainFile, 0)), top);
    for (std::uint32_t level = 1; (size >> level) >= 16; ++level)
        EXPECT_NEAR(coverage4(dds.alpha4(keptFile, level)), top, 0.10) << "level " << level;
    EXPECT_LT(coverage4(readDDS(plainFile).alpha4(plainFile, 2)), top / 2);
}

// Chains compressed in stripes on several threads give the bytes of the one compressor call:
// seeded noise (with and without alpha) of sizes whose block rows split unevenly, single-row and
// single-column levels, and a chain below the threshold. Run alone, the first image of the process
// is among them: the compressor is set up before it, so it comes out as it does later.
TEST(DxtEncoder, StripesOnThreadsGiveTheBytesOfOneCall) {
    struct Case {
        std::uint32_t width, height;
        unsigned threads;
        bool alpha;
    };
    const Case cases[] = {{64, 64, 3, false}, {70, 45, 4, true}, {13, 130, 5, true}, {128, 4, 2, false},
                          {1, 37, 3, true},   {37, 1, 3, false}, {256, 3, 8, true}};
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " on " + std::to_string(c.threads));
        std::vector<std::uint8_t> bgra(std::size_t(c.width) * c.height * 4);
        for (std::size_t i = 0; i < bgra.size(); ++i)
            bgra[i] = (i % 4 == 3 && !c.alpha) ? 255 : std::uint8_t(random() & 0xFF);
        const auto chain = textures::buildMipChain(bgra, c.width, c.height, c.alpha);
        const ByteBuffer whole = textures::compressLevelsWhole(chain);
        for (const std::size_t minPixels : {std::size_t{0}, std::size_t{40}, std::size_t{1} << 30}) {
            const ByteBuffer striped = textures::compressLevelsInStripes(chain, c.threads, minPixels);
            ASSERT_EQ(striped.size(), whole.size()) << minPixels;
            EXPECT_EQ(std::memcmp(striped.data(), whole.data(), whole.size()), 0) << minPixels;
        }
    }
    // The default path (threads from 256 x 256 on) on a chain above the threshold.
    std::vector<std::uint8_t> big(std::size_t(300) * 260 * 4);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = std::uint8_t(random() & 0xFF);
    const auto chain = textures::buildMipChain(big, 300, 260, true);
    const ByteBuffer whole = textures::compressLevelsWhole(chain);
    const ByteBuffer striped = textures::compressLevels(chain);
    ASSERT_EQ(striped.size(), whole.size());
    EXPECT_EQ(std::memcmp(striped.data(), whole.data(), whole.size()), 0);
}

TEST(DxtEncoder, MemoryOutputHandlerRefusesWhatDoesNotFit) {
    ByteBuffer buffer(4);
    MemoryOutputHandler handler(buffer);
    const std::uint8_t bytes[] = {1, 2, 3};
    EXPECT_TRUE(handler.writeData(bytes, 3));
    EXPECT_FALSE(handler.writeData(bytes, 2));
    EXPECT_TRUE(handler.refused());
    EXPECT_TRUE(handler.writeData(bytes, 1));
    EXPECT_EQ(handler.offset(), 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.data(), buffer.data() + 4), (std::vector<std::uint8_t>{1, 2, 3, 1}));
}

// Format 4 of the geometry encoders' texture writing reaches this encoder by its id.
TEST(DxtEncoder, WrittenByIdFromTheTextureWriting) {
    objtest::World& world = objtest::World::get();
    if (!world.running())
        GTEST_FAIL() << world.whyNotRunning();
    gnrtest::TempDir dir;
    objtest::RecordingCallbacks callbacks;
    gnrx::AsciiFileNamePreparator preparator;
    const auto ns = preparator.newNamespace();
    const TexturePtr texture = makeTexture(16, 8, gnrx::Texture::RGBA8, patternRGBA(16, 8));
    const std::wstring name = common::writeTexture(texture, &callbacks, preparator, ns, L"lib", 0, 4);
    EXPECT_EQ(name, L"source.dds");
    ASSERT_NE(callbacks.find(name), nullptr);
    EXPECT_EQ(callbacks.find(name)->encoderId, textures::DXT_ENCODER_ID);
    texturetest::writeBytes(dir / "source.dds", callbacks.find(name)->bytes);
    EXPECT_EQ(texturetest::run("nvddsinfo " + texturetest::quoted(dir / "source.dds")), 0);
}

} // namespace
