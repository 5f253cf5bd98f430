#include "obj/SimpleOutputCallbackOStream.h"

#include "RecordingCallbacks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using objtest::RecordingCallbacks;
constexpr std::size_t CAPACITY = 8388607;

struct Fixture : ::testing::Test {
    RecordingCallbacks callbacks;
    std::uint64_t handle = 0;
    void SetUp() override {
        handle = callbacks.open(L"test", gnr::CT_GEOMETRY, L"out.obj", gnr::SimpleOutputCallbacks::SE_UTF8,
                                gnr::SimpleOutputCallbacks::ALWAYS);
    }
};

using WideOutputStream = Fixture;

TEST_F(WideOutputStream, ConstructionSeeksAndTellsThenDestructionWritesOnce) {
    {
        common::WideOutputStream out(&callbacks, handle);
        out << L"v " << 1 << L' ' << 2.5 << L"\n";
    }
    EXPECT_EQ(callbacks.calls, (std::vector<std::wstring>{L"seek 1 0 1", L"tell 1", L"write 1"}));
    EXPECT_EQ(callbacks.entities[0].text, L"v 1 2.5\n");
}

TEST_F(WideOutputStream, OneCharacterBeyondTheCapacityStartsTheSecondBlock) {
    {
        common::WideOutputStream out(&callbacks, handle);
        const std::wstring full(CAPACITY, L'a');
        out << full;
        EXPECT_TRUE(callbacks.entities[0].writes.empty());
        out << L'b';
    }
    const auto& writes = callbacks.entities[0].writes;
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].size(), CAPACITY);
    EXPECT_EQ(writes[1], L"b");
}

TEST_F(WideOutputStream, EmptyFlushWritesNothing) {
    common::WideOutputStream out(&callbacks, handle);
    out.flush();
    out.flush();
    EXPECT_EQ(callbacks.calls.size(), 2u); // the construction's seek and tell only
    EXPECT_TRUE(out.good());
}

TEST_F(WideOutputStream, FailingWriteSetsTheBadState) {
    callbacks.writeStatus[L"out.obj"] = gnr::STATUS_FILE_WRITE_FAILED;
    common::WideOutputStream out(&callbacks, handle);
    out << L"text";
    out.flush();
    EXPECT_TRUE(out.bad());
}

TEST_F(WideOutputStream, NulIsDroppedAndTheRestOfItsBlockArrives) {
    {
        common::WideOutputStream out(&callbacks, handle);
        out << L"ab" << L'\0' << L"cd";
    }
    EXPECT_EQ(callbacks.entities[0].text, L"abcd");
}

TEST_F(WideOutputStream, SeekDirectionsMapToOrigins) {
    common::WideOutputStream out(&callbacks, handle);
    out << L"xyz";
    out.seekp(2, std::ios_base::beg);
    out.seekp(-1, std::ios_base::end);
    out.seekp(std::wstreampos(1));
    const std::vector<std::wstring> expected{L"seek 1 0 1", L"tell 1", L"write 1", L"seek 1 2 0", L"tell 1",
                                             L"seek 1 -1 2", L"tell 1", L"seek 1 1 0", L"tell 1"};
    EXPECT_EQ(callbacks.calls, expected);
}

TEST_F(WideOutputStream, NumbersIgnoreTheGlobalLocale) {
    struct CommaGrouping : std::numpunct<wchar_t> {
        wchar_t do_decimal_point() const override { return L','; }
        wchar_t do_thousands_sep() const override { return L'.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new CommaGrouping));
    {
        common::WideOutputStream out(&callbacks, handle);
        out << 1234567 << L' ' << 0.5;
    }
    std::locale::global(saved);
    EXPECT_EQ(callbacks.entities[0].text, L"1234567 0.5");
}

} // namespace
