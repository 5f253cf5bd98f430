// The information and validation natives of QNClient: encoder and decoder ids, rule file,
// decoder and encoder information as XML, and the validation of encoder options.
#include "src/Bridge.h"
#include "src/Frame.h"
#include "src/InfoSupport.h"

#include "qnjni/AttributeArrays.h"
#include "qnjni/Conversions.h"
#include "qnjni/JNIHelper.h"

#include "org_tarnwick_util/Log.h"

#include "gnr/AttributeMap.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/Cache.h"
#include "gnr/ExtensionQueries.h"
#include "gnr/Log.h"
#include "gnr/RuleFileInfo.h"

#include <jni.h>

#include <string>

using namespace qnbridge;

namespace {

std::wstring widened(const char* text) {
    std::wstring out;
    for (const char* c = text; c != nullptr && *c != '\0'; ++c) {
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
    }
    return out;
}

jbyteArray bytesOf(const std::string& document) {
    return qnjni::byteArrayFromValues(reinterpret_cast<const jbyte*>(document.data()),
                                      static_cast<jsize>(document.size()));
}

void logFailure(const char* format, const std::wstring& subject, gnr::Status status) {
    bridgeLog().error(false, format, logText(subject).c_str(), static_cast<int>(status),
                      gnr::getStatusDescription(status));
}

// The info's document, or null (logged through the runtime) when toXMLDocument fails.
jbyteArray infoDocument(const gnr::Object* info, const wchar_t* failurePrefix) {
    const qnjni::GNRObjectDestroyer<const gnr::Object> held(info);
    gnr::Status status = gnr::STATUS_OK;
    const std::string document = documentOf(*info, status);
    if (status != gnr::STATUS_OK) {
        gnr::log((failurePrefix + widened(gnr::getStatusDescription(status))).c_str(), gnr::LOG_ERROR);
        return nullptr;
    }
    return bytesOf(document);
}

qnjni::Span<std::int32_t> intsOf(const qnjni::Array<int>& a) {
    return {reinterpret_cast<const std::int32_t*>(a.data()), static_cast<std::size_t>(a.size())};
}

template <class T> qnjni::Span<void> valuesOf(const qnjni::Array<T>& a) {
    return {a.data(), static_cast<std::size_t>(a.size())};
}

} // namespace

