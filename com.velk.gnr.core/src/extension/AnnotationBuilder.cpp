#include "gnrx/AnnotationBuilder.h"

#include "rulefile/AnnotationImpl.h"

#include <utility>

namespace gnrx {

AnnotationBuilder::AnnotationBuilder() = default;

AnnotationBuilder::~AnnotationBuilder() = default;

const gnr::Annotation* AnnotationBuilder::create(std::wstring* /*warnings*/) {
    std::vector<core::AnnotationArgumentImpl> arguments;
    arguments.reserve(mArguments.size());
    for (const auto& argument : mArguments)
        arguments.push_back(core::AnnotationArgumentImpl::copyOf(*argument));
    return new core::AnnotationImpl(mName, std::move(arguments));
}

const gnr::Annotation* AnnotationBuilder::createAndReset(std::wstring* warnings) {
    const gnr::Annotation* annotation = create(warnings);
    mName.clear();
    mArguments.clear();
    return annotation;
}

void AnnotationBuilder::setName(const std::wstring& name) {
    mName = name;
}

void AnnotationBuilder::addString(const std::wstring& key, const std::wstring& value) {
    addArgument(new core::AnnotationArgumentImpl(core::AnnotationArgumentImpl::makeString(key, value)));
}

void AnnotationBuilder::addFloat(const std::wstring& key, double value) {
    addArgument(new core::AnnotationArgumentImpl(core::AnnotationArgumentImpl::makeFloat(key, value)));
}

void AnnotationBuilder::addBool(const std::wstring& key, bool value) {
    addArgument(new core::AnnotationArgumentImpl(core::AnnotationArgumentImpl::makeBool(key, value)));
}

void AnnotationBuilder::addArgument(const gnr::AnnotationArgument* argument) {
    ArgumentPtr owned(argument);
    if (owned)
        mArguments.push_back(std::move(owned));
}

const gnr::Annotation* AnnotationBuilder::createAnnotation(const std::wstring& name) {
    return new core::AnnotationImpl(name);
}

const gnr::Annotation* AnnotationBuilder::createAnnotation(const std::wstring& name, const std::wstring& key,
                                                           const std::wstring& value) {
    return new core::AnnotationImpl(name, {core::AnnotationArgumentImpl::makeString(key, value)});
}

const gnr::Annotation* AnnotationBuilder::createAnnotation(const std::wstring& name, const std::wstring& key,
                                                           const wchar_t* value) {
    return createAnnotation(name, key, std::wstring(value != nullptr ? value : L""));
}

const gnr::Annotation* AnnotationBuilder::createAnnotation(const std::wstring& name, const std::wstring& key,
                                                           double value) {
    return new core::AnnotationImpl(name, {core::AnnotationArgumentImpl::makeFloat(key, value)});
}

const gnr::Annotation* AnnotationBuilder::createAnnotation(const std::wstring& name, const std::wstring& key,
                                                           bool value) {
    return new core::AnnotationImpl(name, {core::AnnotationArgumentImpl::makeBool(key, value)});
}

} // namespace gnrx
