#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace srb {

// The interpreter's operand stack: one tag per operand and a list per kind of value. References
// (strings, arrays, selector values, split trees) travel type-erased as shared pointers.
struct OperandStack {
    enum Tag : std::int32_t { INT = 0, FLOAT = 1, REFERENCE = 2 };

    std::vector<std::int32_t> tags;
    std::vector<std::int32_t> ints;
    std::vector<double> floats;
    std::vector<std::shared_ptr<void>> references;

    void pushInt(std::int32_t v) {
        tags.push_back(INT);
        ints.push_back(v);
    }
    void pushFloat(double v) {
        tags.push_back(FLOAT);
        floats.push_back(v);
    }
    void pushReference(std::shared_ptr<void> v) {
        tags.push_back(REFERENCE);
        references.push_back(std::move(v));
    }

    bool empty() const { return tags.empty(); }
    void clear() {
        tags.clear();
        ints.clear();
        floats.clear();
        references.clear();
    }
    // Appends each of the four lists to the matching list of the target.
    void appendTo(OperandStack& target) const {
        target.tags.insert(target.tags.end(), tags.begin(), tags.end());
        target.ints.insert(target.ints.end(), ints.begin(), ints.end());
        target.floats.insert(target.floats.end(), floats.begin(), floats.end());
        target.references.insert(target.references.end(), references.begin(), references.end());
    }
};

} // namespace srb
