/*
 * Lets operation code run without an interpreter. A sequence index picks a function from opSeqs,
 * which gets the fake itself and works on the top of the shape stack; child and evaluation calls
 * push shapes around such a run and take them off again. Local edits reach the shapes through one
 * attribute store, and asset lookups share one search that logs misses. Tests fill the public
 * fields first and read lists and counters from them afterwards.
 */
#pragma once

#include "derivation/LocalEditKeys.h"
#include "localedits/SRTracker.h"
#include "operations/OperationContext.h"
#include "shape/Shape.h"
#include "shapeattributes/AttributeStore.h"

#include "util/Geometry.h"
#include "util/Material.h"
#include "util/Triangulator.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace gnrtest {

// The interpreter's side for tests of operations, split trees, the tracker and local edits: a
// shape stack, operation sequences as functions, local edits applied as float attributes of the
// top shape, reports collected, assets from maps the test fills (a missing key gives the empty
// content and a rule error).
class FakeOperationContext : public core::ops::OperationContext {
public:
    // The start shape is both the bottom stack entry and the run shape. Only its address is kept,
    // so it must outlive this object.
    explicit FakeOperationContext(core::Shape& start) : runShapePtr(&start) { stack.push_back(&start); }

    // A tracker that applies and queries local edits, entered at a fresh root.
    core::SRTracker& withTracker() {
        // A second call replaces the tracker, so a reference from an earlier call is then
        // dangling.
        trackerPtr = std::make_unique<core::SRTracker>(false, this);
        trackerPtr->beginRun();
        return *trackerPtr;
    }
    // Adds a float local edit with the given key.
    void addFloatEdit(const std::wstring& key, double value) {
        std::wstring name;
        // The parse fills name, and a null node means the key was rejected.
        core::LocalEditNode* node = core::parseLocalEditKey(keys, key, name);
        if (node == nullptr)
            throw std::invalid_argument("illegal test key");
        // Entries are appended with no check for duplicates. applyLocalEdits walks them in this
        // order, so of two equal names the later value is set last.
        node->values->floats.emplace_back(name, value);
    }
    // The float attribute the shape sees, or the fallback.
    double floatOf(const core::Shape& shape, const std::wstring& name, double fallback) const {
        // A negative index means the shape's set has no such attribute; only then is the fallback
        // used.
        const std::int32_t index = store.lookup(shape.attrIndexSet, name);
        return index < 0 ? fallback : store.getFloatValue(index);
    }

    core::Shape* topShape() override { return stack.empty() ? nullptr : stack.back(); }
    void pushShape(core::Shape* shape) override { stack.push_back(shape); }
    // The stack must not be empty here, whereas topShape answers null for an empty one.
    void popShape() override { stack.pop_back(); }
    const core::Shape* runShape() const override { return runShapePtr; }
    const core::Shape* previousShape() const override {
        // With the stack {start, copy, child} this is copy; with a single entry there is nothing
        // below it and the run shape stands in.
        return stack.size() >= 2 ? stack[stack.size() - 2] : runShapePtr;
    }

    const util::Matrixf& objectRotation() const override { return rotation; }
    std::array<double, 3> objectOrigin() const override { return origin; }
    const core::SRLSettings* settings() const override { return settingsPtr; }
    core::DerivationContext* derivation() override { return nullptr; }
    // Independent of derivation(): by default this answers true although there is no derivation
    // context.
    bool derivationRun() const override { return derivationRunning; }

    void addSRLError(const std::wstring& message) override { errors.push_back(message); }
    void addSRLWarning(const std::wstring& message) override { warnings.push_back(message); }
    double checkFloat(double value) override {
        if (std::isfinite(value))
            return value;
        // Both infinities give the INF text; NaN has its own.
        throw std::runtime_error(std::isnan(value) ? "NaN check!" : "INF check!");
    }

    double runOperationSequence(std::int32_t index) override {
        // at() throws std::out_of_range for an index past the end, and also for a negative one,
        // since the cast turns -1 into the largest size_t.
        return opSeqs.at(static_cast<std::size_t>(index))(*this);
    }

