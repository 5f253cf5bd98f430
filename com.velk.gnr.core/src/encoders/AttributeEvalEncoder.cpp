#include "encoders/CoreEncoders.h"

#include "shapeview/ShapeImpl.h"

#include "gnrx/LogFormatter.h"
#include "gnrx/ShapeIterator.h"
#include "gnrx/StatusException.h"
#include "util/base/StringConversion.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace core {

namespace {

constexpr const wchar_t* SHAPE_ID = L"shapeId";

[[noreturn]] void invalidKey(const std::wstring& key) {
    throw std::runtime_error("Invalid attr key " + util::toOSNarrow(key));
}

template <class T> std::size_t sizeOf(const std::shared_ptr<const GC::Array<T>>& array) {
    return array ? array->elements().size() : 0;
}

template <class T> std::size_t rowsOf(const std::shared_ptr<const GC::Array<T>>& array) {
    return array ? static_cast<std::size_t>(array->getRows()) : 0;
}

} // namespace

void AttributeEvalEncoder::init(gnrx::GenerateContext& /*context*/) {
    gnr::Status status = gnr::STATUS_KEY_NOT_FOUND;
    if (getOptions() != nullptr)
        getOptions()->getInt(SHAPE_ID, &status);
    if (status != gnr::STATUS_OK) {
        gnrx::LogFormatter(gnr::LOG_ERROR,
                           "AttributeEvalEncoder::init() : did not find attribute 'shapeId' in options.");
        throw gnrx::StatusException(status);
    }
    openBlock("AttributeEvalEncoder", &gnr::SimpleOutputCallbacks::openSRLReport);
}

void AttributeEvalEncoder::encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) {
    if (intOption(SHAPE_ID) != 0) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "%s : currently only support shapeId 0 (= initial shape)") %
            std::wstring(constants::ATTRIBUTE_EVAL_ENCODER.id);
        throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE);
    }
    protect([&] {
        const auto root = gnrx::InitialShapeIterator::create(context, initialShapeIndex)->getNext();
        const auto* view = dynamic_cast<const ShapeImpl*>(root.get());
        if (view == nullptr)
            throw std::logic_error("AttributeEvalEncoder: the initial shape is not a shape view of the runtime");
        const DerivationContext& derivation = *view->getDerivationContext();
        if (!derivation.ruleFile)
            return; // nothing is declared
        const srb::SRB& ruleFile = *derivation.ruleFile;
        const util::Version& version = ruleFile.compilerVersion();
        const AttributeStore& store = derivation.attributeStore;
        const AttributeStore::SetPtr& state = view->getCoreShape().attrIndexSet;
        gnr::Callbacks& out = callbacks();
        const std::int32_t id = static_cast<std::int32_t>(view->getID());

        for (const std::wstring& key : store.getNames()) {
            const wchar_t* name = key.c_str();
            switch (ruleFile.getDeclaredType(key)) {
            case AttributeStore::BOOL: {
                bool value = false;
                if (!store.getBoolByName(state, key, version, value))
                    invalidKey(key);
                check(out.evalBool(initialShapeIndex, id, name, value));
                break;
            }
            case AttributeStore::FLOAT: {
                double value = 0.0;
                if (!store.getFloatByName(state, key, version, value))
                    invalidKey(key);
                check(out.evalFloat(initialShapeIndex, id, name, value));
                break;
            }
            case AttributeStore::STRING: {
                AttributeStore::StringPtr value;
                if (!store.getStringByName(state, key, version, value))
                    invalidKey(key);
                check(out.evalString(initialShapeIndex, id, name, value ? value->c_str() : L""));
                break;
            }
            case AttributeStore::BOOLARRAY: {
                AttributeStore::BoolArrayPtr value;
                if (!store.getBoolArrayByName(state, key, version, value))
                    invalidKey(key);
                const std::size_t count = sizeOf(value);
                const std::unique_ptr<bool[]> bools(new bool[count == 0 ? 1 : count]);
                for (std::size_t k = 0; k < count; ++k)
                    bools[k] = value->elements()[k] != 0;
                check(out.evalBoolArray(initialShapeIndex, id, name, bools.get(), count, rowsOf(value)));
                break;
            }
            case AttributeStore::FLOATARRAY: {
                AttributeStore::FloatArrayPtr value;
                if (!store.getFloatArrayByName(state, key, version, value))
                    invalidKey(key);
                const std::size_t count = sizeOf(value);
                check(out.evalFloatArray(initialShapeIndex, id, name, count == 0 ? nullptr : value->elements().data(),
                                         count, rowsOf(value)));
                break;
            }
            case AttributeStore::STRINGARRAY: {
                AttributeStore::StringArrayPtr value;
                if (!store.getStringArrayByName(state, key, version, value))
                    invalidKey(key);
                const std::size_t count = sizeOf(value);
                std::vector<const wchar_t*> texts(count);
                for (std::size_t k = 0; k < count; ++k) {
                    const auto& element = value->elements()[k];
                    texts[k] = element ? element->c_str() : L"";
                }
                check(out.evalStringArray(initialShapeIndex, id, name, texts.data(), count, rowsOf(value)));
                break;
            }
            default:
                break; // undeclared, or a type without an eval callback
            }
        }
    });
}

void AttributeEvalEncoder::finish(gnrx::GenerateContext& /*context*/) {
    closeBlock(&gnr::SimpleOutputCallbacks::closeSRLReport);
}

} // namespace core
