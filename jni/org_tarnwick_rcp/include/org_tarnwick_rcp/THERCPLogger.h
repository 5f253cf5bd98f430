#pragma once

#include "org_tarnwick_util/Log.h"

#define TARNWICK_RCP_API __attribute__((visibility("default")))

// The Log of this library, named "com.halvorn.rcp"; constructed when the library loads, after
// the Java-forwarding logger was installed as the default logger.
class THERCPLogger {
public:
    TARNWICK_RCP_API static Log mLog;
};
