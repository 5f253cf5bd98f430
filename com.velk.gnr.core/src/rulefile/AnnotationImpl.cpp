/*
 * Holds annotations and their arguments as self-contained values behind the gnr interfaces. The
 * copyOf functions read a foreign object through its getters into owned strings, so the copy does
 * not depend on the source's lifetime. The toXML methods hand the object to the XML writer, then
 * copy the finished text into the caller's buffer and report the outcome through the status.
 */
#include "rulefile/AnnotationImpl.h"

#include "support/ApiException.h"
#include "support/BufferProtocol.h"
#include "xml/DescriptionXML.h"

#include <sstream>
#include <utility>

namespace core {

AnnotationArgumentImpl::AnnotationArgumentImpl(gnr::AnnotationArgumentType type, std::wstring key, bool boolValue,
                                               double floatValue, std::wstring stringValue)
    : mType(type), mKey(std::move(key)), mBool(boolValue), mFloat(floatValue), mString(std::move(stringValue)) {}

AnnotationArgumentImpl::~AnnotationArgumentImpl() = default;

AnnotationArgumentImpl AnnotationArgumentImpl::makeString(const std::wstring& key, const std::wstring& value) {
    return AnnotationArgumentImpl(gnr::AAT_STR, key, false, 0.0, value);
}

AnnotationArgumentImpl AnnotationArgumentImpl::makeFloat(const std::wstring& key, double value) {
    return AnnotationArgumentImpl(gnr::AAT_FLOAT, key, false, value, std::wstring());
}

AnnotationArgumentImpl AnnotationArgumentImpl::makeBool(const std::wstring& key, bool value) {
    return AnnotationArgumentImpl(gnr::AAT_BOOL, key, value, 0.0, std::wstring());
}

// Takes all three values whatever the type is. A null key or text becomes the empty string, since
// building a std::wstring from a null pointer is undefined.
AnnotationArgumentImpl AnnotationArgumentImpl::copyOf(const gnr::AnnotationArgument& argument) {
    const wchar_t* key = argument.getKey();
    const wchar_t* str = argument.getStr();
    return AnnotationArgumentImpl(argument.getType(), key != nullptr ? key : L"", argument.getBool(),
                                  argument.getFloat(), str != nullptr ? str : L"");
}

// The text is complete before the buffer is passed on, so an exception from the writer leaves the
// buffer as it was. The caller's own pointer is returned on success and failure alike; only the
// status tells them apart.
const char* AnnotationArgumentImpl::toXML(char* buffer, std::size_t* bufferSize, gnr::Status* status) const {
    try {
        std::ostringstream out;
        util::xmlWriteAnnotationArgument(out, *this);
        const gnr::Status result = util::copyToBuffer(out.str(), buffer, bufferSize);
        if (status != nullptr)
            *status = result;
    } catch (...) {
        util::handleApiExceptionToStatus("AnnotationArgumentImpl::toXML", status);
    }
    return buffer;
}

AnnotationImpl::AnnotationImpl(std::wstring name, std::vector<AnnotationArgumentImpl> arguments)
    : mName(std::move(name)), mArguments(std::move(arguments)) {}

AnnotationImpl::~AnnotationImpl() = default;

AnnotationImpl AnnotationImpl::copyOf(const gnr::Annotation& annotation) {
    std::vector<AnnotationArgumentImpl> arguments;
    const std::size_t count = annotation.getArgumentCount();
    arguments.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // A null argument is skipped and later ones move up: with three arguments of which index 1
        // is null, the copy holds two, and the former index 2 is now 1.
        if (const gnr::AnnotationArgument* argument = annotation.getArgument(i))
            arguments.push_back(AnnotationArgumentImpl::copyOf(*argument));
    }
    const wchar_t* name = annotation.getName();
    return AnnotationImpl(name != nullptr ? name : L"", std::move(arguments));
}

const char* AnnotationImpl::toXML(char* buffer, std::size_t* bufferSize, gnr::Status* status) const {
    try {
        std::ostringstream out;
        util::xmlWriteAnnotation(out, *this);
        const gnr::Status result = util::copyToBuffer(out.str(), buffer, bufferSize);
        if (status != nullptr)
            *status = result;
    } catch (...) {
        util::handleApiExceptionToStatus("AnnotationImpl::toXML", status);
    }
    return buffer;
}

// The pointer refers into mArguments, so it is valid only while this object lives and is not
// assigned to.
const gnr::AnnotationArgument* AnnotationImpl::getArgument(std::size_t index) const {
    return index < mArguments.size() ? &mArguments[index] : nullptr;
}

} // namespace core
