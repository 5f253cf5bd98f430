// The content, geometry and generate-context bases that extensions derive from, the bounding
// box's copy, and the writer of nested object XML.
#include "xml/ObjectXML.h"

#include "gnrx/BoundingBox.h"
#include "gnrx/GenerateContext.h"
#include "gnrx/Geometry.h"

#include "gnrtest/TestGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

namespace {

// Writes the protected members of the base directly. The pointers are made-up addresses that tests
// only compare; none points to an object, so nothing may dereference them.
class TestContext final : public gnrx::GenerateContext {
public:
    TestContext() = default;
    // With a count of 3 the shapes are 0x1000, 0x1010 and 0x1020 and the handles 100, 101 and 102,
    // so an accessor that is off by one entry answers a visibly different value.
    TestContext(std::size_t count, gnr::Callbacks* callbacks, const gnr::Cache* cache) {
        for (std::size_t i = 0; i < count; ++i) {
            mInitialShapes.push_back(reinterpret_cast<const gnrx::InitialShape*>(0x1000 + i * 16));
            mOcclusionHandles.push_back(100 + i);
            // The two arguments build a set of i equal pointers: set 0 is empty and set 2 holds
            // 0x2020 twice. The differing sizes show which set an accessor picked.
            mOcclusionSets.emplace_back(i, reinterpret_cast<const gnr::OcclusionSet*>(0x2000 + i * 16));
        }
        mCallbacks = callbacks;
        mCache = cache;
    }
};

TEST(GenerateContextBase, EmptyContextHasNoShapesAndNoPointers) {
    // The default constructor assigns nothing, so the null pointers and the zero count come from
    // the base itself.
    TestContext context;
    EXPECT_EQ(context.getInitialShapeCount(), 0u);
    EXPECT_EQ(context.getCallbacks(), nullptr);
    EXPECT_EQ(context.getCache(), nullptr);
}

TEST(GenerateContextBase, AccessorsAnswerTheEntryAtTheIndex) {
    auto* callbacks = reinterpret_cast<gnr::Callbacks*>(0x3000);
    const auto* cache = reinterpret_cast<const gnr::Cache*>(0x4000);
    TestContext context(3, callbacks, cache);
    EXPECT_EQ(context.getInitialShapeCount(), 3u);
    EXPECT_EQ(context.getInitialShape(2), reinterpret_cast<const gnrx::InitialShape*>(0x1020));
    EXPECT_EQ(context.getOcclusionHandle(1), 101u);
    EXPECT_EQ(context.getOcclusionSets(0).size(), 0u);
    ASSERT_EQ(context.getOcclusionSets(2).size(), 2u);
    EXPECT_EQ(context.getOcclusionSets(2)[1], reinterpret_cast<const gnr::OcclusionSet*>(0x2020));
    EXPECT_EQ(context.getCallbacks(), callbacks);
    EXPECT_EQ(context.getCache(), cache);
}

using gnrtest::TestGeometry;

TEST(GeometryBase, SharesItsUriAndStartsWithoutMeshes) {
    // The local pointer stays alive throughout, so its use count shows each reference that the
    // geometry takes or gives back.
    const gnrx::URIPtr uri = gnrx::URI::create(L"file:/tmp/a.obj");
    {
        const std::shared_ptr<gnrx::Content> content = std::make_shared<TestGeometry>(uri);
        const auto* geometry = dynamic_cast<const gnrx::Geometry*>(content.get());
        // Ends the test here on a failed cast, because the lines below dereference the pointer.
        ASSERT_NE(geometry, nullptr);
        EXPECT_EQ(uri.use_count(), 2); // the geometry holds one reference
        const gnrx::URIPtr answered = geometry->getURI();
        EXPECT_EQ(answered.get(), uri.get());
        // The three holders are the local pointer, the geometry's member and the answer just
        // received.
        EXPECT_EQ(uri.use_count(), 3);
        EXPECT_TRUE(geometry->getMeshes().empty());
    }
    EXPECT_EQ(uri.use_count(), 1); // destroyed through the content base, the reference is released
}

TEST(BoundingBoxCopy, CopyAndAssignmentAreIndependentOfTheSource) {
    const double lo[3] = {-1, -2, -3};
    const double hi[3] = {1, 2, 3};
    gnrx::BoundingBox source(lo, hi);
    gnrx::BoundingBox copy(source);
    // The point lies beyond the old maximum on each axis, so it becomes the new maximum of the
    // copy. A shared corner array would show 10, 20, 30 in the source as well.
    copy.add(10, 20, 30);
    EXPECT_EQ(copy.getMax(), (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(source.getMax(), (std::vector<double>{1, 2, 3}));
    gnrx::BoundingBox assigned;
    assigned = source;
    assigned.translate({1, 1, 1});
    EXPECT_EQ(assigned.getMax(), (std::vector<double>{2, 3, 4}));
    EXPECT_EQ(source.getMin(), (std::vector<double>{-1, -2, -3}));
}

// Delivers a text of a chosen length by the buffer protocol and counts how often it was asked.
class LongXML final : public gnr::Object {
public:
    // The length must be at least 1, since front() and back() need a character to overwrite.
    explicit LongXML(std::size_t length) : mText(length, 'x') {
        mText.front() = '<';
        mText.back() = '>';
    }
    const char* toXML(char* buffer, size_t* bufferSize, gnr::Status* status) const override {
        ++calls;
        const std::size_t capacity = *bufferSize;
        // With a capacity of 0 the buffer is not touched, so a caller may pass null to ask for the
        // size alone.
        if (capacity != 0) {
            // One byte is kept back for the terminating zero: a capacity of 8192 takes at most
            // 8191 characters.
            const std::size_t n = std::min(capacity - 1, mText.size());
            std::copy_n(mText.data(), n, buffer);
            buffer[n] = '\0';
        }
        *bufferSize = mText.size() + 1;
        // The capacity has to exceed the text length because of the zero: 8192 is enough for 8191
        // characters, but not for 8192.
        if (status != nullptr)
            *status = capacity > mText.size() ? gnr::STATUS_OK : gnr::STATUS_STRING_TRUNCATED;
        return buffer;
    }
    std::string mText;
    // Mutable because toXML is const and still has to count its calls.
    mutable int calls = 0;
};

TEST(WriteObjectXML, AsksOnceMoreOnlyWhenTheFirstBufferIsTooSmall) {
    struct Case {
        std::size_t length;
        int calls;
    };
    // 8191 characters and the zero fill the first buffer exactly.
    for (const Case c : {Case{10, 1}, Case{8191, 1}, Case{8192, 2}, Case{20000, 2}}) {
        SCOPED_TRACE(c.length);
        LongXML object(c.length);
        std::ostringstream out;
        util::writeObjectXML(out, object);
        // The text must arrive whole and once: a truncated first attempt may not reach the stream
        // ahead of the second.
        EXPECT_EQ(out.str(), object.mText);
        EXPECT_EQ(object.calls, c.calls);
    }
}

} // namespace
