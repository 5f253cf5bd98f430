#pragma once

#include "encoders/CoreEncoders.h"

namespace core {

// The factories of the five built-in encoders: identity, content type and the encoder's own
// default options (after "errorHandling" = 2).

class SRLPrintEncoderFactory final : public CoreEncoderFactoryBase<SRLPrintEncoderFactory, SRLPrintEncoder> {
public:
    static constexpr const constants::ExtensionIdentity& IDENTITY = constants::SRL_PRINT_ENCODER;
    static constexpr gnr::ContentType CONTENT_TYPE = gnr::CT_SRLPRINT;
    static void addDefaultOptions(gnr::AttributeMapBuilder& options);
};

class SRLErrorEncoderFactory final : public CoreEncoderFactoryBase<SRLErrorEncoderFactory, SRLErrorEncoder> {
public:
    static constexpr const constants::ExtensionIdentity& IDENTITY = constants::SRL_ERROR_ENCODER;
    static constexpr gnr::ContentType CONTENT_TYPE = gnr::CT_SRLERROR;
    static void addDefaultOptions(gnr::AttributeMapBuilder& options);
};

class SRLReportEncoderFactory final : public CoreEncoderFactoryBase<SRLReportEncoderFactory, SRLReportEncoder> {
public:
    static constexpr const constants::ExtensionIdentity& IDENTITY = constants::SRL_REPORT_ENCODER;
    static constexpr gnr::ContentType CONTENT_TYPE = gnr::CT_SRLREPORT;
    static void addDefaultOptions(gnr::AttributeMapBuilder& options);
};

// Declares the report content type (9); its encoders answer the attribute type (10).
class AttributeEvalEncoderFactory final
    : public CoreEncoderFactoryBase<AttributeEvalEncoderFactory, AttributeEvalEncoder> {
public:
    static constexpr const constants::ExtensionIdentity& IDENTITY = constants::ATTRIBUTE_EVAL_ENCODER;
    static constexpr gnr::ContentType CONTENT_TYPE = gnr::CT_SRLREPORT;
    static void addDefaultOptions(gnr::AttributeMapBuilder& options);
};

class OcclusionEncoderFactory final : public CoreEncoderFactoryBase<OcclusionEncoderFactory, OcclusionEncoder> {
public:
    static constexpr const constants::ExtensionIdentity& IDENTITY = constants::OCCLUSION_ENCODER;
    static constexpr gnr::ContentType CONTENT_TYPE = gnr::CT_UNDEFINED;
    static void addDefaultOptions(gnr::AttributeMapBuilder& options);
};

} // namespace core
