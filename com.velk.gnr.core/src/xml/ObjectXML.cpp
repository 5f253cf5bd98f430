#include "xml/ObjectXML.h"

#include <cstddef>
#include <vector>

namespace util {

void writeObjectXML(std::ostream& out, const gnr::Object& object) {
    std::vector<char> buffer(8192);
    std::size_t size = buffer.size();
    object.toXML(buffer.data(), &size);
    if (size > buffer.size()) {
        buffer.assign(size, '\0');
        object.toXML(buffer.data(), &size);
    }
    buffer.back() = '\0'; // a toXML that misreports its size never makes us read past the end
    out << buffer.data();
}

} // namespace util
