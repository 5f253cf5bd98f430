/*
 * Registers a bare test encoder under several encoder infos and checks what the encoder base class
 * derives from them: its attribute lists, its validation of initial shapes and its ID and content
 * type. The infos are built here with chosen mandatory and optional float attributes, plus the
 * real shape buffer info for a string attribute. An encoder finds its info by ID, so the fixture
 * starts the runtime and adds the factories before any of its tests constructs one. The last test
 * needs the opposite state and therefore stays outside the fixture.
 */
#include "CodecsTestSupport.h"

#include "EncoderFactorySingleton.h"
#include "common/EncoderBase.h"
#include "common/EncoderInfos.h"
#include "shapebuffer/ShapeBufferEncoderInfo.h"

#include "gnrx/EncodeOptionsAnnotator.h"
#include "gnrx/EncoderInfoBuilder.h"
#include "gnrx/StatusException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using codecstest::LogCapture;
using codecstest::makeMap;
using codecstest::Owned;

// Adds no behaviour to the base class; it makes the two attribute lists readable so that tests can
// compare them with the info they came from.
class AttributeEncoder : public EncoderBase<AttributeEncoder> {
public:
    using EncoderBase::EncoderBase;
    const common::AttributeList& mandatory() const { return mandatoryAttributes; }
    const common::AttributeList& optional() const { return optionalAttributes; }
};

// Fills the validator parameter of the factory template; no test here requests a validator.
class NoValidator {};

// One factory class serves all four infos, because make takes the function that builds the info as
// a template argument.
class AttributeEncoderFactory : public EncoderFactorySingleton<AttributeEncoderFactory, AttributeEncoder, NoValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
};

struct Declared {
    std::wstring key;
    // False leaves the key without the mandatory flag, and the encoder then lists it as optional.
    bool mandatory;
};

// An info declaring float initial-shape attributes.
common::EncoderInfoPtr attributeInfo(const std::wstring& id, const std::vector<Declared>& declared) {
    gnrx::EncoderInfoBuilder builder;
    builder.setType(gnr::CT_GEOMETRY);
    builder.setID(id);
    builder.setName(id);
    builder.setDescription(id);
    Owned<gnr::AttributeMapBuilder> options(gnr::AttributeMapBuilder::create());
    // Gives the info one default option, which the factory test overrides with true.
    options->setBool(L"unused", false);
    builder.setDefaultOptions(options->createAttributeMap());
    // With nothing declared, the builder is never given an attribute map at all, rather than an
    // empty one.
    if (!declared.empty()) {
        Owned<gnr::AttributeMapBuilder> attributes(gnr::AttributeMapBuilder::create());
        // The value 0.0 matters for its type: it is what makes the encoder list the key as
        // PT_FLOAT.
        for (const Declared& d : declared)
            attributes->setFloat(d.key.c_str(), 0.0);
        builder.setInitialShapeAttributes(attributes->createAttributeMap());
        gnrx::EncodeOptionsAnnotator annotator(builder);
        for (const Declared& d : declared) {
            // All declared keys get the same order; the mandatory flag is the only annotation that
            // differs between them.
            annotator.setOrder(d.key, 1.0);
            if (d.mandatory)
                annotator.flagAsMandatory(d.key);
        }
    }
    return common::EncoderInfoPtr(builder.create());
}

// A named function without parameters, since its address is passed to make as a template argument.
common::EncoderInfoPtr noAttributes() {
    return attributeInfo(L"test.NoAttributes", {});
}
common::EncoderInfoPtr mandatoryAB() {
    return attributeInfo(L"test.MandatoryAB", {{L"/enc/A", true}, {L"/enc/B", true}});
}
// One mandatory and one optional key, so a single info exercises both errors and warnings.
common::EncoderInfoPtr optionalC() {
    return attributeInfo(L"test.OptionalC", {{L"/enc/A", true}, {L"/enc/C", false}});
}

