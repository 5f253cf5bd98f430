/*
 * Builds the encoder infos through a table of factory functions, turns each into XML and compares
 * the text byte for byte with a stored file. The same loop can write those files, so the table
 * alone decides which infos are covered and which file names are used.
 */
#include "collada/ColladaEncoderFactory.h"
#include "common/EncoderInfos.h"
#include "fbx/FBXEncoderInfo.h"
#include "gltf/GLTFEncoderInfo.h"
#include "jpga/JPGAEncoder.h"
#include "obj/OBJEncoderInfo.h"
#include "scenelayer/I3SEncoderInfo.h"
#include "shapebuffer/ShapeBufferEncoderInfo.h"
#include "srlmat/SRLMatEncoderInfo.h"
#include "textures/TextureCodecFactories.h"
#include "textures/TextureEncoders.h"
#include "webscene/WebSceneEncoder.h"
#include "webscene/WebSceneObjectEncoder.h"

#include "gnrx/GNRUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

// The XML of every encoder info of the library against tests/golden/infos/<name>.xml: identity,
// default options, annotations and initial-shape attributes, in their order. Setting
// GNR_CODECS_WRITE_GOLDEN writes the files instead of comparing them.
namespace {

struct GoldenInfo {
    // Serves as the file name without extension and as the label of a failed comparison.
    const char* name;
    common::EncoderInfoPtr (*build)();
};

// A new entry needs its stored file as well; without one the comparison run stops at that entry.
const GoldenInfo INFOS[] = {
    {"OBJEncoder", &common::createOBJEncoderInfo},
    {"MTLEncoder", &common::createMTLEncoderInfo},
    {"ShapeBufferEncoder", &common::createShapeBufferEncoderInfo},
    {"SRLMatEncoder", &common::createSRLMatEncoderInfo},
    {"DxtEncoder", &textures::createDxtEncoderInfo},
    {"LercEncoder", &textures::createLercEncoderInfo},
    {"JPGEncoder", &textures::createJPGEncoderInfo},
    {"PNGEncoder", &textures::createPNGEncoderInfo},
    {"TIFFEncoder", &textures::createTIFFEncoderInfo},
    {"RAWEncoder", &textures::createRAWEncoderInfo},
    {"ColladaEncoder", &collada::createColladaEncoderInfo},
    {"GLTFEncoder", &common::createGLTFEncoderInfo},
    {"JPGAEncoder", &jpga::createEncoderInfo},
    {"I3SEncoder", &common::createI3SEncoderInfo},
    {"WebSceneObjectEncoder", &webscene::createWebSceneObjectEncoderInfo},
    {"WebSceneEncoder", &webscene::createWebSceneEncoderInfo},
    {"FBXEncoder", &common::createFBXEncoderInfo},
};

TEST(EncoderInfoGolden, XMLEqualsTheGoldenFile) {
    const std::filesystem::path folder = std::filesystem::path(GNR_CODECS_GOLDEN_DIR) / "infos";
    for (const GoldenInfo& g : INFOS) {
        const common::EncoderInfoPtr info = g.build();
        const std::string xml = gnrx::GNRUtils::objectToXML(info.get());
        const std::filesystem::path file = folder / (std::string(g.name) + ".xml");
        // Tests whether the variable is set, not its value, so "0" switches to writing too.
        if (std::getenv("GNR_CODECS_WRITE_GOLDEN") != nullptr) {
            std::filesystem::create_directories(folder);
            // Binary here and when reading, so that no line-end translation alters the bytes. The
            // temporary stream closes at the end of the statement.
            std::ofstream(file, std::ios::binary) << xml;
            continue;
        }
        std::ifstream in(file, std::ios::binary);
        // A file that cannot be opened ends the test, while differing content is recorded and the
        // loop goes on.
        ASSERT_TRUE(in) << file;
        EXPECT_EQ(xml, std::string(std::istreambuf_iterator<char>(in), {})) << g.name;
    }
}

} // namespace
