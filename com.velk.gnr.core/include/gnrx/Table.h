#pragma once

#include "gnr/Export.h"
#include "gnrx/Content.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace gnrx {

// A decoded table: its cells in reading order, row after row. Rows are not padded, so a table
// with rows of different lengths keeps only the total.
class GNR_API Table : public Content {
public:
    using Cells = std::vector<std::shared_ptr<const std::wstring>>;

    ~Table() override;

    virtual std::size_t getNumColumns() const = 0;
    virtual std::size_t getNumRows() const = 0;
    virtual std::size_t getNumCells() const = 0;
    virtual std::shared_ptr<const Cells> getStrings() const = 0;
    // One value per cell (NaN where a cell is no number); converted once, on the first call,
    // and the same list afterwards. Safe to call from several threads.
    virtual std::shared_ptr<const std::vector<double>> getFloats() const = 0;

protected:
    Table();
};

} // namespace gnrx
