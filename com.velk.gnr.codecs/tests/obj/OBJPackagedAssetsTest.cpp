// Asset paths of packaged OBJ and MTL files: a texture or material library named by a file URI,
// an absolute path or "../" beyond the package root is refused with a warning, whether the package
// is a 7-Zip rule package's resolve map, a ZIP archive's members in a map, or a ZIP archive reached
// by its URI; a path that stays inside loads. The same files as plain files read what they name.
#include "obj/OBJDecodeSupport.h"

#include "ArchiveTestSupport.h"

#include "gnrtest/TempDir.h"

#include "util/base/StringConversion.h"

namespace {

using namespace objdecodetest;

enum class Carrier { RULE_PACKAGE, ZIP_MAP, ZIP_URI, FILE_MAP, FILE_URI };

const char* carrierName(Carrier c) {
    switch (c) {
    case Carrier::RULE_PACKAGE:
        return "rule package";
    case Carrier::ZIP_MAP:
        return "ZIP members in a map";
    case Carrier::ZIP_URI:
        return "ZIP archive by URI";
    case Carrier::FILE_MAP:
        return "plain files in a map";
    default:
        return "plain file by URI";
    }
}

bool packaged(Carrier c) {
    return c == Carrier::RULE_PACKAGE || c == Carrier::ZIP_MAP || c == Carrier::ZIP_URI;
}

// One asset set (member names and bytes) put where the carrier keeps it: the key of `member` and
// the map it is decoded with.
class Placed {
public:
    Placed(Carrier carrier, const fs::path& folder, const std::vector<std::pair<std::string, std::string>>& items,
           const std::string& member) {
        const fs::path root = folder / "set";
        for (const auto& [name, bytes] : items) {
            fs::create_directories((root / name).parent_path());
            writeText(root / name, bytes);
        }
        const std::wstring name = util::fromOSNarrow(member);
        const std::wstring zipURI = L"zip:" + fileURI(folder / "set.zip") + L"!/";
        switch (carrier) {
        case Carrier::RULE_PACKAGE: {
            codecstest::write7z(folder / "set.rpk", items);
            mMap.reset(gnr::createResolveMap(fileURI(folder / "set.rpk").c_str()));
            EXPECT_NE(mMap.get(), nullptr);
            mKey = name;
            break;
        }
        case Carrier::ZIP_MAP:
        case Carrier::ZIP_URI: {
            codecstest::writeZip(folder / "set.zip", items);
            if (carrier == Carrier::ZIP_URI) {
                mKey = zipURI + name;
                break;
            }
            codecstest::Owned<gnr::ResolveMapBuilder> builder(gnr::ResolveMapBuilder::create());
            for (const auto& item : items) {
                const std::wstring key = util::fromOSNarrow(item.first);
                builder->addEntry(key.c_str(), (zipURI + key).c_str(), true);
            }
            mMap.reset(builder->createResolveMapAndReset());
            mKey = name;
            break;
        }
        case Carrier::FILE_MAP: {
            std::vector<std::pair<std::wstring, fs::path>> entries;
            for (const auto& item : items)
                entries.emplace_back(util::fromOSNarrow(item.first), root / item.first);
            mMap = makeResolveMap(entries);
            mKey = name;
            break;
        }
        case Carrier::FILE_URI:
            mKey = fileURI(root / member);
            break;
        }
    }

    const std::wstring& key() const { return mKey; }
    const gnr::ResolveMap* map() const { return mMap.get(); }

private:
    std::wstring mKey;
    codecstest::Owned<const gnr::ResolveMap> mMap;
};

class OBJPackagedAssets : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(objtest::World::get().running()) << objtest::World::get().whyNotRunning();
        writeText(dir / "outside.tif", tinyTIFF());
        writeText(dir / "outside.mtl", "newmtl outside\nKd 1 0 0\n");
    }

    gnrtest::TempDir dir;
};

