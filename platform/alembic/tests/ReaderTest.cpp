// The test reader refuses broken containers with a message naming the position.
#include "AlembicTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

std::string refusal(const std::vector<std::uint8_t>& bytes) {
  try {
    abcr::read(bytes);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "accepted";
}

TEST(AlembicTestReader, RefusesBrokenContainersNamingThePosition) {
  const auto ref = abctest::readReference("ref2.abc");
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    const char* expected;
  };
  const Case cases[] = {
      {"shorter than the header", [](auto& b) { b.resize(10); }, "truncated archive: 10 bytes"},
      {"frozen byte 0x00", [](auto& b) { b[5] = 0; }, "frozen byte is 0x00, not 0xff at position 5"},
      {"bad magic", [](auto& b) { b[0] = 'X'; }, "bad magic at position 0"},
      {"root outside the file", [](auto& b) { b[12] = 0x7f; }, "outside the file at position 545460848480"},
      {"truncated by one byte", [](auto& b) { b.pop_back(); }, "position"},
      {"truncated to half", [](auto& b) { b.resize(b.size() / 2); }, "position"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto bytes = ref;
    c.damage(bytes);
    const std::string message = refusal(bytes);
    EXPECT_NE(message.find(c.expected), std::string::npos) << message;
  }
}

TEST(AlembicTestReader, EveryTruncationIsRefusedAndNoneReadsOutside) {
  const auto ref = abctest::readReference("ref.abc");
  for (std::size_t size = 0; size < ref.size(); ++size) {
    // A copy of exactly `size` bytes: the sanitizers catch a read past it.
    const std::vector<std::uint8_t> cut(ref.begin(), ref.begin() + std::ptrdiff_t(size));
    EXPECT_NE(refusal(cut), "accepted") << size;
  }
}

TEST(AlembicTestReader, RefusesAGroupThatIsItsOwnAncestor) {
  auto bytes = abctest::readReference("ref2.abc");
  std::uint64_t root;
  std::memcpy(&root, bytes.data() + 8, 8);
  // The top object (root child 2) lists the root group as its first child.
  std::uint64_t top;
  std::memcpy(&top, bytes.data() + root + 8 + 16, 8);
  std::memcpy(bytes.data() + top + 8, &root, 8);
  EXPECT_NE(refusal(bytes).find("its own ancestor at position " + std::to_string(root)), std::string::npos)
      << refusal(bytes);
}

} // namespace
