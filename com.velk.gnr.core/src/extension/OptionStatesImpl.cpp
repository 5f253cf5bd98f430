/*
 * Holds one state for each option key, with the set of keys fixed at construction. setState only
 * changes the state of a known key, which is why mKeys never has to be rebuilt to match mStates.
 */
#include "extension/OptionStatesImpl.h"

#include "gnrx/StatusException.h"

namespace gnrx {
OptionStates::~OptionStates() = default;
} // namespace gnrx

namespace core {

OptionStatesImpl::OptionStatesImpl(const std::vector<std::wstring>& keys) {
    for (const auto& key : keys)
        mStates.emplace(key, ENABLED);
    // The list is taken from the map, not from the argument, so it is free of duplicates and in
    // the map's order.
    mKeys.reserve(mStates.size());
    for (const auto& [key, state] : mStates)
        mKeys.push_back(key);
}

OptionStatesImpl::OptionStatesImpl(const OptionStatesImpl& other)
    : gnrx::OptionStates(other), mStates(other.mStates), mKeys(other.mKeys) {}

OptionStatesImpl::~OptionStatesImpl() = default;

gnrx::OptionStates::State OptionStatesImpl::getState(const std::wstring& key) const {
    const auto it = mStates.find(key);
    if (it == mStates.end())
        throw gnrx::StatusException(gnr::STATUS_KEY_NOT_FOUND);
    return it->second;
}

void OptionStatesImpl::setState(const std::wstring& key, State state) {
    const auto it = mStates.find(key);
    if (it == mStates.end())
        throw gnrx::StatusException(gnr::STATUS_KEY_NOT_FOUND);
    it->second = state;
}

const wchar_t* OptionStatesImpl::stateText(State state) {
    switch (state) {
    case DISABLED:
        return L"DISABLED";
    case HIDDEN:
        return L"HIDDEN";
    // Also reached by a value that is none of the enumerators.
    default:
        return L"ENABLED";
    }
}

} // namespace core
