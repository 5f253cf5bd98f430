#include "Icons.h"

// The icon of the SRL material encoder.
namespace codecs {

const char* const ICON_SRL_MATERIAL =
    "iVBORw0KGgoAAAANSUhEUgAAAEAAAABACAYAAACqaXHeAAAAxElEQVR42u3YsQ3CQBAEQDdEJXRATE3URFdGTg0iuL+APWYlZ/5gN/"
    "qfbRMREXnL43nbz9/1fvn6fTrzK+eXB0guvzxAevnjn/"
    "IAE8qXB5hSvjTApPLtA6SVbx0gsXzbAKnlWwZILr88QHr50kVoUvnyAFPKt7wF0t8GrQMkXpLaBki9IfIAHsADeAAP4AE8gAfwAB7AA3gAD+"
    "ABPIAH8AAewAN4AA/gATyAB/AAHsADeAAP4AE8gAfwAB7AA3iAiIj8W17geCjFJ8vePgAAAABJRU5ErkJggg==";

} // namespace codecs
