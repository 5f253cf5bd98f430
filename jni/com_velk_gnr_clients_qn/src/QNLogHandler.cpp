/*
 * Copies the text of each log record into a Java char array and passes it on with the level as an
 * int. A global reference keeps the Java handler valid across threads and after the creating call
 * returns. A record is dropped when there is no JNI environment, method ID or local frame.
 */
#include "src/QNLogHandler.h"

#include "qnjni/Conversions.h"

#include "gnr/Log.h"

#include <new>
#include <stdexcept>

namespace qnbridge {

QNLogHandler::QNLogHandler(JNIEnv* env, jobject javaHandler)
    : mJavaHandler(nullptr), mTable(&qnjni::classTable<QNLogHandlerClassTable>()) {
    if (env == nullptr || javaHandler == nullptr) {
        throw std::invalid_argument("no Java log handler");
    }
    mJavaHandler = env->NewGlobalRef(javaHandler);
    if (mJavaHandler == nullptr) {
        qnjni::detail::JNIBase::handleExceptions();
        throw std::bad_alloc();
    }
}

QNLogHandler::~QNLogHandler() {
    // Must come before the reference is deleted, or a record logged in between would call through
    // a dead reference.
    gnr::removeLogHandler(this);
    JNIEnv* e = qnjni::env();
    if (e != nullptr && mJavaHandler != nullptr) {
        e->DeleteGlobalRef(mJavaHandler);
    }
    mJavaHandler = nullptr;
}

void QNLogHandler::handleLogEvent(const wchar_t* message, gnr::LogLevel level) {
    JNIEnv* e = qnjni::env();
    const jmethodID id = mTable->handler.method(mTable->logEvent);
    if (e == nullptr || id == nullptr) {
        return;
    }
    // A native thread may never return to Java, so its local references would pile up; the frame
    // releases the array on each exit.
    const qnjni::LocalFrame frame(e, 8);
    if (!frame.pushed()) {
        return;
    }
    jcharArray text = qnjni::charArrayFromWString(message);
    if (text != nullptr) {
        e->CallVoidMethod(mJavaHandler, id, text, static_cast<jint>(level));
    }
    // Also reached when the array could not be made, so an exception from that step is handled
    // too.
    qnjni::detail::JNIBase::handleExceptions();
}

const gnr::LogLevel* QNLogHandler::getAcceptedLevels(size_t* count) {
    if (count != nullptr) {
        *count = gnr::LogHandler::ALL_COUNT;
    }
    return gnr::LogHandler::ALL;
}

void QNLogHandler::getRecordFormat(bool* dateTime, bool* level) {
    if (dateTime != nullptr) {
        *dateTime = true;
    }
    if (level != nullptr) {
        *level = true;
    }
}

} // namespace qnbridge
