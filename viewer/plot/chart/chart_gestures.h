#pragma once

#include "viewer/plot/chart/chart_ids.h"

// What the view tells its chart of the user's gestures: a zoom rectangle, its undoing, the
// cursor moved, a click with its area record.
class ChartGestures
{
public:
    virtual void userZoom(double x0, double x1, double y0, double y1) = 0;
    virtual void userUndoZoom() = 0;
    // False when the cursor is off; else the cursor's series is taken and the parent told.
    virtual bool userCursor(int series, bool otherSeries) = 0;
    virtual void cursorShown() = 0;
    virtual void userClick(const int (&record)[ChartClickRecord::Fields], bool cursor) = 0;

protected:
    ~ChartGestures() = default;
};
