#pragma once
// Fixture of the conventions check (never compiled): switches for tests in shipped code.
#ifdef GNR_TESTING
void setLimitForTesting(int limit);
#endif
// Test hook: replaces the limit.
int limit();
