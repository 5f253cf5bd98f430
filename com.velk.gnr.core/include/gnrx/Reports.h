#pragma once

#include "gnr/Export.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gnrx {

// The bool, float and string values a rule reported for one shape or a group of shapes, each
// list in report order. Keys and string values are shared, never copied; duplicates stay.
class GNR_API Reports {
public:
    using Key = std::shared_ptr<const std::wstring>;
    using BoolReport = std::pair<Key, bool>;
    using FloatReport = std::pair<Key, double>;
    using StringReport = std::pair<Key, std::shared_ptr<const std::wstring>>;

    Reports();
    Reports(const std::vector<BoolReport>& bools, const std::vector<FloatReport>& floats,
            const std::vector<StringReport>& strings);
    Reports(const Reports& other);
    Reports(Reports&& other) noexcept;
    Reports& operator=(const Reports& other);
    // The source is left with three empty lists.
    Reports& operator=(Reports&& other) noexcept;
    ~Reports();

    // Appends copies of other's elements, list by list; an empty pointer adds nothing, and an
    // object appended to itself doubles each list.
    void append(const std::shared_ptr<Reports>& other);

    std::vector<BoolReport> bools;
    std::vector<FloatReport> floats;
    std::vector<StringReport> strings;
};

} // namespace gnrx
