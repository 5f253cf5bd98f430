#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gnrx::uri {

// A wide string whose equal values share one stored copy in a process-wide table. The copy is
// reference counted and leaves the table with its last holder. The empty string is not stored.
class InternedString {
public:
    InternedString() noexcept = default;
    explicit InternedString(std::wstring_view value);
    InternedString(const InternedString& other) noexcept;
    InternedString& operator=(const InternedString& other) noexcept;
    ~InternedString();

    const std::wstring& get() const noexcept;
    operator const std::wstring&() const noexcept { return get(); }

    // Number of distinct values held in the table right now (for tests).
    static std::size_t tableSize();

    struct Entry;

private:
    void release() noexcept;

    Entry* mEntry = nullptr;
};

} // namespace gnrx::uri
