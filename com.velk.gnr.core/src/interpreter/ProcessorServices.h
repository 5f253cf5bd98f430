#pragma once

#include "shape/Shape.h"

#include <cstdint>
#include <string>

namespace core {
class SRTracker;
struct LocalEditNode;
struct LocalEditValues;
} // namespace core

namespace srb {

// What split trees, the split/repeat tracker and local edits need of the interpreter that runs
// them. The interpreter implements it; everything here runs on the interpreter's thread.
class ProcessorServices {
public:
    virtual ~ProcessorServices() = default;

    // The shape on top of the shape stack (the shape being worked on); null when the stack is
    // empty.
    virtual core::Shape* topShape() = 0;
    // Pushes a shape that the caller owns and keeps alive until it is popped again.
    virtual void pushShape(core::Shape* shape) = 0;
    // Removes the top shape; the stack only shrinks, the shape is not destroyed.
    virtual void popShape() = 0;

    // The interpreter's split/repeat tracker, or null when it keeps none.
    virtual core::SRTracker* tracker() = 0;
    // The shape the current run started on, or null outside a run.
    virtual const core::Shape* runShape() const = 0;
    // True while a rule of the shape tree runs, false during the attribute initialisation.
    virtual bool derivationRun() const = 0;
    // The local-edit key tree of the derivation context (a root without children when there are
    // no local edits).
    virtual const core::LocalEditNode& localEditKeys() const = 0;
    // Sets the record's values on the top shape: bools, then floats, then strings, each only for
    // a name the attribute store knows with that type.
    virtual void applyLocalEdits(const core::LocalEditValues& values) = 0;

    // Runs operation sequence `index` of the rule file with the arguments of the current call
    // frame and returns the float it leaves on the operand stack.
    virtual double runOperationSequence(std::int32_t index) = 0;
    // The float check without parameter index: returns the value, 0 for a replaced NaN or
    // infinity, or throws std::runtime_error in abort mode.
    virtual double checkFloat(double value) = 0;
    // Adds a rule warning to the run's report.
    virtual void addSRLWarning(const std::wstring& message) = 0;
};

} // namespace srb