class EncoderBaseTest : public testing::Test {
protected:
    // Runs once before the first test of the suite. The runtime has to be up before factories are
    // added to its manager.
    static void SetUpTestSuite() {
        codecstest::ensureRuntime();
        gnrx::ExtensionManager* manager = gnrx::ExtensionManager::instance();
        manager->addFactory(AttributeEncoderFactory::make<&noAttributes>());
        manager->addFactory(AttributeEncoderFactory::make<&mandatoryAB>());
        manager->addFactory(AttributeEncoderFactory::make<&optionalC>());
        manager->addFactory(AttributeEncoderFactory::make<&common::createShapeBufferEncoderInfo>());
    }

    // Passes null for both pointer arguments, so the tests depend on the ID alone. An ID without a
    // registered factory makes the constructor throw.
    static std::unique_ptr<AttributeEncoder> encoder(const std::wstring& id) {
        return std::make_unique<AttributeEncoder>(id, nullptr, nullptr);
    }
};

using Fill = std::function<void(gnr::AttributeMapBuilder&)>;

// One shape and the exact outcome expected for it. With withMap false the shape has no attribute
// map, and what the attributes function fills in is not used.
struct ValidateCase {
    const char* name;
    const wchar_t* encoderId;
    bool withMap;
    Fill attributes;
    bool expected;
    std::vector<std::wstring> errors;
    std::vector<std::wstring> warnings;
};

TEST_F(EncoderBaseTest, ValidateChecksTheInitialShapeAttributes) {
    // Validation compares counts before it looks at keys. With only A present for MandatoryAB, 2 >
    // 1 gives the count error and no message about B. Problems with mandatory attributes are
    // errors and make the result false, those with optional ones are warnings and leave it as it
    // is. A shape without a map fails without any log record.
    const std::vector<ValidateCase> cases = {
        {"nothing declared, empty map", L"test.NoAttributes", true, [](auto&) {}, true, {}, {}},
        {"no attribute map", L"test.NoAttributes", false, [](auto&) {}, false, {}, {}},
        {"no attribute map, declared", L"test.MandatoryAB", false, [](auto&) {}, false, {}, {}},
        {"all present",
         L"test.MandatoryAB",
         true,
         [](auto& b) {
             b.setFloat(L"/enc/B", 1.0);
             b.setFloat(L"/enc/A", 2.0);
         },
         true,
         {},
         {}},
        {"B missing",
         L"test.MandatoryAB",
         true,
         [](auto& b) {
             b.setFloat(L"/enc/A", 1.0);
             // An undeclared key that brings the count to 2. The count check passes (2 > 2 is
             // false), and the missing B is reported by name.
             b.setFloat(L"/enc/C", 2.0);
         },
         false,
         {L"test.MandatoryAB: mandatory initial shape attribute '/enc/B' is missing."},
         {}},
        {"A a string",
         L"test.MandatoryAB",
         true,
         [](auto& b) {
             b.setFloat(L"/enc/B", 1.0);
             // Both keys exist, so count and presence are fine and the string type is the one
             // thing left to object to.
             b.setString(L"/enc/A", L"text");
         },
         false,
         {L"test.MandatoryAB: type mismatch for mandatory initial shape attribute '/enc/A'"},
         {}},
        {"one attribute",
         L"test.MandatoryAB",
         true,
         [](auto& b) { b.setFloat(L"/enc/A", 1.0); },
         false,
         {L"test.MandatoryAB: initial shape attributes: mandatory attribute count mismatch (mandatory 2 > available "
          L"1)!"},
         {}},
        {"optional missing",
         L"test.OptionalC",
         true,
         [](auto& b) {
             b.setFloat(L"/enc/A", 1.0);
             // Keeps the map at two entries, as many as the info declares, while C itself is
             // absent; the result is the warning by key, not the one about counts.
             b.setFloat(L"/enc/X", 1.0);
         },
         true,
         {},
         {L"test.OptionalC: optional initial shape attribute '/enc/C' is missing."}},
        {"optional count",
         L"test.OptionalC",
         true,
         [](auto&) {},
         false,
         {L"test.OptionalC: initial shape attributes: mandatory attribute count mismatch (mandatory 1 > available 0)!"},
         {L"test.OptionalC: initial shape attributes: optional attribute count mismatch (optional 1 > available 0)!"}},
        {"optional type",
         L"test.OptionalC",
         true,
         [](auto& b) {
             b.setFloat(L"/enc/A", 1.0);
             b.setBool(L"/enc/C", true);
         },
         true,
         {},
         {L"test.OptionalC: type mismatch for optional initial shape attribute '/enc/C'"}},
    };
    for (const ValidateCase& c : cases) {
        const auto map = makeMap(c.attributes);
        // The map, the shape and this mapless shape are declared before the context that is given
        // their addresses, so they outlive it.
        codecstest::MaplessShape mapless;
        const auto shape = c.withMap ? codecstest::makeShape(map.get()) : Owned<const gnr::InitialShape>();
        codecstest::ShapesContext context({c.withMap ? shape.get() : &mapless});
        const auto subject = encoder(c.encoderId);
        // Opened after the encoder is constructed, so that the capture covers the validation
        // alone.
        LogCapture log;
        EXPECT_EQ(subject->validate(context, 0), c.expected) << c.name;
        EXPECT_EQ(log.messages(gnr::LOG_ERROR), c.errors) << c.name;
        EXPECT_EQ(log.messages(gnr::LOG_WARNING), c.warnings) << c.name;
    }
}

