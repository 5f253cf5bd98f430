#include "gnrx/Reports.h"

namespace gnrx {

namespace {

template <class T> void appendList(std::vector<T>& target, const std::vector<T>& source) {
    // Copied first: source may be target itself.
    const std::vector<T> block = source;
    target.insert(target.end(), block.begin(), block.end());
}

template <class T> void takeList(std::vector<T>& target, std::vector<T>& source) {
    target = std::move(source);
    source.clear();
}

} // namespace

Reports::Reports() = default;

Reports::Reports(const std::vector<BoolReport>& b, const std::vector<FloatReport>& f,
                 const std::vector<StringReport>& s)
    : bools(b), floats(f), strings(s) {}

Reports::Reports(const Reports& other) = default;

Reports::Reports(Reports&& other) noexcept {
    takeList(bools, other.bools);
    takeList(floats, other.floats);
    takeList(strings, other.strings);
}

Reports& Reports::operator=(const Reports& other) {
    if (this != &other) {
        bools = other.bools;
        floats = other.floats;
        strings = other.strings;
    }
    return *this;
}

Reports& Reports::operator=(Reports&& other) noexcept {
    if (this != &other) {
        takeList(bools, other.bools);
        takeList(floats, other.floats);
        takeList(strings, other.strings);
    }
    return *this;
}

Reports::~Reports() = default;

void Reports::append(const std::shared_ptr<Reports>& other) {
    if (!other)
        return;
    appendList(bools, other->bools);
    appendList(floats, other->floats);
    appendList(strings, other->strings);
}

} // namespace gnrx
