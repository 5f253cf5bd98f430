/*
 * Keeps one type-erased handler slot per built-in id and fills the table during static
 * initialisation by running each family's registrar. The dispatch reads the same table on a call,
 * so a slot exchanged later takes effect at the next call of that id.
 */
#include "interpreter/BuiltinHandlers.h"

#include "interpreter/BuiltinFamilies.h"

namespace srb {

namespace builtin_detail {
// Null without any code running, so the table is ready before the registrars write to it.
BuiltinSlot gHandlerSlots[kBuiltinCount] = {};
}

namespace {

constexpr BuiltinId kInlineBool = builtinId("bool", "(Z)Z");
constexpr BuiltinId kInlineFloat = builtinId("_$float", "(D)D");
static_assert(kInlineBool == 23 && kInlineFloat == 616);

// Every family of BuiltinFamilies.def, in its row order.
bool registerFamilies() {
#define GNR_BUILTIN_FAMILY(name) register##name##Builtins();
#include "interpreter/BuiltinFamilies.def"
    return true;
}

// Before any rule can run: static initialisation of the runtime's objects.
[[maybe_unused]] const bool kRegistered = registerFamilies();

} // namespace

bool isInlineBuiltin(BuiltinId id) {
    return id == kInlineBool || id == kInlineFloat;
}

bool hasBuiltinHandler(BuiltinId id) {
    if (id < 0 || id >= kBuiltinCount)
        return false;
    return isInlineBuiltin(id) || builtin_detail::gHandlerSlots[id] != nullptr;
}

std::vector<BuiltinId> builtBuiltinIds() {
    std::vector<BuiltinId> ids;
    for (BuiltinId id = 0; id < kBuiltinCount; ++id) {
        if (hasBuiltinHandler(id))
            ids.push_back(id);
    }
    return ids;
}

// A null result means an id out of range or a slot that was empty.
BuiltinSlot exchangeBuiltinSlot(BuiltinId id, BuiltinSlot slot) {
    if (id < 0 || id >= kBuiltinCount)
        return nullptr;
    BuiltinSlot previous = builtin_detail::gHandlerSlots[id];
    builtin_detail::gHandlerSlots[id] = slot;
    return previous;
}

} // namespace srb
