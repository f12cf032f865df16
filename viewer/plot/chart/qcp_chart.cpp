/*
 * Implements the chart control on top of a property store, a look and a QCustomPlot view. The
 * property setters only change store_; the plot follows when PEreinitialize or
 * PEreinitializecustoms passes store_ and look_ to view_, and PEresetimage redraws it. Methods
 * that need a dialog ask runners_ for it and stop when it is missing or cancelled. The gesture
 * handlers run the other way: they write what the user did into store_, refresh the view where
 * needed and notify last, so that the receiver finds the new state in place.
 */
#include "viewer/plot/chart/qcp_chart.h"

#include "viewer/plot/chart/chart_ids.h"
#include "viewer/plot/chart/chart_text_export.h"
#include "viewer/plot/chart/qcp_chart_view.h"

#include "platform/files.h"

#include <qcustomplot.h>

#include <QBuffer>
#include <QImageWriter>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

QcpChart::QcpChart(QWidget *parent, const QRect &rect)
    : runners_(ChartRunners::dialogs())
    , view_(std::make_unique<QcpChartView>(static_cast<ChartGestures &>(*this), parent, rect))
{ }

// Defined here, where QcpChartView is a complete type, as the unique_ptr needs in order to delete
// it.
QcpChart::~QcpChart() = default;

QWidget *QcpChart::widget() const
{
    return view_->plot();
}

void QcpChart::setRunners(ChartRunners runners)
{
    runners_ = std::move(runners);
}

int QcpChart::curveCount() const
{
    return view_->curves();
}
int QcpChart::graphCount() const
{
    return view_->graphs();
}

QcpChart::Visible QcpChart::visible() const
{
    Visible v {};
    view_->visibleRanges(v.x0, v.x1, v.y0, v.y1);
    return v;
}

QPointF QcpChart::pixelAt(double x, double y, bool rightAxis) const
{
    return view_->pixelAt(x, y, rightAxis);
}

void QcpChart::PEnset(int id, int value)
{
    store_.setInt(id, value);
}

int QcpChart::PEnget(int id) const
{
    // These defaults answer only for an id that has neither an int nor an array cell; they are not
    // stored.
    switch (id) {
    case chartid::CursorBoxBackground:
        return store_.intOr(id, 0xFFFFFF);
    case chartid::CursorBoxText:
        return store_.intOr(id, 0);
    case chartid::FreeTextDefaultColour:
        return store_.intOr(id, 0x800000); // dark blue as 0xBBGGRR
    default:
        return store_.intOr(id, 0);
    }
}

void QcpChart::setValues(int id, ChartValues values)
{
    store_.setValues(id, std::move(values));
}

void QcpChart::setCell(int id, int index, ChartCell cell)
{
    store_.setCell(id, index, cell);
}

const ChartValues *QcpChart::values(int id) const
{
    return store_.values(id);
}

void QcpChart::PEreinitialize()
{
    // This is the step PEreinitializecustoms leaves out, so changed data cells need
    // PEreinitialize. Neither of the two asks for a redraw itself.
    view_->rebuildSeries(store_, look_);
    view_->applyView(store_, look_);
}

void QcpChart::PEreinitializecustoms()
{
    view_->applyView(store_, look_);
}

void QcpChart::PEresetimage(int, int)
{
    view_->redraw();
}

void QcpChart::PEresized()
{
    // A width or height that was not stored falls back to the widget's present one, so that side
    // keeps its size.
    QRect rect(0, 0, store_.intOr(chartid::WindowWidth, widget()->width()),
               store_.intOr(chartid::WindowHeight, widget()->height()));
    // The rectangle holds left, top, right and bottom and wins over the separate width and height:
    // 10, 20, 410, 320 becomes 400 by 300 at (10, 20).
    if (const ChartValues *r = store_.values(chartid::WindowRect);
        r && chartvalue::size(*r) >= 4) {
        const int left = store_.intCell(chartid::WindowRect, 0, 0);
        const int top = store_.intCell(chartid::WindowRect, 1, 0);
        rect = QRect(QPoint(left, top),
                     QSize(store_.intCell(chartid::WindowRect, 2, 0) - left,
                           store_.intCell(chartid::WindowRect, 3, 0) - top));
    }
    if (rect.width() <= 0 || rect.height() <= 0 || rect.width() > 30000 || rect.height() > 30000)
        return; // a window being minimised, or nonsense: keep the last size
    view_->setGeometry(rect);
    view_->redraw();
}

