#pragma once

#include "viewer/plot/chart/chart_values.h"

#include <map>

// The properties a chart holds: single ints and typed arrays by id. The X and Y data cells
// exist only below series x points; other arrays grow to the cell set, up to a bound, so that
// a wild index cannot take the memory.
class ChartStore
{
public:
    static constexpr std::size_t MaxCellsGrown = 1 << 16;

    void setInt(int id, int value);
    // The int, else the first cell of an array of that id, else the fallback.
    int intOr(int id, int fallback) const;
    bool hasInt(int id) const { return ints_.count(id) != 0; }

    void setValues(int id, ChartValues values);
    // False when the index lies outside what the id may hold (the cell is then ignored).
    bool setCell(int id, int index, const ChartCell &cell);
    const ChartValues *values(int id) const;

    double doubleCell(int id, std::size_t index, double fallback) const;
    int intCell(int id, std::size_t index, int fallback) const;
    ChartColour colourCell(int id, std::size_t index, ChartColour fallback) const;
    std::string textCell(int id, std::size_t index) const;

    // Series x points, 0 when either is negative or the product would not fit.
    std::size_t dataCells() const;

private:
    // The window sets the data cell by cell, millions of them: the data arrays and their
    // bound are kept at hand instead of being looked up for every cell.
    void updateDataCells();
    ChartValues *dataArray(int id);

    std::map<int, int> ints_;
    std::map<int, ChartValues> arrays_; // nodes stay put, so the pointers below stay valid
    std::size_t dataCells_ = 0;
    ChartValues *xData_ = nullptr;
    ChartValues *yData_ = nullptr;
};
