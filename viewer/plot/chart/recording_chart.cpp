/*
 * Answers the window above from memory. The set calls append a Call to calls before the value goes
 * to store_ (or, for PEsetglobal, to global), and the get calls read those back without leaving a
 * Call. The user functions write store_ directly and then notify the parent, so a test's own
 * clicks and zooms never appear in calls.
 */
#include "viewer/plot/chart/recording_chart.h"

#include "viewer/plot/chart/chart_ids.h"

#include <algorithm>

void RecordingChart::record(std::string operation, int id, int index, int value, std::string text)
{
    calls.push_back(Call {std::move(operation), id, index, value, std::move(text)});
}

std::vector<RecordingChart::Call> RecordingChart::callsOf(const std::string &operation,
                                                          int id) const
{
    std::vector<Call> out;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(out), [&](const Call &call) {
        // An id of 0 matches calls of any id, so the operation name alone decides then.
        return call.operation == operation && (id == 0 || call.id == id);
    });
    return out;
}

void RecordingChart::PEnset(int id, int value)
{
    record("PEnset", id, -1, value);
    store_.setInt(id, value);
}

int RecordingChart::PEnget(int id) const
{
    return store_.intOr(id, 0);
}

void RecordingChart::PEresetimage(int width, int height)
{
    // Only the width goes into the call; the height is dropped.
    record("PEresetimage", 0, -1, width);
    (void)height;
}

bool RecordingChart::PElaunchprintdialog(int mode, int width, int height)
{
    // The mode goes into value and the size into text, so 800 by 600 reads "800x600".
    record("PElaunchprintdialog", 0, -1, mode,
           std::to_string(width) + "x" + std::to_string(height));
    return dialogsAccept;
}

bool RecordingChart::PElaunchexport()
{
    record("PElaunchexport");
    return dialogsAccept;
}

bool RecordingChart::PElaunchtextexport(int mode, const std::filesystem::path &path)
{
    record("PElaunchtextexport", 0, -1, mode, path.string());
    return dialogsAccept;
}

bool RecordingChart::PElaunchcustomize()
{
    record("PElaunchcustomize");
    return dialogsAccept;
}

ChartControl::SettingsBlock RecordingChart::PEgetglobal() const
{
    return global;
}

bool RecordingChart::PEsetglobal(std::span<const std::uint8_t> block)
{
    record("PEsetglobal", 0, -1, int(block.size()));
    // The call is recorded before this check, so a refused block still shows in calls with its
    // size, while global keeps its old bytes.
    if (block.size() != global.size())
        return false;
    std::copy(block.begin(), block.end(), global.begin());
    return true;
}

void RecordingChart::setValues(int id, ChartValues values)
{
    std::string first;
    if (const auto *texts = std::get_if<ChartTexts>(&values); texts && !texts->empty())
        first = texts->front();
    // The size and first text must be taken before the move below empties values.
    record("PEvset", id, -1, int(chartvalue::size(values)), first);
    store_.setValues(id, std::move(values));
}

void RecordingChart::setCell(int id, int index, ChartCell cell)
{
    record("PEvsetcell", id, index, chartvalue::toInt(cell), chartvalue::toText(cell));
    store_.setCell(id, index, cell);
}

void RecordingChart::userZoom(double x0, double x1, double y0, double y1)
{
    // The state is stored before notify, so a handler that asks the chart at once gets the new
    // zoom.
    store_.setInt(chartid::Zoomed, 1);
    store_.setValues(chartid::ZoomXMin, std::vector<double> {x0});
    store_.setValues(chartid::ZoomXMax, std::vector<double> {x1});
    store_.setValues(chartid::ZoomYMin, std::vector<double> {y0});
    store_.setValues(chartid::ZoomYMax, std::vector<double> {y1});
    notify(chartid::ZoomedIn);
}

void RecordingChart::userUndoZoom()
{
    // Only the flag is cleared; the four limits of the last zoom stay in the store.
    store_.setInt(chartid::Zoomed, 0);
    notify(chartid::ZoomUndone);
}

void RecordingChart::userClick(int kind, int series, int point)
{
    // This vector hides the record method within the function. Fields that are not assigned below
    // stay 0.
    std::vector<int> record(ChartClickRecord::Fields, 0);
    record[ChartClickRecord::SeriesIndex] = series;
    record[ChartClickRecord::Point] = point;
    record[ChartClickRecord::Kind] = kind;
    store_.setValues(chartid::ClickRecord, std::move(record));
    notify(chartid::Clicked);
}

void RecordingChart::userCursor(int series)
{
    store_.setInt(chartid::CursorSeries, series);
    notify(chartid::CursorMoved);
}
