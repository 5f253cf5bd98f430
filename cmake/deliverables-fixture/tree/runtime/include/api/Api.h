/*
 * Declares api() and also gives its includers base() through Base.h.
 */
#pragma once

#include "base/Base.h"

int api();
