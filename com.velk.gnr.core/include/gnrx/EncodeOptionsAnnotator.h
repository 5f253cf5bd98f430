#pragma once

#include "gnr/Export.h"
#include "gnrx/AnnotationBuilder.h"
#include "gnrx/EncoderInfoBuilder.h"
#include "gnrx/StringEnum.h"

#include <string>

namespace gnrx {

// Describes encoder options for the user interface: each call attaches one annotation to the
// option's key in the builder. The keys must already be in the builder's default options or
// initial-shape attributes (std::invalid_argument otherwise); the builder must outlive the
// annotator.
class GNR_API EncodeOptionsAnnotator {
public:
    // Chains the annotator's calls for one key; the key text must outlive it.
    class GNR_API OptionAnnotator {
    public:
        OptionAnnotator(EncodeOptionsAnnotator& annotator, const std::wstring& key);
        OptionAnnotator(const OptionAnnotator&) = default;

        OptionAnnotator& setLabel(const std::wstring& label);
        OptionAnnotator& setDescription(const std::wstring& description);
        OptionAnnotator& setOrder(const double& order);
        OptionAnnotator& setGroup(const std::wstring& name, const double& order);
        OptionAnnotator& setRange(double minimum, double maximum);
        OptionAnnotator& setEnumerants(const StringEnum& enumerants);
        OptionAnnotator& flagAsPoint2D();
        OptionAnnotator& flagAsPoint3D();
        OptionAnnotator& flagAsHidden();
        OptionAnnotator& flagAsMandatory();

    private:
        EncodeOptionsAnnotator& mAnnotator;
        const std::wstring& mKey;
    };

    explicit EncodeOptionsAnnotator(EncoderInfoBuilder& builder);
    EncodeOptionsAnnotator(const EncodeOptionsAnnotator&) = delete;
    EncodeOptionsAnnotator& operator=(const EncodeOptionsAnnotator&) = delete;
    virtual ~EncodeOptionsAnnotator();

    OptionAnnotator option(const std::wstring& key);

    // An empty label or description attaches nothing.
    void setLabel(const std::wstring& key, const std::wstring& label);
    void setDescription(const std::wstring& key, const std::wstring& description);
    void setOrder(const std::wstring& key, const double& order);
    void setGroup(const std::wstring& key, const std::wstring& name, const double& order);
    void setRange(const std::wstring& key, double minimum, double maximum);
    // One string argument per item: the value text as key, the label as value.
    void setEnumerants(const std::wstring& key, const StringEnum& enumerants);
    void flagAsPoint2D(const std::wstring& key);
    void flagAsPoint3D(const std::wstring& key);
    void flagAsHidden(const std::wstring& key);
    void flagAsMandatory(const std::wstring& key);
    // The default value for new layers; the int form stores a float. The wide C string form
    // keeps a text literal from choosing the bool form.
    void flagAsPerLayer(const std::wstring& key, const std::wstring& layerDefault);
    void flagAsPerLayer(const std::wstring& key, const wchar_t* layerDefault);
    void flagAsPerLayer(const std::wstring& key, const bool& layerDefault);
    void flagAsPerLayer(const std::wstring& key, const double& layerDefault);
    void flagAsPerLayer(const std::wstring& key, const int& layerDefault);

private:
    EncoderInfoBuilder& mBuilder;
    AnnotationBuilder mAnnotationBuilder;
};

} // namespace gnrx
