/*
 * Defines an empty type and passes api() on to includers.
 */
#pragma once

#include "api/Api.h"

struct Shape {};
