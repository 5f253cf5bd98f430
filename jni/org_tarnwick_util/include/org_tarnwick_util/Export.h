#pragma once

// What liborg_tarnwick_util.so exports: the classes and functions its users link against. The
// library's exports.map keeps every other name local.
#define TARNWICK_UTIL_API __attribute__((visibility("default")))
