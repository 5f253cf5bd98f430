#pragma once

#include <functional>
#include <string>

namespace adaptortest {

// Runs `hook` inside a package's lock each time the library opens a package's archive (through
// its test seam testseams::packageOpened, which this executable defines); an empty function for
// none.
void setPackageOpenHook(std::function<void(const std::string&)> hook);

} // namespace adaptortest
