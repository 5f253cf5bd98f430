#pragma once
// Fixture of the conventions check (never compiled).
using namespace std;
namespace fixture {
inline void f() {
    using namespace std::literals;
}
} // namespace fixture
