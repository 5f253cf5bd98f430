// The texture encoders on a 2048 x 2048 RGB8 texture on the encode path: JPG at quality 0.9
// beside libjpeg-turbo compressing the same pixels in process as cjpeg -quality 90 does (and with
// optimised Huffman tables, as GDAL's JPEG driver compresses), PNG
// beside libpng at zlib level 6 with its default filters; and the JPG encoder's lossless flip of
// a source JPEG beside a decode and re-encode of it.
#include "RecordingManager.h"

#include "textures/GDALRegistration.h"
#include "textures/LosslessJPEG.h"
#include "textures/TextureEncoders.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnr/MemoryOutputCallbacks.h"
#include "gnrx/Texture.h"
#include "gnrx/URI.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <png.h>

#include <memory>
#include <vector>

namespace {

// Times each encoder on one shared, lazily built set of inputs, so that every benchmark here
// compresses or transforms the same picture. Inputs::get() builds the pixels, a texture over a
// copy of them, the JPG options and a source JPEG on first use, ahead of the timed loops. The
// encoder benchmarks go through encodeOnce, while the direct ones drive libjpeg or libpng by hand
// on the raw pixels. The two flip benchmarks start from the source JPEG instead. Compressing
// benchmarks that report a byte rate count raw pixel bytes, so their rates compare whatever size
// the output has.
constexpr std::uint32_t SIZE = 2048;

struct Inputs {
    std::vector<std::uint8_t> pixels;
    std::shared_ptr<gnrx::Texture> texture;
    const gnr::AttributeMap* jpgOptions = nullptr;
    std::vector<std::uint8_t> jpeg; // a baseline JPEG of the pixels (for the lossless flip)

    // A function-local static is built once, on the first call, and then shared. Callers fetch it
    // before their loop, which keeps the set-up out of the measured time.
    static Inputs& get() {
        static Inputs inputs;
        return inputs;
    }
    Inputs() {
        static codecstest::RecordingManager manager;
        registerGDALTextureDecoders(manager);
        pixels.resize(static_cast<std::size_t>(SIZE) * SIZE * 3);
        // A slow gradient per channel plus a fine pattern of 0 to 15 from x ^ y, wrapped to a
        // byte, so the picture is neither flat nor random. At x = 9, y = 4, channel 1 the sum is 9
        // * 2 / 8 = 2, plus 4 / 4 = 1, plus 13, which gives 16.
        for (std::uint32_t y = 0; y < SIZE; ++y)
            for (std::uint32_t x = 0; x < SIZE; ++x)
                for (std::uint32_t c = 0; c < 3; ++c)
                    pixels[(static_cast<std::size_t>(y) * SIZE + x) * 3 + c] =
                        static_cast<std::uint8_t>((x * (c + 1) / 8 + y / 4 + ((x ^ y) & 15)) & 0xFF);
        gnrx::TextureBuilder builder;
        // The texture gets a buffer of its own, handed over with createTexture and not deleted
        // here. The vector stays available to the direct libjpeg and libpng runs.
        auto* copy = new std::uint8_t[pixels.size()];
        std::memcpy(copy, pixels.data(), pixels.size());
        texture = builder.createTexture(gnrx::URI::create(L"memory://bench.bmp?flipH=false"), SIZE, SIZE,
                                        gnrx::Texture::RGB8, copy);
        gnr::AttributeMapBuilder* b = gnr::AttributeMapBuilder::create();
        b->setFloat(L"textureQuality", 0.9);
        jpgOptions = b->createAttributeMap();
        b->destroy();
        // Must come after the pixels are filled, because libjpeg() reads them from this object.
        jpeg = libjpeg(90);
    }

    // Compresses the pixels in memory and returns the bytes in a vector. The direct benchmarks
    // therefore also pay for the final copy out of libjpeg's buffer.
    std::vector<std::uint8_t> libjpeg(int quality, bool optimized = false) const {
        jpeg_compress_struct info;
        jpeg_error_mgr error;
        info.err = jpeg_std_error(&error);
        jpeg_create_compress(&info);
        unsigned char* out = nullptr;
        unsigned long size = 0;
        // With a null pointer and size 0 the library allocates the buffer and grows it as needed.
        // Both variables hold their final values only after jpeg_finish_compress, and the caller
        // has to free the buffer.
        jpeg_mem_dest(&info, &out, &size);
        info.image_width = SIZE;
        info.image_height = SIZE;
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info); // cjpeg's settings: 4:2:0, islow DCT, no optimisation
        jpeg_set_quality(&info, quality, TRUE);
        // Has to follow jpeg_set_defaults, which resets this field.
        info.optimize_coding = optimized ? TRUE : FALSE;
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < info.image_height) {
            // The library's row type is not const, hence the cast; compression only reads the row.
            // jpeg_write_scanlines advances next_scanline, which is what ends the loop.
            JSAMPROW row =
                const_cast<JSAMPROW>(pixels.data() + static_cast<std::size_t>(info.next_scanline) * SIZE * 3);
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        std::vector<std::uint8_t> result(out, out + size);
        std::free(out);
        return result;
    }
};