// Each texture path of an MTL library, by carrier: read (the material's diffuse map holds a valid
// texture) or refused with the warning naming its key.
TEST_F(OBJPackagedAssets, TexturePathsStayInsideTheirPackage) {
    const std::string outside = (dir / "outside.tif").string();
    const struct {
        const char* what;
        std::string member, path;
        bool plainReads; // by the plain-file carriers: the map for a root library, the URI otherwise
    } cases[] = {
        {"beside the library", "lib.mtl", "tex.tif", true},
        {"up and down again inside", "models/lib.mtl", "../tex.tif", true},
        {"file URI", "lib.mtl", "file:" + outside, true},
        {"file URI with an authority", "lib.mtl", "file://" + outside, true},
        {"above the root", "lib.mtl", "../outside.tif", false},
        {"above the root from a folder", "models/lib.mtl", "../../outside.tif", true},
    };
    for (const Carrier carrier :
         {Carrier::RULE_PACKAGE, Carrier::ZIP_MAP, Carrier::ZIP_URI, Carrier::FILE_MAP, Carrier::FILE_URI}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(carrierName(carrier)) + ": " + c.what);
            const bool rootLibrary = c.member.find('/') == std::string::npos;
            if (!packaged(carrier) && (carrier == Carrier::FILE_MAP) != rootLibrary)
                continue; // the plain-file carrier that reaches the path as today
            const fs::path folder =
                dir / ("c" + std::to_string(static_cast<int>(carrier)) + "_" + std::to_string(&c - cases));
            fs::create_directories(folder);
            if (!rootLibrary)
                fs::copy_file(dir / "outside.tif", folder / "outside.tif");
            const Placed placed(carrier, folder,
                                {{c.member, "newmtl m\nmap_Kd " + c.path + "\n"}, {"tex.tif", tinyTIFF()}}, c.member);
            const Outcome outcome =
                decodeText<MTLDecoder>("newmtl m\nmap_Kd " + c.path + "\n", placed.key(), placed.map());
            ASSERT_EQ(outcome.error, "");
            ASSERT_EQ(outcome.results.size(), 1u);
            const auto material = std::dynamic_pointer_cast<gnrx::Material>(outcome.results.front());
            const auto& maps = material->getTextureArray(L"diffuseMap");
            const bool read = !maps.empty() && maps.front() != nullptr && maps.front()->isValid();
            const bool expected = packaged(carrier) ? c.path.find("outside") == std::string::npos : c.plainReads;
            EXPECT_EQ(read, expected) << util::toOSNarrow(outcome.warnings);
            if (packaged(carrier) && !expected) {
                // The warning names the anchored key twice.
                const std::wstring& w = outcome.warnings;
                const std::size_t quote = w.find(L"' - error 'asset path outside the package: ");
                if (quote == std::wstring::npos) {
                    ADD_FAILURE() << "no refusal: " << util::toOSNarrow(w);
                    continue;
                }
                const std::wstring key = w.substr(27, quote - 27);
                EXPECT_EQ(w, L"Could not resolve texture '" + key + L"' - error 'asset path outside the package: " +
                                 key + L"'.\n");
            }
        }
    }
}

// A material library named by a file URI from a packaged OBJ is refused; from a plain file it is read.
TEST_F(OBJPackagedAssets, MaterialLibraryStaysInsideItsPackage) {
    const std::string obj =
        "mtllib file:" + (dir / "outside.mtl").string() + "\nusemtl outside\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    for (const Carrier carrier : {Carrier::RULE_PACKAGE, Carrier::ZIP_MAP, Carrier::ZIP_URI, Carrier::FILE_MAP}) {
        SCOPED_TRACE(carrierName(carrier));
        const fs::path folder = dir / ("m" + std::to_string(static_cast<int>(carrier)));
        fs::create_directories(folder);
        const Placed placed(carrier, folder, {{"model.obj", obj}}, "model.obj");
        const Outcome outcome = decodeText<OBJDecoder>(obj, placed.key(), placed.map());
        ASSERT_EQ(outcome.error, "");
        const auto geometry = geometryOf(outcome);
        ASSERT_NE(geometry, nullptr);
        const auto& materials = geometry->getMeshes().at(0)->getMaterials();
        ASSERT_EQ(materials.size(), 1u);
        const std::wstring name = materials.front()->getString(L"name");
        if (packaged(carrier)) {
            EXPECT_NE(name, L"outside");
            const std::wstring head = L"Could not resolve material 'file:" + (dir / "outside.mtl").wstring() +
                                      L"' - error 'asset path outside the package: ";
            EXPECT_EQ(outcome.warnings.substr(0, head.size()), head) << util::toOSNarrow(outcome.warnings);
        } else {
            EXPECT_EQ(name, L"outside") << util::toOSNarrow(outcome.warnings);
        }
    }
}

} // namespace
