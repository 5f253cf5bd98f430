#include "encoders/CoreEncoderFactories.h"

namespace core {

void SRLPrintEncoderFactory::addDefaultOptions(gnr::AttributeMapBuilder& options) {
    options.setString(L"name", L"SRLPrint.txt");
}

void SRLErrorEncoderFactory::addDefaultOptions(gnr::AttributeMapBuilder& options) {
    options.setString(L"name", L"SRLError.txt");
}

void SRLReportEncoderFactory::addDefaultOptions(gnr::AttributeMapBuilder& options) {
    options.setString(L"name", L"SRLReport.txt");
}

void AttributeEvalEncoderFactory::addDefaultOptions(gnr::AttributeMapBuilder& options) {
    options.setString(L"name", L"SRLReport.txt");
    options.setInt(L"shapeId", 0);
}

void OcclusionEncoderFactory::addDefaultOptions(gnr::AttributeMapBuilder& /*options*/) {}

} // namespace core
