#include "CodecsTestSupport.h"

#include "common/EncoderUtils.h"

#include "gnr/Version.h"
#include "gnrx/BoundingBox.h"
#include "gnrx/EncoderInfoBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using codecstest::makeMap;
using codecstest::Owned;

TEST(EncoderUtils, OutputFileNames) {
    gnrx::DefaultNamePreparator names;
    // All calls below share this namespace, which remembers the names it has given out. Moving a
    // call can therefore change the result of a later one.
    const auto space = names.newNamespace();
    // Mode 0 appends the delimiter and the number, mode 1 the delimiter and the suffix, and mode 2
    // neither of them.
    EXPECT_EQ(common::makeOutputFileName(L"model", L".obj", 0, 12, nullptr, names, space), L"model_12.obj");
    EXPECT_EQ(common::makeOutputFileName(L"model", L".obj", 1, 0, L"parcel7", names, space), L"model_parcel7.obj");
    // Mode 2 ignores both the number 5 and the suffix. This call also takes the name model.obj,
    // which the repeated request further down relies on.
    EXPECT_EQ(common::makeOutputFileName(L"model", L".obj", 2, 5, L"ignored", names, space), L"model.obj");
    // A null extension adds nothing to the name.
    EXPECT_EQ(common::makeOutputFileName(L"plain", nullptr, 2, 0, nullptr, names, space), L"plain");
    // Mode 1 without a suffix appends the delimiter alone.
    EXPECT_EQ(common::makeOutputFileName(L"lone", L".obj", 1, 0, nullptr, names, space), L"lone_.obj");

    // The name is already taken in this namespace, so another one comes back. The test leaves its
    // exact form open and requires just that the extension stays at the end.
    const std::wstring again = common::makeOutputFileName(L"model", L".obj", 2, 0, nullptr, names, space);
    EXPECT_NE(again, L"model.obj");
    EXPECT_EQ(again.substr(again.size() - 4), L".obj");

    // A suffix with separators still gives one legal file name.
    const std::wstring escaped = common::makeOutputFileName(L"m", L".obj", 1, 0, L"../up/x", names, space);
    EXPECT_EQ(escaped.find(L'/'), std::wstring::npos) << escaped;
    EXPECT_NE(escaped.substr(0, 2), L"..") << escaped;
    EXPECT_EQ(escaped.substr(escaped.size() - 4), L".obj");
}

// A preparator whose box is fixed.
class BoxPreparator : public gnrx::EncodePreparator {
public:
    explicit BoxPreparator(gnrx::BoundingBox box) : mBox(std::move(box)) {}
    // The adding functions do nothing, so the box stays as it was constructed, whatever is added.
    void addInitialShape(gnr::Cache*, const gnrx::InitialShape&, std::size_t) override {}
    void addShape(gnr::Cache*, const std::shared_ptr<gnrx::Shape>&, const gnr::AttributeMap*,
                  const std::shared_ptr<gnrx::Reports>&) override {}
    void fetchFinalizedInstances(std::vector<FinalizedInstance>&, const PreparationFlags&,
                                 gnr::SimpleOutputCallbacks*) override {}
    void getBoundingBox(gnrx::BoundingBox& box) const override { box = mBox; }
    std::uint64_t getTotal(bool) const override { return 0; }
    void clear() override {}

private:
    gnrx::BoundingBox mBox;
};

std::array<double, 3> offset(const gnrx::GenerateContext* context, std::size_t index, int mode,
                             const std::shared_ptr<gnrx::EncodePreparator>& preparator) {
    // Filled with -1 so that a result of {0, 0, 0} proves that computeOffset wrote the point and
    // did not merely leave it alone.
    std::array<double, 3> point{-1.0, -1.0, -1.0};
    common::computeOffset(context, index, mode, preparator, point.data());
    return point;
}

