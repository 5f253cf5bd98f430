#include "org_tarnwick_util/Env.h"

#include <cstdlib>

Env& Env::operator=(const Env&) {
    return *this;
}

Env& Env::operator=(Env&&) {
    return *this;
}

char* Env::get(const char* name) {
    return std::getenv(name);
}

void Env::set(const char* name, const char* value, int overwrite) {
    if (std::getenv(name) == nullptr || overwrite != 0) {
        ::setenv(name, value, 1);
    }
}
