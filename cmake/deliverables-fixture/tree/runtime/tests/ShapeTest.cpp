/*
 * Exits with 0, meaning success, exactly when api() returns 1.
 */
#include "shape/Shape.h"
#include "testsupport/Temp.h"

int main() { return api() - 1; }
