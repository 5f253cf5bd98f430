/*
 * Connects the public interfaces to their implementations: creation hands the caller a new object
 * by raw pointer, and lookup asks the matching handle registry which object owns a handle.
 */
#include "toolbox/Toolbox.h"

#include "OctreePicker.h"
#include "TriIntersector.h"

Picker::~Picker() = default;

Picker* Picker::createPicker() {
    return new toolbox::OctreePicker();
}

Picker* Picker::getAssociatedPicker(std::uint64_t handle) {
    return toolbox::OctreePicker::Registry::ownerOf(handle);
}

Intersector::~Intersector() = default;

Intersector* Intersector::createIntersector() {
    return new toolbox::TriIntersector();
}

Intersector* Intersector::getAssociatedIntersector(std::uint64_t handle) {
    return toolbox::TriIntersector::Registry::ownerOf(handle);
}
