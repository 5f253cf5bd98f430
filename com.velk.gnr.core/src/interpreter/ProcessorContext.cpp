// The processor's side of core::ops::OperationContext that lives outside the opcode loop: the
// derivation's placement and settings, rule assets and local edits.
#include "assets/AssetResolution.h"
#include "builtins/AttributeBuiltins.h"
#include "constants/RuntimeConstants.h"
#include "derivation/DerivationContext.h"
#include "derivation/RuleAssets.h"
#include "derivation/SRLEnvironment.h"
#include "interpreter/Processor.h"
#include "localedits/LocalEditApply.h"
#include "operations/OperationSupport.h"
#include "operations/component/StreetSelectors.h"
#include "operations/material/MaterialAttributeEdits.h"
#include "shape/Shape.h"

#include "gnrx/Material.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace srb {

namespace {

// Turns a missing derivation context into an exception at the point of the request, where using
// the null pointer would be undefined. The asset getters below depend on it; getTextureAsset gets
// by without it for an empty key.
core::DerivationContext& contextOf(Processor& p) {
    if (p.derivationContext == nullptr)
        throw std::logic_error("SPU: asset request without a derivation context");
    return *p.derivationContext;
}

// Reports the texts of one asset request and hands its content on.
template <class Content> Content reported(Processor& p, core::RuleAsset<Content>&& asset) {
    // The two texts are independent: an asset may bring both, and neither holds its content back.
    // After a reported error the caller still receives whatever content the loader filled in.
    if (!asset.warning.empty())
        p.addSRLWarning(asset.warning);
    if (!asset.error.empty())
        p.addSRLError(asset.error);
    // The parameter has a name and so counts as an lvalue here; without the move the content would
    // be copied.
    return std::move(asset.content);
}

// Local edits set attributes of the current shape through the attribute built-ins.
class ProcessorEditTarget : public core::LocalEditTarget {
public:
    explicit ProcessorEditTarget(Processor& p) : mProcessor(p) {}
    void setBool(const std::wstring& name, bool value) override {
        // The attribute built-ins take names and string values as shared strings, so these setters
        // wrap a fresh copy per call and the caller's strings need not outlive it.
        setBoolAttribute(mProcessor, std::make_shared<const std::wstring>(name), value);
    }
    void setFloat(const std::wstring& name, double value) override {
        setFloatAttribute(mProcessor, std::make_shared<const std::wstring>(name), value);
    }
    void setString(const std::wstring& name, const std::wstring& value) override {
        setStringAttribute(mProcessor, std::make_shared<const std::wstring>(name),
                           std::make_shared<const std::wstring>(value));
    }
    void addSRLWarning(const std::wstring& message) override { mProcessor.addSRLWarning(message); }

private:
    // Not owned. Processor::applyLocalEdits keeps the target as a local, so it ends before the
    // processor does.
    Processor& mProcessor;
};

} // namespace

// Files a copy of the top shape under the label in the current run output. With an empty stack or
// a geometry without primitives nothing is stored, and no entry for the label is created either.
void Processor::storeSnapshot(const std::wstring& label) {
    const core::Shape* top = topShape();
    if (top == nullptr || !core::ops::hasPrimitives(top->geometry.get()))
        return;
    // The map hashes its shared-pointer keys by address, so a lookup with a new string would miss
    // an equal label. The scan compares the texts instead and passes over null keys.
    auto it = std::find_if(mOut.occluders.begin(), mOut.occluders.end(),
                           [&label](const auto& entry) { return entry.first && *entry.first == label; });
    if (it == mOut.occluders.end())
        it = mOut.occluders.emplace(std::make_shared<const std::wstring>(label), decltype(it->second){}).first;
    // The output owns a Shape object of its own, so popping the stack's shape later does not take
    // the snapshot away.
    it->second.push_back(std::make_unique<core::Shape>(*top));
}

// Answers null unless there is a context with an initial shape and a running call frame. The frame
// on top supplies the name prefix for the lookup, so the result depends on which method is asking.
const core::ops::InitialShapeSelectors* Processor::initialShapeSelectors() {
    if (derivationContext == nullptr || frameStack.empty() || !derivationContext->initialShape)
        return nullptr;
    return derivationContext->getInitialShapeSelectors(
        frameStack.back()->method->namePrefix, [this](const SRB::MethodRecord& method) {
            // Street widths come from rule code: the selectors get a callback that runs the given
            // method for edge k through callStreetWidth.
            return std::make_shared<const core::ops::InitialShapeSelectors>(
                *derivationContext->initialShape,
                [this, &method](std::uint32_t k) { return callStreetWidth(method, k); });
        });
}

