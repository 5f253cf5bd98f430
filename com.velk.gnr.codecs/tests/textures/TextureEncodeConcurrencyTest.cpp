/*
 * Encodes 16 different textures to PNG and JPG one after another, then again with one thread per
 * texture, and compares the bytes. The sequential run is the reference, so the test needs no
 * stored files. A final look at GDAL's in-memory file system shows whether an encode left a file
 * there.
 */
#include "textures/TextureEncoderTestSupport.h"

#include "textures/TextureEncoders.h"

#include <cpl_string.h>
#include <cpl_vsi.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace texturetest;

// Encoders on 16 threads at once write what one thread writes alone (their in-memory files are
// apart by thread id), and leave no in-memory file behind.
TEST(TextureEncodeConcurrency, SixteenThreadsEncodePNGAndJPGAtOnce) {
    registeredDecoders();
    struct Job {
        std::shared_ptr<gnrx::Texture> texture;
        std::vector<std::uint8_t> png;
        std::vector<std::uint8_t> jpg;
    };
    std::vector<Job> jobs(16);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const auto fill = [i](std::uint32_t x, std::uint32_t y, int c) {
            // The factor i + 1 and the width 96 + i make each texture different, so output that
            // ends up with the wrong thread is noticed.
            return static_cast<std::uint8_t>(x * (i + 1) + y * 3 + static_cast<std::uint32_t>(c) * 40);
        };
        const std::uint32_t w = 96 + static_cast<std::uint32_t>(i), h = 64;
        jobs[i].texture = makeTexture(w, h, gnrx::Texture::RGB8, bytePixels(w, h, 3, fill), L"memory://t.bmp");
    }
    const auto encodeBoth = [](Job& job) {
        job.png =
            encodeInto<PNGEncoder>(textures::PNG_ENCODER_ID, nullptr, contentsOf({job.texture})).blocks.at(0).bytes;
        job.jpg =
            encodeInto<JPGEncoder>(textures::JPG_ENCODER_ID, nullptr, contentsOf({job.texture})).blocks.at(0).bytes;
    };
    std::vector<Job> alone = jobs;
    for (Job& job : alone)
        encodeBoth(job);
    std::vector<std::thread> threads;
    for (Job& job : jobs)
        threads.emplace_back([&job, &encodeBoth] {
            // Each round overwrites the job's results, so the comparison sees the last one.
            for (int round = 0; round < 4; ++round)
                encodeBoth(job);
        });
    for (std::thread& t : threads)
        t.join();
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        EXPECT_FALSE(jobs[i].png.empty());
        EXPECT_EQ(jobs[i].png, alone[i].png) << i;
        EXPECT_EQ(jobs[i].jpg, alone[i].jpg) << i;
    }
    // Read only after every thread has joined, since a running encode may still hold a file.
    char** left = VSIReadDir("/vsimem/");
    EXPECT_EQ(CSLCount(left), 0);
    CSLDestroy(left);
}

} // namespace
