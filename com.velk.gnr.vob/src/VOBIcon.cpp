#include "VOBEncoderFactory.h"

// The icon of the VOB encoder: a sun over green hills on a dark blue tile, 64 x 64 RGBA.
namespace vob {

const char* const ICON =
    "iVBORw0KGgoAAAANSUhEUgAAAEAAAABACAYAAACqaXHeAAABNUlEQVR42u3YzQ3CMAyG4YzBCBwZoIOgTsJMTMJMXAqqiEAVLXVim/y8Bx96ie1H"
    "5BNtOJzOoecKALwfps4KAAAAAAAAAGoCuN+G1WoaYGvxDIg6ACTLCxEAKB4gZXkBAgAAAAAAAGG8XgB4IfT5PyACPAuAFhDE7wJLgFohkt8G1wBK"
    "RVD/HrAF0DjCPoCGEfYD/AvBuK8MwBvBoaccwAvBqd+8txjAGsGrV9w7CcBqMOc+eQCaA3pCf5ytA5A7pOcvbXG2HkDqoN5XzRRAOqx31nw5Wx9g"
    "78CFZIwNwK+hC8oYO4C1oQvLGFuA5dAFZow9QBzaM1+KA/C4WolXrU4AxZCtF0ApZOsGUAjZ+gEyQxaAJgAyCgAAAAAAAAAA6B3gOA6xps5q3hsA"
    "AAAAAICeq3uAByt0ALU4cSd3AAAAAElFTkSuQmCC";

} // namespace vob