// Runs encoder type E over the shared texture, with a new output object and a new encoder in each
// iteration, so their construction is part of the measured time.
template <class E> void encodeOnce(benchmark::State& state, const std::wstring& id, const gnr::AttributeMap* options) {
    Inputs& in = Inputs::get();
    const std::vector<std::shared_ptr<gnrx::Content>> contents{in.texture};
    for (auto _ : state) {
        gnr::MemoryOutputCallbacks* out = gnr::MemoryOutputCallbacks::create();
        E encoder(id, options, out);
        encoder.encode(contents);
        std::size_t size = 0;
        benchmark::DoNotOptimize(out->getBlock(0, &size));
        out->destroy();
    }
    // Counts the uncompressed input: 2048 * 2048 * 3 = 12,582,912 bytes per iteration.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(in.pixels.size()));
}

void BM_JPGEncoder(benchmark::State& state) {
    encodeOnce<JPGEncoder>(state, textures::JPG_ENCODER_ID, Inputs::get().jpgOptions);
}

void BM_LibjpegTurboDirect(benchmark::State& state) {
    Inputs& in = Inputs::get();
    for (auto _ : state)
        benchmark::DoNotOptimize(in.libjpeg(90));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(in.pixels.size()));
}

// The same with Huffman tables optimised per image (a second pass over the coefficients), as
// GDAL's JPEG driver writes.
void BM_LibjpegTurboOptimizedHuffman(benchmark::State& state) {
    Inputs& in = Inputs::get();
    for (auto _ : state)
        benchmark::DoNotOptimize(in.libjpeg(90, true));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(in.pixels.size()));
}

void BM_PNGEncoder(benchmark::State& state) {
    encodeOnce<PNGEncoder>(state, textures::PNG_ENCODER_ID, nullptr);
}

// libpng's write callback: it appends each chunk to the vector that png_set_write_fn registered as
// the io pointer. The vector must stay alive until the write struct is destroyed.
void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void BM_LibpngDirect(benchmark::State& state) {
    Inputs& in = Inputs::get();
    for (auto _ : state) {
        std::vector<std::uint8_t> out;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_write_fn(png, &out, &pngWrite, nullptr);
        png_set_compression_level(png, 6);
        png_set_IHDR(png, info, SIZE, SIZE, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // Rows go out in memory order, top row first, with no flip.
        for (std::uint32_t y = 0; y < SIZE; ++y)
            png_write_row(png, in.pixels.data() + static_cast<std::size_t>(y) * SIZE * 3);
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(in.pixels.size()));
}

// With 4:2:0 subsampling a JPEG block group covers 16 x 16 pixels, and 2048 is 128 * 16, so the
// flip meets no partial groups at the edges.
void BM_LosslessJPEGFlip(benchmark::State& state) {
    Inputs& in = Inputs::get();
    for (auto _ : state)
        benchmark::DoNotOptimize(textures::transformJPEG(in.jpeg, textures::TRANSFORM_FLIP_VERTICAL, false).size());
}

// The same flip by decoding to pixels and compressing them again at quality 90.
void BM_JPEGDecodeAndReencodeFlipped(benchmark::State& state) {
    Inputs& in = Inputs::get();
    // Allocated once outside the loop, so the timing covers decoding and encoding but not this
    // buffer.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(SIZE) * SIZE * 3);
    for (auto _ : state) {
        jpeg_decompress_struct d;
        jpeg_error_mgr e;
        d.err = jpeg_std_error(&e);
        jpeg_create_decompress(&d);
        // The source is read in place, so in.jpeg must stay unchanged until decompression ends.
        jpeg_mem_src(&d, in.jpeg.data(), in.jpeg.size());
        jpeg_read_header(&d, TRUE);
        jpeg_start_decompress(&d);
        while (d.output_scanline < d.output_height) {
            // The flip happens here, by storing rows from the bottom up: scanline 0 lands in row
            // 2047 and scanline 2047 in row 0. The compressor below then reads the buffer from the
            // top.
            JSAMPROW row = pixels.data() + static_cast<std::size_t>(SIZE - 1 - d.output_scanline) * SIZE * 3;
            jpeg_read_scanlines(&d, &row, 1);
        }
        jpeg_finish_decompress(&d);
        jpeg_destroy_decompress(&d);
        jpeg_compress_struct c;
        // The error manager can be reused because the decompressor that pointed to it is already
        // destroyed.
        c.err = jpeg_std_error(&e);
        jpeg_create_compress(&c);
        unsigned char* out = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&c, &out, &size);
        c.image_width = SIZE;
        c.image_height = SIZE;
        c.input_components = 3;
        c.in_color_space = JCS_RGB;
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, 90, TRUE);
        jpeg_start_compress(&c, TRUE);
        while (c.next_scanline < c.image_height) {
            JSAMPROW row = pixels.data() + static_cast<std::size_t>(c.next_scanline) * SIZE * 3;
            jpeg_write_scanlines(&c, &row, 1);
        }
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
        benchmark::DoNotOptimize(size);
        std::free(out);
    }
}

BENCHMARK(BM_JPGEncoder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegTurboDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegTurboOptimizedHuffman)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PNGEncoder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LosslessJPEGFlip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JPEGDecodeAndReencodeFlipped)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
