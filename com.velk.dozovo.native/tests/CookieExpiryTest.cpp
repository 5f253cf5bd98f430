#include "Cookies.h"
#include "Renderer.h"

#include <gtest/gtest.h>

namespace {

TEST(DozovoCookieExpiry, ReadsTheDateFormatInUTC) {
    const struct {
        const char* text;
        bool readable;
        long long seconds;
        int weekday;
    } cases[] = {
        {"Date: Wed, 19 10 2022 07:28:00 GMT", true, 1666164480, 3},
        {"Date: Wednesday, 19 10 2022 07:28:00 GMT", true, 1666164480, 3},
        {"Date: Sun, 01 01 1970 00:00:00 GMT", true, 0, 4}, // the weekday read is replaced by the date's
        {"Date: Wed, 19 Oct 2022 07:28:00 GMT", false, 0, 0},
        {"Date: Wed, 31 02 2022 07:28:00 GMT", false, 0, 0},
        {"Wed, 19 10 2022 07:28:00 GMT", false, 0, 0},
        {"Date: Wed, 19 10 2022 07:28 GMT", false, 0, 0},
        {"Date: Xyz, 19 10 2022 07:28:00 GMT", false, 0, 0},
    };
    for (const auto& c : cases) {
        const auto e = dozovo::parseCookieExpiry(c.text);
        ASSERT_EQ(e.has_value(), c.readable) << c.text;
        if (e) {
            EXPECT_EQ(static_cast<long long>(e->seconds), c.seconds) << c.text;
            EXPECT_EQ(e->calendar.tm_wday, c.weekday) << c.text;
        }
    }
    const auto e = dozovo::parseCookieExpiry("Date: Wed, 19 10 2022 07:28:00 GMT");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->calendar.tm_year + 1900, 2022);
    EXPECT_EQ(e->calendar.tm_mon + 1, 10);
    EXPECT_EQ(e->calendar.tm_mday, 19);
    EXPECT_EQ(e->calendar.tm_hour, 7);
    EXPECT_EQ(e->calendar.tm_min, 28);
}

class EchoContext : public dozovo::ScriptContext {
public:
    Result Eval(const std::string& code, const std::string&, int) override { return {false, code}; }
};

TEST(DozovoRenderer, AnswersOnlyEvaluationsAndCopiesTheKeyBack) {
    dozovo::Renderer renderer;
    EchoContext context;
    browserengine::EvaluationRequest request;
    request.key = 0x0123456789ABCDEFull;
    request.script = "return 'a';";
    const auto reply = renderer.OnProcessMessageReceived(&context, request);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->name, "evaljs");
    EXPECT_EQ(reply->key, request.key);
    EXPECT_EQ(reply->text, "JSON.stringify((function() {return 'a';}()))");
    EXPECT_EQ(reply->status, 0);
    request.name = "other";
    EXPECT_FALSE(renderer.OnProcessMessageReceived(&context, request));
    EXPECT_EQ(renderer.GetRenderProcessHandler(), &renderer);
    std::vector<dozovo::SchemeRegistration> schemes;
    dozovo::Unknown().OnRegisterCustomSchemes(schemes);
    ASSERT_EQ(schemes.size(), 1u);
    EXPECT_EQ(schemes[0].scheme, "https");
    EXPECT_EQ(schemes[0].options, 9);
}

} // namespace
