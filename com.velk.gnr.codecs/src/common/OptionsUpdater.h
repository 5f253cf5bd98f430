#pragma once

// One run of an options validator: the options being validated and the builder that receives
// the validated values. String updates armed on it write their value also when the code that
// computes the value is left by an exception.

#include "gnr/AttributeMap.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnrx/GNRUtils.h"

#include <string>

namespace common {

class OptionsUpdater {
public:
    using BuilderPtr = gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>;

    // A scope guard: writes the value (as it is when the guard ends) under the key into the
    // updater's builder with setString. The value stays the caller's.
    class StringUpdate {
    public:
        StringUpdate(const OptionsUpdater& updater, std::wstring key, std::wstring& value);
        ~StringUpdate();
        StringUpdate(const StringUpdate&) = delete;
        StringUpdate& operator=(const StringUpdate&) = delete;

    private:
        const OptionsUpdater& mUpdater;
        std::wstring mKey;
        std::wstring& mValue;
    };

    OptionsUpdater(const gnr::AttributeMap* options, BuilderPtr& builder);
    virtual ~OptionsUpdater();
    OptionsUpdater(const OptionsUpdater&) = delete;
    OptionsUpdater& operator=(const OptionsUpdater&) = delete;

    const gnr::AttributeMap* getOptions() const { return mOptions; }
    BuilderPtr& getBuilder() const { return mBuilder; }

    // Arms an update of `key` with `value`, which the caller computes while the guard lives.
    [[nodiscard]] StringUpdate applyStringUpdate(const std::wstring& key, std::wstring& value) const {
        return StringUpdate(*this, key, value);
    }

private:
    const gnr::AttributeMap* mOptions;
    BuilderPtr& mBuilder;
};

} // namespace common
