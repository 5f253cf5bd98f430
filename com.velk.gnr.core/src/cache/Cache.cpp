#include "gnr/Cache.h"

namespace gnr {

Cache::Cache() = default;
Cache::Cache(const Cache&) = default;
Cache& Cache::operator=(const Cache&) = default;
Cache::~Cache() = default;

} // namespace gnr
