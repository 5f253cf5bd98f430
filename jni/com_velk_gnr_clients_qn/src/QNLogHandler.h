#pragma once

// A runtime log handler that forwards every record to a Java com/velk/gnr/clients/qn/QNLogHandler
// (method logEvent(char[], int)), from whichever thread logs; the Java handler must accept
// concurrent calls and must not call natives that log. Registered by the creating native,
// removed by the destructor: once removal returned, no record reaches the handler.

#include "qnjni/JNIHelper.h"

#include "gnr/LogHandler.h"

#include <jni.h>

namespace qnbridge {

struct QNLogHandlerClassTable {
    qnjni::Class handler{"com/velk/gnr/clients/qn/QNLogHandler"};
    int logEvent = handler.addMethod("logEvent", "([CI)V");
};

class QNLogHandler : public gnr::LogHandler {
public:
    QNLogHandler(JNIEnv* env, jobject javaHandler);
    QNLogHandler(const QNLogHandler&) = delete;
    QNLogHandler& operator=(const QNLogHandler&) = delete;
    ~QNLogHandler() override;

    void handleLogEvent(const wchar_t* message, gnr::LogLevel level) override;
    const gnr::LogLevel* getAcceptedLevels(size_t* count) override;
    void getRecordFormat(bool* dateTime, bool* level) override;

private:
    jobject mJavaHandler;
    const QNLogHandlerClassTable* mTable;
};

} // namespace qnbridge
