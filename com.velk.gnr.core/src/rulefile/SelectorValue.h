#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace srb {

// A selector value as rules hold it: its number within its selector type (-1 when the name was
// not found) and a name kept for messages. Immutable once made, and shared: a linked constant and
// any number of operand-stack slots hold the same object through SelectorValue::Ref.
class SelectorValue {
public:
    using Ref = std::shared_ptr<const SelectorValue>;

    static Ref make(std::int32_t value, std::wstring name) {
        return std::make_shared<const SelectorValue>(value, std::move(name));
    }

    SelectorValue(std::int32_t value, std::wstring name) : mValue(value), mName(std::move(name)) {}

    std::int32_t value() const noexcept { return mValue; }
    const std::wstring& name() const noexcept { return mName; }

private:
    const std::int32_t mValue;
    const std::wstring mName;
};

} // namespace srb
