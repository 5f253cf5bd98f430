#pragma once

#include "derivation/DerivationContext.h"
#include "interpreter/Processor.h"
#include "rulefile/SRB.h"
#include "shape/Shape.h"

#include "gnr/AttributeMap.h"
#include "gnr/AttributeMapBuilder.h"
#include "srbasm/LoadSRB.h"
#include "srbasm/RuleFile.h"
#include "util/Geometry.h"
#include "util/Mesh.h"
#include "util/mesh/FaceNormals.h"

#include <cwctype>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace interptest {

struct MapDeleter {
    void operator()(const gnr::AttributeMap* m) const { m->destroy(); }
};
using MapPtr = std::unique_ptr<const gnr::AttributeMap, MapDeleter>;

inline MapPtr buildMap(const std::function<void(gnr::AttributeMapBuilder&)>& fill) {
    gnr::AttributeMapBuilder* b = gnr::AttributeMapBuilder::create();
    fill(*b);
    MapPtr map(b->createAttributeMap());
    b->destroy();
    return map;
}

inline util::GeometryPtr squareLot() {
    const std::vector<util::Vector3f> square{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
    auto m = std::make_unique<util::Mesh>("lot", square,
                                          std::vector<util::Mesh::Polygon>{util::Mesh::Polygon({0, 3, 2, 1})});
    util::mesh::updateFaceNormals(*m);
    return util::GeometryPtr(new util::Geometry("lot", std::move(m)));
}

// A loaded rule file with its derivation context (start rule Lot, placed on a square lot).
struct Loaded {
    std::shared_ptr<srb::SRB> srb;
    std::shared_ptr<core::DerivationContext> context;

    core::Shape* shape() const { return context->initialShape.get(); }
    const srb::SRB::MethodRecord* method(const std::string& name, const std::string& descriptor) const {
        return srb->findMethod(std::wstring(name.begin(), name.end()),
                               std::wstring(descriptor.begin(), descriptor.end()));
    }
    // The pool index of the first entry of the kind (for a string entry: with that text).
    std::int32_t entryIndexOf(std::int32_t kind, const std::wstring& text = {}) const {
        const auto& entries = srb->entries();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i] == nullptr || entries[i]->kind != kind)
                continue;
            if (kind == srb::SRB::KIND_STRING && **entries[i]->string() != text)
                continue;
            return static_cast<std::int32_t>(i);
        }
        return -1;
    }
};

inline srbasm::RuleFile& addLot(srbasm::RuleFile& rf) {
    rf.startRule("Lot").code().ret();
    return rf;
}

// The derivation context of start rule Lot (seed 7) on the initial shape `name` with the
// attributes; its geometry made by `makeGeometry`, the square lot when none is given.
inline Loaded load(srbasm::RuleFile& rf, const gnr::AttributeMap* attributes = nullptr,
                   std::function<util::GeometryPtr()> makeGeometry = {}, const wchar_t* name = L"shape") {
    Loaded l;
    l.srb = srbasm::loadSRB(rf);
    core::InitialShapeData d;
    d.ruleFile = L"rules/test.srb";
    d.srb = l.srb;
    d.startRule = L"Default.Lot";
    d.name = name;
    d.randomSeed = 7;
    d.attributes = attributes;
    d.convertGeometry = [makeGeometry = std::move(makeGeometry)](bool, std::wstring&) {
        core::ConvertedGeometry c;
        c.geometry = makeGeometry ? makeGeometry() : squareLot();
        return c;
    };
    l.context =
        std::make_shared<core::DerivationContext>(d, nullptr, nullptr, std::vector<const gnr::OcclusionSet*>{}, 0, 0);
    return l;
}

// A processor after a run with the run's output: `->` reads the output, `*` the processor.
struct Ran {
    std::unique_ptr<srb::Processor> processor;
    srb::RunOutput output;

    const srb::RunOutput* operator->() const { return &output; }
    srb::RunOutput* operator->() { return &output; }
    srb::Processor& operator*() const { return *processor; }
};

// The error text without the trace a runtime error with stack trace appends.
inline std::wstring errorText(const srb::RunOutput& out) {
    const auto nl = out.errorMessage.find(L'\n');
    return nl == std::wstring::npos ? out.errorMessage : out.errorMessage.substr(0, nl);
}

inline std::wstring errorText(const Ran& ran) {
    return errorText(ran.output);
}

inline std::wstring dumpText(const srb::Processor& p, const srb::RunOutput& output) {
    std::wostringstream out;
    p.dump(out, output);
    // Addresses ("0x" and hex digits) become "@".
    const std::wstring text = out.str();
    std::wstring masked;
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, L"0x") == 0) {
            i += 2;
            while (i < text.size() && std::iswxdigit(text[i]))
                ++i;
            masked += L'@';
        } else {
            masked += text[i++];
        }
    }
    return masked;
}

} // namespace interptest
