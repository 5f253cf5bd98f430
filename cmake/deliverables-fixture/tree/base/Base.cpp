/*
 * Defines the lowest function of the call chain, returning the constant 1.
 */
#include "base/Base.h"

int base() { return 1; }
