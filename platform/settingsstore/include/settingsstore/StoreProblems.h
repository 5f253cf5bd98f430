#pragma once

#include <string_view>

// Who hears that the user's store cannot be read: a file that is not valid JSON is never
// overwritten, so each write meeting it fails. The first such write of the process for a file
// hands the reporter one message naming the file; later ones report nothing more.
namespace settingsstore {

using ProblemReporter = void (*)(std::string_view message);

// Installs the reporter (null: none, the default).
void setProblemReporter(ProblemReporter reporter);

} // namespace settingsstore
