#pragma once

#include "encoders/CoreEncoderBase.h"

#include "generate/OcclusionHandles.h"
#include "gnr/OcclusionSet.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace gnrx {
class Shape;
}

namespace core {

// Rule errors of the initial shape as a whole, then the asset errors of its derivation, then the
// rule errors of the shapes that hold any, in ascending id.
class SRLErrorEncoder final : public CoreEncoderBase {
public:
    using CoreEncoderBase::CoreEncoderBase;
    gnr::ContentType getContentType() const override { return gnr::CT_SRLERROR; }
    void init(gnrx::GenerateContext& context) override;
    void encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) override;
    void finish(gnrx::GenerateContext& context) override;
    using CoreEncoderBase::encode;

private:
    void reportShapeErrors(std::size_t initialShapeIndex, const gnrx::Shape& shape) const;
};

// The print output of the initial shape, then of every shape that printed, one call per shape.
class SRLPrintEncoder final : public CoreEncoderBase {
public:
    using CoreEncoderBase::CoreEncoderBase;
    gnr::ContentType getContentType() const override { return gnr::CT_SRLPRINT; }
    void init(gnrx::GenerateContext& context) override;
    void encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) override;
    void finish(gnrx::GenerateContext& context) override;
    using CoreEncoderBase::encode;

private:
    void reportShapePrint(std::size_t initialShapeIndex, const gnrx::Shape& shape) const;
};

// Per reporting shape its bool, then float, then string reports.
class SRLReportEncoder final : public CoreEncoderBase {
public:
    using CoreEncoderBase::CoreEncoderBase;
    gnr::ContentType getContentType() const override { return gnr::CT_SRLREPORT; }
    void init(gnrx::GenerateContext& context) override;
    void encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) override;
    void finish(gnrx::GenerateContext& context) override;
    using CoreEncoderBase::encode;
};

// The rule attributes the rule file declares, evaluated on the initial shape, to the eval
// callbacks. Only "shapeId" 0 (the initial shape) is supported.
class AttributeEvalEncoder final : public CoreEncoderBase {
public:
    using CoreEncoderBase::CoreEncoderBase;
    gnr::ContentType getContentType() const override { return gnr::CT_ATTRIBUTE; }
    void init(gnrx::GenerateContext& context) override;
    void encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) override;
    void finish(gnrx::GenerateContext& context) override;
    using CoreEncoderBase::encode;
};

// Enters each initial shape's tree into the generation's occlusion set and keeps its handle (0
// where the tree gave no entry) for gnr::generateOccluders.
class OcclusionEncoder final : public CoreEncoderBase, public OcclusionHandleSource {
public:
    using CoreEncoderBase::CoreEncoderBase;
    gnr::ContentType getContentType() const override { return gnr::CT_UNDEFINED; }
    void init(gnrx::GenerateContext& context) override;
    void encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) override;
    void finish(gnrx::GenerateContext& context) override;
    using CoreEncoderBase::encode;

    const std::vector<gnr::OcclusionSet::Handle>& getHandles() const { return mHandles; }
    const std::vector<std::uint64_t>& occlusionHandles() const override { return mHandles; }

private:
    std::vector<gnr::OcclusionSet::Handle> mHandles;
};

} // namespace core
