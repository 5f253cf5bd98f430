// Emits the special members of IQNCallbacks in this library, which exports them with the type
// information and virtual table: the members are inline, so without a call that is not inlined
// no object file holds them. This file is compiled unoptimised, with inline members visible.
#include "qn/IQNCallbacks.h"

namespace qnbridge::detail {

struct IQNCallbacksMembers : IQNCallbacks {
    IQNCallbacksMembers();
    IQNCallbacksMembers(const IQNCallbacksMembers& other);
    IQNCallbacksMembers& operator=(const IQNCallbacksMembers& other);
    ~IQNCallbacksMembers() override;
};

IQNCallbacksMembers::IQNCallbacksMembers() = default;
IQNCallbacksMembers::IQNCallbacksMembers(const IQNCallbacksMembers& other) = default;
IQNCallbacksMembers& IQNCallbacksMembers::operator=(const IQNCallbacksMembers& other) = default;
IQNCallbacksMembers::~IQNCallbacksMembers() = default;

} // namespace qnbridge::detail
