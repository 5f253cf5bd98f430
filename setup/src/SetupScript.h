#pragma once

#include "setupruntime/SetupRuntime.h"

#include <string>

// The package's setup script: its variables, the three switches, the destination page, the
// unpacking of the payload, the final page and the start of the product's setup program.
namespace setup {

int RunSetupScript();
int SelectDirPageProc(int event, PBWindow dialog, int control);
int FinalPageProc(int event, PBWindow dialog, int control);
bool SetVarFromEnvironment(const char* environmentName, const std::u16string& variableName);
bool CompareExpanded(const std::u16string& a, const std::u16string& b);
// A folder typed on the runtime's browse page ("dlgbrowse", its field 20 preset with
// `initial`); false and an empty `out` when none was chosen.
bool BrowseForFolder(PBWindow owner, const std::u16string& prompt, const std::u16string& initial, std::u16string& out);
// Starts the product's setup program, detached, when it is a regular executable whose real path
// lies inside `destination`; false when it is not started.
bool LaunchProductSetup(const std::u16string& program, const std::u16string& destination);

// The page counter of the wizard.
int& pageCounter();
// The program path (ARCNAME) the script hands to the unpacker.
std::u16string& programPath();

} // namespace setup
