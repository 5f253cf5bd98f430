#pragma once

#include "shape/Shape.h"

#include "util/GeometryPtr.h"
#include "util/Matrix.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace gnrx {
class CTString;
class Table;
class Texture;
} // namespace gnrx

namespace util {
class Material;
class Texture;
class Triangulator;
} // namespace util

namespace core {
class DerivationContext;
class SRTracker;
struct LocalEditNode;
struct LocalEditValues;
struct SRLSettings;
} // namespace core

namespace core::ops {

class InitialShapeSelectors;

// What a shape operation (and the split trees, the split/repeat tracker, local edits and the rule
// assets it uses) may ask of the interpreter that runs it. srb::Processor implements it; tests use
// a small fake. Everything here runs on the interpreter's thread.
class OperationContext {
public:
    virtual ~OperationContext() = default;

    // --- shapes ---
    // The shape on top of the shape stack (the current shape); null when the stack is empty.
    virtual core::Shape* topShape() = 0;
    // Pushes a shape that the caller owns and keeps alive until it is popped again.
    virtual void pushShape(core::Shape* shape) = 0;
    // Removes the top shape; the stack only shrinks, the shape is not destroyed.
    virtual void popShape() = 0;
    // The shape the current run started on (the previous shape of the derivation), or null
    // outside a run.
    virtual const core::Shape* runShape() const = 0;
    // The entry below the current shape on the shape stack, or runShape() while the stack holds
    // a single entry; null when there is neither.
    virtual const core::Shape* previousShape() const = 0;

    // --- placement and settings of the derivation ---
    // The world rotation of the initial shape (object directions into world-oriented ones).
    virtual const util::Matrixf& objectRotation() const = 0;
    // The world position of the object's origin.
    virtual std::array<double, 3> objectOrigin() const = 0;
    // The frozen "/srlenv/" settings; null without a derivation context.
    virtual const core::SRLSettings* settings() const = 0;
    // The derivation context (assets, resolve map, caches); null when there is none.
    virtual core::DerivationContext* derivation() = 0;
    // True while a rule of the shape tree runs, false during the attribute initialisation.
    virtual bool derivationRun() const = 0;

    // --- rule reports and checks ---
    // Adds a rule error to the run's report.
    virtual void addSRLError(const std::wstring& message) = 0;
    // Adds a rule warning to the run's report.
    virtual void addSRLWarning(const std::wstring& message) = 0;
    // The float check without parameter index: returns the value, 0 for a replaced NaN or
    // infinity, or throws std::runtime_error in abort mode.
    virtual double checkFloat(double value) = 0;

    // --- operation sequences ---
    // Runs operation sequence `index` of the rule file with the arguments of the current call
    // frame and returns the float it leaves on the operand stack.
    virtual double runOperationSequence(std::int32_t index) = 0;

    // --- child shapes ---
    // Runs operation sequence `opSeq` (an entry index of the rule file) on `shape`, which the
    // caller owns, as a child of the current shape: a seeded copy of the shape (it advances the
    // shape's generator once) becomes the previous shape, the shape the current one, a tracker
    // node of kind 0 is open while the sequence runs with the current frame's arguments. Both
    // stack entries and the node are gone when it returns or throws; an exception ends the run.
    virtual void pushChildShape(core::Shape& shape, std::int32_t opSeq) = 0;
    // The processor's triangulator, made on first use and kept for the processor's life; used
    // without a lock, as a processor serves one thread at a time.
    virtual util::Triangulator& getCachedTriangulator() = 0;
    // The running rule as messages name it ("Rule '%s' ..."): name then descriptor of the rule
    // method of the run shape, UTF-8; empty when there is none.
    virtual std::string ruleName() const = 0;

    // --- component split ---
    // The street classification of the initial shape for the name prefix of the innermost rule
    // frame, built on first use; null when the rule gives none (the selectors' fallback applies).
    virtual const InitialShapeSelectors* initialShapeSelectors() { return nullptr; }
    // Records a copy of the current shape under the label for the context queries; nothing when
    // its geometry has no face, edge or point.
    virtual void storeSnapshot(const std::wstring& label) = 0;
    // Runs operation sequence `opSeq` on `shape` (pushed as the current shape, no child copy, no
    // tracker node) with the current frame's arguments and takes its result.
    virtual bool evaluateBoolSequence(core::Shape& shape, std::int32_t opSeq) = 0;
    virtual double evaluateFloatSequence(core::Shape& shape, std::int32_t opSeq) = 0;
    virtual std::shared_ptr<const std::wstring> evaluateStringSequence(core::Shape& shape, std::int32_t opSeq) = 0;

    // --- split/repeat tracking and local edits ---
    // The interpreter's split/repeat tracker, or null when it keeps none.
    virtual core::SRTracker* tracker() = 0;
    // The local-edit key tree of the derivation context (a root without children when there are
    // no local edits).
    virtual const core::LocalEditNode& localEditKeys() const = 0;
    // Sets the record's values on the top shape: bools, then floats, then strings, each only for
    // a name the attribute store knows with that type.
    virtual void applyLocalEdits(const core::LocalEditValues& values) = 0;

    // --- rule assets of the current project: a failure gives the kind's substitute and a rule
    // error; nothing throws for a missing or broken asset ---
    // The project of the innermost imported rule frame, else empty.
    virtual std::wstring currentProject() const = 0;
    // The empty key gives the shared empty texture.
    virtual std::shared_ptr<gnrx::Texture> getTextureAsset(const std::wstring& key) = 0;
    // The core texture of getTextureAsset's texture.
    virtual std::shared_ptr<const util::Texture> getTextureData(const std::wstring& name) = 0;
    virtual std::shared_ptr<gnrx::CTString> getTextAsset(const std::wstring& key) = 0;
    virtual std::shared_ptr<gnrx::Table> getTable(const std::wstring& key) = 0;
    virtual util::Material getMaterialAsset(const std::wstring& key) = 0;
    // With an offset (set to 0, 0, 0 by the caller), an asset centred beyond 10000 on a miss is
    // returned centred, the offset receiving its vertex mean, and is not cached.
    virtual util::GeometryPtr getGeometryAsset(const std::wstring& key, std::array<double, 3>* offset = nullptr) = 0;
    // Counts a texture substitute handed to a material edit; an edit during which the count grew
    // is not memoised.
    virtual void countSubstitutedTexture() = 0;
};

} // namespace core::ops
