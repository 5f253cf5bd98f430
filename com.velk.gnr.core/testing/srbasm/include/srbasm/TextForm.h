#pragma once

#include "srbasm/RuleFile.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace srbasm {

// Reads the line-based text form of a rule file: one directive or instruction per line, "#"
// comments, tokens separated by blanks, strings in double quotes with \", \\ and \uXXXX.
//
//   .class NAME   .style NAME   .version SRLC SRL | .version none
//   .import PREFIX PATH         .field NAME TYPE
//   .attr NAME TYPE | .rule NAME [start] [p:TYPE ...] | .function NAME TYPE [p:TYPE ...]
//   | .seq NAME of RULE [D]     ... .end   (a sequence's NAME is known in this text only)
//   inside a method: @NAME [key:b|f|s=value ...] annotates it; every other line is one Code call
//   (push, index, local, load, store, add ... d2i, pop, dup, call, calljvm, invoke, succ ...
//   endsucc, nil, sel, sel-from-string, getstatic, putstatic, attr-read, L:, goto, if, ifnot,
//   iffloat, unlessfloat, ifint, ifnonnull, switch, vector, store-elem, splitroot, case, raw,
//   return).
//
// Methods are declared in text order before any code is read, so code may name methods that
// follow. Throws AsmError naming the line for a malformed text.
std::unique_ptr<RuleFile> parseText(std::string_view text);
// parseText(), then build().
std::vector<std::uint8_t> assembleText(std::string_view text);

} // namespace srbasm
