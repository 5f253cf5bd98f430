/*
 * Serves a rule file's declared attributes, rules and annotations through index lookups, deep
 * copies and an XML rendering. The lookups hand out pointers into the object's own vectors, so a
 * pointer is good only while the object lives and those vectors stay unchanged. Copies go member
 * by member down to the entries, whose own copy operations leave the sort keys behind.
 */
#include "rulefile/RuleFileInfoImpl.h"

#include "support/ApiException.h"
#include "support/BufferProtocol.h"
#include "xml/DescriptionXML.h"

#include <sstream>

namespace core {

namespace {

// The index is unsigned, so the one test also turns a converted negative number into null; with 3
// items, 2 is the last index that gives a pointer.
template <typename T> const T* at(const std::vector<T>& items, std::size_t index) {
    return index < items.size() ? &items[index] : nullptr;
}

std::vector<const gnr::Annotation*> pointersTo(const std::vector<AnnotationImpl>& annotations) {
    std::vector<const gnr::Annotation*> list;
    list.reserve(annotations.size());
    for (const auto& annotation : annotations)
        list.push_back(&annotation);
    return list;
}

} // namespace

RuleFileInfoImpl::ParameterImpl::~ParameterImpl() = default;

const gnr::Annotation* RuleFileInfoImpl::ParameterImpl::getAnnotation(std::size_t index) const {
    return at(mAnnotations, index);
}

// The sort keys are absent from the list and so take their default initialisers. The class
// declares no move constructor, so moving an entry or growing its vector also lands here and loses
// the keys.
RuleFileInfoImpl::EntryImpl::EntryImpl(const EntryImpl& other)
    : gnr::RuleFileInfo::Entry(other), mReturnType(other.mReturnType), mName(other.mName),
      mParameters(other.mParameters), mAnnotations(other.mAnnotations) {}

RuleFileInfoImpl::EntryImpl& RuleFileInfoImpl::EntryImpl::operator=(const EntryImpl& other) {
    // Without this test, assigning an entry to itself would wipe its sort keys.
    if (this != &other) {
        mReturnType = other.mReturnType;
        mName = other.mName;
        mParameters = other.mParameters;
        mAnnotations = other.mAnnotations;
        order = std::numeric_limits<double>::max();
        groupOrder = std::numeric_limits<double>::max();
        groupName.clear();
    }
    return *this;
}

RuleFileInfoImpl::EntryImpl::~EntryImpl() = default;

const gnr::RuleFileInfo::Parameter* RuleFileInfoImpl::EntryImpl::getParameter(std::size_t index) const {
    return at(mParameters, index);
}

const gnr::Annotation* RuleFileInfoImpl::EntryImpl::getAnnotation(std::size_t index) const {
    return at(mAnnotations, index);
}

RuleFileInfoImpl::~RuleFileInfoImpl() = default;

RuleFileInfoImpl* RuleFileInfoImpl::clone() const {
    return new RuleFileInfoImpl(*this);
}

const gnr::RuleFileInfo::Entry* RuleFileInfoImpl::getAttribute(std::size_t index) const {
    return at(mAttributes, index);
}

const gnr::RuleFileInfo::Entry* RuleFileInfoImpl::getRule(std::size_t index) const {
    return at(mRules, index);
}

const gnr::Annotation* RuleFileInfoImpl::getAnnotation(std::size_t index) const {
    return at(mAnnotations, index);
}

// The whole document is built in memory before any of it goes to the caller's buffer. The buffer
// is returned after a failure too, so only `status` tells the outcome.
const char* RuleFileInfoImpl::toXML(char* buffer, std::size_t* bufferSize, gnr::Status* status) const {
    try {
        std::ostringstream out;
        out << "<rulefileinfo><attributes>";
        for (const auto& entry : mAttributes)
            util::xmlWriteRuleFileEntry(out, entry);
        out << "</attributes><rules>";
        for (const auto& entry : mRules)
            util::xmlWriteRuleFileEntry(out, entry);
        out << "</rules>";
        util::xmlWriteAnnotations(out, pointersTo(mAnnotations));
        out << "</rulefileinfo>";
        const gnr::Status result = util::copyToBuffer(out.str(), buffer, bufferSize);
        if (status != nullptr)
            *status = result;
    } catch (...) {
        util::handleApiException("RuleFileInfoImpl::toXML", status);
    }
    return buffer;
}

} // namespace core
