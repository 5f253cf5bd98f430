/*
 * Declares the encoder classes and a matching factory for each through two macros, so that the
 * classes differ only in name, base and content type. A factory is built on an encoder info and
 * makes a new encoder for each create call, passing on its own id, the options and the callbacks.
 * The work of an encoder lies in encode for one initial shape, which is declared here and defined
 * in a source file per encoder; the other steps are empty or accept everything. The helper macros
 * are undefined again after use and do not reach files that include this one.
 */
#pragma once

// The six application encoders and their factories.

#include "gnr/AttributeMap.h"
#include "gnr/Callbacks.h"
#include "gnr/EncoderInfo.h"
#include "gnrx/Encoder.h"
#include "gnrx/EncoderFactory.h"

#include <cstddef>
#include <string>

namespace qn {

// Every encoder made by this macro accepts each initial shape in validate and does nothing in
// init, finish and the encode overload for content lists. An encoder must therefore report
// unusable options or callbacks from encode itself, as GeometryEncoder does. CONTENT_TYPE_OVERRIDE
// is expanded where the macro is used, not here, so its definition at that point decides what the
// class gets.
#define QN_DECLARE_ENCODER(Name, Base)                                                                                 \
    class Name : public Base {                                                                                         \
    public:                                                                                                            \
        Name(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks)                      \
            : Base(id, options, callbacks) {}                                                                          \
        void init(gnrx::GenerateContext&) override {}                                                                  \
        bool validate(gnrx::GenerateContext&, std::size_t) const override { return true; }                             \
        void encode(const std::vector<std::shared_ptr<gnrx::Content>>&) override {}                                    \
        void encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) override;                           \
        void finish(gnrx::GenerateContext&) override {}                                                                \
        CONTENT_TYPE_OVERRIDE                                                                                          \
    };

#define CONTENT_TYPE_OVERRIDE
// The override is empty at this point, so GeometryEncoder keeps the content type of its base
// gnrx::GeometryEncoder. The others derive from gnrx::Encoder and take the definition in force
// above them, so moving a declaration can change its type.
QN_DECLARE_ENCODER(GeometryEncoder, gnrx::GeometryEncoder)
#undef CONTENT_TYPE_OVERRIDE
#define CONTENT_TYPE_OVERRIDE                                                                                          \
    gnr::ContentType getContentType() const override {                                                                 \
        return gnr::CT_GEOMETRY;                                                                                       \
    }
QN_DECLARE_ENCODER(RenderEncoder, gnrx::Encoder)
#undef CONTENT_TYPE_OVERRIDE
#define CONTENT_TYPE_OVERRIDE                                                                                          \
    gnr::ContentType getContentType() const override {                                                                 \
        return gnr::CT_SHAPETREE;                                                                                      \
    }
QN_DECLARE_ENCODER(ShapeTreeEncoder, gnrx::Encoder)
#undef CONTENT_TYPE_OVERRIDE
#define CONTENT_TYPE_OVERRIDE                                                                                          \
    gnr::ContentType getContentType() const override {                                                                 \
        return gnr::CT_UNDEFINED;                                                                                      \
    }
QN_DECLARE_ENCODER(ShapeAttributesEncoder, gnrx::Encoder)
QN_DECLARE_ENCODER(ShapeRenderEncoder, gnrx::Encoder)
QN_DECLARE_ENCODER(AttributeUsageEncoder, gnrx::Encoder)
#undef CONTENT_TYPE_OVERRIDE
#undef QN_DECLARE_ENCODER

// F is the factory class, E its encoder. The factory owns the info it is built on.
template <class F, class E> class QNCodecsEncoderFactoryBase : public gnrx::EncoderFactory {
public:
    explicit QNCodecsEncoderFactoryBase(const gnr::EncoderInfo* info) : gnrx::EncoderFactory(info) {}
    // The caller receives a new encoder through a raw pointer; the factory keeps no reference to
    // it.
    gnrx::Encoder* create(const gnr::AttributeMap* options, gnr::Callbacks* callbacks) const override {
        return new E(getID(), options, callbacks);
    }
};

// Pastes the name together, so GeometryEncoder gives GeometryEncoderFactory. The inherited
// constructor takes the encoder info, which is the form registerFactory calls.
#define QN_DECLARE_FACTORY(Name)                                                                                       \
    class Name##Factory : public QNCodecsEncoderFactoryBase<Name##Factory, Name> {                                     \
    public:                                                                                                            \
        using QNCodecsEncoderFactoryBase::QNCodecsEncoderFactoryBase;                                                  \
    };
// A further encoder needs a declaration above, a line here, a definition of its encode and a
// registerFactory call with default options.
QN_DECLARE_FACTORY(GeometryEncoder)
QN_DECLARE_FACTORY(RenderEncoder)
QN_DECLARE_FACTORY(ShapeTreeEncoder)
QN_DECLARE_FACTORY(ShapeAttributesEncoder)
QN_DECLARE_FACTORY(ShapeRenderEncoder)
QN_DECLARE_FACTORY(AttributeUsageEncoder)
#undef QN_DECLARE_FACTORY

} // namespace qn