TEST_F(EncoderBaseTest, AttributeListsComeFromTheInfo) {
    const auto ab = encoder(L"test.MandatoryAB");
    // A copy, because the accessor returns a const reference and the list is sorted to make the
    // comparison independent of its order.
    common::AttributeList mandatory = ab->mandatory();
    std::sort(mandatory.begin(), mandatory.end());
    EXPECT_EQ(mandatory, (common::AttributeList{{L"/enc/A", gnr::Attributable::PT_FLOAT},
                                                {L"/enc/B", gnr::Attributable::PT_FLOAT}}));
    EXPECT_TRUE(ab->optional().empty());
    // The real info declares a string attribute without the mandatory flag, so type and list both
    // have to follow the info and not the float setup used above.
    const auto layered = encoder(common::SHAPEBUFFER_ENCODER_ID);
    EXPECT_TRUE(layered->mandatory().empty());
    EXPECT_EQ(layered->optional(), (common::AttributeList{{L"/enc/layerUID", gnr::Attributable::PT_STRING}}));
}

TEST_F(EncoderBaseTest, FactoryCreatesItsEncoderThroughTheManager) {
    const auto options = makeMap([](auto& b) { b.setBool(L"unused", true); });
    codecstest::RecordingCallbacks callbacks;
    const auto created =
        gnrx::ExtensionManager::instance()->createEncoder(L"test.OptionalC", options.get(), &callbacks);
    ASSERT_NE(created, nullptr);
    // The manager returns a general encoder pointer; the cast shows that the factory made this
    // concrete class.
    const auto* typed = dynamic_cast<const AttributeEncoder*>(created.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->getID(), L"test.OptionalC");
    // OptionalC declares A as mandatory and C as optional, hence one entry.
    EXPECT_EQ(typed->mandatory().size(), 1u);
    EXPECT_EQ(typed->getContentType(), gnr::CT_GEOMETRY);
}

TEST_F(EncoderBaseTest, UnknownIdFailsConstruction) {
    try {
        // The constructor is expected to throw, so the next line is reached only if the unknown ID
        // was accepted.
        encoder(L"test.Unregistered");
        ADD_FAILURE() << "no exception";
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_ENCODER_NOT_FOUND);
    }
}

// Before start-up the runtime has no infos to give: status 34. A child process, where the
// runtime never ran.
TEST(EncoderBaseBeforeStartup, FailsWithNotInitialized) {
    // In this style the child starts the test binary anew and runs just this test, so the
    // fixture's set-up has not happened there. A plain fork would inherit a runtime that earlier
    // tests had already started.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int status = -1;
            try {
                // If construction succeeds, status stays at -1 and the child exits with 1, which
                // fails the test just as a wrong status does.
                AttributeEncoder subject(L"test.NoAttributes", nullptr, nullptr);
            } catch (const gnrx::StatusException& e) {
                status = e.getStatus();
            }
            std::exit(status == gnr::STATUS_NOT_INITIALIZED ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
