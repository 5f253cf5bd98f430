#pragma once

#include "gnr/Export.h"
#include "gnr/Status.h"

#include <cstddef>

namespace gnr {

// Base of every object the public API hands out. Objects are released with destroy(), so memory
// is always freed by the library that allocated it.
//
// Buffer protocol of toXML and every other function that copies text into a caller's buffer:
// `bufferSize` holds the capacity in characters. When it is not 0, at most capacity - 1
// characters and a terminating zero are written (the rest of the buffer is zero-filled). Then
// `bufferSize` receives the full text length + 1, and `status` (when given) 26 "String
// truncated." when the text did not fit, else 0. Capacity 0 asks for the size and writes nothing.
class GNR_API Object {
public:
    virtual const char* toXML(char* buffer, size_t* bufferSize, Status* status = nullptr) const = 0;

    // Runs the destructor and frees the object.
    void destroy() const;

    // `<?xml version="1.0" encoding="UTF-8" ?>`, a line feed and the object's XML, delivered
    // by the buffer protocol.
    const char* toXMLDocument(char* buffer, size_t* bufferSize, Status* status = nullptr) const;

protected:
    Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;
    virtual ~Object();
};

} // namespace gnr