bool QcpChart::PElaunchprintdialog(int, int width, int height)
{
    QPrinter printer(QPrinter::HighResolution);
    // Set before the dialog runs, so that the dialog receives it and can still change it. Only 2
    // gives portrait.
    printer.setPageOrientation(store_.intOr(chartid::PrintOrientation, 1) == 2
                                       ? QPageLayout::Portrait
                                       : QPageLayout::Landscape);
    if (!runners_.print || !runners_.print(widget(), printer))
        return false;
    QCPPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The chart at its own pixel size, scaled onto the given share (percent) of the page.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // Percentages outside 1 to 100 are clamped, so 0 prints at 1 percent rather than at a scale of
    // 0.
    const double share = std::clamp(width, 1, 100) / 100.0;
    const double shareY = std::clamp(height, 1, 100) / 100.0;
    const int w = std::max(1, widget()->width());
    const int h = std::max(1, widget()->height());
    // The smaller factor keeps the chart's proportions. A page of 4000 by 3000 at 100 and 50
    // percent with a widget of 800 by 600 gives min(5, 2.5), so 2.5.
    const double scale = std::min(page.width() * share / w, page.height() * shareY / h);
    // Each setMode call adds its flag and leaves the others set, so both modes are in force for
    // the drawing.
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    painter.scale(scale, scale);
    view_->plot()->toPainter(&painter, w, h);
    return painter.end();
}

bool QcpChart::exportImage(const std::filesystem::path &path)
{
    std::string extension = path.extension().string();
    // The extension alone picks the format, and ".PNG" has to count as ".png". The lambda takes an
    // unsigned char because tolower is undefined for negative values.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    const int w = std::max(1, widget()->width());
    const int h = std::max(1, widget()->height());
    // The image is built in memory first, so a failure while drawing or encoding returns before
    // the target path is touched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (extension == ".pdf") {
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one dot is one point, so a page of w by h points holds the chart of
        // w by h pixels at scale 1.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(w, h), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QCPPainter painter(&writer);
        painter.setMode(QCPPainter::pmVectorized);
        painter.setMode(QCPPainter::pmNoCaching);
        view_->plot()->toPainter(&painter, w, h);
        // The painter has to end before bytes is used, because the PDF is completed only then.
        if (!painter.end())
            return false;
    } else {
        const char *format = extension == ".png"              ? "PNG"
                : extension == ".jpg" || extension == ".jpeg" ? "JPEG"
                : extension == ".bmp"                         ? "BMP"
                                                              : nullptr;
        // An unknown or missing extension ends here with nothing written.
        if (!format)
            return false;
        // The library's own raster saver draws this same pixmap; here it goes to memory, so
        // that the file is written new and renamed into place.
        const QImage image = view_->plot()->toPixmap(w, h).toImage();
        QImageWriter writer(&buffer, format);
        if (!writer.write(image))
            return false;
    }
    return platform::replaceFile(path,
                                 std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

bool QcpChart::PElaunchexport()
{
    if (!runners_.imagePath)
        return false;
    const std::optional<std::filesystem::path> path = runners_.imagePath(widget());
    return path && exportImage(*path);
}

bool QcpChart::PElaunchtextexport(int, const std::filesystem::path &path)
{
    ChartTextData data;
    data.series = std::max(0, store_.intOr(chartid::Series, 0));
    data.points = std::max(0, store_.intOr(chartid::Points, 0));
    std::vector<float> xs, ys;
    // Yields the cells as floats: straight over the store's vector when it holds floats, otherwise
    // over a converted copy. The copies live in xs and ys outside the lambda because data keeps
    // pointers into them until the text is built; for the same reason the store must not change in
    // between.
    auto floats = [this](int id, std::vector<float> &copy) -> std::span<const float> {
        const ChartValues *v = store_.values(id);
        if (!v)
            return {};
        if (const auto *f = std::get_if<std::vector<float>>(v))
            return *f;
        copy.resize(chartvalue::size(*v));
        for (std::size_t i = 0; i < copy.size(); ++i)
            copy[i] = float(chartvalue::toDouble(chartvalue::at(*v, i)));
        return copy;
    };
    const std::span<const float> x = floats(chartid::XData, xs);
    const std::span<const float> y = floats(chartid::YData, ys);
    data.x = x.data();
    data.xCount = x.size();
    data.y = y.data();
    data.yCount = y.size();
    // Narrowed to float because the exporter compares cells for exact equality: -999999.9 becomes
    // -999999.875, which is also what a float cell set from that number holds.
    data.noPointX = float(store_.doubleCell(chartid::NoPointX, 0, -999999.9));
    data.noPointY = float(store_.doubleCell(chartid::NoPointY, 0, -999999.9));
    for (int s = 0; s < data.series; ++s)
        data.labels.push_back(store_.textCell(chartid::SeriesLabels, std::size_t(s)));
    return platform::replaceFile(path, chartValuesText(data));
}

bool QcpChart::PElaunchcustomize()
{
    if (!runners_.customise)
        return false;
    // The dialog edits this copy, so cancelling leaves store_ and look_ as they were.
    ChartCustomisation settings;
    settings.title = store_.textCell(chartid::Title, 0);
    settings.xLabel = store_.textCell(chartid::XLabel, 0);
    settings.leftYLabel = store_.textCell(chartid::LeftYLabel, 0);
    settings.leftGrid = store_.intOr(chartid::LeftGrid, 0) != 0;
    // Only 2 reads as logarithmic; any other scale counts as linear and is written back as 1 after
    // OK.
    settings.leftLogarithmic = store_.intOr(chartid::LeftYScale, 1) == 2;
    settings.look = look_;
    if (!runners_.customise(widget(), settings))
        return false;
    if (!chartsettings::inRange(settings.look))
        return false; // a dialog that answers nonsense changes nothing
    store_.setValues(chartid::Title, ChartTexts {settings.title});
    store_.setValues(chartid::XLabel, ChartTexts {settings.xLabel});
    store_.setValues(chartid::LeftYLabel, ChartTexts {settings.leftYLabel});
    store_.setInt(chartid::LeftGrid, settings.leftGrid ? 1 : 0);
    store_.setInt(chartid::LeftYScale, settings.leftLogarithmic ? 2 : 1);
    // Has to be worked out before look_ is replaced. LineWidth is stored only on a real change, so
    // OK with an untouched width keeps whatever the store holds for it.
    const bool widthChanged = settings.look.lineWidth != look_.lineWidth;
    look_ = settings.look;
    if (widthChanged)
        store_.setInt(chartid::LineWidth, look_.lineWidth);
    PEreinitialize();
    view_->redraw();
    return true;
}

ChartControl::SettingsBlock QcpChart::PEgetglobal() const
{
    return chartsettings::encode(look_);
}

bool QcpChart::PEsetglobal(std::span<const std::uint8_t> block)
{
    // Passing the current look lets a value outside its range keep its present setting, and the
    // call still succeeds. Nothing is drawn here: the new look reaches the view with the next
    // PEreinitialize, PEreinitializecustoms or gesture that applies it.
    const std::optional<ChartLook> look = chartsettings::decode(block, look_);
    if (!look)
        return false;
    look_ = *look;
    return true;
}

void QcpChart::userZoom(double x0, double x1, double y0, double y1)
{
    // A bound that is not finite leaves the present zoom alone and sends no notification.
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1))
        return;
    store_.setInt(chartid::Zoomed, 1);
    // The corners may come in either order: a drag from x 8 back to x 3 is stored as 3 to 8.
    store_.setValues(chartid::ZoomXMin, std::vector<double> {std::min(x0, x1)});
    store_.setValues(chartid::ZoomXMax, std::vector<double> {std::max(x0, x1)});
    store_.setValues(chartid::ZoomYMin, std::vector<double> {std::min(y0, y1)});
    store_.setValues(chartid::ZoomYMax, std::vector<double> {std::max(y0, y1)});
    view_->applyView(store_, look_);
    view_->redraw();
    notify(chartid::ZoomedIn);
}