TEST(EncoderUtils, OffsetReferencePoints) {
    codecstest::ensureRuntime();
    const double min[3] = {0.0, 0.0, 0.0};
    const double max[3] = {2.0, 4.0, 6.0};
    // The box spans 0 to 2, 0 to 4 and 0 to 6. Its centre is {1, 2, 3}, and the centre of its
    // bottom is {1, 0, 3}, with y pointing up.
    const auto boxed = std::make_shared<BoxPreparator>(gnrx::BoundingBox(min, max));
    const auto empty = std::make_shared<BoxPreparator>(gnrx::BoundingBox());
    const auto attributes = makeMap([](gnr::AttributeMapBuilder&) {});
    const auto shape = codecstest::makeShape(attributes.get(), 2.0, 4.0, 2.0);
    codecstest::ShapesContext context({shape.get()});

    using Point = std::array<double, 3>;
    // Mode 3 takes its point from a shape of the context. Without a context the result is zero,
    // even though a box is available.
    EXPECT_EQ(offset(nullptr, 0, 3, boxed), (Point{0, 0, 0}));
    // Modes outside 1 to 4 give zero, shown here with 7, 0 and -1.
    EXPECT_EQ(offset(&context, 0, 7, boxed), (Point{0, 0, 0}));
    EXPECT_EQ(offset(&context, 0, 0, boxed), (Point{0, 0, 0}));
    EXPECT_EQ(offset(&context, 0, -1, boxed), (Point{0, 0, 0}));
    // Modes 1 and 2 use the preparator's box alone, so they work without a context.
    EXPECT_EQ(offset(nullptr, 0, 1, boxed), (Point{1, 2, 3}));
    EXPECT_EQ(offset(nullptr, 0, 2, boxed), (Point{1, 0, 3}));
    EXPECT_EQ(offset(nullptr, 0, 2, empty), (Point{0, 0, 0})); // nothing added yet
    EXPECT_EQ(offset(nullptr, 0, 2, nullptr), (Point{0, 0, 0}));
    // Modes 3 and 4 use the shape at the given index and need no preparator. For this shape both
    // give the same point.
    EXPECT_EQ(offset(&context, 0, 3, nullptr), (Point{3, 0, 5}));
    EXPECT_EQ(offset(&context, 0, 4, nullptr), (Point{3, 0, 5}));
}

TEST(EncoderUtils, ApplicationString) {
    const gnr::Version* version = gnr::getVersion();
    // The expected text is put together from the running library's version data, so a new version
    // does not break the test.
    EXPECT_EQ(common::getApplicationString(L"A"),
              std::wstring(L"A (based on ") + version->fullNameW + L", build date: " + version->buildDateW + L")");
}

TEST(EncoderUtils, FindAnnotationGivesTheFirstOfItsName) {
    gnrx::EncoderInfoBuilder builder;
    builder.setID(L"test.Annotations");
    builder.setName(L"Annotations");
    builder.setDescription(L"Annotations");
    builder.setType(gnr::CT_GEOMETRY);
    Owned<gnr::AttributeMapBuilder> options(gnr::AttributeMapBuilder::create());
    options->setFloat(L"twice", 1.0);
    options->setFloat(L"bare", 1.0);
    builder.setDefaultOptions(options->createAttributeMap());
    {
        // The inner block ends the annotator's life before builder.create() makes the info.
        gnrx::EncodeOptionsAnnotator annotator(builder);
        annotator.setLabel(L"twice", L"Twice");
        annotator.setOrder(L"twice", 1.0);
        // A second annotation of the same name on the same key. The lookup below has to return the
        // earlier one, with the value 1.0.
        annotator.setOrder(L"twice", 2.0);
    }
    const Owned<const gnr::EncoderInfo> info(builder.create());

    // Null is the answer in three different situations: a known key without annotations, an
    // unknown key, and an annotated key that lacks the requested name.
    EXPECT_EQ(common::findAnnotation(*info, L"bare", L"@Order"), nullptr);
    EXPECT_EQ(common::findAnnotation(*info, L"unknown", L"@Order"), nullptr);
    EXPECT_EQ(common::findAnnotation(*info, L"twice", L"@Range"), nullptr);
    const gnr::Annotation* order = common::findAnnotation(*info, L"twice", L"@Order");
    ASSERT_NE(order, nullptr);
    ASSERT_EQ(order->getArgumentCount(), 1u);
    EXPECT_EQ(order->getArgument(0)->getFloat(), 1.0);
}

TEST(EncoderUtils, ForwardReportsInStoredOrder) {
    auto key = [](const wchar_t* text) { return std::make_shared<const std::wstring>(text); };
    auto reports = std::make_shared<gnrx::Reports>();
    // The lists are filled as strings, floats, bools, and f2 goes in before f1, so that the
    // expected order cannot come from the order of filling or from sorting by key.
    reports->strings.emplace_back(key(L"s"), std::make_shared<const std::wstring>(L"text"));
    reports->floats.emplace_back(key(L"f2"), 2.5);
    reports->floats.emplace_back(key(L"f1"), 1.5);
    reports->bools.emplace_back(key(L"b"), true);

    codecstest::RecordingCallbacks callbacks;
    common::forwardReports(callbacks, reports, 4, 17);
    // Bools are forwarded first, then floats, then strings, and within a list the stored order
    // holds, so f2 stays ahead of f1. The numbers 4 and 17 accompany each report.
    EXPECT_EQ(callbacks.reports, (std::vector<std::wstring>{L"4/17 b: bool true", L"4/17 f2: float 2.500000",
                                                            L"4/17 f1: float 1.500000", L"4/17 s: string text"}));
    // Null reports are accepted and forward nothing, so the count stays at the four recorded
    // before.
    common::forwardReports(callbacks, nullptr, 4, 17);
    EXPECT_EQ(callbacks.reports.size(), 4u);
}

TEST(EncoderUtils, StatusDescriptionIsWide) {
    EXPECT_EQ(common::getStatusDescription(gnr::STATUS_COULD_NOT_OPEN_FILE), L"Could not open file.");
}

} // namespace
