#pragma once

// Marks what the runtime library exports: the gnr:: and gnrx:: API. Everything else is hidden.
// Classes that cross shared-object boundaries (exceptions, interfaces used with dynamic_cast)
// are marked as a whole so their type info is shared.
#define GNR_API __attribute__((visibility("default")))
