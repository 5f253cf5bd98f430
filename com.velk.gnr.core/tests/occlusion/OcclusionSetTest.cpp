// The public occlusion set: creation, disposal by handle and its XML description.
#include "OcclusionTestSupport.h"

#include "occlusion/OcclusionSetImpl.h"

#include "gnr/OcclusionSet.h"
#include "gnrtest/LogRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

// The set is released through its own destroy() instead of delete. unique_ptr doesn't call the
// deleter for a null pointer, so a failed creation needs no extra check here.
struct Destroy {
    void operator()(gnr::OcclusionSet* set) const { set->destroy(); }
};
using SetPtr = std::unique_ptr<gnr::OcclusionSet, Destroy>;

SetPtr create() {
    // Starting from an error value means that a create() which left the status untouched would be
    // noticed.
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    SetPtr set(gnr::OcclusionSet::create(&status));
    EXPECT_EQ(status, gnr::STATUS_OK);
    return set;
}

core::InterOccluder& occluderOf(gnr::OcclusionSet& set) {
    // A cast of a reference throws std::bad_cast if the set is of another type, so no null check
    // is needed.
    return dynamic_cast<core::OcclusionSetImpl&>(set).getInterOccluder();
}

std::uint64_t addBox(gnr::OcclusionSet& set, const std::string& name) {
    // Every entry is the same unit box at the same place; these tests tell entries apart by name
    // and handle only. The mesh itself lives just until the return.
    const auto mesh = occltest::boxMesh({0, 0, 0, 1, 1, 1});
    return occluderOf(set).addShapeTree({{mesh.get()}}, {util::Matrixf::identity()}, {util::Matrixf::identity()}, {0.0},
                                        {std::make_shared<const std::wstring>()}, {0, 0, 0}, name);
}

std::string xml(const gnr::OcclusionSet& set) {
    // The first call, with size 0, asks for the space needed and the second fills it. The size
    // includes the terminating zero, which the final resize drops so that the result compares
    // equal to a plain string.
    size_t size = 0;
    set.toXML(nullptr, &size);
    std::string text(size, '\0');
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    set.toXML(text.data(), &size, &status);
    EXPECT_EQ(status, gnr::STATUS_OK);
    text.resize(size - 1);
    return text;
}

TEST(OcclusionSet, EmptySetDescriptionAndTheBufferProtocol) {
    const SetPtr set = create();
    const std::string expected = "<OcclusionSet>\n\t<attribute key=\"entriesCount\" value=\"0\" type=\"int\"/>"
                                 "\n</OcclusionSet>";
    EXPECT_EQ(xml(*set), expected);

    // Size 0 writes nothing and tells the size needed.
    char buffer[256];
    // A known filler shows whether the call with size 0 touched the buffer.
    std::fill(std::begin(buffer), std::end(buffer), 'x');
    size_t size = 0;
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    set->toXML(buffer, &size, &status);
    EXPECT_EQ(size, expected.size() + 1);
    EXPECT_EQ(buffer[0], 'x');
    // One byte short: the text without its last character, and status 26.
    size = expected.size();
    // The size counts the terminating zero, so room for n bytes holds n - 1 characters. The call
    // then replaces the size with the full need, n + 1, as it did above.
    set->toXML(buffer, &size, &status);
    EXPECT_EQ(status, gnr::STATUS_STRING_TRUNCATED);
    EXPECT_EQ(std::string(buffer), expected.substr(0, expected.size() - 1));
    EXPECT_EQ(size, expected.size() + 1);
    // A null size pointer fails as for every object.
    set->toXML(buffer, nullptr, &status);
    EXPECT_NE(status, gnr::STATUS_OK);
}

TEST(OcclusionSet, EntriesAreListedWithEscapedUTF8NamesAndWellFormed) {
    const SetPtr set = create();
    const std::uint64_t a = addBox(*set, "a&b<c>\"d'e");
    // The literal is split because a hex escape takes in every hex digit that follows: without the
    // break, the e would become part of \x9f.
    const std::uint64_t b = addBox(*set, "Stra\xc3\x9f"
                                         "e \xe2\x82\xac");
    const std::string text = xml(*set);
    EXPECT_THAT(text, testing::HasSubstr("\n\t<attribute key=\"entriesCount\" value=\"2\" type=\"int\"/>"));
    EXPECT_THAT(text,
                testing::HasSubstr("\n<entry>\n\t<attribute key=\"name\" value=\"a&amp;b&lt;c&gt;&quot;d&apos;e\" "
                                   "type=\"str\"/>\n\t<attribute key=\"handle\" value=\"" +
                                   std::to_string(a) + "\" type=\"int64\"/>\n</entry>"));
    EXPECT_THAT(text, testing::HasSubstr("value=\"Stra\xc3\x9f"
                                         "e \xe2\x82\xac\" type=\"str\""));
    EXPECT_THAT(text, testing::HasSubstr("value=\"" + std::to_string(b) + "\" type=\"int64\""));

    // The check for well-formed XML runs only where xmllint is installed; elsewhere the substring
    // checks have to do.
    if (std::system("command -v xmllint > /dev/null 2>&1") == 0) {
        const std::string path = testing::TempDir() + "occlusion-set.xml";
        std::ofstream(path) << text;
        EXPECT_EQ(std::system(("xmllint --noout " + path).c_str()), 0);
        std::remove(path.c_str());
    }
}

TEST(OcclusionSet, HandlesAreUniqueAcrossSetsAndDisposalLogsUnknownOnes) {
    const SetPtr first = create();
    const SetPtr second(gnr::OcclusionSet::create(nullptr)); // no status pointer: still made
    ASSERT_NE(second, nullptr);
    const std::uint64_t a = addBox(*first, "a");
    const std::uint64_t b = addBox(*second, "b");
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);

    gnrtest::ScopedLogRecorder log(gnr::LOG_ERROR);
    // Handle 0 is skipped without a message, on the first call as well as on the second, when a is
    // already gone.
    const gnr::OcclusionSet::Handle handles[] = {0, a};
    EXPECT_EQ(first->dispose(handles, 2), gnr::STATUS_OK);
    EXPECT_TRUE(log.lines(gnr::LOG_ERROR).empty());
    EXPECT_EQ(first->dispose(handles, 2), gnr::STATUS_OK); // twice: logged the second time
    EXPECT_EQ(first->dispose(&b, 1), gnr::STATUS_OK);      // another set's handle: logged, kept
    // An unknown handle is logged but does not turn the status into an error. The two lines stand
    // in call order: a from its second disposal, then b, which belongs to the other set.
    EXPECT_THAT(log.lines(gnr::LOG_ERROR),
                testing::ElementsAre(L"InterOccluder::dispose() : illegal handle " + std::to_wstring(a) + L"!",
                                     L"InterOccluder::dispose() : illegal handle " + std::to_wstring(b) + L"!"));
    // Since handles differ between sets, passing b to the wrong set could not hit an entry there,
    // and its own set still holds it.
    EXPECT_EQ(occluderOf(*second).entryCount(), 1u);

    // Null handles with a count: refused, nothing changes; with count 0 fine.
    EXPECT_EQ(second->dispose(nullptr, 3), gnr::STATUS_ILLEGAL_VALUE);
    EXPECT_EQ(second->dispose(nullptr, 0), gnr::STATUS_OK);
    EXPECT_EQ(occluderOf(*second).entryCount(), 1u);
}

} // namespace