    // As the interpreter does it: a seeded copy below the shape, a tracker node of kind 0, the
    // sequence, then both entries and the node go again, also when the sequence throws.
    void pushChildShape(core::Shape& shape, std::int32_t opSeq) override {
        // Declared before the restore guard, so it is destroyed after it: the stack has dropped
        // its pointer by the time the copy is freed.
        auto previous = std::make_unique<core::Shape>(shape, true);
        // Taken before the two pushes. From a depth of 1 the sequence starts with 3 entries, and
        // the resize to 1 also drops shapes the sequence pushed and left behind.
        const std::size_t depth = stack.size();
        stack.push_back(previous.get());
        stack.push_back(&shape);
        core::SRTracker::Node* opened = nullptr;
        if (trackerPtr) {
            trackerPtr->push(0);
            // Remembered because the sequence may move current to another node.
            opened = trackerPtr->current;
        }
        struct Restore {
            FakeOperationContext& self;
            std::size_t depth;
            core::SRTracker::Node* opened;
            ~Restore() {
                if (self.trackerPtr) {
                    // Going back to the opened node first makes pop() close that one, wherever the
                    // sequence stopped. The tracker must not be created or replaced while a
                    // sequence runs, or this node would not belong to it.
                    self.trackerPtr->current = opened;
                    self.trackerPtr->pop();
                }
                self.stack.resize(depth);
            }
        } restore{*this, depth, opened};
        // Counted before the run, so a sequence that throws is counted too.
        ++childSequences;
        runOperationSequence(opSeq);
    }
    std::string ruleName() const override { return rule; }
    util::Triangulator& getCachedTriangulator() override {
        // Made on first use and then shared by all later calls.
        if (!triangulator)
            triangulator = std::make_unique<util::Triangulator>();
        return *triangulator;
    }
    // The sequences evaluate as functions of the fake (a bool is a nonzero float, a string the
    // float's text).
    bool evaluateBoolSequence(core::Shape& shape, std::int32_t opSeq) override {
        return evaluateFloatSequence(shape, opSeq) != 0.0;
    }
    double evaluateFloatSequence(core::Shape& shape, std::int32_t opSeq) override {
        // Unlike pushChildShape this pushes no copy and opens no tracker node, so previousShape()
        // gives the shape that was on top before.
        stack.push_back(&shape);
        struct Pop {
            std::vector<core::Shape*>& stack;
            // Takes off exactly one entry, also on a throw, so the sequence must leave the stack
            // as high as it found it.
            ~Pop() { stack.pop_back(); }
        } pop{stack};
        // The bool and string forms come through here, so each of them counts once.
        ++evaluatedSequences;
        return runOperationSequence(opSeq);
    }
    std::shared_ptr<const std::wstring> evaluateStringSequence(core::Shape& shape, std::int32_t opSeq) override {
        // std::to_wstring writes six decimals: 2.5 becomes "2.500000".
        return std::make_shared<const std::wstring>(std::to_wstring(evaluateFloatSequence(shape, opSeq)));
    }
    const core::ops::InitialShapeSelectors* initialShapeSelectors() override { return streetSelectors; }
    void storeSnapshot(const std::wstring& label) override {
        const core::Shape* top = topShape();
        bool any = false;
        // The label is kept only if the top shape has at least one mesh that is not empty. No
        // shape, no geometry or only empty meshes store nothing and report nothing.
        for (std::size_t i = 0; top != nullptr && top->geometry && i < top->geometry->getMeshCount(); ++i)
            any = any || !top->geometry->getMesh(i).isEmpty();
        if (any)
            snapshots.push_back(label);
    }

    core::SRTracker* tracker() override { return trackerPtr.get(); }
    const core::LocalEditNode& localEditKeys() const override { return keys; }
    void applyLocalEdits(const core::LocalEditValues& values) override {
        // Keeps the address, not a copy, so entries are valid only as long as the edit values they
        // point to.
        applied.push_back(&values);
        core::Shape& top = *topShape();
        // setFloat returns the set that holds the new value. Storing it back lets the next edit
        // build on it and makes the value visible to floatOf.
        for (const auto& [name, value] : values.floats)
            top.attrIndexSet = store.setFloat(top.attrIndexSet, name, value);
    }

    std::wstring currentProject() const override { return project; }
    std::shared_ptr<gnrx::Texture> getTextureAsset(const std::wstring& key) override { return find(textures, key); }
    std::shared_ptr<const util::Texture> getTextureData(const std::wstring& name) override {
        return find(textureData, name);
    }
    std::shared_ptr<gnrx::CTString> getTextAsset(const std::wstring& key) override { return find(texts, key); }
    std::shared_ptr<gnrx::Table> getTable(const std::wstring& key) override { return find(tables, key); }
    util::Material getMaterialAsset(const std::wstring& key) override { return find(materials, key); }
    util::GeometryPtr getGeometryAsset(const std::wstring& key, std::array<double, 3>* /*offset*/) override {
        // The offset is never written, so the caller's value stays as it was.
        return find(geometries, key);
    }
    void countSubstitutedTexture() override { ++substitutedTextures; }

    // Not owned: whoever pushes a shape keeps it alive until it is popped.
    std::vector<core::Shape*> stack;
    const core::Shape* runShapePtr = nullptr;
    util::Matrixf rotation = util::Matrixf::identity();
    std::array<double, 3> origin{0.0, 0.0, 0.0};
    const core::SRLSettings* settingsPtr = nullptr;
    bool derivationRunning = true;
    std::vector<std::function<double(FakeOperationContext&)>> opSeqs;
    std::size_t childSequences = 0;     // pushChildShape calls
    std::size_t evaluatedSequences = 0; // evaluate*Sequence calls
    std::string rule = "Lot()V";
    const core::ops::InitialShapeSelectors* streetSelectors = nullptr;
    std::vector<std::wstring> snapshots; // labels stored by storeSnapshot
    std::unique_ptr<core::SRTracker> trackerPtr;
    // Root of the edit tree: addFloatEdit parses keys into it and localEditKeys() hands it out.
    core::LocalEditNode keys;
    core::AttributeStore store;
    std::vector<const core::LocalEditValues*> applied;
    std::vector<std::wstring> errors;
    std::vector<std::wstring> warnings;
    std::wstring project;
    std::map<std::wstring, std::shared_ptr<gnrx::Texture>> textures;
    std::map<std::wstring, std::shared_ptr<const util::Texture>> textureData;
    std::map<std::wstring, std::shared_ptr<gnrx::CTString>> texts;
    std::map<std::wstring, std::shared_ptr<gnrx::Table>> tables;
    std::map<std::wstring, util::Material> materials;
    std::map<std::wstring, util::GeometryPtr> geometries;
    std::uint64_t substitutedTextures = 0;
    std::unique_ptr<util::Triangulator> triangulator; // made by getCachedTriangulator

private:
    template <class Map> typename Map::mapped_type find(const Map& map, const std::wstring& key) {
        // The key must match exactly; the project name is not added to it.
        const auto it = map.find(key);
        if (it != map.end())
            return it->second;
        addSRLError(L"asset '" + key + L"' not found");
        // A null pointer for the shared_ptr maps, a default material for materials. Misses are not
        // remembered, so asking twice logs two errors.
        return typename Map::mapped_type();
    }
};

} // namespace gnrtest
