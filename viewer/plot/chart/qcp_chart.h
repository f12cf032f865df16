#pragma once

#include "viewer/plot/chart/chart_control.h"
#include "viewer/plot/chart/chart_gestures.h"
#include "viewer/plot/chart/chart_ids.h"
#include "viewer/plot/chart/chart_runners.h"
#include "viewer/plot/chart/chart_settings_block.h"
#include "viewer/plot/chart/chart_store.h"

#include <QPointF>
#include <QRect>

#include <memory>
#include <vector>

class QCustomPlot;
class QWidget;

class QcpChartView;

// The chart control drawn by QCustomPlot: a child widget of the window that creates it,
// covering the given rectangle of its client area. The window sets properties and asks for a
// redraw; the chart keeps what was set, rebuilds its series on PEreinitialize (the data) and
// its texts, axes, zoom and annotations on either redraw.
class QcpChart final : public ChartControl, private ChartGestures
{
public:
    QcpChart(QWidget *parent, const QRect &rect);
    ~QcpChart() override;
    QcpChart(const QcpChart &) = delete;
    QcpChart &operator=(const QcpChart &) = delete;

    QWidget *widget() const;
    void setRunners(ChartRunners runners);
    // How many series are drawn as curves (X not rising) and as graphs: what the last
    // PEreinitialize built.
    int curveCount() const;
    int graphCount() const;

    void PEnset(int id, int value) override;
    int PEnget(int id) const override;
    void PEreinitialize() override;
    void PEreinitializecustoms() override;
    void PEresetimage(int width, int height) override;
    void PEresized() override;
    bool PElaunchprintdialog(int mode, int width, int height) override;
    bool PElaunchexport() override;
    bool PElaunchtextexport(int mode, const std::filesystem::path &path) override;
    bool PElaunchcustomize() override;
    SettingsBlock PEgetglobal() const override;
    bool PEsetglobal(std::span<const std::uint8_t> block) override;
    const ChartValues *values(int id) const override;

    // The visible ranges of the bottom X and the left Y axis, and where a data point lies on
    // the chart's widget (after a redraw).
    struct Visible
    {
        double x0, x1, y0, y1;
    };
    Visible visible() const;
    QPointF pixelAt(double x, double y, bool rightAxis = false) const;

    // Image export to a path chosen already (PNG, JPEG, BMP or PDF by the extension).
    bool exportImage(const std::filesystem::path &path);

protected:
    void setValues(int id, ChartValues values) override;
    void setCell(int id, int index, ChartCell cell) override;

private:
    void userZoom(double x0, double x1, double y0, double y1) override;
    void userUndoZoom() override;
    bool userCursor(int series, bool otherSeries) override;
    void cursorShown() override;
    void userClick(const int (&record)[ChartClickRecord::Fields], bool cursor) override;

    ChartStore store_;
    ChartLook look_;
    ChartRunners runners_;
    std::unique_ptr<QcpChartView> view_;
    int pendingCursorCode_ = chartid::CursorPlaced;
};
