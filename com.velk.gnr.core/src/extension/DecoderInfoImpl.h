#pragma once

#include "attributes/PODStringVector.h"

#include "gnr/DecoderInfo.h"

#include <memory>
#include <string>

namespace core {

// The description of one decoder. A decoder factory makes one and hands out copies; read-only
// after construction, so any number of threads may read it.
class DecoderInfoImpl final : public gnr::DecoderInfo {
public:
    // `extensions` is the joined text (".a;.b;"); a null icon means none. The merit is 1000.
    DecoderInfoImpl(gnr::ContentType type, std::wstring id, std::wstring name, std::wstring description,
                    std::wstring extensions, const char* icon, bool canHandleEmbeddedResources);
    DecoderInfoImpl(const DecoderInfoImpl& other);
    DecoderInfoImpl& operator=(const DecoderInfoImpl&) = delete;
    ~DecoderInfoImpl() override;

    const char* toXML(char* buffer, std::size_t* bufferSize, gnr::Status* status) const override;

    const wchar_t* getID(gnr::Status* status) const override;
    const wchar_t* getName(gnr::Status* status) const override;
    const wchar_t* getDescription(gnr::Status* status) const override;
    double getMerit(gnr::Status* status) const override;
    gnr::ContentType getType(gnr::Status* status) const override;
    const char* const* getIconLines(std::size_t* count, gnr::Status* status) const override;
    const wchar_t* getExtensions(gnr::Status* status) const override;
    bool canHandleEmbeddedResources(gnr::Status* status) const override;

    // The name this slot has in the decoder-info vocabulary.
    const char* const* getIcons(std::size_t* count, gnr::Status* status = nullptr) const {
        return getIconLines(count, status);
    }

private:
    gnr::ContentType mType;
    std::wstring mID;
    std::wstring mName;
    std::wstring mDescription;
    std::wstring mExtensions;
    double mMerit = 1000.0;
    PODStringVector<char> mIcons{1};
    bool mCanHandleEmbeddedResources;
};

} // namespace core
