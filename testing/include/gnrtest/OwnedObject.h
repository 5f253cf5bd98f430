#pragma once

#include "gnrx/GNRUtils.h"

#include <memory>

namespace gnrtest {

// A runtime object destroyed when its owner lets it go.
template <class T> using Owned = std::unique_ptr<T, gnrx::GNRUtils::ObjectDestroyer>;

} // namespace gnrtest
