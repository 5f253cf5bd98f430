#pragma once

// Registration of built-in handlers. Each family of built-ins has a registrar (declared in
// interpreter/BuiltinFamilies.h) that registers its handlers by id when the runtime is loaded:
//
//     registerBuiltin<builtinId("atan2", "(D,D)D")>(&atan2Degrees);
//
// The handler's type must be exactly the one the descriptor gives (BuiltinFn): the processor,
// then the arguments in declaration order. An id without a handler fails loudly when called.

#include "interpreter/BuiltinSignature.h"

#include <vector>

namespace srb {

// A registered handler with its type erased; the dispatch casts it back to BuiltinFn<Id>.
using BuiltinSlot = void (*)();

namespace builtin_detail {
extern BuiltinSlot gHandlerSlots[kBuiltinCount];
}

template <BuiltinId Id> void registerBuiltin(BuiltinFn<Id> handler) {
    builtin_detail::gHandlerSlots[Id] = reinterpret_cast<BuiltinSlot>(handler);
}

// Ids the dispatch performs itself (23 `bool` (Z)Z and 616 `_$float` (D)D).
bool isInlineBuiltin(BuiltinId id);
// Whether calling the id runs something: an inline id or one with a registered handler.
bool hasBuiltinHandler(BuiltinId id);
// Every id that runs, ascending.
std::vector<BuiltinId> builtBuiltinIds();

// Replaces the slot of an id and returns the previous one (tests install and remove handlers
// with it, gnrtest/BuiltinHandlerSeam.h).
BuiltinSlot exchangeBuiltinSlot(BuiltinId id, BuiltinSlot slot);

} // namespace srb
