#pragma once

#include "attributes/PODStringVector.h"

#include "gnr/AttributeMap.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/EncoderInfo.h"
#include "gnrx/EncodeOptionsValidator.h"
#include "gnrx/FileExtensions.h"
#include "gnrx/GNRUtils.h"
#include "gnrx/OptionStates.h"
#include "util/base/UTF16.h"

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace core {

// The description of one encoder. Built through gnrx::EncoderInfoBuilder, then only read, so
// any number of threads may read one info or copies of it. Copies share the option states and
// the validator and own deep copies of everything else.
class EncoderInfoImpl final : public gnr::EncoderInfo {
public:
    using AttributeMapPtr = gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>;

    // Keys of initial-shape attributes begin with this; option keys never do.
    static constexpr const wchar_t* ENCODER_KEY_PREFIX = L"/enc/";

    EncoderInfoImpl();
    EncoderInfoImpl(const EncoderInfoImpl& other);
    EncoderInfoImpl& operator=(const EncoderInfoImpl&) = delete;
    ~EncoderInfoImpl() override;

    // gnr::Object
    const char* toXML(char* buffer, std::size_t* bufferSize, gnr::Status* status) const override;

    // gnr::EncoderInfo
    const wchar_t* getID(gnr::Status* status) const override;
    const wchar_t* getName(gnr::Status* status) const override;
    const wchar_t* getDescription(gnr::Status* status) const override;
    gnr::Attributable::PrimitiveType getOptionType(const wchar_t* key, gnr::Status* status) const override;
    gnr::ContentType getType(gnr::Status* status) const override;
    const wchar_t* getExtensions(gnr::Status* status) const override;
    double getMerit(gnr::Status* status) const override;
    const char* const* getIconLines(std::size_t* count, gnr::Status* status) const override;
    gnr::Status createValidatedOptionsAndStates(const gnr::AttributeMap* options,
                                                const gnr::AttributeMap** validatedOptions,
                                                const gnr::AttributeMap** optionStates) const override;
    const wchar_t* const* getDefaultOptionKeys(std::size_t* count, gnr::Status* status) const override;
    const wchar_t* const* getInitialShapeAttributeKeys(std::size_t* count, gnr::Status* status) const override;
    std::size_t getAnnotationCount(const wchar_t* key, gnr::Status* status) const override;
    const gnr::Annotation* getAnnotation(const wchar_t* key, std::size_t index, gnr::Status* status) const override;

    // The names these slots have in the encoder-info vocabulary.
    gnr::Attributable::PrimitiveType getKeyType(const wchar_t* key, gnr::Status* status = nullptr) const {
        return getOptionType(key, status);
    }
    const char* const* getIcons(std::size_t* count, gnr::Status* status = nullptr) const {
        return getIconLines(count, status);
    }
    std::size_t getNumAnnotations(const wchar_t* key, gnr::Status* status = nullptr) const {
        return getAnnotationCount(key, status);
    }

    // Setters of the builder.
    void setType(gnr::ContentType type) { mType = type; }
    void setID(const std::wstring& id) { mID = id; }
    void setName(const std::wstring& name) { mName = name; }
    void setDescription(const std::wstring& description) { mDescription = description; }
    void setMerit(double merit) { mMerit = merit; }
    void setExtensions(const gnrx::FileExtensions& extensions) { mExtensions = extensions; }
    // The one icon line; null does nothing.
    void setIcon(const char* icon);
    // See gnrx::EncoderInfoBuilder.
    void setDefaultOptions(const gnr::AttributeMap* defaultOptions);
    void setValidator(const std::shared_ptr<gnrx::EncodeOptionsValidator>& validator) { mValidator = validator; }
    void setInitialShapeAttributes(const gnr::AttributeMap* initialShapeAttributes);
    void addAnnotation(const std::wstring& key, const gnr::Annotation* annotation);

    // True when the map has exactly the default option keys; otherwise logs both key sets at
    // debug level.
    bool optionKeysMatch(const gnr::AttributeMap* options) const;

    const std::shared_ptr<gnrx::OptionStates>& optionStates() const { return mOptionStates; }
    const std::shared_ptr<gnrx::EncodeOptionsValidator>& validator() const { return mValidator; }

    // Sets a string attribute key + suffix with the state text for every key of the states.
    static void writeOptionStates(gnr::AttributeMapBuilder& builder, const gnrx::OptionStates& states,
                                  const std::wstring& keySuffix);

private:
    using AnnotationPtr = std::unique_ptr<const gnr::Annotation, gnrx::GNRUtils::ObjectDestroyer>;
    using AnnotationMap = std::map<std::wstring, std::vector<AnnotationPtr>, util::UTF16Less>;

    // <annotations> with one group per key of the map that has annotations, in the map's key order.
    void writeAnnotationGroups(std::ostream& out, const gnr::AttributeMap& map) const;

    AttributeMapPtr mDefaultOptions;
    std::shared_ptr<gnrx::OptionStates> mOptionStates;
    gnr::ContentType mType = gnr::CT_UNDEFINED;
    std::wstring mID;
    std::wstring mName;
    std::wstring mDescription;
    gnrx::FileExtensions mExtensions;
    double mMerit = 1000.0;
    std::shared_ptr<gnrx::EncodeOptionsValidator> mValidator;
    AttributeMapPtr mInitialShapeAttributes;
    AnnotationMap mAnnotations;
    // At most one line (an encoded image).
    std::unique_ptr<PODStringVector<char>> mIcons = std::make_unique<PODStringVector<char>>(1);
};

} // namespace core
