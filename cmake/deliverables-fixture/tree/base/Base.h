/*
 * Declares base(), which calls nothing and which api() is built on.
 */
#pragma once

int base();
