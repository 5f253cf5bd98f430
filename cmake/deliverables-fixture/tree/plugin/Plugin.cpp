/*
 * Forwards plugin() to api(), whose declaration is all it includes.
 */
#include "api/Api.h"

int plugin() { return api(); }
