#pragma once

// Turning the exception in flight inside an encoder's handler into a status and a message, and
// reporting it to the callbacks.

#include "gnr/Callbacks.h"
#include "gnr/Status.h"

#include <cstddef>
#include <string>

namespace common {

// Call only inside a catch block: classifies the exception in flight, logs it and returns its
// status (also stored through `status` when given). The message "<context> failed, exception
// caught: '<what>'" goes to `message` when given; running out of memory (status 2) logs nothing
// and leaves `message` as it was. Exception texts are data, never a format.
gnr::Status describeCurrentException(const char* context, gnr::Status* status, std::wstring* message);

// Call only inside a catch block: describes the exception in flight and reports it through
// callbacks.generateError with the initial-shape index.
void reportEncodeException(const char* context, std::size_t initialShapeIndex, gnr::Callbacks* callbacks);

// Call only inside a catch block: the text of the exception in flight (what() of a standard
// exception from the system code page, else "unspecified error").
std::wstring describeException();

} // namespace common
