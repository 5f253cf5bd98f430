#pragma once

#include "srbasm/RuleFile.h"
#include "srbasm/WorkedExample.h"

#include "rulefile/ClassInfo.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace srbasm::test {

// workedExample() and workedExampleWithoutFirstDup() come from srbasm/WorkedExample.h.

// Every correct file the assembler's tests build, by name; the external check runs them all.
struct Fixture {
    std::string name;
    std::function<std::unique_ptr<RuleFile>()> make;
};
const std::vector<Fixture>& fixtures();
std::unique_ptr<RuleFile> fixture(const std::string& name);

// A file with one rule Default$T whose code `body` writes (without the final return).
std::unique_ptr<RuleFile> oneRule(const std::function<void(Code&)>& body);

std::unique_ptr<srb::ClassInfo> read(const std::vector<std::uint8_t>& bytes);
// The code bytes of the method named `name`.
std::vector<std::uint8_t> codeOf(const srb::ClassInfo& info, const std::string& name);
std::string poolText(const srb::ClassInfo& info, std::int64_t index);

} // namespace srbasm::test
