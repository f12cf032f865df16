// The plot window's build: a page of the data window's channel order, made by
// plotbuild::BuildPlot, handed to the chart; the caption, the screen items and the free text.
#include "viewer/plot/draw_window.h"

#include "viewer/core/viewer_globals.h"
#include "viewer/document/wait_cursor.h"
#include "viewer/plot/chart/chart_ids.h"

#include "datamodel/mx610.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "support/registry_values.h"

#include <QAction>
#include <QMenuBar>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Splits the packed colour with its lowest byte first: 0xFF8000 gives {0x00, 0x80, 0xFF}.
ChartColour ToChart(plotsettings::Colour c)
{
    return {std::uint8_t(c & 0xFF), std::uint8_t((c >> 8) & 0xFF), std::uint8_t((c >> 16) & 0xFF)};
}

// Each text is ended by a tab, the last one too: "A" and "B" give "A\tB\t". The callers pass the
// count of texts beside it, and an empty list gives an empty string.
std::string TabEnded(const std::vector<std::string> &texts)
{
    std::string joined;
    for (const std::string &t : texts)
        joined += t + '\t';
    return joined;
}

// Each number keeps its last two digits, so month 3, day 7 and year 2024 with '/' give "03/07/24".
std::string TwoDigits(int a, int b, int c, char separator)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02d%c%02d%c%02d", a % 100, separator, b % 100, separator,
                  c % 100);
    return text;
}

constexpr std::uint32_t ReleaseSize = 260;

} // namespace

