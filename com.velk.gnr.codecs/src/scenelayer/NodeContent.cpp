/*
 * Gives the interface's virtual destructor one home, outside the header.
 */
#include "scenelayer/NodeContent.h"

namespace i3s {

IMergeableNodeContent::~IMergeableNodeContent() = default;

} // namespace i3s