void QcpChart::userUndoZoom()
{
    // Without a zoom there is nothing to redraw or report. Otherwise only the flag is cleared, and
    // the last bounds stay in the store.
    if (store_.intOr(chartid::Zoomed, 0) == 0)
        return;
    store_.setInt(chartid::Zoomed, 0);
    view_->applyView(store_, look_);
    view_->redraw();
    notify(chartid::ZoomUndone);
}

void QcpChart::userClick(const int (&record)[ChartClickRecord::Fields], bool plotArea)
{
    const bool cursorOn = store_.intOr(chartid::CursorMode, 0) != 0;
    // With the cursor on, a click in the plot area either selects a series or is dropped, and
    // never reaches ClickRecord. Clicks elsewhere, and those made with the cursor off, are
    // recorded below.
    if (cursorOn && plotArea) {
        if (record[ChartClickRecord::Kind] != ChartClickRecord::Series)
            return;
        store_.setInt(chartid::CursorSeries, record[ChartClickRecord::SeriesIndex]);
        view_->applyView(store_, look_);
        view_->redraw();
        notify(chartid::CursorMoved);
        return;
    }
    store_.setValues(chartid::ClickRecord, std::vector<int>(std::begin(record), std::end(record)));
    notify(chartid::Clicked);
}

// First half of a cursor move: it stores the series and the code to send, but neither draws nor
// notifies. With the cursor off it returns false and changes nothing.
bool QcpChart::userCursor(int series, bool otherSeries)
{
    if (store_.intOr(chartid::CursorMode, 0) == 0)
        return false;
    store_.setInt(chartid::CursorSeries, series);
    pendingCursorCode_ = otherSeries ? chartid::CursorMoved : chartid::CursorPlaced;
    return true;
}

// Second half of a cursor move, to follow a userCursor that returned true: the code sent is the
// one that call left in pendingCursorCode_.
void QcpChart::cursorShown()
{
    view_->applyView(store_, look_);
    view_->redraw();
    notify(pendingCursorCode_);
}