// Works in stages: empty the chart, collect the input, let plotbuild::BuildPlot make the model,
// then copy the model to the chart property by property and redraw. The model ends up in
// lastBuild_, which the later steps and the cursor functions read.
void TDrawWindow::BuildPlot(int page)
{
    if (page < 0 || page > 9 || !chart_)
        return;
    WaitCursor wait;
    ChartControl &c = *chart_;
    // The old data is cleared and the empty chart drawn first, so the previous page does not stay
    // on screen while files are read.
    c.PEvset(chartid::XData, static_cast<const float *>(nullptr), 0);
    c.PEvset(chartid::YData, static_cast<const float *>(nullptr), 0);
    Redraw();

    plotbuild::BuildInput input;
    input.page = page;
    // The order is only a view of the source's bytes, which must stay in place until the model is
    // built.
    if (orderSource_)
        input.order = orderSource_();
    // The input takes a pointer to the slots, so an empty set is kept for a window without
    // overlays.
    static const std::array<overlay::FileSlot, overlay::SlotCount> noSlots {};
    input.fileSlots = overlays_ ? &overlays_->Slots() : &noSlots;
    input.mostLines = overlays_ ? overlays_->MostLines() : 0;
    input.mostDataLines = overlays_ ? overlays_->MostDataLines() : 0;
    input.settings = &settings_;
    input.sortByX = settings_.sortByX;
    std::string release;
    // When the value cannot be read, input.release keeps its default.
    if (GetSuiteRegString("Common", "Halvex Release", release, ReleaseSize, false))
        input.release = release;
    const platform::LocalTime now = platform::localNow();
    input.date = TwoDigits(now.month, now.day, now.year, '/');
    input.time = TwoDigits(now.hour, now.minute, now.second, ':');

    plotbuild::PlotModel model;
    // Without a library the model stays at its defaults, and those are still sent to the chart,
    // replacing the last plot.
    if (library_)
        model = plotbuild::BuildPlot(plotbuild::BoundPlotLibrary(*library_), input);

    // The counts go before the arrays: they tell how the flat X and Y data divides into series of
    // equal length.
    c.PEnset(chartid::Points, model.points);
    c.PEnset(chartid::Series, model.seriesCount);
    c.PEnset(chartid::RightAxisSeries, model.rightAxisSeries);
    c.PEvset(chartid::XData, model.x.data(), int(model.x.size()));
    c.PEvset(chartid::YData, model.y.data(), int(model.y.size()));
    // Emptied once the chart has been given them, so lastBuild_ does not hold on to the data
    // points.
    model.x = {};
    model.y = {};

    for (const std::string &path : model.frameErrorFiles) {
        (void)path;
        platform::messageBox("Error loading ostrel data frame.", "Plot Error",
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
    }

    c.PEszset(chartid::XLabel, model.xLabel);
    c.PEszset(chartid::TopXLabel, model.xLabel);
    c.PEvset(chartid::SeriesLabels, TabEnded(model.seriesLabels), int(model.seriesLabels.size()));
    // Without a list an empty one is sent, so the entries of the previous build do not stay in the
    // legend.
    if (model.legendEntries)
        c.PEvset(chartid::LegendEntries, model.legendEntries->data(),
                 int(model.legendEntries->size()));
    else
        c.PEvset(chartid::LegendEntries, static_cast<const int *>(nullptr), 0);
    c.PEszset(chartid::LeftYLabel, model.leftYLabel);
    c.PEszset(chartid::RightYLabel, model.rightYLabel);

    // The chart takes annotations as parallel arrays: entry i of all five describes one
    // annotation, so each loop pass must add to every array.
    std::vector<int> axes;
    std::vector<double> xs;
    std::vector<double> ys;
    std::vector<ChartColour> colours;
    std::vector<std::string> texts;
    for (const plotbuild::Annotation &a : model.annotations) {
        axes.push_back(a.axis);
        xs.push_back(a.x);
        ys.push_back(a.y);
        colours.push_back(ToChart(a.colour));
        texts.push_back(a.text);
    }
    c.PEvset(chartid::AnnotationAxis, axes.data(), int(axes.size()));
    c.PEvset(chartid::AnnotationX, xs.data(), int(xs.size()));
    c.PEvset(chartid::AnnotationY, ys.data(), int(ys.size()));
    c.PEvset(chartid::AnnotationColours, colours.data(), int(colours.size()));
    c.PEvset(chartid::AnnotationTexts, TabEnded(texts), int(texts.size()));
    c.PEnset(chartid::AnnotationTextSize, 100);
    c.PEnset(chartid::AnnotationsMoveable, 1);
    c.PEnset(chartid::AnnotationsShown, model.annotationsShown ? 1 : 0);

    // The same scheme for the series: position i in the four arrays is the style of series i.
    std::vector<ChartColour> seriesColours;
    std::vector<int> points;
    std::vector<int> lines;
    std::vector<int> widths;
    for (const plotbuild::SeriesStyle &s : model.styles) {
        seriesColours.push_back(ToChart(s.colour));
        points.push_back(s.pointType);
        lines.push_back(s.lineType);
        widths.push_back(s.lineWidth);
    }
    c.PEvset(chartid::SeriesColours, seriesColours.data(), int(seriesColours.size()));
    c.PEvset(chartid::PointTypes, points.data(), int(points.size()));
    c.PEvset(chartid::LineTypes, lines.data(), int(lines.size()));
    c.PEvset(chartid::LineWidth, widths.data(), int(widths.size()));

    c.PEszset(chartid::Title, model.title);
    c.PEszset(chartid::Subtitle, model.subtitle);
    c.PEvset(chartid::Footer, TabEnded(model.footer), int(model.footer.size()));
    // The model is moved from here on and must not be read again; the code below uses lastBuild_.
    // PlaceAnnotations also needs it to be the new build by then.
    lastBuild_ = std::move(model);
    UpdateCaption(page);

    for (const std::uint16_t channel : lastBuild_.badSpecChannels) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "Non-Specification OR undefined specification channel number (#%d) used "
                      "in plot display specification channel order list",
                      int(channel));
        platform::messageBox(text, "OSTREL.EXE ERROR",
                             platform::MB_OK | platform::MB_ICONEXCLAMATION
                                     | platform::MB_TASKMODAL);
    }
    // Sent after the messages about bad channels, so the user has seen them before the block is
    // drawn.
    c.PEvset(chartid::SpecBlock, lastBuild_.specText, lastBuild_.specItems);

    // The zoom must be set before PlaceAnnotations, which reads the flag and the Y limits back
    // from the chart. The four limits are in the order X low, X high, Y low, Y high.
    c.PEnset(chartid::Zoomed, lastBuild_.zoomed ? 1 : 0);
    c.PEvset(chartid::ZoomXMin, lastBuild_.zoomLimits[0]);
    c.PEvset(chartid::ZoomXMax, lastBuild_.zoomLimits[1]);
    c.PEvset(chartid::ZoomYMin, lastBuild_.zoomLimits[2]);
    c.PEvset(chartid::ZoomYMax, lastBuild_.zoomLimits[3]);

    PlaceAnnotations();
    Redraw();
}

