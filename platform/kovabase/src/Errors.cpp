/*
 * Collects what GDAL reports while a GdalCall lives and answers the ErrorInfo queries from it.
 * Each GdalCall pushes a handler that appends to one process-wide list under its mutex, and
 * failures also raise a per-thread counter. The list grows until ClearErrors, whichever thread
 * reported.
 */
#include "Gdal.h"

#include <util/base/TestSeam.h>

#include <cpl_error.h>

#include <mutex>
#include <utility>
#include <vector>

namespace testseams {
// A test makes the stand-in fail inside a GDAL call (throwing what it likes).
GNR_TEST_SEAM void kovabaseBeforeGdalCall();
} // namespace testseams

namespace KovabaseAPI {

namespace {

struct ErrorRecords {
    std::mutex mutex;
    std::vector<std::pair<int32_t, WString>> records;
};

// Built at first use, which the language makes thread-safe, and shared by all threads.
ErrorRecords& errorRecords() {
    static ErrorRecords records;
    return records;
}

// Failures GDAL reported on this thread (the handlers GdalCall pushes are the thread's own).
thread_local unsigned long failuresOnThisThread = 0;

void CPL_STDCALL recordGdalError(CPLErr errorClass, CPLErrorNum, const char* message) {
    // Debug messages are dropped. Warnings are recorded but leave the counter alone, so failed()
    // stays false for them.
    if (errorClass < CE_Warning) {
        return;
    }
    if (errorClass >= CE_Failure) {
        ++failuresOnThisThread;
    }
    ErrorRecords& records = errorRecords();
    // Converted before the lock is taken, to hold the mutex only for the append.
    WString text = detail::toWide(message != nullptr ? message : "");
    std::lock_guard lock(records.mutex);
    records.records.emplace_back(E_GDAL_FAILURE, std::move(text));
}

struct Description {
    int status;
    const char16_t* text;
};

constexpr Description DESCRIPTIONS[] = {
    {S_OK, u"The operation succeeded."},
    {E_END_OF_ROWS, u"There are no more rows."},
    {E_INVALID_ARGUMENT, u"An argument is invalid."},
    {E_INVALID_HANDLE, u"The object is not open or not valid."},
    {E_NOT_FOUND, u"The item was not found."},
    {E_NOT_SUPPORTED, u"The operation is not supported."},
    {E_WRONG_FIELD_TYPE, u"The field is not of the requested type."},
    {E_OUT_OF_MEMORY, u"Out of memory."},
    {E_GDAL_FAILURE, u"The file geodatabase could not complete the operation."},
};

} // namespace

namespace detail {

// Remembers the counter instead of resetting it, so calls can nest: a failure inside an inner call
// also counts for the outer one.
GdalCall::GdalCall() : failuresBefore_(failuresOnThisThread) {
    CPLPushErrorHandlerEx(recordGdalError, nullptr);
    CPLErrorReset();
    if (&testseams::kovabaseBeforeGdalCall != nullptr) {
        try {
            testseams::kovabaseBeforeGdalCall();
        } catch (...) {
            // A constructor that throws gets no destructor call, so the handler must be popped
            // here or it would stay on the thread's stack.
            CPLPopErrorHandler();
            throw;
        }
    }
}

GdalCall::~GdalCall() {
    CPLPopErrorHandler();
}

bool GdalCall::failed() const {
    return failuresOnThisThread != failuresBefore_;
}

} // namespace detail

namespace ErrorInfo {

int GetErrorRecordCount(int32_t& count) {
    ErrorRecords& records = errorRecords();
    std::lock_guard lock(records.mutex);
    count = static_cast<int32_t>(records.records.size());
    return S_OK;
}

int GetErrorRecord(int32_t index, int32_t& status, WString& description) {
    ErrorRecords& records = errorRecords();
    std::lock_guard lock(records.mutex);
    // Index 0 is the oldest record; a negative index is refused before the cast to size_t.
    if (index < 0 || static_cast<size_t>(index) >= records.records.size()) {
        return E_INVALID_ARGUMENT;
    }
    status = records.records[static_cast<size_t>(index)].first;
    description = records.records[static_cast<size_t>(index)].second;
    return S_OK;
}

int ClearErrors() {
    ErrorRecords& records = errorRecords();
    std::lock_guard lock(records.mutex);
    records.records.clear();
    return S_OK;
}

int GetErrorDescription(int32_t status, WString& description) {
    for (const Description& entry : DESCRIPTIONS) {
        if (entry.status == status) {
            description = entry.text;
            if (status == E_GDAL_FAILURE) {
                // GDAL's own account of the latest failure, while it is kept.
                ErrorRecords& records = errorRecords();
                std::lock_guard lock(records.mutex);
                if (!records.records.empty() && !records.records.back().second.empty()) {
                    // With a last record "disk full" the text ends in "operation. (disk full)".
                    description += u" (" + records.records.back().second + u")";
                }
            }
            return S_OK;
        }
    }
    // A status without a row answers 1 and leaves description as it was.
    return 1;
}

} // namespace ErrorInfo

} // namespace KovabaseAPI
