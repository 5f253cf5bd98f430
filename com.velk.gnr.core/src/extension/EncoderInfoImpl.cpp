/*
 * Stores the description of one encoder: its facts, default options with their states, initial
 * shape attributes and annotations. ENCODER_KEY_PREFIX keeps two key spaces apart: default options
 * must lack it and initial shape attributes must have it. Annotations may name keys from either
 * map, so the maps have to be set first. createValidatedOptionsAndStates merges a caller's options
 * with the defaults and runs the optional validator on the result, leaving the info unchanged.
 * Maps and annotations are owned by each info, while copies share the option states and the
 * validator.
 */
#include "extension/EncoderInfoImpl.h"

#include "attributes/AttributableXML.h"
#include "attributes/AttributeUtils.h"
#include "constants/ExtensionTables.h"
#include "extension/OptionStatesImpl.h"
#include "rulefile/AnnotationImpl.h"
#include "support/ApiException.h"
#include "support/BufferProtocol.h"
#include "support/StatusOut.h"
#include "xml/DescriptionXML.h"
#include "xml/XMLWriters.h"

#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"
#include "util/base/StringConversion.h"

#include <cwchar>
#include <locale>
#include <set>
#include <sstream>
#include <stdexcept>

namespace core {

namespace {

using AttributeMapPtr = EncoderInfoImpl::AttributeMapPtr;
using BuilderPtr = gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>;
using KeySet = std::set<std::wstring, util::UTF16Less>;

// Starts from the content of the given map, or empty for null. A null builder becomes an
// exception, so callers can dereference the result without a check.
BuilderPtr newBuilder(const gnr::AttributeMap* from = nullptr) {
    gnr::AttributeMapBuilder* builder =
        from != nullptr ? gnr::AttributeMapBuilder::createFromAttributeMap(from) : gnr::AttributeMapBuilder::create();
    if (builder == nullptr)
        throw std::runtime_error("could not create an attribute map builder");
    return BuilderPtr(builder);
}

AttributeMapPtr mapFrom(gnr::AttributeMapBuilder& builder) {
    const gnr::AttributeMap* map = builder.createAttributeMap();
    if (map == nullptr)
        throw std::runtime_error("could not create an attribute map");
    return AttributeMapPtr(map);
}

// A map of the runtime's own with the same content.
AttributeMapPtr copyOf(const AttributeMapPtr& map) {
    return mapFrom(*newBuilder(map.get()));
}

// The key text is copied, so the list stays usable after the map is gone. A null key array gives
// an empty list.
std::vector<std::wstring> keysOf(const gnr::Attributable& map) {
    std::size_t count = 0;
    const wchar_t* const* keys = map.getKeys(&count);
    std::vector<std::wstring> list;
    if (keys == nullptr)
        return list;
    list.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        list.emplace_back(keys[i]);
    return list;
}

KeySet keySetOf(const gnr::Attributable& map) {
    const std::vector<std::wstring> keys = keysOf(map);
    return KeySet(keys.begin(), keys.end());
}

bool hasEncoderPrefix(const std::wstring& key) {
    const std::wstring_view prefix(EncoderInfoImpl::ENCODER_KEY_PREFIX);
    return key.compare(0, prefix.size(), prefix) == 0;
}

using util::setStatus;
using util::textWithStatus;

} // namespace

// Both maps start empty instead of null, so the getters and toXML work before any setter has run.
EncoderInfoImpl::EncoderInfoImpl()
    : mDefaultOptions(mapFrom(*newBuilder())),
      mOptionStates(std::make_shared<OptionStatesImpl>(std::vector<std::wstring>())),
      mInitialShapeAttributes(mapFrom(*newBuilder())) {}

// Maps and annotations are copied deeply, as each info releases its own. The option states and the
// validator stay shared with the source, so states must not be altered in place once an info has
// been copied: setDefaultOptions installs a new object, and createValidatedOptionsAndStates works
// on a copy.
EncoderInfoImpl::EncoderInfoImpl(const EncoderInfoImpl& other)
    : gnr::EncoderInfo(other), mDefaultOptions(copyOf(other.mDefaultOptions)), mOptionStates(other.mOptionStates),
      mType(other.mType), mID(other.mID), mName(other.mName), mDescription(other.mDescription),
      mExtensions(other.mExtensions), mMerit(other.mMerit), mValidator(other.mValidator),
      mInitialShapeAttributes(copyOf(other.mInitialShapeAttributes)) {
    for (const auto& [key, annotations] : other.mAnnotations) {
        auto& copies = mAnnotations[key];
        copies.reserve(annotations.size());
        for (const auto& annotation : annotations)
            copies.emplace_back(new AnnotationImpl(AnnotationImpl::copyOf(*annotation)));
    }
    for (const auto& icon : other.mIcons->strings())
        mIcons->push_back(icon);
}

EncoderInfoImpl::~EncoderInfoImpl() = default;

const wchar_t* EncoderInfoImpl::getID(gnr::Status* status) const {
    return textWithStatus(mID, status);
}

const wchar_t* EncoderInfoImpl::getName(gnr::Status* status) const {
    return textWithStatus(mName, status);
}

const wchar_t* EncoderInfoImpl::getDescription(gnr::Status* status) const {
    return textWithStatus(mDescription, status);
}

// The prefix alone picks the map to ask: a key that starts with it is looked up among the initial
// shape attributes, any other among the default options. The status for a key that is not there
// comes from the chosen map.
gnr::Attributable::PrimitiveType EncoderInfoImpl::getOptionType(const wchar_t* key, gnr::Status* status) const {
    if (key == nullptr) {
        setStatus(status, gnr::STATUS_ILLEGAL_VALUE);
        return gnr::Attributable::PT_UNDEFINED;
    }
    const bool initialShapeKey = std::wcsncmp(key, ENCODER_KEY_PREFIX, std::wcslen(ENCODER_KEY_PREFIX)) == 0;
    return (initialShapeKey ? mInitialShapeAttributes : mDefaultOptions)->getType(key, status);
}

gnr::ContentType EncoderInfoImpl::getType(gnr::Status* status) const {
    setStatus(status, gnr::STATUS_OK);
    return mType;
}

const wchar_t* EncoderInfoImpl::getExtensions(gnr::Status* status) const {
    setStatus(status, gnr::STATUS_OK);
    return mExtensions.toString().c_str();
}

double EncoderInfoImpl::getMerit(gnr::Status* status) const {
    setStatus(status, gnr::STATUS_OK);
    return mMerit;
}

const char* const* EncoderInfoImpl::getIconLines(std::size_t* count, gnr::Status* status) const {
    if (count == nullptr) {
        setStatus(status, gnr::STATUS_ILLEGAL_VALUE);
        return nullptr;
    }
    setStatus(status, gnr::STATUS_OK);
    *count = mIcons->size();
    return mIcons->pointers();
}

const wchar_t* const* EncoderInfoImpl::getDefaultOptionKeys(std::size_t* count, gnr::Status* status) const {
    return mDefaultOptions->getKeys(count, status);
}

const wchar_t* const* EncoderInfoImpl::getInitialShapeAttributeKeys(std::size_t* count, gnr::Status* status) const {
    return mInitialShapeAttributes->getKeys(count, status);
}

// An option that exists but was never annotated also gives STATUS_KEY_NOT_FOUND, so this status
// does not prove that the key is unknown.
std::size_t EncoderInfoImpl::getAnnotationCount(const wchar_t* key, gnr::Status* status) const {
    if (key == nullptr) {
        setStatus(status, gnr::STATUS_ILLEGAL_VALUE);
        return 0;
    }
    const auto it = mAnnotations.find(key);
    if (it == mAnnotations.end()) {
        setStatus(status, gnr::STATUS_KEY_NOT_FOUND);
        return 0;
    }
    setStatus(status, gnr::STATUS_OK);
    return it->second.size();
}

const gnr::Annotation* EncoderInfoImpl::getAnnotation(const wchar_t* key, std::size_t index,
                                                      gnr::Status* status) const {
    if (key == nullptr) {
        setStatus(status, gnr::STATUS_ILLEGAL_VALUE);
        return nullptr;
    }
    const auto it = mAnnotations.find(key);
    if (it == mAnnotations.end()) {
        setStatus(status, gnr::STATUS_KEY_NOT_FOUND);
        return nullptr;
    }
    if (index >= it->second.size()) {
        setStatus(status, gnr::STATUS_ILLEGAL_VALUE);
        return nullptr;
    }
    setStatus(status, gnr::STATUS_OK);
    // The info keeps ownership, so the caller must not destroy the annotation or use it after the
    // info is gone.
    return it->second[index].get();
}

// One icon is kept at most: a later call replaces the earlier one, and null changes nothing. The
// new list is filled before the old one is dropped, so a failed allocation leaves the old icon in
// place.
void EncoderInfoImpl::setIcon(const char* icon) {
    if (icon == nullptr)
        return;
    auto icons = std::make_unique<PODStringVector<char>>(1);
    icons->push_back(icon);
    mIcons = std::move(icons);
}

void EncoderInfoImpl::setDefaultOptions(const gnr::AttributeMap* defaultOptions) {
    if (defaultOptions == nullptr)
        throw std::invalid_argument("default options must not be null");
    // Ownership passes here, so the caller must not destroy the map even if a key check below
    // throws.
    mDefaultOptions = AttributeMapPtr(defaultOptions);

    // Scratch space for the validator. Values it changes there do not reach mDefaultOptions, which
    // keeps the map as passed in.
    BuilderPtr builder = newBuilder(defaultOptions);
    const std::vector<std::wstring> keys = keysOf(*defaultOptions);
    for (const auto& key : keys) {
        if (hasEncoderPrefix(key)) {
            gnrx::LogFormatter(gnr::LOG_ERROR, "encoder option key '%s' must not start with %s") % key %
                ENCODER_KEY_PREFIX;
            throw gnrx::StatusException(gnr::STATUS_KEY_NOT_SUPPORTED);
        }
    }

    // A new states object is installed instead of changing the old one, which infos copied earlier
    // may still share.
    std::shared_ptr<gnrx::OptionStates> states = std::make_shared<OptionStatesImpl>(keys);
    mOptionStates = states;
    // A validator set before sees the new defaults; only its changes to the states remain.
    if (mValidator) {
        AttributeMapPtr snapshot = mapFrom(*builder);
        mValidator->validate(snapshot, builder, states);
    }
}

void EncoderInfoImpl::setInitialShapeAttributes(const gnr::AttributeMap* initialShapeAttributes) {
    if (initialShapeAttributes == nullptr)
        throw std::invalid_argument("initial shape attributes must not be null");
    mInitialShapeAttributes = AttributeMapPtr(initialShapeAttributes);
    for (const auto& key : keysOf(*initialShapeAttributes)) {
        if (!hasEncoderPrefix(key)) {
            gnrx::LogFormatter(gnr::LOG_ERROR, "initial shape attribute key '%s' must start with %s") % key %
                ENCODER_KEY_PREFIX;
            throw gnrx::StatusException(gnr::STATUS_KEY_NOT_SUPPORTED);
        }
    }
}

void EncoderInfoImpl::addAnnotation(const std::wstring& key, const gnr::Annotation* annotation) {
    // Taken over before the checks, so a refused annotation is released when the exception leaves.
    AnnotationPtr owned(annotation);
    if (annotation == nullptr)
        throw std::invalid_argument("annotation must not be null");
    if (!mDefaultOptions->hasKey(key.c_str()) && !mInitialShapeAttributes->hasKey(key.c_str()))
        throw std::invalid_argument("cannot annotate key '" + util::toOSNarrow(key) +
                                    "', it was not found in the options nor in the initial shape attributes.");
    mAnnotations[key].push_back(std::move(owned));
}

// Compares key names only, not types or values, and demands equality: with defaults a and b, a map
// with a, b and c fails just as one with only a does. Null fails without logging.
bool EncoderInfoImpl::optionKeysMatch(const gnr::AttributeMap* options) const {
    if (options == nullptr)
        return false;
    const KeySet expected = keySetOf(*mDefaultOptions);
    const KeySet current = keySetOf(*options);
    if (expected == current)
        return true;
    gnrx::LogFormatter(gnr::LOG_DEBUG, "Encoder option keys do not match required key set!");
    gnrx::LogFormatter(gnr::LOG_DEBUG, "Expected keys:");
    for (const auto& key : expected)
        gnrx::LogFormatter(gnr::LOG_DEBUG, "%s") % key;
    gnrx::LogFormatter(gnr::LOG_DEBUG, "Current keys:");
    for (const auto& key : current)
        gnrx::LogFormatter(gnr::LOG_DEBUG, "%s") % key;
    return false;
}

// With an empty suffix the states form a map of their own. A suffix lets them sit beside the
// option values in one map, where the bare key would overwrite the value.
void EncoderInfoImpl::writeOptionStates(gnr::AttributeMapBuilder& builder, const gnrx::OptionStates& states,
                                        const std::wstring& keySuffix) {
    for (const auto& key : states.getKeys())
        builder.setString((key + keySuffix).c_str(), OptionStatesImpl::stateText(states.getState(key)));
}

gnr::Status EncoderInfoImpl::createValidatedOptionsAndStates(const gnr::AttributeMap* options,
                                                             const gnr::AttributeMap** validatedOptions,
                                                             const gnr::AttributeMap** optionStates) const {
    try {
        if (!mDefaultOptions)
            return gnr::STATUS_NOT_INITIALIZED;
        if (validatedOptions == nullptr)
            return gnr::STATUS_ILLEGAL_VALUE;

        BuilderPtr builder;
        // Null means the defaults as they are. Otherwise the result follows the keys of the
        // defaults: with defaults a=1, b=2 and caller values a=5, c=9 it becomes a=5, b=2.
        if (options == nullptr) {
            builder = newBuilder(mDefaultOptions.get());
        } else {
            const KeySet defaults = keySetOf(*mDefaultOptions);
            const KeySet given = keySetOf(*options);
            builder = newBuilder();
            // Caller values keep the caller's type; unknown keys are dropped.
            for (const auto& key : given) {
                if (defaults.count(key) != 0)
                    util::copyAttribute(key.c_str(), *options, *builder);
            }
            for (const auto& key : defaults) {
                if (given.count(key) == 0)
                    util::copyAttribute(key.c_str(), *mDefaultOptions, *builder);
            }
        }

        // The info's own states stay as they are: the validator works on a copy.
        auto copiedStates = std::make_shared<OptionStatesImpl>(mOptionStates->getKeys());
        for (const auto& key : mOptionStates->getKeys())
            copiedStates->setState(key, mOptionStates->getState(key));
        std::shared_ptr<gnrx::OptionStates> states = copiedStates;

        if (mValidator) {
            // Taken after the merge, so the validator also sees the options that the caller left
            // out.
            AttributeMapPtr snapshot = mapFrom(*builder);
            mValidator->validate(snapshot, builder, states);
            // Both pointers are used further down. A validator that leaves one of them null makes
            // the call end with an error status through the catch block.
            if (!builder || !states)
                throw std::logic_error("the options validator dropped the options or their states");
        }

        gnr::Status status = gnr::STATUS_OK;
        *validatedOptions = builder->createAttributeMap(&status);
        // The states are an optional second result. Without a place for them, or after a failure
        // on the first map, the work ends here and *optionStates is not written.
        if (status != gnr::STATUS_OK || optionStates == nullptr)
            return status;

        BuilderPtr stateBuilder = newBuilder();
        writeOptionStates(*stateBuilder, *states, std::wstring());
        *optionStates = stateBuilder->createAttributeMap(&status);
        return status;
    } catch (...) {
        // The exception is turned into the return value, which is why no status pointer is passed.
        return util::handleApiExceptionToStatus("EncoderInfoImpl::createValidatedOptionsAndStates", nullptr);
    }
}

// Walks the keys of the given map, so a call for the default options skips annotations on initial
// shape attributes, and the other way round. The outer element is written even when no key has an
// annotation.
void EncoderInfoImpl::writeAnnotationGroups(std::ostream& out, const gnr::AttributeMap& map) const {
    out << "<annotations>\n";
    for (const auto& key : keysOf(map)) {
        const auto it = mAnnotations.find(key);
        if (it == mAnnotations.end() || it->second.empty())
            continue;
        out << "\t<annotations key=\"" << util::toUTF8FromUTF16(util::escapeXML(key.c_str())) << "\">\n";
        for (const auto& annotation : it->second) {
            out << "\t\t";
            util::xmlWriteAnnotation(out, *annotation);
            out << '\n';
        }
        out << "\t</annotations>\n";
    }
    out << "</annotations>\n";
}

const char* EncoderInfoImpl::toXML(char* buffer, std::size_t* bufferSize, gnr::Status* status) const {
    try {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out << "<EncoderInfo>";
        util::xmlWriteElement(out, "ID", mID.c_str());
        util::xmlWriteContentType(out, mType);
        util::xmlWriteElement(out, "Name", mName.c_str());
        util::xmlWriteElement(out, "Description", mDescription.c_str());
        util::xmlWriteElement(out, "Extensions", mExtensions.toString().c_str());
        out << "\n\t<Merit>" << util::classicNumberText(mMerit) << "</Merit>";
        for (const auto& icon : mIcons->strings())
            out << "\n\t<Icon>" << icon << "</Icon>";

        out << "\n<InitialShapeAttributes>\n";
        util::xmlWriteAttributable(out, *mInitialShapeAttributes);
        writeAnnotationGroups(out, *mInitialShapeAttributes);
        out << "\n</InitialShapeAttributes>\n";

        out << "\n<DefaultOptions>\n";
        // The states go into a copy under suffixed keys, so the stored defaults stay as they are
        // while the XML shows options and states in one list.
        BuilderPtr withStates = newBuilder(mDefaultOptions.get());
        writeOptionStates(*withStates, *mOptionStates, std::wstring(constants::OPTION_STATE_SUFFIX));
        util::xmlWriteAttributable(out, *mapFrom(*withStates));
        writeAnnotationGroups(out, *mDefaultOptions);
        out << "\n</DefaultOptions>\n";
        out << "</EncoderInfo>";

        // Reached only once the text is complete, so an earlier exception leaves the caller's
        // buffer alone. The same pointer is returned either way, and the status holds the outcome.
        const gnr::Status result = util::copyToBuffer(out.str(), buffer, bufferSize);
        setStatus(status, result);
    } catch (...) {
        util::handleApiExceptionToStatus("EncoderInfoImpl::toXML", status);
    }
    return buffer;
}

} // namespace core
