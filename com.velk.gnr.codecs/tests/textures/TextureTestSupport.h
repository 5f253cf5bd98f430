#pragma once

// Support of the texture decoder tests: GDAL's drivers registered once per test process, rasters
// written through GDAL's MEM driver and CreateCopy, GDAL's command-line tools and decodes through
// GDALTextureDecoder.

#include "CodecsTestSupport.h"

#include "textures/GDALRegistration.h"
#include "textures/GDALTextureDecoder.h"

#include "gnrx/Texture.h"
#include "gnrx/URI.h"

#include <gdal.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace texturetest {

namespace fs = std::filesystem;

// Registers the decoders with a manager of its own once per process and keeps it.
inline const codecstest::RecordingManager& registeredDecoders() {
    static codecstest::RecordingManager* manager = [] {
        auto* m = new codecstest::RecordingManager();
        registerGDALTextureDecoders(*m);
        return m;
    }();
    return *manager;
}

inline std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// Runs a shell command with its output discarded; its exit status.
inline int run(const std::string& command) {
    return std::system((command + " > /dev/null 2>&1").c_str());
}

// Runs a command and returns what it prints.
inline std::string output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;)
            text.append(chunk, n);
        pclose(pipe);
    }
    return text;
}

// GDAL's own reading: the raster's samples, pixel-interleaved in its band order, as the ENVI
// driver writes them (bands as listed, all when none).
inline std::vector<std::uint8_t> gdalDump(const fs::path& source, const fs::path& dir,
                                          const std::string& options = "") {
    const fs::path dump = dir / "dump.raw";
    fs::remove(dump);
    EXPECT_EQ(
        run("gdal_translate -q -of ENVI -co INTERLEAVE=BIP " + options + " " + quoted(source) + " " + quoted(dump)), 0);
    return readBytes(dump);
}

// The numbers of the first array under "key" in gdalinfo's JSON text.
inline std::vector<double> jsonArray(const std::string& json, const std::string& key) {
    std::vector<double> values;
    const auto at = json.find("\"" + key + "\"");
    const auto open = json.find('[', at);
    const auto close = json.find(']', open);
    if (at == std::string::npos || open == std::string::npos || close == std::string::npos)
        return values;
    std::istringstream in(json.substr(open + 1, close - open - 1));
    in.imbue(std::locale::classic());
    for (std::string item; std::getline(in, item, ',');) {
        std::istringstream number(item);
        number.imbue(std::locale::classic());
        double v = 0;
        number >> v;
        values.push_back(v);
    }
    return values;
}

// A MEM dataset of w x h and `bands` bands of `type`, sample (x, y, band) = fill(x, y, band).
struct MemRaster {
    GDALDatasetH dataset = nullptr;
    MemRaster(int w, int h, int bands, GDALDataType type, const std::function<double(int, int, int)>& fill) {
        registeredDecoders(); // the MEM driver and the writers
        dataset = GDALCreate(GDALGetDriverByName("MEM"), "", w, h, bands, type, nullptr);
        std::vector<double> row(static_cast<std::size_t>(w));
        for (int b = 0; b < bands; ++b)
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x)
                    row[x] = fill(x, y, b);
                EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(dataset, b + 1), GF_Write, 0, y, w, 1, row.data(), w, 1,
                                       GDT_Float64, 0, 0),
                          CE_None);
            }
    }
    MemRaster(const MemRaster&) = delete;
    MemRaster& operator=(const MemRaster&) = delete;
    ~MemRaster() {
        if (dataset != nullptr)
            GDALClose(dataset);
    }
    // Written by a driver's CreateCopy.
    void copyTo(const char* driver, const fs::path& path, const std::vector<std::string>& options = {}) const {
        std::vector<char*> list;
        for (const std::string& o : options)
            list.push_back(const_cast<char*>(o.c_str()));
        list.push_back(nullptr);
        GDALDatasetH copy =
            GDALCreateCopy(GDALGetDriverByName(driver), path.c_str(), dataset, FALSE, list.data(), nullptr, nullptr);
        ASSERT_NE(copy, nullptr) << driver;
        GDALClose(copy);
    }
};

inline std::wstring fileURI(const fs::path& path, const std::wstring& suffix = L"") {
    return L"file:" + path.wstring() + suffix;
}

// Decodes through GDALTextureDecoder with the URI text as the key, from the stream given.
inline std::shared_ptr<gnrx::Texture> decode(const std::wstring& key, std::istream& stream,
                                             std::wstring* warnings = nullptr) {
    registeredDecoders();
    GDALTextureDecoder decoder;
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::wstring ignored;
    decoder.decode(results, stream, nullptr, key, nullptr, warnings != nullptr ? *warnings : ignored);
    EXPECT_EQ(results.size(), 1u);
    return results.empty() ? nullptr : std::dynamic_pointer_cast<gnrx::Texture>(results.front());
}

// From the file behind a file URI (the direct path when the URI is a plain file).
inline std::shared_ptr<gnrx::Texture> decodeFile(const fs::path& path, const std::wstring& suffix = L"",
                                                 std::wstring* warnings = nullptr) {
    std::ifstream in(path, std::ios::binary);
    return decode(fileURI(path, suffix), in, warnings);
}

// From bytes under a URI that is no plain file (the memory path).
inline std::shared_ptr<gnrx::Texture> decodeBytes(const std::vector<std::uint8_t>& bytes, const std::wstring& key,
                                                  std::wstring* warnings = nullptr) {
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    return decode(key, in, warnings);
}

inline std::vector<std::uint8_t> pixelsOf(const gnrx::Texture& texture) {
    const std::uint8_t* data = texture.getBuffer();
    return std::vector<std::uint8_t>(data, data + texture.getBufferSize());
}

// Rows in reverse order (row size in bytes).
inline std::vector<std::uint8_t> flipRows(const std::vector<std::uint8_t>& pixels, std::size_t rowBytes) {
    std::vector<std::uint8_t> result;
    if (rowBytes == 0)
        return result;
    for (std::size_t row = pixels.size() / rowBytes; row-- > 0;)
        result.insert(result.end(), pixels.begin() + static_cast<std::ptrdiff_t>(row * rowBytes),
                      pixels.begin() + static_cast<std::ptrdiff_t>((row + 1) * rowBytes));
    return result;
}

} // namespace texturetest
