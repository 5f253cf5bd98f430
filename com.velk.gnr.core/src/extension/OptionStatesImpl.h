#pragma once

#include "gnrx/OptionStates.h"

#include "util/base/UTF16.h"

#include <map>
#include <string>
#include <vector>

namespace core {

// The option states of an encoder info. The key list is made with the states and never
// changes, so copies shared between threads can hand it out without a lock.
class OptionStatesImpl final : public gnrx::OptionStates {
public:
    // Every key ENABLED; a key listed twice is held once.
    explicit OptionStatesImpl(const std::vector<std::wstring>& keys);
    OptionStatesImpl(const OptionStatesImpl& other);
    OptionStatesImpl& operator=(const OptionStatesImpl&) = delete;
    ~OptionStatesImpl() override;

    const std::vector<std::wstring>& getKeys() const override { return mKeys; }
    State getState(const std::wstring& key) const override;
    void setState(const std::wstring& key, State state) override;

    // "DISABLED", "HIDDEN", else "ENABLED".
    static const wchar_t* stateText(State state);

private:
    std::map<std::wstring, State, util::UTF16Less> mStates;
    std::vector<std::wstring> mKeys;
};

} // namespace core