// nestedCall leaves its result on the operand stack and the pop takes it off again, which keeps
// the stack balanced for the surrounding code. Booleans travel as integers: 0 is false, any other
// value true.
bool Processor::evaluateBoolSequence(core::Shape& shape, std::int32_t opSeq) {
    nestedCall(&shape, opSeq);
    return operandStack.popInt() != 0;
}

double Processor::evaluateFloatSequence(core::Shape& shape, std::int32_t opSeq) {
    nestedCall(&shape, opSeq);
    return operandStack.popFloat();
}

std::shared_ptr<const std::wstring> Processor::evaluateStringSequence(core::Shape& shape, std::int32_t opSeq) {
    nestedCall(&shape, opSeq);
    const Ref r = operandStack.popReference();
    // The reference is already popped at this point, so a result that is not a string gives null
    // without leaving anything behind on the stack.
    return r.kind == RefKind::String ? std::static_pointer_cast<const std::wstring>(r.ptr) : nullptr;
}

// The argument goes onto the operand stack before the frame is pushed, and as a float: edge 3 is
// passed as 3.0. The method's result is then popped from the same stack.
double Processor::callStreetWidth(const SRB::MethodRecord& method, std::uint32_t edge) {
    operandStack.pushFloat(static_cast<double>(edge));
    pushFrame(&method);
    execute();
    return operandStack.popFloat();
}

// With two or more shapes on the stack this is the one just below the top; with one or none it is
// the predecessor shape.
const core::Shape* Processor::previousShape() const {
    return shapeStack.size() >= 2 ? shapeStack[shapeStack.size() - 2].get() : predecessorShape;
}

const util::Matrixf& Processor::objectRotation() const {
    // The function returns a reference, so the fallback needs static storage; a local matrix would
    // be gone on return.
    static const util::Matrixf identity = util::Matrixf::identity();
    return derivationContext ? derivationContext->worldRotation : identity;
}

std::array<double, 3> Processor::objectOrigin() const {
    return derivationContext ? derivationContext->worldOrigin : std::array<double, 3>{0.0, 0.0, 0.0};
}

// The pointer is borrowed from the context's environment, so it must not be kept beyond the
// context.
const core::SRLSettings* Processor::settings() const {
    return derivationContext ? derivationContext->environment.get() : nullptr;
}

void Processor::applyLocalEdits(const core::LocalEditValues& values) {
    if (!derivationContext)
        throw std::runtime_error("SPU: local edits without a derivation context");
    // Name lookup needs some compiler version; without a rule file the bound itself is used.
    const util::Version version = srb != nullptr ? srb->compilerVersion() : constants::QUALIFIED_NAME_VERSION_BOUND;
    ProcessorEditTarget target(*this);
    // The qualification is needed: inside this member an unqualified applyLocalEdits would find
    // the member and hide the free function.
    core::applyLocalEdits(derivationContext->attributeStore, version, values, target);
}

std::wstring Processor::currentProject() const {
    return *getCurrentImportPath(); // already the project: the import path's first segment
}

std::shared_ptr<gnrx::Texture> Processor::getTextureAsset(const std::wstring& key) {
    // Answered before the context is touched, so an empty key works even outside a derivation,
    // where contextOf would throw.
    if (key.empty())
        return core::emptyTextureAsset();
    const std::wstring project = currentProject();
    return reported(*this, core::loadTextureAsset(contextOf(*this), project, key));
}

// Goes through getTextureAsset, so an empty name and the reporting of warnings and errors behave
// the same for both.
std::shared_ptr<const util::Texture> Processor::getTextureData(const std::wstring& name) {
    return core::coreTextureOf(getTextureAsset(name));
}

std::shared_ptr<gnrx::CTString> Processor::getTextAsset(const std::wstring& key) {
    const std::wstring project = currentProject();
    return reported(*this, core::loadTextAsset(contextOf(*this), project, key));
}

std::shared_ptr<gnrx::Table> Processor::getTable(const std::wstring& key) {
    const std::wstring project = currentProject();
    return reported(*this, core::loadTableAsset(contextOf(*this), project, key));
}

util::Material Processor::getMaterialAsset(const std::wstring& key) {
    const std::wstring project = currentProject();
    return reported(*this, core::loadMaterialAsset(contextOf(*this), project, key));
}

util::GeometryPtr Processor::getGeometryAsset(const std::wstring& key, std::array<double, 3>* offset) {
    const std::wstring project = currentProject();
    return reported(*this, core::loadGeometryAsset(contextOf(*this), project, key, offset));
}

bool Processor::setMaterialStringAttribute(const std::wstring& fullName, const std::wstring& value) {
    // The edit changes the material of the top shape in place, so an empty stack is an error here
    // and not a silent no-op.
    core::Shape* shape = topShape();
    if (shape == nullptr)
        throw std::runtime_error("SPU: material edit without a current shape");
    return core::setMaterialStringAttribute(*this, shape->material, fullName, value);
}

} // namespace srb
