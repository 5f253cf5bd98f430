#pragma once

#include "gnr/Annotation.h"
#include "gnr/Export.h"
#include "gnrx/Builder.h"
#include "gnrx/GNRUtils.h"

#include <memory>
#include <string>
#include <vector>

namespace gnrx {

// Builds annotations for extension libraries: a name and typed arguments in order.
class GNR_API AnnotationBuilder : public Builder<const gnr::Annotation> {
public:
    AnnotationBuilder();
    AnnotationBuilder(const AnnotationBuilder&) = delete;
    AnnotationBuilder& operator=(const AnnotationBuilder&) = delete;

    // A new annotation with the name and copies of the arguments; the builder is unchanged.
    const gnr::Annotation* create(std::wstring* warnings = nullptr) override;
    // The same, then the name is emptied and the arguments are destroyed.
    const gnr::Annotation* createAndReset(std::wstring* warnings = nullptr) override;
    virtual ~AnnotationBuilder();

    void setName(const std::wstring& name);
    void addString(const std::wstring& key, const std::wstring& value);
    void addFloat(const std::wstring& key, double value);
    void addBool(const std::wstring& key, bool value);
    // The builder owns the argument from now on (also when adding fails). Null is ignored.
    void addArgument(const gnr::AnnotationArgument* argument);

    // Annotations without arguments and with one string, float or bool argument. The caller
    // owns the result. The wide C string overload keeps a text literal from choosing the bool
    // form.
    static const gnr::Annotation* createAnnotation(const std::wstring& name);
    static const gnr::Annotation* createAnnotation(const std::wstring& name, const std::wstring& key,
                                                   const std::wstring& value);
    static const gnr::Annotation* createAnnotation(const std::wstring& name, const std::wstring& key,
                                                   const wchar_t* value);
    static const gnr::Annotation* createAnnotation(const std::wstring& name, const std::wstring& key, double value);
    static const gnr::Annotation* createAnnotation(const std::wstring& name, const std::wstring& key, bool value);

private:
    using ArgumentPtr = std::unique_ptr<const gnr::AnnotationArgument, GNRUtils::ObjectDestroyer>;

    std::wstring mName;
    std::vector<ArgumentPtr> mArguments;
};

} // namespace gnrx
