/*
 * Checks how an object's XML reaches the caller, both through a caller-supplied buffer and as a
 * std::string. A small object with a fixed text stands behind the tests: `toXMLDocument` must put
 * the XML declaration in front of that text, and `objectToXML` must return the text alone. The
 * buffer tests pass the capacity in through the size pointer and read the required size back from
 * the same variable.
 */
#include "../log/LogTestSupport.h"

#include "gnr/Object.h"
#include "gnrtest/OwnedObject.h"
#include "gnrx/GNRUtils.h"
#include "support/BufferProtocol.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// An API object whose XML is a given text.
class TextObject : public gnr::Object {
public:
    explicit TextObject(std::string text) : mText(std::move(text)) {}
    // `bufferSize` is read as the capacity and overwritten with the size needed, so a caller must
    // set it again before each call. The status pointer may be null.
    const char* toXML(char* buffer, size_t* bufferSize, gnr::Status* status) const override {
        const gnr::Status s = util::copyToBuffer(mText, buffer, bufferSize);
        if (status != nullptr)
            *status = s;
        return buffer;
    }

private:
    std::string mText;
};

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";

} // namespace

TEST(Object, ToXMLDocumentFollowsTheBufferProtocol) {
    const gnrtest::Owned<gnr::Object> object(new TextObject("<a/>"));
    const std::string document = kDeclaration + "<a/>";
    const size_t length = document.size();

    struct Case {
        size_t capacity;
        std::string arrives;
        gnr::Status status;
    };
    // The terminator counts towards the capacity. With `length` bytes the last character is lost,
    // and one more byte makes the document fit.
    const std::vector<Case> cases = {
        {0, "", gnr::STATUS_STRING_TRUNCATED},
        {1, "", gnr::STATUS_STRING_TRUNCATED},
        {length, document.substr(0, length - 1), gnr::STATUS_STRING_TRUNCATED},
        {length + 1, document, gnr::STATUS_OK},
        {length + 5, document, gnr::STATUS_OK},
    };
    for (const auto& c : cases) {
        // Exactly `capacity` bytes, so AddressSanitizer sees any write past them.
        std::unique_ptr<char[]> buffer(c.capacity != 0 ? new char[c.capacity] : nullptr);
        // The filler makes a missing terminator visible, since fresh memory might happen to
        // contain zeros.
        if (c.capacity != 0)
            std::fill_n(buffer.get(), c.capacity, 'X');
        size_t size = c.capacity;
        gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
        EXPECT_EQ(object->toXMLDocument(buffer.get(), &size, &status), buffer.get());
        EXPECT_EQ(size, length + 1) << c.capacity;
        EXPECT_EQ(status, c.status) << c.capacity;
        if (c.capacity != 0) {
            EXPECT_EQ(std::string(buffer.get()), c.arrives) << c.capacity;
            // The last byte must be zero even when the text ends earlier: at length + 5 the
            // terminator is at index length, yet the 'X' at index length + 4 must be gone too.
            EXPECT_EQ(buffer[c.capacity - 1], '\0');
        }
    }
}

// With no size pointer there is no capacity to honour, so the call must return the null buffer,
// set the status and log one error instead of letting the exception out.
TEST(Object, ToXMLDocumentReportsBadArgumentsThroughItsStatus) {
    gnr::setLogLevel(gnr::LOG_TRACE);
    logtest::RecordingHandler handler({gnr::LOG_ERROR});
    logtest::Registration registration(&handler);
    const gnrtest::Owned<gnr::Object> object(new TextObject("<a/>"));
    gnr::Status status = gnr::STATUS_OK;
    EXPECT_EQ(object->toXMLDocument(nullptr, nullptr, &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_UNSPECIFIED_ERROR);
    ASSERT_EQ(handler.records().size(), 1u);
    EXPECT_EQ(handler.records()[0].first,
              L"gnr::Object::toXMLDocument failed, exception caught: 'buffer size pointer is null'");
}

TEST(Object, ObjectToXMLReturnsTextsOfAnyLength) {
    // 3 + 4993 + 4 characters make 5000.
    const std::string longText = "<x>" + std::string(4993, 'y') + "</x>";
    ASSERT_EQ(longText.size(), 5000u);
    const gnrtest::Owned<gnr::Object> object(new TextObject(longText));
    EXPECT_EQ(gnrx::GNRUtils::objectToXML(object.get()), longText);
    // With its terminator this text takes exactly 4096 bytes, so an off-by-one at that boundary
    // would drop or add a character.
    const gnrtest::Owned<gnr::Object> exact(new TextObject(std::string(4095, 'z')));
    EXPECT_EQ(gnrx::GNRUtils::objectToXML(exact.get()), std::string(4095, 'z'));

    try {
        gnrx::GNRUtils::objectToXML(nullptr);
        // Reached only if the call returns without throwing.
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "object pointer is not valid");
    }
}