void TDrawWindow::UpdateCaption(int page)
{
    // The zoom mark follows the page's kept zoom, not the chart's flag, so the caption can be set
    // before the chart is zoomed.
    setWindowTitle(QString::fromStdString(
            plotbuild::CaptionText(settings_.compareMode, PageZoomOf(page).zoomed)));
}

void TDrawWindow::RenameScreens()
{
    if (!orderSource_)
        return;
    const auto texts = plotbuild::ScreenItemTexts(orderSource_());
    for (QAction *action : menuBar()->findChildren<QAction *>()) {
        const int id = action->data().toInt();
        // Screen items are known by the id in their data: 2580 takes text 0 and 2589 text 9.
        // Actions with no id read as 0 and are passed over.
        if (id >= 2580 && id <= 2589)
            action->setText(QString::fromStdString(texts[std::size_t(id - 2580)]));
    }
}

bool TDrawWindow::DescriptionShown() const
{
    // Needs a chart with its cursor on as well as the comments setting, because the cursor chooses
    // which file is described.
    return chart_ && chart_->PEnget(chartid::CursorMode) != 0 && settings_.commentsOn;
}

bool TDrawWindow::ShowMaxOn() const
{
    std::string text = "false";
    // Read from the registry on each call, so a change by SetShowMax shows at once. A failed read
    // counts as off.
    if (!GetSuiteRegString(OstrelSettingsKey, "Plot show max", text, plotsettings::ValueSize,
                           true))
        return false;
    return platform::equalsIgnoringCase(text, "true");
}

void TDrawWindow::SetShowMax(bool on)
{
    SetSuiteRegString(OstrelSettingsKey, "Plot show max", on ? "true" : "false");
}

// Writes free text 0 anew each time: its words, position and colour. It does not redraw, so the
// caller has to do that.
void TDrawWindow::PlaceAnnotations()
{
    if (!chart_)
        return;
    ChartControl &c = *chart_;
    std::string text;
    const int shown = int(lastBuild_.shownSlots.size());
    // The test for shown > 0 also guards the division below.
    if (DescriptionShown() && shown > 0 && overlays_) {
        const int series = c.PEnget(chartid::CursorSeries);
        // Series repeat in the order of the shown files, so the remainder gives the file. Adding
        // shown keeps a negative series in range: with 3 files, series 4 gives 1 and series -1
        // gives 2.
        const int f = ((series % shown) + shown) % shown;
        const std::string &path = overlays_->Slot(lastBuild_.shownSlots[std::size_t(f)]).path;
        std::string label;
        c.PEvgetcell(chartid::SeriesLabels, series, label);
        std::array<char, plotbuild::CommentsBlockSize> block {};
        // A description that cannot be read shows nothing rather than another file's text.
        if (library_ && library_->ReadComments(path.c_str(), block.data()) == 0)
            text = plotbuild::DescriptionText(label, block);
    }
    double low = 0.0;
    double high = 0.0;
    // The visible Y range is the zoom's while zoomed, otherwise the axis limits set by
    // ReadSettings.
    if (c.PEnget(chartid::Zoomed) != 0) {
        c.PEvgetcell(chartid::ZoomYMin, 0, low);
        c.PEvgetcell(chartid::ZoomYMax, 0, high);
    } else {
        c.PEvgetcell(chartid::YMin, 0, low);
        c.PEvgetcell(chartid::YMax, 0, high);
    }
    // A quarter of the way up the visible range: limits 100 and 300 give 150.
    c.PEvset(chartid::FreeTextY, low + (high - low) * 0.25);
    c.PEvset(chartid::FreeTextX, -1.0);
    ChartColour colour;
    c.PEvgetcell(chartid::FreeTextDefaultColour, 0, colour);
    c.PEvset(chartid::FreeTextColour, colour);
    c.PEnset(chartid::FreeTextAxis, 0);
    // Written even when empty, which wipes the description of the file shown before.
    c.PEvsetcell(chartid::FreeTexts, 0, std::string_view(text));
    c.PEnset(chartid::FreeTextSize, 80);
}

void TDrawWindow::Redraw()
{
    if (!chart_)
        return;
    // The full path, for changed data: the chart is set up again and then its image is reset.
    // RedrawView takes the lighter call instead.
    chart_->PEreinitialize();
    chart_->PEresetimage(0, 0);
}

void TDrawWindow::RedrawView()
{
    if (!chart_)
        return;
    chart_->PEreinitializecustoms();
    chart_->PEresetimage(0, 0);
}
