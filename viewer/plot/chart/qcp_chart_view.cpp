/*
 * Turns the properties held in a ChartStore and a ChartLook into QCustomPlot series, layout rows,
 * axes and items, and turns mouse and key input back into ChartGestures calls. rebuildSeries reads
 * the data cells and makes the plottables; applyView then redoes the texts, ranges, grid, legend
 * and items around them, and redraw paints the result. After new data they run in that order,
 * because the axis ranges, the legend and the cursor cross are worked out from the plottables in
 * series_. The chosen point lives in cursorSeries_ and cursorPoint_: clicks and arrow keys set it,
 * applyItems draws it, and rebuildSeries resets it to -1.
 */
#include "viewer/plot/chart/qcp_chart_view.h"

#include "viewer/plot/chart/chart_ids.h"
#include "viewer/plot/chart/chart_ranges.h"
#include "viewer/plot/chart/chart_series_data.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace {

QColor qColour(ChartColour c)
{
    return QColor(c.r, c.g, c.b);
}

// Red sits in the highest of the three bytes, so 0xFF8000 gives (255, 128, 0). Bits above the low
// 24 are masked off.
QColor rgbColour(int rgb)
{
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// The default series colours, for series the window gave none.
const QColor palette[] = {Qt::red,           Qt::blue,           QColor(0, 128, 0),   Qt::magenta,
                          QColor(128, 0, 0), Qt::darkCyan,       QColor(128, 128, 0), Qt::black,
                          Qt::darkGray,      QColor(255, 128, 0)};

Qt::PenStyle penStyle(int lineType)
{
    switch (lineType) {
    case 1:
        return Qt::DashLine;
    case 2:
        return Qt::DotLine;
    case 3:
        return Qt::DashDotLine;
    case 4:
        return Qt::DashDotDotLine;
    default:
        return Qt::SolidLine; // 0, and the widths 5 (thin), 10 (medium), 6 (thick)
    }
}

// Types 10 and 6 set a least width rather than a fixed one: type 6 with width 1 gives 3, but with
// width 5 it stays 5.
int widthOfLineType(int lineType, int width)
{
    switch (lineType) {
    case 10:
        return std::max(width, 2);
    case 6:
        return std::max(width, 3);
    default:
        return width;
    }
}

// Outline shapes carry no pen of their own, so QCustomPlot draws them with the pen of the series.
// The filled ones need the colour passed in for their brush. Types outside 1 to 11, including the
// -1 used for a series without a type, draw no marker.
QCPScatterStyle scatterStyle(int pointType, const QColor &colour)
{
    using S = QCPScatterStyle;
    switch (pointType) {
    case 1:
        return S(S::ssPlus, 6);
    case 2:
        return S(S::ssCross, 6);
    case 3:
        return S(S::ssCircle, 6);
    case 4:
        return S(S::ssDisc, 6);
    case 5:
        return S(S::ssSquare, 6);
    case 6:
        return S(S::ssSquare, colour, colour, 6);
    case 7:
        return S(S::ssDiamond, 6);
    case 8:
        return S(S::ssDiamond, colour, colour, 6);
    case 9:
        return S(S::ssTriangle, 6);
    case 10:
        return S(S::ssTriangle, colour, colour, 6);
    case 11:
        return S(S::ssTriangleInverted, 6);
    default:
        return S(S::ssNone);
    }
}

// The chart's texts drop their layout codes: a "|" and the letter after it.
QString plainText(const std::string &text)
{
    QString out;
    const QString in = QString::fromStdString(text);
    for (qsizetype i = 0; i < in.size(); ++i) {
        // A code is recognised at the start of the text only, and only when a letter follows:
        // "|CTitle" becomes "Title", while "A|B" and "|1" stay as they are.
        if (in[i] == u'|' && i + 1 < in.size() && in[i + 1].isLetter() && i == 0) {
            ++i;
            continue;
        }
        out += in[i];
    }
    return out;
}

// Bit 1 of mode fixes the lower end and bit 2 the upper end; an end that is not fixed comes from
// the data. With data from 0 to 20, mode 1 and min 5 give 5 to 20. A bound that is not finite is
// ignored even when its bit is set.
void setAxisRange(QCPAxis *axis, int mode, double min, double max, bool logarithmic)
{
    if (mode != 3) {
        // The range set here remains when the axis has no data to scale to. On a logarithmic axis
        // it also matters that it is positive, because rescale takes the sign of the current range
        // to decide which values count.
        axis->setRange(logarithmic ? QCPRange(1, 10) : QCPRange(0, 1));
        axis->rescale(true);
    }
    ChartRange range {axis->range().lower, axis->range().upper};
    if ((mode & 1) && std::isfinite(min))
        range.lower = min;
    if ((mode & 2) && std::isfinite(max))
        range.upper = max;
    // The two ends may come from different sources, one fixed and one from the data, so the pair
    // is checked together before the axis gets it.
    range = chartrange::usable(range, logarithmic);
    axis->setRange(range.lower, range.upper);
}

void setScale(QCPAxis *axis, bool logarithmic)
{
    const bool now = axis->scaleType() == QCPAxis::stLogarithmic;
    // applyAxes comes here on every redraw; an unchanged scale keeps its ticker instead of getting
    // a new one each time.
    if (now == logarithmic)
        return;
    // The scale type and the ticker change together, since a linear ticker would place its ticks
    // at even steps of value on a logarithmic axis.
    axis->setScaleType(logarithmic ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
    if (logarithmic)
        axis->setTicker(QSharedPointer<QCPAxisTickerLog>::create());
    else
        axis->setTicker(QSharedPointer<QCPAxisTicker>::create());
}

} // namespace

// The plot is a child of the given parent widget, which may therefore delete it before this object
// goes. Access is through a QPointer for that reason.
QcpChartView::QcpChartView(ChartGestures &chart, QWidget *parent, const QRect &rect)
    : chart_(chart)
    , plot_(new QCustomPlot(parent))
{
    setGeometry(rect);
    // In this mode QCustomPlot draws the dragged rectangle and reports it, but neither zooms nor
    // selects by itself. The zoom is left to the chart, which is told through rectangle.
    plot_->setSelectionRectMode(QCP::srmCustom);
    plot_->setNoAntialiasingOnDrag(true);
    plot_->xAxis2->setVisible(false);
    plot_->yAxis2->setVisible(false);
    plot_->legend->setVisible(false);
    connect(plot_, &QCustomPlot::mousePress, this, &QcpChartView::pressed);
    connect(plot_, &QCustomPlot::mouseRelease, this, &QcpChartView::released);
    connect(plot_, &QCustomPlot::mouseDoubleClick, this,
            [this](QMouseEvent *) { chart_.userUndoZoom(); });
    connect(plot_->selectionRect(), &QCPSelectionRect::accepted, this,
            [this](const QRect &rect, QMouseEvent *) { rectangle(rect); });
    // Key events go to the widget with the focus, so a click on the plot is what lets eventFilter
    // see the arrow keys.
    plot_->setFocusPolicy(Qt::ClickFocus);
    plotObject_ = plot_.data();
    plot_->installEventFilter(this);
    plot_->show();
}

QcpChartView::~QcpChartView()
{
    // The pointer is null when the parent has already destroyed the plot, and deleting null does
    // nothing.
    delete plot_.data();
}

// Replaces all plottables by new ones made from the cells. The X and Y arrays are flat, with
// Points cells for each series one after the other. Without series or points the plot is left with
// no plottables and both counts at 0.
void QcpChartView::rebuildSeries(const ChartStore &store, const ChartLook &look)
{
    plot_->clearPlottables();
    // clearPlottables has deleted the objects these pointers refer to, so the list has to be
    // emptied with it. The cursor indices go too, as they would name points of the old data.
    series_.clear();
    curves_ = graphs_ = 0;
    cursorSeries_ = cursorPoint_ = -1;
    const int seriesCount = std::max(0, store.intOr(chartid::Series, 0));
    const int points = std::max(0, store.intOr(chartid::Points, 0));
    if (seriesCount == 0 || points == 0)
        return;

    // The cells as the window set them; an array of another type is converted once here.
    std::vector<float> xConverted, yConverted;
    // Returns a view, not a copy. It refers either to the array inside the store or to the vector
    // passed in, so both must stay unchanged while the series are built. X and Y need separate
    // vectors for this reason. A property that was not set gives an empty view.
    auto floats = [](const ChartValues *values, std::vector<float> &converted) {
        if (!values)
            return std::span<const float>();
        if (const auto *f = std::get_if<std::vector<float>>(values))
            return std::span<const float>(*f);
        converted.resize(chartvalue::size(*values));
        for (std::size_t i = 0; i < converted.size(); ++i)
            converted[i] = float(chartvalue::toDouble(chartvalue::at(*values, i)));
        return std::span<const float>(converted);
    };
    const std::span<const float> x = floats(store.values(chartid::XData), xConverted);
    const std::span<const float> y = floats(store.values(chartid::YData), yConverted);
    // The markers for a missing point are narrowed to float as the cells are. -999999.9 has no
    // exact float form, so a marker left in double would differ from the same number read from a
    // float cell.
    const float noX = float(store.doubleCell(chartid::NoPointX, 0, -999999.9));
    const float noY = float(store.doubleCell(chartid::NoPointY, 0, -999999.9));
    // The right axis takes the last series, not the first: with 5 series and a count of 2, series
    // 3 and 4 go to it. The clamp keeps a count larger than the number of series from going wrong.
    const int rightCount = std::clamp(store.intOr(chartid::RightAxisSeries, 0), 0, seriesCount);
    const int baseWidth = std::clamp(store.intOr(chartid::LineWidth, look.lineWidth), 1, 10);

    const ChartValues *legend = store.values(chartid::LegendEntries);
    // With no legend list, or an empty one, every series starts as listed. Otherwise only those
    // named are, and indices out of range are passed over; naming a series twice has no further
    // effect.
    std::vector<bool> inLegend(std::size_t(seriesCount),
                               legend == nullptr || chartvalue::size(*legend) == 0);
    if (legend) {
        for (std::size_t i = 0; i < chartvalue::size(*legend); ++i) {
            const int s = chartvalue::toInt(chartvalue::at(*legend, i));
            if (s >= 0 && s < seriesCount)
                inLegend[std::size_t(s)] = true;
        }
    }

    for (int s = 0; s < seriesCount; ++s) {
        // Widened before multiplying so that large counts do not overflow int. With 100 points a
        // series, series 2 starts at cell 200; if only 250 cells are available it gets 50 points,
        // and series 3 gets none.
        const std::size_t first = std::size_t(s) * std::size_t(points);
        // Only whole pairs: cells beyond either array hold no point.
        const std::size_t available = std::min(x.size(), y.size());
        SeriesCells cells;
        if (first < available) {
            cells.x = x.data() + first;
            cells.y = y.data() + first;
            cells.count = std::min(std::size_t(points), available - first);
        }
        cells.noPointX = noX;
        cells.noPointY = noY;
        QCPAxis *valueAxis = s >= seriesCount - rightCount ? plot_->yAxis2 : plot_->yAxis;
        QCPAbstractPlottable *plottable;
        // A QCPGraph keeps its data sorted by X and would join the points of a loop in the wrong
        // order. Data whose X does not rise goes to a QCPCurve, which keeps the order of the
        // cells.
        if (seriesdata::xRises(cells)) {
            QCPGraph *graph = plot_->addGraph(plot_->xAxis, valueAxis);
            graph->setData(seriesdata::graphData(cells));
            // Lets QCustomPlot draw fewer points where many fall on the same pixel column, which
            // keeps long series quick to draw.
            graph->setAdaptiveSampling(true);
            plottable = graph;
            ++graphs_;
        } else {
            // The plottable registers itself with the plot of its axes, which then owns it;
            // series_ only refers to it.
            auto *curve = new QCPCurve(plot_->xAxis, valueAxis);
            curve->setData(seriesdata::curveData(cells));
            plottable = curve;
            ++curves_;
        }
        // The palette serves only when no colour array was set at all. It repeats after its last
        // entry, so series 10 is red again like series 0.
        const QColor colour = store.values(chartid::SeriesColours)
                ? qColour(store.colourCell(chartid::SeriesColours, std::size_t(s), ChartColour {}))
                : palette[s % std::size(palette)];
        const int lineType = store.intCell(chartid::LineTypes, std::size_t(s), 0);
        // The width is settled in three steps: the series' own cell, else baseWidth, then the
        // least width its line type asks for.
        const int width = widthOfLineType(
                lineType,
                std::clamp(store.intCell(chartid::LineWidth, std::size_t(s), baseWidth), 1, 10));
        plottable->setPen(QPen(colour, width, penStyle(lineType)));
        const QCPScatterStyle scatter
                = scatterStyle(store.intCell(chartid::PointTypes, std::size_t(s), -1), colour);
        // The scatter style is not part of the common base class, so the two kinds have to be told
        // apart here.
        if (auto *graph = qobject_cast<QCPGraph *>(plottable))
            graph->setScatterStyle(scatter);
        else
            static_cast<QCPCurve *>(plottable)->setScatterStyle(scatter);
        std::string label = store.textCell(chartid::SeriesLabels, std::size_t(s));
        plottable->setName(QString::fromStdString(label));
        // QCustomPlot puts each new plottable in the legend by default, so the unwanted ones are
        // taken out rather than the wanted ones added.
        if (!inLegend[std::size_t(s)])
            plottable->removeFromLegend();
        series_.push_back(plottable);
    }
}

// Removing an element deletes it and leaves its cell empty. simplify then drops the empty rows;
// without it each redraw would leave more of them behind. The title, subtitle and specification
// pointers would dangle, so they are cleared as well.
void QcpChartView::clearTexts()
{
    for (QCPLayoutElement *element : texts_)
        plot_->plotLayout()->remove(element);
    texts_.clear();
    title_ = subtitle_ = spec_ = nullptr;
    plot_->plotLayout()->simplify();
}

// Builds the rows around the axis rect afresh on each call. Everything added is also noted in
// texts_, which clearTexts uses to remove it and released uses to find what was clicked.
void QcpChartView::addTexts(const ChartStore &store, const ChartLook &look)
{
    clearTexts();
    QCPLayoutGrid *layout = plot_->plotLayout();
    QFont small = plot_->font();
    small.setPointSize(look.axisPoints);
    QFont big = small;
    big.setPointSize(look.titlePoints);
    big.setBold(true);
    const std::string subtitle = store.textCell(chartid::Subtitle, 0);
    if (!subtitle.empty()) {
        // Each insertion at row 0 pushes down what is there. The subtitle is therefore added
        // before the title, which ends up above it.
        layout->insertRow(0);
        subtitle_ = new QCPTextElement(plot_, plainText(subtitle), small);
        layout->addElement(0, 0, subtitle_);
        texts_.push_back(subtitle_);
    }
    const std::string title = store.textCell(chartid::Title, 0);
    if (!title.empty()) {
        layout->insertRow(0);
        title_ = new QCPTextElement(plot_, plainText(title), big);
        layout->addElement(0, 0, title_);
        texts_.push_back(title_);
    }
    // The specification block: items ended by "|" run on in a line, a tab ends the line.
    if (const ChartValues *spec = store.values(chartid::SpecBlock)) {
        QString text;
        for (std::size_t i = 0; i < chartvalue::size(*spec); ++i) {
            const QString part
                    = QString::fromStdString(chartvalue::toText(chartvalue::at(*spec, i)));
            // Empty items vanish here, so "A|B|" becomes "A" and "B" with four spaces between and
            // nothing trailing.
            text += part.split(u'|', Qt::SkipEmptyParts).join(QStringLiteral("    "));
            if (i + 1 < chartvalue::size(*spec))
                text += u'\n';
        }
        if (!text.trimmed().isEmpty()) {
            spec_ = new QCPTextElement(plot_, text, small);
            layout->addElement(layout->rowCount(), 0, spec_);
            texts_.push_back(spec_);
        }
    }
    // Footer lines "left|centre|right".
    if (const ChartValues *footer = store.values(chartid::Footer)) {
        for (std::size_t i = 0; i < chartvalue::size(*footer); ++i) {
            // Empty parts are kept, unlike in the specification block, because the position of a
            // part decides its place: "a||b" puts a on the left and b on the right. Parts after
            // the third are not shown.
            const QStringList parts
                    = QString::fromStdString(chartvalue::toText(chartvalue::at(*footer, i)))
                              .split(u'|');
            if (parts.join(QString()).trimmed().isEmpty())
                continue;
            // A nested grid gives each footer line its own three columns, so the outer layout
            // keeps a single column. Only the grid goes into texts_; removing it deletes its three
            // elements too.
            auto *line = new QCPLayoutGrid;
            layout->addElement(layout->rowCount(), 0, line);
            const Qt::Alignment align[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
            for (int k = 0; k < 3; ++k) {
                auto *part = new QCPTextElement(plot_, k < parts.size() ? parts[k] : QString(),
                                                small);
                part->setTextFlags(int(align[k] | Qt::AlignVCenter));
                line->addElement(0, k, part);
            }
            texts_.push_back(line);
        }
    }
}

// Sets everything about the axes, in an order that matters: the scale types before the ranges,
// which depend on them, and the zoom after the ordinary ranges, which it overrides.
void QcpChartView::applyAxes(const ChartStore &store, const ChartLook &look)
{
    QFont axisFont = plot_->font();
    axisFont.setPointSize(look.axisPoints);
    const bool topX = store.intOr(chartid::TopXAxis, 0) != 0;
    const int seriesCount = std::max(0, store.intOr(chartid::Series, 0));
    // The right axis is shown when series are drawn against it, or when it merely has a label.
    const bool right = (seriesCount > 0 && store.intOr(chartid::RightAxisSeries, 0) > 0)
            || !store.textCell(chartid::RightYLabel, 0).empty();
    plot_->xAxis->setLabel(QString::fromStdString(store.textCell(chartid::XLabel, 0)));
    plot_->xAxis2->setLabel(QString::fromStdString(store.textCell(chartid::TopXLabel, 0)));
    plot_->yAxis->setLabel(QString::fromStdString(store.textCell(chartid::LeftYLabel, 0)));
    plot_->yAxis2->setLabel(QString::fromStdString(store.textCell(chartid::RightYLabel, 0)));
    plot_->xAxis2->setVisible(topX);
    plot_->xAxis2->setTickLabels(topX);
    plot_->yAxis2->setVisible(right);
    plot_->yAxis2->setTickLabels(right);
    for (QCPAxis *axis : {plot_->xAxis, plot_->xAxis2, plot_->yAxis, plot_->yAxis2}) {
        axis->setLabelFont(axisFont);
        axis->setTickLabelFont(axisFont);
    }

    const bool leftLog = store.intOr(chartid::LeftYScale, 1) == 2;
    const bool rightLog = store.intOr(chartid::RightYScale, 1) == 2;
    setScale(plot_->yAxis, leftLog);
    setScale(plot_->yAxis2, rightLog);

    // Grid: the left setting draws the X grid too.
    const int grey = look.gridGrey;
    // The grid colour may have been set either as an array or as a single integer, so both are
    // looked up before falling back to the grey of the look.
    const QColor gridColour
            = store.values(chartid::GridColour) || store.hasInt(chartid::GridColour)
            ? qColour(store.colourCell(chartid::GridColour, 0,
                                       chartvalue::toColour(store.intOr(chartid::GridColour, 0))))
            : QColor(grey, grey, grey);
    const int style = std::clamp(store.intOr(chartid::GridStyle, look.gridStyle), 0, 3);
    const QPen gridPen(gridColour, style == 1 ? 2 : 0,
                       style == 2           ? Qt::DotLine
                               : style == 3 ? Qt::DashLine
                                            : Qt::SolidLine);
    const bool leftGrid = store.intOr(chartid::LeftGrid, 0) != 0;
    const bool rightGrid = store.intOr(chartid::RightGrid, 0) != 0;
    for (QCPAxis *axis : {plot_->xAxis, plot_->yAxis, plot_->yAxis2}) {
        axis->grid()->setPen(gridPen);
    }
    plot_->xAxis->grid()->setVisible(leftGrid);
    plot_->yAxis->grid()->setVisible(leftGrid);
    plot_->yAxis2->grid()->setVisible(rightGrid && right);

    // NaN stands for a bound that was not set; setAxisRange then leaves that end as it was.
    auto d = [&store](int id) {
        return store.doubleCell(id, 0, std::numeric_limits<double>::quiet_NaN());
    };
    setAxisRange(plot_->xAxis, store.intOr(chartid::XRangeMode, 0) & 3, d(chartid::XMin),
                 d(chartid::XMax), false);
    setAxisRange(plot_->yAxis, store.intOr(chartid::YRangeMode, 0) & 3, d(chartid::YMin),
                 d(chartid::YMax), leftLog);
    setAxisRange(plot_->yAxis2, store.intOr(chartid::RightYRangeMode, 0) & 3,
                 d(chartid::RightYMin), d(chartid::RightYMax), rightLog);
    const int topMode = store.intOr(chartid::TopXRangeMode, 0) & 3;
    // The series are all attached to the bottom axis, so the top one has no data of its own to
    // scale to. In mode 0 it copies the bottom range, and has to copy it again below when a zoom
    // changes it.
    if (topMode == 0)
        plot_->xAxis2->setRange(plot_->xAxis->range());
    else
        setAxisRange(plot_->xAxis2, topMode, d(chartid::TopXMin), d(chartid::TopXMax), false);

    // X and Y are checked separately, so one unusable pair leaves that axis at its ordinary range
    // while the other still zooms. The right Y axis keeps its range in a zoom.
    if (store.intOr(chartid::Zoomed, 0) != 0) {
        if (auto xr = chartrange::fixed(d(chartid::ZoomXMin), d(chartid::ZoomXMax), false)) {
            plot_->xAxis->setRange(xr->lower, xr->upper);
            if (topMode == 0)
                plot_->xAxis2->setRange(xr->lower, xr->upper);
        }
        if (auto yr = chartrange::fixed(d(chartid::ZoomYMin), d(chartid::ZoomYMax), leftLog))
            plot_->yAxis->setRange(yr->lower, yr->upper);
    }

    plot_->setBackground(QBrush(rgbColour(look.background)));
    const bool anyInLegend = std::any_of(series_.begin(), series_.end(), [](auto *p) {
        return p->parentPlot()->legend->hasItemWithPlottable(p);
    });
    plot_->legend->setVisible(look.legendShown != 0 && anyInLegend);
    const Qt::Alignment corners[]
            = {Qt::AlignTop | Qt::AlignRight, Qt::AlignTop | Qt::AlignLeft,
               Qt::AlignBottom | Qt::AlignLeft, Qt::AlignBottom | Qt::AlignRight};
    // The legend is the first element of the inset layout, hence index 0. The mask keeps the
    // corner within the four entries of the table.
    plot_->axisRect()->insetLayout()->setInsetAlignment(0, corners[look.legendCorner & 3]);
    plot_->legend->setFont(axisFont);
}

// All items are deleted and made again from the properties, so nothing has to be tracked between
// redraws.
void QcpChartView::applyItems(const ChartStore &store, const ChartLook &look)
{
    plot_->clearItems();
    if (store.intOr(chartid::AnnotationsShown, 0) != 0) {
        const ChartValues *texts = store.values(chartid::AnnotationTexts);
        const std::size_t count = texts ? chartvalue::size(*texts) : 0;
        QFont font = plot_->font();
        const int percent = std::clamp(store.intOr(chartid::AnnotationTextSize, 100), 10, 400);
        // The size is a percentage of the axis font: 8 points at 150 percent give 12. The floor of
        // one point keeps the size valid for QFont, which needs it above zero.
        font.setPointSizeF(std::max(1.0, look.axisPoints * percent / 100.0));
        for (std::size_t i = 0; i < count; ++i) {
            const double x = store.doubleCell(chartid::AnnotationX, i, std::nan(""));
            const double y = store.doubleCell(chartid::AnnotationY, i, std::nan(""));
            // An annotation needs both coordinates; one whose X or Y is absent or not finite is
            // left out, and the others are still drawn.
            if (!std::isfinite(x) || !std::isfinite(y))
                continue;
            auto *item = new QCPItemText(plot_);
            item->setClipToAxisRect(true);
            const bool onRight = store.intCell(chartid::AnnotationAxis, i, 0) == 1000;
            item->position->setAxes(plot_->xAxis, onRight ? plot_->yAxis2 : plot_->yAxis);
            item->position->setCoords(x, y);
            item->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
            item->setText(plainText(chartvalue::toText(chartvalue::at(*texts, i))));
            item->setColor(
                    qColour(store.colourCell(chartid::AnnotationColours, i, ChartColour {})));
            item->setFont(font);
        }
    }
    const std::string freeText = store.textCell(chartid::FreeTexts, 0);
    const double freeY = store.doubleCell(chartid::FreeTextY, 0, std::nan(""));
    if (!freeText.empty() && std::isfinite(freeY)) {
        auto *item = new QCPItemText(plot_);
        item->setClipToAxisRect(true);
        const double freeX = store.doubleCell(chartid::FreeTextX, 0, -1);
        item->position->setAxes(plot_->xAxis, plot_->yAxis);
        // An X of -1 stands for no position. The text then starts one hundredth of the plot's
        // width from its left edge and stays there in a zoom, while its Y still follows the left
        // axis. The type is set before the coordinates because it decides how they are read.
        if (freeX == -1 || !std::isfinite(freeX)) {
            item->position->setTypeX(QCPItemPosition::ptAxisRectRatio);
            item->position->setCoords(0.01, freeY);
        } else {
            item->position->setCoords(freeX, freeY);
        }
        item->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
        item->setTextAlignment(Qt::AlignLeft);
        item->setText(plainText(freeText));
        item->setColor(qColour(store.colourCell(chartid::FreeTextColour, 0, ChartColour {})));
        QFont font = plot_->font();
        const int percent = std::clamp(store.intOr(chartid::FreeTextSize, 100), 10, 400);
        font.setPointSizeF(std::max(1.0, look.axisPoints * percent / 100.0));
        item->setFont(font);
    }
    // The cursor: a cross on the point chosen last, while the cursor is on.
    const int series = store.intOr(chartid::CursorSeries, -1);
    // The series in the store must match the one chosen here, since the point index belongs to
    // that series only. After rebuildSeries no cross appears until a point is chosen again.
    if (store.intOr(chartid::CursorMode, 0) != 0 && store.intOr(chartid::CursorOff, 0) == 0
        && series >= 0 && std::size_t(series) < series_.size() && series == cursorSeries_
        && cursorPoint_ >= 0) {
        QCPPlottableInterface1D *data = series_[std::size_t(series)]->interface1D();
        if (data && cursorPoint_ < data->dataCount()) {
            auto *tracer = new QCPItemTracer(plot_);
            // The axes are those of the series itself, so the cross also falls on the point when
            // the series uses the right axis.
            tracer->position->setAxes(series_[std::size_t(series)]->keyAxis(),
                                      series_[std::size_t(series)]->valueAxis());
            tracer->position->setCoords(data->dataMainKey(cursorPoint_),
                                        data->dataMainValue(cursorPoint_));
            tracer->setStyle(QCPItemTracer::tsCrosshair);
            tracer->setPen(QPen(Qt::black, 0, Qt::DotLine));
        }
    }
}

void QcpChartView::applyView(const ChartStore &store, const ChartLook &look)
{
    addTexts(store, look);
    applyAxes(store, look);
    applyItems(store, look);
}

// The buffers are drawn now; the widget shows them at its next paint.
void QcpChartView::redraw()
{
    plot_->replot();
}

void QcpChartView::setGeometry(const QRect &rect)
{
    plot_->setGeometry(rect);
    // The plot takes its viewport from resize events, which a hidden window gets only when
    // shown; drawing and hit tests must not wait for that.
    plot_->setViewport(QRect(QPoint(0, 0), rect.size()));
}

// Uses the axis ranges and the plot rectangle as they stand. The rectangle is laid out in a
// replot, so the result is up to date only after redraw.
QPointF QcpChartView::pixelAt(double x, double y, bool rightAxis) const
{
    return QPointF(plot_->xAxis->coordToPixel(x),
                   (rightAxis ? plot_->yAxis2 : plot_->yAxis)->coordToPixel(y));
}

void QcpChartView::visibleRanges(double &x0, double &x1, double &y0, double &y1) const
{
    x0 = plot_->xAxis->range().lower;
    x1 = plot_->xAxis->range().upper;
    y0 = plot_->yAxis->range().lower;
    y1 = plot_->yAxis->range().upper;
}

bool QcpChartView::eventFilter(QObject *watched, QEvent *event)
{
    // Checked before the pointer: the filter sees the plot's own destruction too, when it is
    // no longer a QCustomPlot.
    if (event->type() != QEvent::KeyPress || watched != plotObject_ || series_.empty())
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    // Without a cursor both indices are -1, and the move starts from point 0 of series 0.
    int series = std::clamp(cursorSeries_, 0, int(series_.size()) - 1);
    int point = std::max(cursorPoint_, 0);
    if (key == Qt::Key_Up || key == Qt::Key_Down)
        series = (series + (key == Qt::Key_Up ? 1 : int(series_.size()) - 1))
                % int(series_.size());
    QCPPlottableInterface1D *data = series_[std::size_t(series)]->interface1D();
    const int count = data ? data->dataCount() : 0;
    if (count == 0)
        return false;
    if (key == Qt::Key_Left)
        point = std::max(point - 1, 0);
    else if (key == Qt::Key_Right)
        point = std::min(point + 1, count - 1);
    // The series reached by Up or Down may be shorter than the one left, so the point is limited
    // again.
    point = std::min(point, count - 1);
    const bool otherSeries = series != cursorSeries_;
    // The chart may refuse the move. The cursor then stays where it was and the key goes on to the
    // plot.
    if (!chart_.userCursor(series, otherSeries))
        return false;
    // Stored before cursorShown, so that a redraw started from there draws the cross at the new
    // point.
    cursorSeries_ = series;
    cursorPoint_ = point;
    chart_.cursorShown();
    return true;
}

void QcpChartView::pressed(QMouseEvent *event)
{
    pressPos_ = event->pos();
}

void QcpChartView::rectangle(const QRect &rect)
{
    // A drag may run in any direction, so the corners are put in order first. Pixel Y grows
    // downwards, which is why the lower value y0 is read at the bottom edge.
    const QRect r = rect.normalized();
    if (r.width() < 4 || r.height() < 4)
        return; // a click, handled on release
    const double x0 = plot_->xAxis->pixelToCoord(r.left());
    const double x1 = plot_->xAxis->pixelToCoord(r.right());
    const double y0 = plot_->yAxis->pixelToCoord(r.bottom());
    const double y1 = plot_->yAxis->pixelToCoord(r.top());
    chart_.userZoom(x0, x1, y0, y1);
}

// Sorts out a click by what lies under it and reports it in one record. Movement of up to 3 pixels
// still counts as a click; a longer drag is left to rectangle. A drag 40 pixels wide and 1 high is
// neither a click nor a zoom.
void QcpChartView::released(QMouseEvent *event)
{
    if ((event->pos() - pressPos_).manhattanLength() > 3)
        return;
    if (event->button() == Qt::RightButton) {
        chart_.userUndoZoom();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF pos = event->pos();
    int record[ChartClickRecord::Fields] = {};
    record[ChartClickRecord::X] = event->pos().x();
    record[ChartClickRecord::Y] = event->pos().y();
    // Zero is a valid series and a valid point, so -1 says that none was hit.
    record[ChartClickRecord::SeriesIndex] = -1;
    record[ChartClickRecord::Point] = -1;
    int kind = ChartClickRecord::Nothing;
    const int tolerance = plot_->selectionTolerance();
    auto onAxis = [&](QCPAxis *axis) {
        if (!axis->visible())
            return false;
        // selectTest gives a negative number for a miss. Passing false tests the axis whether or
        // not it may be selected.
        const double distance = axis->selectTest(pos, false);
        return distance >= 0 && distance < tolerance;
    };
    bool plotArea = false;
    // The order of the tests decides where areas overlap. The legend lies inside the plot area, so
    // it has to be tested before it or its clicks would go to the curves behind.
    if (plot_->legend->visible() && plot_->legend->outerRect().contains(pos.toPoint())) {
        kind = ChartClickRecord::Legend;
    } else if (onAxis(plot_->xAxis) || onAxis(plot_->xAxis2)) {
        kind = ChartClickRecord::XAxis;
    } else if (onAxis(plot_->yAxis)) {
        kind = ChartClickRecord::LeftYAxis;
    } else if (onAxis(plot_->yAxis2)) {
        kind = ChartClickRecord::RightYAxis;
    } else if (plot_->axisRect()->rect().contains(pos.toPoint())) {
        plotArea = true;
        int index = -1;
        QCPAbstractPlottable *hit = plot_->plottableAt(pos, false, &index);
        const auto it = std::find(series_.begin(), series_.end(), hit);
        // The place in series_ is the series index the window knows, which holds because
        // rebuildSeries adds one plottable for each series in order.
        if (hit && it != series_.end()) {
            kind = ChartClickRecord::Series;
            record[ChartClickRecord::SeriesIndex] = int(it - series_.begin());
            record[ChartClickRecord::Point] = index;
        }
    } else {
        for (QCPLayoutElement *element : texts_) {
            if (!element->outerRect().contains(pos.toPoint()))
                continue;
            // Footer lines have no pointers of their own: whatever is in texts_ and is none of the
            // three named elements is one of them.
            kind = element == title_       ? ChartClickRecord::Title
                    : element == subtitle_ ? ChartClickRecord::Subtitle
                    : element == spec_     ? ChartClickRecord::Specification
                                           : ChartClickRecord::Footer;
        }
    }
    record[ChartClickRecord::Kind] = kind;
    // Only a hit on a series moves the cursor; a click on an empty part of the plot keeps the old
    // point. The members are set before userClick so that they are current if it leads to a
    // redraw.
    if (plotArea && kind == ChartClickRecord::Series) {
        cursorSeries_ = record[ChartClickRecord::SeriesIndex];
        cursorPoint_ = record[ChartClickRecord::Point];
    }
    chart_.userClick(record, plotArea);
}