extern "C" {

JNIEXPORT jcharArray JNICALL Java_com_velk_gnr_clients_qn_QNClient__1listEncoderIds(JNIEnv* env, jclass) {
    return framed<FrameKind::A>(env, __func__, jcharArray(nullptr), [&] {
        const std::wstring ids = sizedIdList([](wchar_t* b, std::size_t* s) { gnr::listEncoderIds(b, s, nullptr); });
        return qnjni::charArrayFromWString(ids.c_str());
    });
}

JNIEXPORT jcharArray JNICALL Java_com_velk_gnr_clients_qn_QNClient__1listDecoderIds(JNIEnv* env, jclass) {
    return framed<FrameKind::A>(env, __func__, jcharArray(nullptr), [&] {
        const std::wstring ids = sizedIdList([](wchar_t* b, std::size_t* s) { gnr::listDecoderIds(b, s, nullptr); });
        return qnjni::charArrayFromWString(ids.c_str());
    });
}

JNIEXPORT jbyteArray JNICALL Java_com_velk_gnr_clients_qn_QNClient__1getRuleFileInfo(JNIEnv* env, jclass,
                                                                                     jcharArray uri, jlong cache) {
    return framed<FrameKind::A>(env, __func__, jbyteArray(nullptr), [&]() -> jbyteArray {
        const std::wstring u = qnjni::wstringFromCharArray(uri);
        gnr::Status status = gnr::STATUS_OK;
        const qnjni::GNRObjectDestroyer<const gnr::RuleFileInfo> info(
            gnr::createRuleFileInfo(u.c_str(), reinterpret_cast<gnr::Cache*>(cache), &status));
        if (status != gnr::STATUS_OK || info.get() == nullptr) {
            logFailure("getRuleFileInfo() for '%s' failed (error %d - '%s')", u, status);
            return nullptr;
        }
        gnr::Status xmlStatus = gnr::STATUS_OK; // not looked at
        return bytesOf(documentOf(*info.get(), xmlStatus));
    });
}

JNIEXPORT jbyteArray JNICALL Java_com_velk_gnr_clients_qn_QNClient__1getDecoderInfo(JNIEnv* env, jclass,
                                                                                    jcharArray id) {
    return framed<FrameKind::A>(env, __func__, jbyteArray(nullptr), [&]() -> jbyteArray {
        const std::wstring decoder = qnjni::wstringFromCharArray(id);
        gnr::Status status = gnr::STATUS_OK;
        const gnr::DecoderInfo* info = gnr::createDecoderInfo(decoder.c_str(), &status);
        if (status != gnr::STATUS_OK || info == nullptr) {
            const qnjni::GNRObjectDestroyer<const gnr::DecoderInfo> held(info);
            logFailure("getDecoderInfo() for '%s' failed (error %d - '%s')", decoder, status);
            gnr::log((L"createDecoderInfo status error: " + widened(gnr::getStatusDescription(status))).c_str(),
                     gnr::LOG_ERROR);
            return nullptr;
        }
        return infoDocument(info, L"");
    });
}

JNIEXPORT jbyteArray JNICALL Java_com_velk_gnr_clients_qn_QNClient__1getEncoderInfo(JNIEnv* env, jclass,
                                                                                    jcharArray id) {
    return framed<FrameKind::A>(env, __func__, jbyteArray(nullptr), [&]() -> jbyteArray {
        const std::wstring encoder = qnjni::wstringFromCharArray(id);
        gnr::Status status = gnr::STATUS_OK;
        const gnr::EncoderInfo* info = gnr::createEncoderInfo(encoder.c_str(), &status);
        if (status != gnr::STATUS_OK || info == nullptr) {
            const qnjni::GNRObjectDestroyer<const gnr::EncoderInfo> held(info);
            logFailure("createEncoderInfo() for '%s' failed (error %d - '%s')", encoder, status);
            gnr::log((L"createEncoderInfo status error: " + widened(gnr::getStatusDescription(status))).c_str(),
                     gnr::LOG_ERROR);
            return nullptr;
        }
        return infoDocument(info, L"EncoderInfo::toXML status error: ");
    });
}

JNIEXPORT jcharArray JNICALL Java_com_velk_gnr_clients_qn_QNClient__1validate(
    JNIEnv* env, jclass, jcharArray id, jcharArray chars, jintArray offsets, jintArray boolKeys, jbyteArray boolValues,
    jintArray boolRanges, jintArray intKeys, jintArray intValues, jintArray intRanges, jintArray floatKeys,
    jdoubleArray floatValues, jintArray floatRanges, jintArray stringKeys, jintArray stringValues,
    jintArray stringRanges) {
    static const char* const SYMBOL = __func__;
    return framed<FrameKind::A>(env, SYMBOL, jcharArray(nullptr), [&]() -> jcharArray {
        const std::wstring encoder = qnjni::wstringFromCharArray(id);
        using qnjni::Array;
        const Array<unsigned short> c(chars, qnjni::FREE_WITHOUT_COPY, qnjni::NOT_OWNED);
        const Array<int> o(offsets, qnjni::COPY_BACK_AND_FREE, qnjni::NOT_OWNED);
        const Array<int> bk(boolKeys, qnjni::FREE_WITHOUT_COPY, qnjni::NOT_OWNED);
        const Array<unsigned char> bv(boolValues, qnjni::COPY_BACK_AND_FREE, qnjni::NOT_OWNED);
        const Array<int> br(boolRanges, qnjni::FREE_WITHOUT_COPY, qnjni::NOT_OWNED);
        const Array<int> ik(intKeys, qnjni::FREE_WITHOUT_COPY, qnjni::NOT_OWNED);
        const Array<int> iv(intValues, qnjni::COPY_BACK_AND_FREE, qnjni::NOT_OWNED);
        const Array<int> ir(intRanges, qnjni::FREE_WITHOUT_COPY, qnjni::NOT_OWNED);
        const Array<int> fk(floatKeys, qnjni::FREE_WITHOUT_COPY, qnjni::NOT_OWNED);
        const Array<double> fv(floatValues, qnjni::COPY_BACK_AND_FREE, qnjni::NOT_OWNED);
        const Array<int> fr(floatRanges, qnjni::FREE_WITHOUT_COPY, qnjni::NOT_OWNED);
        const Array<int> sk(stringKeys, qnjni::FREE_WITHOUT_COPY, qnjni::NOT_OWNED);
        const Array<int> sv(stringValues, qnjni::COPY_BACK_AND_FREE, qnjni::NOT_OWNED);
        const Array<int> sr(stringRanges, qnjni::FREE_WITHOUT_COPY, qnjni::NOT_OWNED);

        qnjni::AttributeArrays arrays;
        arrays.chars = {reinterpret_cast<const std::uint16_t*>(c.data()), static_cast<std::size_t>(c.size())};
        arrays.offsets = intsOf(o);
        const Array<int>* keys[4] = {&bk, &ik, &fk, &sk};
        const Array<int>* ranges[4] = {&br, &ir, &fr, &sr};
        const qnjni::Span<void> values[4] = {valuesOf(bv), valuesOf(iv), valuesOf(fv), valuesOf(sv)};
        for (int t = 0; t < 4; ++t) {
            arrays.groups[t].keys = intsOf(*keys[t]);
            arrays.groups[t].values = values[t];
            arrays.groups[t].ranges = intsOf(*ranges[t]);
            arrays.groups[t].count = static_cast<std::size_t>(keys[t]->size());
        }

        const qnjni::GNRObjectDestroyer<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
        qnjni::readAttributes(arrays, *builder.get());
        const qnjni::GNRObjectDestroyer<const gnr::AttributeMap> options(builder->createAttributeMapAndReset());

        gnr::Status status = gnr::STATUS_OK;
        const qnjni::GNRObjectDestroyer<const gnr::EncoderInfo> info(gnr::createEncoderInfo(encoder.c_str(), &status));
        if (status != gnr::STATUS_OK || info.get() == nullptr) {
            return nullptr;
        }
        const gnr::AttributeMap* validatedMap = nullptr;
        const gnr::AttributeMap* statesMap = nullptr;
        status = info->createValidatedOptionsAndStates(options.get(), &validatedMap, &statesMap);
        const qnjni::GNRObjectDestroyer<const gnr::AttributeMap> validated(validatedMap);
        const qnjni::GNRObjectDestroyer<const gnr::AttributeMap> states(statesMap);
        if (status != gnr::STATUS_OK || validated.get() == nullptr) {
            return nullptr;
        }

        const qnjni::GNRObjectDestroyer<gnr::AttributeMapBuilder> completing(
            gnr::AttributeMapBuilder::createFromAttributeMap(validated.get(), &status));
        if (status != gnr::STATUS_OK || completing.get() == nullptr) {
            return nullptr;
        }
        if (states.get() != nullptr) {
            std::size_t n = 0;
            const wchar_t* const* stateKeys = states->getKeys(&n);
            for (std::size_t k = 0; stateKeys != nullptr && k < n; ++k) {
                const wchar_t* state = states->getString(stateKeys[k]);
                completing->setString((std::wstring(stateKeys[k]) + STATE_SUFFIX).c_str(),
                                      state != nullptr ? state : L"");
            }
        }
        const qnjni::GNRObjectDestroyer<const gnr::AttributeMap> completed(completing->createAttributeMap(&status));
        if (status != gnr::STATUS_OK || completed.get() == nullptr) {
            return nullptr;
        }

        WritableValues writable;
        writable.bools = reinterpret_cast<std::uint8_t*>(bv.data());
        writable.ints = reinterpret_cast<std::int32_t*>(iv.data());
        writable.floats = fv.data();
        writable.offsets = reinterpret_cast<std::int32_t*>(o.data());
        std::optional<std::u16string> newChars;
        status = writeBackAttributes(*completed.get(), arrays, writable, newChars);
        if (status != gnr::STATUS_OK) {
            bridgeLog().error(false, "function %s : gnr::Status = '%s'", SYMBOL, gnr::getStatusDescription(status));
            return nullptr;
        }
        if (newChars) {
            return qnjni::charArrayFromUnits(reinterpret_cast<const jchar*>(newChars->data()),
                                             static_cast<jsize>(newChars->size()));
        }
        return chars;
    });
}

} // extern "C"
