#pragma once

#include "gnr/Status.h"

#include <string>

// The one convention by which every public function turns a failure into a status: call one of
// these from inside `catch (...)`. It logs the failure at level error under the call name and
// writes the status to the caller's status pointer.
namespace util {

// "<call> failed, exception caught: '<text>'", or "<call> failed, unknown exception caught."
// for a null text.
std::string formatApiExceptionMessage(const char* callName, const char* exceptionText);

// Classifies the exception in flight: util::RuntimeErrorST 1 (and its stack trace logged),
// gnrx::StatusException its status (and "Status code = ..." logged), std::bad_alloc 2 (nothing
// logged), other std::exception 1, anything else 1. `message`, when given, receives the logged
// message. Never throws.
gnr::Status handleApiException(const char* callName, gnr::Status* status = nullptr,
                               std::wstring* message = nullptr) noexcept;

gnr::Status handleApiExceptionToStatus(const char* callName, gnr::Status* status) noexcept;

} // namespace util
