/*
 * Attaches annotations, such as a label, group or range, to encoder options by key. The setters
 * build an annotation and hand it to the EncoderInfoBuilder, whose prototype info takes it over.
 * That info accepts only keys it already holds, so default options and initial shape attributes
 * have to be set on the builder before they are annotated. option() gives a small wrapper that
 * remembers the key and forwards to the annotator. Groups, ranges and enumerants go through one
 * shared annotation builder, so two threads must not use the same annotator at once.
 */
#include "gnrx/EncodeOptionsAnnotator.h"

#include "constants/RuntimeConstants.h"

namespace gnrx {

namespace {

std::wstring text(std::wstring_view view) {
    return std::wstring(view);
}

} // namespace

EncodeOptionsAnnotator::OptionAnnotator::OptionAnnotator(EncodeOptionsAnnotator& annotator, const std::wstring& key)
    : mAnnotator(annotator), mKey(key) {}

// Returns itself, like its sibling methods, so that calls chain:
// option(key).setLabel(L"Size").setOrder(1) adds two annotations under the same key.
EncodeOptionsAnnotator::OptionAnnotator& EncodeOptionsAnnotator::OptionAnnotator::setLabel(const std::wstring& label) {
    mAnnotator.setLabel(mKey, label);
    return *this;
}

EncodeOptionsAnnotator::OptionAnnotator&
EncodeOptionsAnnotator::OptionAnnotator::setDescription(const std::wstring& description) {
    mAnnotator.setDescription(mKey, description);
    return *this;
}

EncodeOptionsAnnotator::OptionAnnotator& EncodeOptionsAnnotator::OptionAnnotator::setOrder(const double& order) {
    mAnnotator.setOrder(mKey, order);
    return *this;
}

EncodeOptionsAnnotator::OptionAnnotator& EncodeOptionsAnnotator::OptionAnnotator::setGroup(const std::wstring& name,
                                                                                           const double& order) {
    mAnnotator.setGroup(mKey, name, order);
    return *this;
}

EncodeOptionsAnnotator::OptionAnnotator& EncodeOptionsAnnotator::OptionAnnotator::setRange(double minimum,
                                                                                           double maximum) {
    mAnnotator.setRange(mKey, minimum, maximum);
    return *this;
}

EncodeOptionsAnnotator::OptionAnnotator&
EncodeOptionsAnnotator::OptionAnnotator::setEnumerants(const StringEnum& enumerants) {
    mAnnotator.setEnumerants(mKey, enumerants);
    return *this;
}

EncodeOptionsAnnotator::OptionAnnotator& EncodeOptionsAnnotator::OptionAnnotator::flagAsPoint2D() {
    mAnnotator.flagAsPoint2D(mKey);
    return *this;
}

EncodeOptionsAnnotator::OptionAnnotator& EncodeOptionsAnnotator::OptionAnnotator::flagAsPoint3D() {
    mAnnotator.flagAsPoint3D(mKey);
    return *this;
}

EncodeOptionsAnnotator::OptionAnnotator& EncodeOptionsAnnotator::OptionAnnotator::flagAsHidden() {
    mAnnotator.flagAsHidden(mKey);
    return *this;
}

EncodeOptionsAnnotator::OptionAnnotator& EncodeOptionsAnnotator::OptionAnnotator::flagAsMandatory() {
    mAnnotator.flagAsMandatory(mKey);
    return *this;
}

EncodeOptionsAnnotator::EncodeOptionsAnnotator(EncoderInfoBuilder& builder) : mBuilder(builder) {}

EncodeOptionsAnnotator::~EncodeOptionsAnnotator() = default;

EncodeOptionsAnnotator::OptionAnnotator EncodeOptionsAnnotator::option(const std::wstring& key) {
    return OptionAnnotator(*this, key);
}

// An empty label adds nothing. Annotations pile up under a key, so a second non-empty call adds
// another label and does not replace the first.
void EncodeOptionsAnnotator::setLabel(const std::wstring& key, const std::wstring& label) {
    if (label.empty())
        return;
    mBuilder.addAnnotation(key, AnnotationBuilder::createAnnotation(text(constants::ANNOTATION_LABEL), L"", label));
}

// Empty text is skipped as in setLabel. The builder is then not called at all, so its check for an
// unknown key does not run either.
void EncodeOptionsAnnotator::setDescription(const std::wstring& key, const std::wstring& description) {
    if (description.empty())
        return;
    mBuilder.addAnnotation(
        key, AnnotationBuilder::createAnnotation(text(constants::ANNOTATION_DESCRIPTION), L"", description));
}

void EncodeOptionsAnnotator::setOrder(const std::wstring& key, const double& order) {
    mBuilder.addAnnotation(key, AnnotationBuilder::createAnnotation(text(constants::ANNOTATION_ORDER), L"", order));
}

// Two named arguments of different types are needed, hence the step-by-step builder instead of
// createAnnotation. An empty group name is stored as given.
void EncodeOptionsAnnotator::setGroup(const std::wstring& key, const std::wstring& name, const double& order) {
    mAnnotationBuilder.setName(text(constants::ANNOTATION_GROUP));
    mAnnotationBuilder.addString(text(constants::ANNOTATION_ARG_GROUP_NAME), name);
    mAnnotationBuilder.addFloat(text(constants::ANNOTATION_ARG_GROUP_ORDER), order);
    // The shared builder is reset before addAnnotation checks the key, so a refused key leaves no
    // arguments behind for the next annotation.
    mBuilder.addAnnotation(key, mAnnotationBuilder.createAndReset());
}

// The bounds are told apart by their argument names: setRange(key, 2, 8) stores "0" = 2 and "1" =
// 8.
void EncodeOptionsAnnotator::setRange(const std::wstring& key, double minimum, double maximum) {
    mAnnotationBuilder.setName(text(constants::ANNOTATION_RANGE));
    mAnnotationBuilder.addFloat(L"0", minimum);
    mAnnotationBuilder.addFloat(L"1", maximum);
    mBuilder.addAnnotation(key, mAnnotationBuilder.createAndReset());
}

// Uses the same annotation name as setRange, but with one string argument per enumerant, named by
// its value and holding its label. Whoever reads the annotation has to tell the two forms apart by
// their arguments.
void EncodeOptionsAnnotator::setEnumerants(const std::wstring& key, const StringEnum& enumerants) {
    mAnnotationBuilder.setName(text(constants::ANNOTATION_RANGE));
    for (auto it = enumerants.beginItems(); it != enumerants.endItems(); ++it)
        mAnnotationBuilder.addString(it->value, it->label);
    mBuilder.addAnnotation(key, mAnnotationBuilder.createAndReset());
}

void EncodeOptionsAnnotator::flagAsPoint2D(const std::wstring& key) {
    mBuilder.addAnnotation(key, AnnotationBuilder::createAnnotation(text(constants::ANNOTATION_POINT2D)));
}

void EncodeOptionsAnnotator::flagAsPoint3D(const std::wstring& key) {
    mBuilder.addAnnotation(key, AnnotationBuilder::createAnnotation(text(constants::ANNOTATION_POINT3D)));
}

void EncodeOptionsAnnotator::flagAsHidden(const std::wstring& key) {
    mBuilder.addAnnotation(key, AnnotationBuilder::createAnnotation(text(constants::ANNOTATION_HIDDEN)));
}

void EncodeOptionsAnnotator::flagAsMandatory(const std::wstring& key) {
    mBuilder.addAnnotation(key, AnnotationBuilder::createAnnotation(text(constants::ANNOTATION_MANDATORY)));
}

void EncodeOptionsAnnotator::flagAsPerLayer(const std::wstring& key, const std::wstring& layerDefault) {
    mBuilder.addAnnotation(key, AnnotationBuilder::createAnnotation(text(constants::ANNOTATION_PER_LAYER),
                                                                    text(constants::ANNOTATION_ARG_LAYER_DEFAULT),
                                                                    layerDefault));
}

// Text literals need this overload. A wchar_t pointer converts to bool by a standard conversion,
// which beats the user-defined one to std::wstring, so L"x" would otherwise be stored as true.
// Null counts as empty text.
void EncodeOptionsAnnotator::flagAsPerLayer(const std::wstring& key, const wchar_t* layerDefault) {
    flagAsPerLayer(key, std::wstring(layerDefault != nullptr ? layerDefault : L""));
}

void EncodeOptionsAnnotator::flagAsPerLayer(const std::wstring& key, const bool& layerDefault) {
    mBuilder.addAnnotation(key, AnnotationBuilder::createAnnotation(text(constants::ANNOTATION_PER_LAYER),
                                                                    text(constants::ANNOTATION_ARG_LAYER_DEFAULT),
                                                                    layerDefault));
}

void EncodeOptionsAnnotator::flagAsPerLayer(const std::wstring& key, const double& layerDefault) {
    mBuilder.addAnnotation(key, AnnotationBuilder::createAnnotation(text(constants::ANNOTATION_PER_LAYER),
                                                                    text(constants::ANNOTATION_ARG_LAYER_DEFAULT),
                                                                    layerDefault));
}

// Without this overload an int would convert equally well to bool and to double, and the call
// would be ambiguous. The value is stored as floating point, so 3 becomes 3.0.
void EncodeOptionsAnnotator::flagAsPerLayer(const std::wstring& key, const int& layerDefault) {
    flagAsPerLayer(key, static_cast<double>(layerDefault));
}

} // namespace gnrx
