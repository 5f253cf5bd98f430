#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace srb {
class SRB;
}

namespace srbasm {

class RuleFile;

// Loads class-file bytes as the runtime does, through its compiled-rule decoder, and returns the
// rule file the one content object holds, shared as derivations hold it. The decoder's
// exceptions pass through. Only for test executables that link the runtime's objects.
std::shared_ptr<srb::SRB> loadSRB(const std::vector<std::uint8_t>& bytes);
std::shared_ptr<srb::SRB> loadSRB(const std::string& bytes);
// Builds the file (AsmError as RuleFile::build) and loads it.
std::shared_ptr<srb::SRB> loadSRB(RuleFile& file);

} // namespace srbasm
