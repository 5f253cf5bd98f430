/*
 * Bundles three lists of bool, float and string reports and gives them value semantics: copies
 * duplicate the lists, moves leave the source's lists empty, and append adds another bundle's
 * entries behind the present ones.
 */
#include "gnrx/Reports.h"

namespace gnrx {

namespace {

template <class T> void appendList(std::vector<T>& target, const std::vector<T>& source) {
    if (&source != &target) {
        target.insert(target.end(), source.begin(), source.end());
        return;
    }
    // Appending to itself: the block is the list as it stood, and growing may move it.
    const std::size_t count = target.size();
    // With the capacity reserved up front, no push_back below reallocates while it reads an
    // element of the same vector.
    target.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i)
        target.push_back(target[i]);
}

template <class T> void takeList(std::vector<T>& target, std::vector<T>& source) {
    target = std::move(source);
    // Move assignment alone leaves the source valid but unspecified; clearing makes it reliably
    // empty.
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
    // Without this test a self-move would clear the lists through takeList.
    if (this != &other) {
        takeList(bools, other.bools);
        takeList(floats, other.floats);
        takeList(strings, other.strings);
    }
    return *this;
}

Reports::~Reports() = default;

// A null bundle adds nothing; passing the bundle itself is allowed and doubles its lists.
void Reports::append(const std::shared_ptr<Reports>& other) {
    if (!other)
        return;
    appendList(bools, other->bools);
    appendList(floats, other->floats);
    appendList(strings, other->strings);
}

} // namespace gnrx
