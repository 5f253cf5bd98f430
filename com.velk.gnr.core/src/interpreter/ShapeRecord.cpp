#include "interpreter/ShapeRecord.h"

#include "support/KeptVectors.h"

namespace core {

namespace {

// About the report lists of a few trees of a hundred shapes (a worker deriving ahead drops its
// trees late).
constexpr std::size_t kKeptReportLists = 512;
constexpr std::size_t kReportsAtFirst = 4;

template <class List> using KeptReports = util::KeptVectors<List, kKeptReportLists, 64>;

} // namespace

ShapeRecord::~ShapeRecord() {
    KeptReports<FloatReports>::keep(floatReports);
    KeptReports<BoolReports>::keep(boolReports);
    KeptReports<StringReports>::keep(stringReports);
}

template <class List> void ShapeRecord::roomForReports(List& list) {
    if (list.capacity() != 0)
        return;
    KeptReports<List>::take(list);
    if (list.capacity() == 0)
        list.reserve(kReportsAtFirst);
}

template void ShapeRecord::roomForReports(BoolReports&);
template void ShapeRecord::roomForReports(FloatReports&);
template void ShapeRecord::roomForReports(StringReports&);

} // namespace core
