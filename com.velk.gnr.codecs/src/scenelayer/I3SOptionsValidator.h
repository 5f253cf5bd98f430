#pragma once

// The scene layer package encoder's options validator: "sceneType" and "existingFiles" written
// back as the enumerants they name (Global, OVERWRITE when absent or unknown); "sceneWkid" kept
// only as a nonzero decimal within ±2147483647 (else "32631") and "sceneAuth" only with four
// characters (else "EPSG"); the per-layer lists brought to one length (at least 1) when layers
// are used, written empty otherwise, with "backfaceCulling" and "featureGranularity" disabled
// while layers are used. Throws nothing of its own.

#include "common/OptionTable.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrx/EncodeOptionsValidator.h"

#include <cstddef>
#include <string>
#include <vector>

namespace i3s {

// One per-layer list of the incoming options, cut or padded into the builder.
class ArrayOptionAdapter {
public:
    ArrayOptionAdapter(const common::OptionRow& row, const gnr::AttributeMap* options,
                       gnr::AttributeMapBuilder& builder)
        : mRow(row), mOptions(options), mBuilder(builder) {}
    virtual ~ArrayOptionAdapter() = default;
    // The incoming list's length; 0 when the key is absent or of another type.
    virtual std::size_t getLength() const = 0;
    // Writes the first `target` entries when the list is longer, the list followed by the default
    // when it is shorter, and nothing when it has that length.
    virtual void resize(std::size_t target) = 0;

protected:
    const common::OptionRow& mRow;
    const gnr::AttributeMap* mOptions;
    gnr::AttributeMapBuilder& mBuilder;
};

template <class T> class DefaultingArrayOptionAdapter : public ArrayOptionAdapter {
public:
    DefaultingArrayOptionAdapter(const common::OptionRow& row, const gnr::AttributeMap* options,
                                 gnr::AttributeMapBuilder& builder, T defaultValue)
        : ArrayOptionAdapter(row, options, builder), mDefault(std::move(defaultValue)) {}

    std::size_t getLength() const override { return getArray().size(); }
    void resize(std::size_t target) override {
        std::vector<T> list = getArray();
        if (list.size() == target)
            return;
        list.resize(target, mDefault);
        setArray(list);
    }
    const T& getDefault() const { return mDefault; }
    virtual std::vector<T> getArray() const = 0;
    virtual void setArray(const std::vector<T>& values) = 0;

private:
    T mDefault;
};

class BoolArrayOptionAdapter : public DefaultingArrayOptionAdapter<bool> {
public:
    using DefaultingArrayOptionAdapter::DefaultingArrayOptionAdapter;
    std::vector<bool> getArray() const override;
    void setArray(const std::vector<bool>& values) override;
};

class StringArrayOptionAdapter : public DefaultingArrayOptionAdapter<std::wstring> {
public:
    using DefaultingArrayOptionAdapter::DefaultingArrayOptionAdapter;
    std::vector<std::wstring> getArray() const override;
    void setArray(const std::vector<std::wstring>& values) override;
};

class I3SOptionsValidator : public gnrx::EncodeOptionsValidator {
public:
    void validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                  gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                  std::shared_ptr<gnrx::OptionStates>& states) override;
    static void validateLayerOptions(const gnr::AttributeMap* options, gnr::AttributeMapBuilder& builder,
                                     gnrx::OptionStates* states);
};

// Whether "sceneWkid" text is kept: a signed decimal (leading white space allowed) that is the
// whole text, fits 64 bits, lies within ±2147483647 and is not 0.
bool isValidWkid(const std::wstring& text);

} // namespace i3s
