/*
 * Carries one initial shape: its geometry, the rule file and start rule with seed and name, and
 * its attributes, which are either a borrowed map or an owned one; setting one kind drops the
 * other. The builder fills it through the setters and hands it out directly or as a copy. getKey
 * derives a key on first use and keeps it, so the attributes should be in place before that call.
 */
#include "initialshape/InitialShapeImpl.h"

#include "support/ApiException.h"
#include "support/BufferProtocol.h"
#include "support/StatusOut.h"
#include "xml/ObjectXML.h"
#include "xml/XMLWriters.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrx/GeometryBuilder.h"
#include "gnrx/StatusException.h"
#include "gnrx/URIUtils.h"

#include <atomic>
#include <sstream>

namespace gnrx {

InitialShape::InitialShape() = default;
InitialShape::InitialShape(const InitialShape& other) = default;

} // namespace gnrx

namespace core {

namespace {

constexpr wchar_t CACHE_KEY[] = L"/cache/key";

// Only uniqueness counts, not the order against other memory, so relaxed is enough.
std::uint64_t nextSerial() {
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

InitialShapeImpl::InitialShapeImpl() : mSerial(nextSerial()) {}

// Clones the geometry and the owned attributes, but shares the borrowed map and the resolve map by
// pointer. The copy draws its own serial, yet takes over a key that the source has already
// derived.
InitialShapeImpl::InitialShapeImpl(const InitialShapeImpl& other)
    : gnrx::InitialShape(other), mWarnings(other.mWarnings), mRuleFile(other.mRuleFile), mStartRule(other.mStartRule),
      mRandomSeed(other.mRandomSeed), mName(other.mName), mResolveMap(other.mResolveMap),
      mAttributes(other.mAttributes), mSerial(nextSerial()) {
    if (other.mGeometry) {
        const gnrx::GeometryBuilder builder(*other.mGeometry);
        mGeometry = builder.createShared();
    }
    if (other.mOwnedAttributes) {
        gnr::Status status = gnr::STATUS_OK;
        const std::unique_ptr<gnr::AttributeMapBuilder, void (*)(gnr::AttributeMapBuilder*)> builder(
            gnr::AttributeMapBuilder::createFromAttributeMap(other.mOwnedAttributes.get(), &status),
            [](gnr::AttributeMapBuilder* b) {
                if (b != nullptr)
                    b->destroy();
            });
        // A null result with an OK status still counts as a failure and becomes an unspecified
        // error.
        if (status != gnr::STATUS_OK || !builder)
            throw gnrx::StatusException(status != gnr::STATUS_OK ? status : gnr::STATUS_UNSPECIFIED_ERROR);
        mOwnedAttributes.reset(builder->createAttributeMap(&status));
        if (status != gnr::STATUS_OK || !mOwnedAttributes)
            throw gnrx::StatusException(status != gnr::STATUS_OK ? status : gnr::STATUS_UNSPECIFIED_ERROR);
    }
    // getKey writes the key from a const method, perhaps on another thread, so reading it needs
    // the source's lock.
    const std::lock_guard lock(other.mKeyLock);
    mKey = other.mKey;
}

InitialShapeImpl::~InitialShapeImpl() = default;

const gnr::AttributeMap* InitialShapeImpl::getAttributeMap() const {
    return mOwnedAttributes ? mOwnedAttributes.get() : mAttributes;
}

const gnrx::ResolveMap* InitialShapeImpl::getResolveMap() const {
    return dynamic_cast<const gnrx::ResolveMap*>(mResolveMap);
}

// A non-empty string attribute under /cache/key wins; otherwise the key is made from address, size
// and serial. The serial tells apart shapes that occupy the same address one after another. The
// returned pointer stays valid while the shape lives, since a non-empty mKey is not rewritten.
const wchar_t* InitialShapeImpl::getKey() const {
    const std::lock_guard lock(mKeyLock);
    if (mKey.empty()) {
        const gnr::AttributeMap* attributes = getAttributeMap();
        gnr::Status status = gnr::STATUS_OK;
        if (attributes != nullptr && attributes->hasKey(CACHE_KEY, &status) &&
            attributes->getType(CACHE_KEY, &status) == gnr::Attributable::PT_STRING) {
            const wchar_t* key = attributes->getString(CACHE_KEY, &status);
            if (status == gnr::STATUS_OK && key != nullptr)
                mKey = key;
        }
        if (mKey.empty()) {
            const gnrx::URIPtr uri = gnrx::URIUtils::addQuery(
                gnrx::URIUtils::createMemoryURI(this, sizeof(*this), L".is"), L"serial", std::to_wstring(mSerial));
            mKey = uri->getText();
        }
    }
    return mKey.c_str();
}

const char* InitialShapeImpl::toXML(char* buffer, size_t* bufferSize, gnr::Status* status) const {
    try {
        std::ostringstream out;
        out << "<ishape>";
        util::xmlWriteAttribute(out, L"ruleFile", mRuleFile.c_str());
        util::xmlWriteAttribute(out, L"startRule", mStartRule.c_str());
        util::xmlWriteAttribute(out, L"randomSeed", static_cast<std::int32_t>(mRandomSeed));
        if (const gnr::AttributeMap* attributes = getAttributeMap()) {
            out << '\n';
            util::writeObjectXML(out, *attributes);
        }
        out << "</ishape>";
        util::setStatus(status, util::copyToBuffer(out.str(), buffer, bufferSize));
    } catch (...) {
        util::handleApiExceptionToStatus("`anonymous-namespace'::InitialShapeImpl::toXML", status);
    }
    return buffer;
}

void InitialShapeImpl::setGeometry(std::shared_ptr<gnrx::Geometry> geometry, const std::wstring& warnings) {
    mGeometry = std::move(geometry);
    mWarnings = warnings;
}

// Both maps are kept as plain pointers and must outlive this shape and its copies. An owned map is
// dropped, because getAttributeMap would prefer it to the new one.
void InitialShapeImpl::setAttributes(const std::wstring& ruleFile, const std::wstring& startRule,
                                     std::int32_t randomSeed, const std::wstring& name,
                                     const gnr::AttributeMap* attributes, const gnr::ResolveMap* resolveMap) {
    mRuleFile = ruleFile;
    mStartRule = startRule;
    mRandomSeed = randomSeed;
    mName = name;
    mResolveMap = resolveMap;
    mAttributes = attributes;
    mOwnedAttributes.reset();
}

// Takes ownership of the map; the rule file, seed and resolve map stay as set.
void InitialShapeImpl::setOwnedAttributes(const gnr::AttributeMap* attributes) {
    mOwnedAttributes.reset(attributes);
    mAttributes = nullptr;
}

} // namespace core
