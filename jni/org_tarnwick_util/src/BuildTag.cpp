#include "org_tarnwick_util/BuildTag.h"

std::string dummy_function() {
    return TARNWICK_BUILD_TAG;
}
