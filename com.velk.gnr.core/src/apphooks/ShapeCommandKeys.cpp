// The blind-data command keys of the shape view: the application codecs' way into the runtime.
#include "apphooks/CommandKeys.h"
#include "apphooks/RenderRequests.h"
#include "apphooks/ShapeTreeExtractor.h"
#include "shapeview/ShapeImpl.h"

#include "qn/QNCodecs.h"
#include "util/base/StringConversion.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace core {

namespace {

[[noreturn]] void refuseKey(const std::wstring& key) {
    throw std::domain_error("unknown blind data key '" + util::toASCIINarrow(key) + "'");
}

template <class T> T& dataOf(std::uint64_t address) {
    return *reinterpret_cast<T*>(static_cast<std::uintptr_t>(address));
}

} // namespace

void* ShapeImpl::getBlindData(const std::wstring& key) const {
    if (!mTree)
        refuseKey(key);
    const std::optional<CommandKey> command = findCommandKey(key);
    if (!command)
        refuseKey(key);
    // Keys carry addresses of the codec's objects in this process; nothing can check them beyond
    // the conversion, but a key without one has nothing to work on.
    const std::uint64_t address = commandKeyAddress(key);
    if (address == 0)
        refuseKey(key);
    switch (*command) {
    case CommandKey::AddShapeTreeToRenderer:
        addShapeTreeToRenderer(*mTree, dataOf<QNRenderData>(address));
        break;
    case CommandKey::AddShapesToRenderer:
        addShapesToRenderer(*mTree, dataOf<QNShapeRenderData>(address));
        break;
    case CommandKey::ExtractShapeTree: {
        ShapeTreeExtractor extractor(dataOf<QNShapeTreeData>(address));
        extractor.prepare(*mTree);
        extractor.writeRecords(*mTree);
        break;
    }
    case CommandKey::ExtractAttributesUsage:
        mTree->extractAttributesUsage(dataOf<std::vector<std::wstring>>(address));
        break;
    }
    return nullptr;
}

} // namespace core
