#pragma once

// Models made by the runtime's builders for the COLLADA tests: a decoder of ".cmodel" files whose
// text names a model the test registered, materials, textures and meshes.

#include "ColladaTestSupport.h"

#include "gnrx/Decoder.h"
#include "gnrx/DecoderFactory.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/GeometryBuilder.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/MeshBuilder.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/Texture.h"
#include "gnrx/URIUtils.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace colladatest {

using TexturePtr = std::shared_ptr<gnrx::Texture>;
using MaterialPtr = std::shared_ptr<gnrx::Material>;
using MeshPtr = std::shared_ptr<gnrx::Mesh>;
using GeometryPtr = std::shared_ptr<gnrx::Geometry>;

// The models by name; the decoder reads a name and returns its model.
class ModelRegistry {
public:
    static ModelRegistry& get() {
        static ModelRegistry registry;
        return registry;
    }
    void put(const std::string& name, GeometryPtr geometry) {
        std::lock_guard<std::mutex> lock(mMutex);
        mModels[name] = std::move(geometry);
    }
    GeometryPtr find(const std::string& name) {
        std::lock_guard<std::mutex> lock(mMutex);
        const auto found = mModels.find(name);
        if (found == mModels.end())
            throw std::invalid_argument("unknown test model " + name);
        return found->second;
    }

private:
    std::mutex mMutex;
    std::map<std::string, GeometryPtr> mModels;
};

class ModelDecoder final : public gnrx::GeometryDecoder {
public:
    // The model under the key's URI: inserted models are instanced by it.
    void decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream, gnr::Cache*,
                const std::wstring& key, const gnrx::ResolveMap* resolveMap, std::wstring&) override {
        std::string name;
        std::getline(stream, name);
        gnrx::GeometryBuilder geometry(*ModelRegistry::get().find(name));
        geometry.setURI(gnrx::ResolveMap::resolveKeyWithURIFallback(resolveMap, key));
        results.push_back(geometry.createSharedAndReset());
    }
};

class ModelDecoderFactory final : public gnrx::DecoderFactory {
public:
    ModelDecoderFactory()
        : gnrx::DecoderFactory(gnr::CT_GEOMETRY, L"colladatest.ModelDecoder", L"COLLADA test model",
                               L"models made by the builders", gnrx::FileExtensions(std::wstring(L".cmodel")), nullptr,
                               NO_EMBEDDED_RESOURCES) {}
    gnrx::Extension* create() const override { return new ModelDecoder(); }
    const std::wstring& getID() const override { return mID; }
    const std::wstring& getName() const override { return mName; }
    const std::wstring& getDescription() const override { return mDescription; }
    gnr::ContentType getContentType() const override { return gnr::CT_GEOMETRY; }

private:
    std::wstring mID = L"colladatest.ModelDecoder";
    std::wstring mName = L"COLLADA test model";
    std::wstring mDescription = L"models made by the builders";
};

inline void addModelDecoder() {
    static std::once_flag once;
    std::call_once(once, [] { gnrx::ExtensionManager::instance()->addFactory(new ModelDecoderFactory()); });
}

// A w x h texture of one shade under a file URI (its extension picks the texture encoder).
inline TexturePtr texture(const std::wstring& path, std::uint8_t shade, bool alpha = false, unsigned w = 2,
                          unsigned h = 2) {
    const std::size_t size = std::size_t{w} * h * (alpha ? 4 : 3);
    auto* pixels = new std::uint8_t[size];
    std::memset(pixels, shade, size);
    return gnrx::TextureBuilder().createTextureAndReset(gnrx::URIUtils::createFileURI(path), w, h,
                                                        alpha ? gnrx::Texture::RGBA8 : gnrx::Texture::RGB8, pixels);
}

// A quad in the plane y = 0 at x0 of the given size, with its material; normals, UVs of set 0
// and of set 1 when asked.
struct QuadSpec {
    std::wstring name = L"quad";
    double x0 = 0, size = 10;
    bool normals = false;
    bool uv0 = false, uv1 = false;
};

inline MeshPtr quadMesh(const QuadSpec& q, const MaterialPtr& m) {
    gnrx::MeshBuilder b;
    b.setName(q.name);
    if (m)
        b.addMaterial(m);
    b.addVertexCoords({q.x0, 0, 0, q.x0 + q.size, 0, 0, q.x0 + q.size, 0, q.size, q.x0, 0, q.size});
    const std::size_t face = b.addFace();
    b.setFaceVertexIndices(face, {0, 3, 2, 1});
    if (q.normals) {
        b.addNormalCoords({0, 1, 0});
        b.setFaceNormalIndices(face, {0, 0, 0, 0});
    }
    for (std::uint32_t set = 0; set < 2; ++set)
        if (set == 0 ? q.uv0 : q.uv1) {
            b.addUVCoords(set, {0, 0, 1, 0, 1, 1, 0, 1});
            b.setFaceUVIndices(face, set, {0, 3, 2, 1});
        }
    if (m)
        b.setFaceMaterialIndex(face, 0);
    return b.createSharedAndReset();
}

inline GeometryPtr geometryOf(const std::vector<MeshPtr>& meshes) {
    gnrx::GeometryBuilder g;
    for (const MeshPtr& m : meshes)
        g.addMesh(m);
    return g.createSharedAndReset();
}

// Initial shapes whose geometry the decoder makes from registered models.
class ModelShapes {
public:
    ModelShapes() { addModelDecoder(); }

    // An initial shape named `shapeName` of the rule's start rule with the registered model.
    void add(const std::string& model, const std::wstring& shapeName, const std::wstring& startRule = L"Default$Lot") {
        const fs::path file = mSources / (std::to_string(mOwned.size()) + ".cmodel");
        std::ofstream(file) << model << "\n";
        objtest::Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
        EXPECT_EQ(builder->setAttributes(objtest::World::get().ruleFile().c_str(), startRule.c_str(), 1,
                                         shapeName.c_str(), objtest::World::get().noAttributes(), nullptr),
                  gnr::STATUS_OK);
        EXPECT_EQ(builder->resolveGeometry(gnrx::URIUtils::createFileURI(file.wstring())->getText().c_str()),
                  gnr::STATUS_OK);
        mOwned.emplace_back(builder->createInitialShapeAndReset());
        mPointers.push_back(mOwned.back().get());
    }

    // A lot of the rule file (its resolve map names the models it inserts).
    void add(const objtest::Lot& lot) {
        mOwned.push_back(objtest::makeShape(lot));
        mPointers.push_back(mOwned.back().get());
    }

    // One generation of every shape with the COLLADA encoder; a cache of the run's own, so that
    // inserted models are instanced.
    gnr::Status generate(gnr::Callbacks* out, const objtest::OptionEdit& edit) const {
        const auto options = objtest::validatedOptions(COLLADA_ID, edit);
        const gnr::AttributeMap* optionPointers[] = {options.get()};
        const wchar_t* encoders[] = {COLLADA_ID};
        objtest::Owned<gnr::CacheObject> cache(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT));
        return gnr::generate(mPointers.data(), mPointers.size(), nullptr, encoders, 1, optionPointers, out, cache.get(),
                             nullptr);
    }

private:
    gnrtest::TempDir mSources;
    std::vector<objtest::Owned<const gnr::InitialShape>> mOwned;
    std::vector<const gnr::InitialShape*> mPointers;
};

} // namespace colladatest
