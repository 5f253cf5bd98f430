#pragma once

#include <string>
#include <utility>
#include <vector>

// The library resolves its languages and folders once per process, the languages while it
// loads. A test that needs another environment runs itself again in a child with the variables
// added (and those named with an empty value removed); the child runs the test's body.
namespace helpertest {

using Environment = std::vector<std::pair<std::string, std::string>>;

// True in the child. In the parent: runs the current test in a child with `env` and expects it
// to pass; false.
bool inChild(const Environment& env);

// Runs this test executable with `env` and the given arguments; the exit status (-1 when it
// could not run).
int runSelf(const Environment& env, const std::vector<std::string>& arguments);

// A variable the parent handed to the child.
std::string childValue(const char* name);

} // namespace helpertest
