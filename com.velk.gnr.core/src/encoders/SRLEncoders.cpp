#include "encoders/CoreEncoders.h"

#include "gnrx/AssetError.h"
#include "gnrx/SRLError.h"
#include "gnrx/Shape.h"
#include "gnrx/ShapeIterator.h"
#include "gnrx/URI.h"

#include <cstdint>
#include <string>
#include <vector>

namespace core {

namespace {

std::int32_t idOf(const gnrx::Shape& shape) {
    return static_cast<std::int32_t>(shape.getID());
}

} // namespace

void SRLErrorEncoder::init(gnrx::GenerateContext& /*context*/) {
    openBlock("SRLErrorEncoder", &gnr::SimpleOutputCallbacks::openSRLError);
}

void SRLErrorEncoder::reportShapeErrors(std::size_t initialShapeIndex, const gnrx::Shape& shape) const {
    for (const auto& error : shape.getSRLErrors()) {
        if (error == nullptr)
            continue;
        check(callbacks().srlError(initialShapeIndex, idOf(shape), error->level, error->methodId, error->pc,
                                   error->message.c_str()));
    }
}

void SRLErrorEncoder::encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) {
    protect([&] {
        if (const auto root = gnrx::InitialShapeIterator::create(context, initialShapeIndex)->getNext())
            reportShapeErrors(initialShapeIndex, *root);

        const auto shapes = gnrx::SRLErrorIterator::create(context, initialShapeIndex);
        std::vector<gnrx::AssetErrorPtr> assetErrors;
        shapes->getAssetErrors(assetErrors);
        for (const auto& error : assetErrors) {
            if (error == nullptr)
                continue;
            const std::wstring uri = error->getURI() ? error->getURI()->getText() : std::wstring();
            check(callbacks().assetError(initialShapeIndex, error->getLevel(), error->getKey().c_str(), uri.c_str(),
                                         error->getMessage().c_str()));
        }
        while (const auto shape = shapes->getNext())
            reportShapeErrors(initialShapeIndex, *shape);
    });
}

void SRLErrorEncoder::finish(gnrx::GenerateContext& /*context*/) {
    closeBlock(&gnr::SimpleOutputCallbacks::closeSRLError);
}

void SRLPrintEncoder::init(gnrx::GenerateContext& /*context*/) {
    openBlock("SRLPrintEncoder", &gnr::SimpleOutputCallbacks::openSRLPrint);
}

void SRLPrintEncoder::reportShapePrint(std::size_t initialShapeIndex, const gnrx::Shape& shape) const {
    const std::wstring& text = shape.getSRLPrints();
    if (!text.empty())
        check(callbacks().srlPrint(initialShapeIndex, idOf(shape), text.c_str()));
}

void SRLPrintEncoder::encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) {
    protect([&] {
        if (const auto root = gnrx::InitialShapeIterator::create(context, initialShapeIndex)->getNext())
            reportShapePrint(initialShapeIndex, *root);
        const auto shapes = gnrx::SRLPrintIterator::create(context, initialShapeIndex);
        while (const auto shape = shapes->getNext())
            reportShapePrint(initialShapeIndex, *shape);
    });
}

void SRLPrintEncoder::finish(gnrx::GenerateContext& /*context*/) {
    closeBlock(&gnr::SimpleOutputCallbacks::closeSRLPrint);
}

void SRLReportEncoder::init(gnrx::GenerateContext& /*context*/) {
    openBlock("SRLReportEncoder", &gnr::SimpleOutputCallbacks::openSRLReport);
}

void SRLReportEncoder::encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) {
    protect([&] {
        gnr::Callbacks& out = callbacks();
        const auto shapes = gnrx::SRLReportIterator::create(context, initialShapeIndex);
        while (const auto shape = shapes->getNext()) {
            const std::int32_t id = idOf(*shape);
            static const std::wstring none;
            const auto text = [](const auto& p) -> const std::wstring& { return p ? *p : none; };
            for (const auto& [key, value] : shape->getBoolReports())
                check(out.srlReportBool(initialShapeIndex, id, text(key).c_str(), value));
            for (const auto& [key, value] : shape->getFloatReports())
                check(out.srlReportFloat(initialShapeIndex, id, text(key).c_str(), value));
            for (const auto& [key, value] : shape->getStringReports())
                check(out.srlReportString(initialShapeIndex, id, text(key).c_str(), text(value).c_str()));
        }
    });
}

void SRLReportEncoder::finish(gnrx::GenerateContext& /*context*/) {
    closeBlock(&gnr::SimpleOutputCallbacks::closeSRLReport);
}

} // namespace core
