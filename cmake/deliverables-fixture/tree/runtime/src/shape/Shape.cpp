/*
 * Implements api() by forwarding to base(), so it returns 1.
 */
#include "shape/Shape.h"

int api() { return base(); }
