/*
 * Reads compiled rule bytes back through the real decoder, so that a test gets the same SRB object
 * as a normal load would. The three overloads narrow down to the string one, which throws
 * logic_error unless exactly one content object of the expected kind comes out.
 */
#include "srbasm/LoadSRB.h"

#include "extension/SRBDecoderFactory.h"
#include "rulefile/SRBImpl.h"
#include "srbasm/RuleFile.h"

#include <sstream>
#include <stdexcept>

namespace srbasm {

std::shared_ptr<srb::SRB> loadSRB(const std::string& bytes) {
    std::istringstream stream(bytes);
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::wstring warnings;
    core::SRBDecoder().decode(results, stream, nullptr, L"test.srb", nullptr, warnings);
    if (results.size() != 1)
        throw std::logic_error("the compiled-rule decoder gave " + std::to_string(results.size()) +
                               " content objects instead of one");
    const auto* content = dynamic_cast<const core::SRBImpl*>(results.front().get());
    if (content == nullptr)
        throw std::logic_error("the compiled-rule decoder gave content of another kind");
    return content->getSRB();
}

std::shared_ptr<srb::SRB> loadSRB(const std::vector<std::uint8_t>& bytes) {
    // The range constructor copies zero bytes too, which a C string would cut off.
    return loadSRB(std::string(bytes.begin(), bytes.end()));
}

std::shared_ptr<srb::SRB> loadSRB(RuleFile& file) {
    return loadSRB(file.build());
}

} // namespace srbasm
