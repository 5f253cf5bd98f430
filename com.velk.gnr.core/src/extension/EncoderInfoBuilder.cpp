/*
 * Collects the parts of an encoder description in a prototype and makes finished infos as copies
 * of it. The setters pass straight through, so exceptions from the prototype's checks reach the
 * caller. Default options and initial shape attributes go in before annotations, because a key
 * found in neither map is refused.
 */
#include "gnrx/EncoderInfoBuilder.h"

#include "extension/EncoderInfoImpl.h"

#include <memory>

namespace gnrx {

EncodeOptionsValidator::~EncodeOptionsValidator() = default;

EncoderInfoBuilder::EncoderInfoBuilder() : mPrototype(new core::EncoderInfoImpl()) {}

EncoderInfoBuilder::~EncoderInfoBuilder() {
    mPrototype->destroy();
}

// The prototype is left as it was, so later setters build on it without touching infos already
// made.
const gnr::EncoderInfo* EncoderInfoBuilder::create(std::wstring* /*warnings*/) {
    return new core::EncoderInfoImpl(*mPrototype);
}

// Both new objects exist before the old prototype is destroyed. If the second allocation throws,
// the unique_ptr frees the copy and the builder keeps what it had collected.
const gnr::EncoderInfo* EncoderInfoBuilder::createAndReset(std::wstring* /*warnings*/) {
    std::unique_ptr<core::EncoderInfoImpl> copy(new core::EncoderInfoImpl(*mPrototype));
    core::EncoderInfoImpl* fresh = new core::EncoderInfoImpl();
    mPrototype->destroy();
    mPrototype = fresh;
    return copy.release();
}

void EncoderInfoBuilder::setType(gnr::ContentType type) {
    mPrototype->setType(type);
}

void EncoderInfoBuilder::setID(const std::wstring& id) {
    mPrototype->setID(id);
}

void EncoderInfoBuilder::setName(const std::wstring& name) {
    mPrototype->setName(name);
}

void EncoderInfoBuilder::setDescription(const std::wstring& description) {
    mPrototype->setDescription(description);
}

void EncoderInfoBuilder::setMerit(double merit) {
    mPrototype->setMerit(merit);
}

void EncoderInfoBuilder::setExtension(const std::wstring& extension) {
    mPrototype->setExtensions(FileExtensions(extension));
}

void EncoderInfoBuilder::setExtensions(const FileExtensions& extensions) {
    mPrototype->setExtensions(extensions);
}

void EncoderInfoBuilder::setIcon(const char* icon) {
    mPrototype->setIcon(icon);
}

// The prototype takes over the map, so the caller must not destroy it afterwards.
void EncoderInfoBuilder::setDefaultOptions(const gnr::AttributeMap* defaultOptions) {
    mPrototype->setDefaultOptions(defaultOptions);
}

void EncoderInfoBuilder::setValidator(const std::shared_ptr<EncodeOptionsValidator>& validator) {
    mPrototype->setValidator(validator);
}

void EncoderInfoBuilder::setInitialShapeAttributes(const gnr::AttributeMap* initialShapeAttributes) {
    mPrototype->setInitialShapeAttributes(initialShapeAttributes);
}

void EncoderInfoBuilder::addAnnotation(const std::wstring& key, const gnr::Annotation* annotation) {
    mPrototype->addAnnotation(key, annotation);
}

} // namespace gnrx
