#include "library/USDConstants.h"

// The icon of the USD encoder and decoder: a white "U" on a blue tile.
namespace usd {

const char* const ICON =
    "iVBORw0KGgoAAAANSUhEUgAAAEAAAABACAYAAACqaXHeAAAAkElEQVR42u3awQ2AIAxAUaZxMcdzSLx6w4RWQN5Pem2ad24pkvToOK/"
    "65wEAAAAAAAAAAAAQBdCq9+Do/QAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAACyAHoRAAAAMDdAJkLGXgBZDxLRx2ahDgV4c3jUniEvMl825Y/"
    "Q9gC+xAAAAAAAAAAAAFYGkLRVN/vyOqh8UxPXAAAAAElFTkSuQmCC";

} // namespace usd
