#pragma once

// The web scene object export tests' world: the OBJ export tests' runtime and rule file, models
// of the COLLADA tests' decoder as initial shapes, the three mandatory initial-shape attributes,
// and output callbacks that keep every write of every entity apart.

#include "ObjExportSupport.h"
#include "RecordingCallbacks.h"
#include "WebSceneTestSupport.h"
#include "collada/ColladaModelSupport.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnr/InitialShape.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace webscenetest {

using objtest::Owned;

inline const wchar_t* const WSO_ID = L"com.velk.gnr.codecs.WebSceneObjectEncoder";
inline const wchar_t* const WS_ID = L"com.velk.gnr.codecs.WebSceneEncoder";

// Every byte write of every entity kept apart, by entity name.
class EntryCallbacks : public objtest::RecordingCallbacks {
public:
    std::map<std::wstring, std::vector<std::string>> entries;

    gnr::Status write(std::uint64_t handle, const std::uint8_t* bytes, size_t size) override {
        const gnr::Status status = objtest::RecordingCallbacks::write(handle, bytes, size);
        if (status == gnr::STATUS_OK)
            entries[entities.at(handle - 1).name].emplace_back(reinterpret_cast<const char*>(bytes), size);
        return status;
    }
    using objtest::RecordingCallbacks::write;
};

using AttributeEdit = std::function<void(gnr::AttributeMapBuilder&)>;

// The mandatory attributes (layer "L", uid "u1", elevation mode "absolute"), then the edit.
inline Owned<const gnr::AttributeMap> shapeAttributes(const AttributeEdit& edit = {}) {
    Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
    b->setString(L"/enc/layerName", L"L");
    b->setString(L"/enc/layerUID", L"u1");
    b->setString(L"/enc/com.velk.gnr.codecs.WebSceneObjectEncoder/elevationMode", L"altitude");
    if (edit)
        edit(*b);
    return Owned<const gnr::AttributeMap>(b->createAttributeMap());
}

// Initial shapes of lots and of registered models, each with its attributes.
class ExportShapes {
public:
    ExportShapes() { colladatest::addModelDecoder(); }

    void addLot(objtest::Lot lot, const AttributeEdit& edit = {}) {
        mAttributes.push_back(shapeAttributes(edit));
        lot.attributes = mAttributes.back().get();
        mOwned.push_back(objtest::makeShape(lot));
        mPointers.push_back(mOwned.back().get());
    }

    // A shape of the start rule whose geometry is the registered model.
    void addModel(const std::string& model, const std::wstring& name, const std::wstring& startRule = L"Default$Lot",
                  const AttributeEdit& edit = {}) {
        mAttributes.push_back(shapeAttributes(edit));
        const fs::path file = mSources / (std::to_string(mOwned.size()) + ".cmodel");
        std::ofstream(file) << model << "\n";
        Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
        EXPECT_EQ(builder->setAttributes(objtest::World::get().ruleFile().c_str(), startRule.c_str(), 1, name.c_str(),
                                         mAttributes.back().get(), nullptr),
                  gnr::STATUS_OK);
        EXPECT_EQ(builder->resolveGeometry(gnrx::URIUtils::createFileURI(file.wstring())->getText().c_str()),
                  gnr::STATUS_OK);
        mOwned.emplace_back(builder->createInitialShapeAndReset());
        mPointers.push_back(mOwned.back().get());
    }

    // One generation with the encoder (the object encoder by default), options after the edit.
    gnr::Status generate(gnr::Callbacks* out, const objtest::OptionEdit& edit = {},
                         const wchar_t* encoderId = WSO_ID) const {
        const auto options = objtest::validatedOptions(encoderId, edit);
        const gnr::AttributeMap* optionPointers[] = {options.get()};
        const wchar_t* encoders[] = {encoderId};
        Owned<gnr::CacheObject> cache(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT));
        return gnr::generate(mPointers.data(), mPointers.size(), nullptr, encoders, 1, optionPointers, out, cache.get(),
                             nullptr);
    }

private:
    gnrtest::TempDir mSources;
    std::vector<Owned<const gnr::AttributeMap>> mAttributes;
    std::vector<Owned<const gnr::InitialShape>> mOwned;
    std::vector<const gnr::InitialShape*> mPointers;
};

// The entity checker in Python: every entry of the four entities parses alone (the lead, a JSON
// string, " : ", one value, nothing after); prints one JSON line per entity: {key: value}.
inline const char* const PYTHON_ENTRIES = R"PY(
import sys, json, decimal
def parse_entry(text, lead):
    assert text.startswith(lead), repr(text[:8])
    at = len(lead)
    assert text[at] == '"', repr(text[:16])
    key, at = _decoder.raw_decode(text, at)
    assert isinstance(key, str)
    assert text[at:at + 3] == ' : ', repr(text[at:at + 3])
    value, end = _decoder.raw_decode(text, at + 3)
    assert end == len(text), 'trailing text after the value: %r' % text[end:end + 16]
    return key, value
)PY";

} // namespace webscenetest
