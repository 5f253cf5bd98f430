#pragma once

// The scene layer encoder tests' world: the OBJ export tests' runtime, rule files and lots, runs
// of the encoder through gnr::generate, and dump-layer.py's view of what it wrote.

#include "ObjExportSupport.h"
#include "RecordingCallbacks.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnr/InitialShape.h"
#include "gnr/ResolveMapBuilder.h"
#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace slenc {

namespace fs = std::filesystem;
using objtest::Lot;
using objtest::Owned;

inline const wchar_t* const I3S_ID = L"com.velk.gnr.codecs.I3SEncoder";

// Initial shapes from lots, each with its own attributes (a layer UID when given).
class Shapes {
public:
    void add(Lot lot, const std::wstring& layerUID = L"", bool withUID = false) {
        Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
        if (withUID)
            b->setString(L"/enc/layerUID", layerUID.c_str());
        mAttributes.emplace_back(b->createAttributeMap());
        lot.attributes = mAttributes.back().get();
        mOwned.push_back(objtest::makeShape(lot));
        mPointers.push_back(mOwned.back().get());
    }
    const std::vector<const gnr::InitialShape*>& pointers() const { return mPointers; }

    // One generation with the encoder (validated options after the edit; unvalidated when told).
    gnr::Status generate(gnr::Callbacks* out, const objtest::OptionEdit& edit = {}, const wchar_t* id = I3S_ID) const {
        const auto options = objtest::validatedOptions(id, edit);
        const gnr::AttributeMap* optionPointers[] = {options.get()};
        const wchar_t* encoders[] = {id};
        Owned<gnr::CacheObject> cache(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT));
        return gnr::generate(mPointers.data(), mPointers.size(), nullptr, encoders, 1, optionPointers, out, cache.get(),
                             nullptr);
    }

private:
    std::vector<Owned<const gnr::AttributeMap>> mAttributes;
    std::vector<Owned<const gnr::InitialShape>> mOwned;
    std::vector<const gnr::InitialShape*> mPointers;
};

inline fs::path scriptDir() {
    return fs::path(GNR_CODECS_GOLDEN_DIR).parent_path() / "scenelayer";
}

inline bool havePython() {
    return fs::exists("/usr/bin/python3");
}

// The standard output of the script run on the path, and its exit status.
inline std::pair<std::string, int> runScript(const char* script, const fs::path& path, const std::string& more = "") {
    const std::string command =
        "/usr/bin/python3 '" + (scriptDir() / script).string() + "' '" + path.string() + "' " + more;
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {"", -1};
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    return {output, ::pclose(pipe)};
}

// dump-layer.py's lines of a package or folder.
inline std::vector<std::string> dumpLines(const fs::path& path) {
    const auto [text, status] = runScript("dump-layer.py", path);
    EXPECT_EQ(status, 0) << text;
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The lines of the recorded package written into a file first.
inline std::vector<std::string> dumpPackage(const objtest::RecordingCallbacks::Entity& entity, const fs::path& file) {
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(entity.bytes.data()),
                  static_cast<std::streamsize>(entity.bytes.size()));
    }
    // Kept for a look when GNR_SLENC_KEEP names a folder.
    static int kept = 0;
    if (const char* keep = std::getenv("GNR_SLENC_KEEP"))
        fs::copy_file(file, fs::path(keep) / (std::to_string(kept++) + "-" + file.filename().string()),
                      fs::copy_options::overwrite_existing);
    return dumpLines(file);
}

// A w x h JPEG of a colour ramp seeded by `seed`, written through cjpeg.
inline bool writeJpeg(const fs::path& file, int w, int h, int seed) {
    const fs::path ppm = fs::path(file).replace_extension(".ppm");
    {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << w << " " << h << "\n255\n";
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const char rgb[] = {char((x * 255 / w + seed * 40) & 255), char((y * 255 / h) & 255),
                                    char(seed * 70 & 255)};
                out.write(rgb, 3);
            }
    }
    const std::string command = "cjpeg -quality 90 -outfile '" + file.string() + "' '" + ppm.string() + "'";
    return std::system(command.c_str()) == 0;
}

// A resolve map naming each of the JPEG files written into `dir` (size x size pixels, one seed
// each) by its key.
inline Owned<const gnr::ResolveMap> jpegMap(const fs::path& dir, const std::vector<std::wstring>& keys, int size = 64) {
    Owned<gnr::ResolveMapBuilder> files(gnr::ResolveMapBuilder::create());
    int seed = 0;
    for (const std::wstring& key : keys) {
        const fs::path file = dir / key;
        EXPECT_TRUE(writeJpeg(file, size, size, ++seed)) << file;
        EXPECT_EQ(files->addEntry(key.c_str(), (L"file:" + file.wstring()).c_str(), true), gnr::STATUS_OK);
    }
    return Owned<const gnr::ResolveMap>(files->createResolveMapAndReset());
}

// The "feature ..." lines only.
inline std::vector<std::string> featureLines(const std::vector<std::string>& lines) {
    std::vector<std::string> features;
    for (const std::string& line : lines)
        if (line.rfind("feature ", 0) == 0)
            features.push_back(line);
    return features;
}

inline std::vector<std::wstring> entityNames(const objtest::RecordingCallbacks& out) {
    std::vector<std::wstring> names;
    for (const auto& e : out.entities)
        names.push_back(e.name);
    return names;
}

} // namespace slenc
