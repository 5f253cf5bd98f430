#pragma once

#include "gnr/Export.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gnrx {

// The state of each option of an encoder, as a validator leaves it for the user interface.
// The set of keys is fixed when the states are made.
class GNR_API OptionStates {
public:
    enum State : std::int32_t { ENABLED = 0, DISABLED = 1, HIDDEN = 2 };

    // The keys in key order; the list is fixed, so any number of threads may read it.
    virtual const std::vector<std::wstring>& getKeys() const = 0;
    // gnrx::StatusException 23 "Key not found." for a key that is not in the states.
    virtual State getState(const std::wstring& key) const = 0;
    // The same failure for an absent key; keys are never added.
    virtual void setState(const std::wstring& key, State state) = 0;
    virtual ~OptionStates();

protected:
    OptionStates() = default;
    OptionStates(const OptionStates&) = default;
    OptionStates& operator=(const OptionStates&) = default;
};

} // namespace gnrx
