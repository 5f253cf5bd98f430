// Compiled rule files: the class-file reader and linker behind the compiled-rule decoder, then
// the read accessors a derivation uses on the loaded file, and each method's code decoded as the
// interpreter runs it: every instruction and fused sequence lies inside the code, each fused one
// is followed by the instructions it stands for, and every branch target is in the code or -1.
#include "FuzzSupport.h"

#include "extension/SRBDecoderFactory.h"
#include "rulefile/MethodCode.h"
#include "rulefile/SRB.h"
#include "rulefile/SRBImpl.h"

#include <exception>
#include <memory>
#include <sstream>
#include <vector>

namespace {

bool isFloatArithmetic(srb::Handler h) {
    return h == srb::Handler::DAdd || h == srb::Handler::DSub || h == srb::Handler::DMul || h == srb::Handler::DDiv;
}

// Unlike the FloatConst forms, these also name a local, whose rank needs its own check.
bool isLocalConstOperation(srb::Handler h) {
    return h == srb::Handler::LocalConstAdd || h == srb::Handler::LocalConstSub || h == srb::Handler::LocalConstMul ||
           h == srb::Handler::LocalConstDiv;
}

// Checks one method's decoded form. The loop steps through each code position instead of jumping
// by instruction length, so entries lying in the middle of another instruction are checked as
// well.
void checkRunningForm(const srb::SRB& file, const srb::SRB::MethodRecord& record) {
    using srb::Handler;
    const srb::MethodCode& m = record.decoded(&file);
    const std::vector<srb::DecodedInsn>& insns = m.insns;
    // One decoded entry per code position is what lets pc, next and branch targets index insns
    // directly.
    if (insns.size() != record.code.size())
        gnrfuzz::fail("decoded code has another size than the code");
    const std::size_t size = insns.size();
    for (std::size_t pc = 0; pc < size; ++pc) {
        const srb::DecodedInsn& insn = insns[pc];
        // These two are skipped before the length check, so nothing is required of their length or
        // operands.
        if (insn.handler == Handler::Truncated || insn.handler == Handler::TableSwitch)
            continue;
        // Ending exactly at the end is allowed: with size 10, an instruction at 8 may have length
        // 2 but not 3.
        if (insn.length == 0 || pc + insn.length > size)
            gnrfuzz::fail("decoded instruction runs past the code");
        const std::size_t next = pc + insn.length;
        // Ranks count from 0 within the float locals, so with two of them 0 and 1 pass, and -1 and
        // 2 fail.
        const auto isFloatLocal = [&](std::int64_t rank) { return rank >= 0 && rank < m.localsOfKind[1]; };
        // A position past the end reads as Truncated, so a fused instruction with nothing behind
        // it fails its check instead of indexing outside insns.
        const auto after = [&](std::size_t at) { return at < size ? insns[at].handler : Handler::Truncated; };
        switch (insn.handler) {
        case Handler::FloatConstAdd:
        case Handler::FloatConstSub:
        case Handler::FloatConstMul:
        case Handler::FloatConstDiv:
        case Handler::LocalConstAdd:
        case Handler::LocalConstSub:
        case Handler::LocalConstMul:
        case Handler::LocalConstDiv:
            // The length of the fused entry leads to the arithmetic instruction, which keeps its
            // own decoded entry: a fused one at 4 with length 3 needs arithmetic at 7.
            if (!isFloatArithmetic(after(next)))
                gnrfuzz::fail("fused constant operation without its arithmetic");
            if (isLocalConstOperation(insn.handler) && !isFloatLocal(insn.local))
                gnrfuzz::fail("fused float local outside the method's float locals");
            break;
        case Handler::LocalsCompareBranch:
        case Handler::LocalConstCompareBranch:
            // The following compare and branch has its own entry, so its target is checked when
            // the loop reaches that position.
            if (after(next) != Handler::FloatCompareBranch)
                gnrfuzz::fail("fused local compare without its compare and branch");
            // The operand is a second local only in the LocalsCompareBranch form; for the constant
            // form it is not checked as a rank.
            if (!isFloatLocal(insn.local) ||
                (insn.handler == Handler::LocalsCompareBranch && !isFloatLocal(insn.operand)))
                gnrfuzz::fail("fused float local outside the method's float locals");
            break;
        case Handler::FloatCompareBranch:
            // Stricter than the plain branches below: -1 is refused as a target, and a decodable
            // instruction must follow at next.
            if (insn.operand < 0 || static_cast<std::size_t>(insn.operand) >= size || after(next) == Handler::Truncated)
                gnrfuzz::fail("fused compare and branch without its branch or target");
            break;
        case Handler::Goto:
        case Handler::IfEq:
        case Handler::IfNe:
        case Handler::IfLt:
        case Handler::IfGe:
        case Handler::IfGt:
        case Handler::IfLe:
        case Handler::IfICmpEq:
        case Handler::IfICmpNe:
        case Handler::IfICmpLt:
        case Handler::IfICmpGe:
        case Handler::IfICmpGt:
        case Handler::IfICmpLe:
        case Handler::IfNonNull:
            // The size is cast to signed so that -1 is not compared as a huge unsigned number.
            // With size 10, operands from -1 to 9 pass.
            if (insn.operand < -1 || insn.operand >= static_cast<std::int64_t>(size))
                gnrfuzz::fail("branch target outside the code and not -1");
            break;
        default:
            break;
        }
    }
}

void inspect(const srb::SRB& file) {
    for (const auto& [key, index] : file.methodsByKey()) {
        (void)key;
        // The try sits inside the loop, so one refused import does not keep the remaining keys
        // from being looked up.
        try {
            file.getImportPath(index); // may refuse an undeclared import or an entry without a method
        } catch (const std::exception&) {
        }
    }
    for (const auto& entry : file.entries()) {
        if (entry == nullptr)
            continue;
        if (const srb::SRB::MethodRecord* record = entry->method()) {
            // The result is dropped; the call is there to run the lookup with a name and
            // descriptor the file itself holds.
            file.findMethod(record->name, record->descriptor);
            checkRunningForm(file, *record);
        }
    }
    // Looking a declared name up again must give the type it is listed with.
    for (const auto& [name, type] : file.attributeTypes())
        if (file.getAttributeType(name) != type)
            gnrfuzz::fail("attribute type of a declared attribute differs from its record");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gnrfuzz::addDefaultLimits(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream stream(gnrfuzz::bytes(data, size), std::ios::in | std::ios::binary);
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::wstring warnings;
    // Only decoding may refuse the input. The inspection runs after this try, so an exception from
    // an accepted file that inspect does not catch itself stops the run.
    try {
        core::SRBDecoder().decode(results, stream, nullptr, L"fuzz.srb", nullptr, warnings);
    } catch (const std::exception&) {
        return 0; // a refused file
    }
    // Content of another type is passed over. The results vector keeps each loaded file alive
    // while it is inspected.
    for (const auto& content : results)
        if (const auto* loaded = dynamic_cast<const core::SRBImpl*>(content.get()))
            inspect(*loaded->getSRB());
    return 0;
}
