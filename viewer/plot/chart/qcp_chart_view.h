#pragma once

#include "viewer/plot/chart/chart_gestures.h"
#include "viewer/plot/chart/chart_settings_block.h"
#include "viewer/plot/chart/chart_store.h"

#include <qcustomplot.h>

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <vector>

// The drawing of a QcpChart on a QCustomPlot: series from the data cells, the texts, axes,
// grid, zoom, cursor and annotations from the other properties, and the mouse turned into the
// chart's zoom, click and cursor actions.
class QcpChartView : public QObject
{
    Q_OBJECT
public:
    QcpChartView(ChartGestures &chart, QWidget *parent, const QRect &rect);
    ~QcpChartView() override;

    QCustomPlot *plot() const { return plot_; }
    void rebuildSeries(const ChartStore &store, const ChartLook &look);
    void applyView(const ChartStore &store, const ChartLook &look);
    void redraw();
    void setGeometry(const QRect &rect);
    QPointF pixelAt(double x, double y, bool rightAxis) const;
    // The visible ranges of the bottom X and left Y axes.
    void visibleRanges(double &x0, double &x1, double &y0, double &y1) const;
    int curves() const { return curves_; }
    int graphs() const { return graphs_; }

protected:
    // The cursor keys move the cursor while it is on.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pressed(QMouseEvent *event);
    void released(QMouseEvent *event);
    void rectangle(const QRect &rect);
    void clearTexts();
    void addTexts(const ChartStore &store, const ChartLook &look);
    void applyAxes(const ChartStore &store, const ChartLook &look);
    void applyItems(const ChartStore &store, const ChartLook &look);

    ChartGestures &chart_;
    QPointer<QCustomPlot> plot_;
    QObject *plotObject_ = nullptr; // the same, for the event filter's comparison
    std::vector<QCPLayoutElement *> texts_; // elements of the layout besides the axis rect
    QCPTextElement *title_ = nullptr;
    QCPTextElement *subtitle_ = nullptr;
    QCPTextElement *spec_ = nullptr;
    std::vector<QCPAbstractPlottable *> series_;
    QPoint pressPos_;
    int curves_ = 0;
    int graphs_ = 0;
    int cursorSeries_ = -1;
    int cursorPoint_ = -1;
};
