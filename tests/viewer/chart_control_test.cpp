// The plot window's chart control on its own: what its operations keep and answer back, how it
// turns the cells into series, its zoom, click and cursor notifications, its exports and
// settings block, and degenerate input that must neither break nor hang it.

#include "viewer/plot/chart/chart_customise_dialog.h"
#include "viewer/plot/chart/chart_ids.h"
#include "viewer/plot/chart/chart_settings_block.h"
#include "viewer/plot/chart/qcp_chart.h"
#include "viewer/plot/chart/recording_chart.h"

#include "platform/files.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPrinter>
#include <QSpinBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace chartid;

// Puts a real QcpChart into a shown parent widget and works it as a plot window would: properties
// and cells are set by id, redraw makes the chart take them up, and mouse and key events are sent
// to its widget. The results are read back from properties and cells, from visible() for the axis
// limits, and from the notification codes the fixture gathers. Runners stand in for the print,
// export and customise dialogs, and exported files go to a folder removed after each test.
// RecordingChart is tested at the end without a widget.
constexpr int Width = 640;
constexpr int Height = 480;
// Marks a cell without a value; SetUp registers it for X and Y. It has to be a float like the
// cells: rounded to float it is -999999.875, which does not equal the double -999999.9.
constexpr float NoPoint = -999999.9f;

class ChartControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder = fs::temp_directory_path() / ("chart_control_test_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        parent.resize(Width, Height);
        parent.show();
        chart = std::make_unique<QcpChart>(&parent, QRect(0, 0, Width, Height));
        chart->setNotify([this](int code) { notifications.push_back(code); });
        chart->PEvset(NoPointX, NoPoint);
        chart->PEvset(NoPointY, NoPoint);
    }
    void TearDown() override
    {
        chart.reset();
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Series s point i at X = i (or falling when `falling`), Y = s * 10 + i.
    void setData(int series, int points, bool falling = false)
    {
        // The counts go first because they set how many cells the chart accepts one by one.
        chart->PEnset(Series, series);
        chart->PEnset(Points, points);
        // The cells lie series after series, point i of series s at s * points + i. For 2 series
        // of 3 points X is 0 1 2 0 1 2 and Y is 0 1 2 10 11 12; falling, X is 3 2 1 3 2 1.
        std::vector<float> x, y;
        for (int s = 0; s < series; ++s) {
            for (int i = 0; i < points; ++i) {
                x.push_back(falling ? float(points - i) : float(i));
                y.push_back(float(s * 10 + i));
            }
        }
        chart->PEvset(XData, x.data(), int(x.size()));
        chart->PEvset(YData, y.data(), int(y.size()));
    }
    // Call this after setting properties and before using visible(), the series counts or pixelAt,
    // which depend on the axes as last built.
    void redraw()
    {
        chart->PEreinitialize();
        chart->PEresetimage(0, 0);
    }
    // sendEvent delivers at once, so a notification is already in the list when this returns.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button)
    {
        // Qt reports the buttons still down after the event, so a release no longer counts the
        // released one.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
        QMouseEvent event(type, at, chart->widget()->mapToGlobal(at), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(chart->widget(), &event);
    }
    void click(QPointF at, Qt::MouseButton button = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonPress, at, button);
        mouse(QEvent::MouseButtonRelease, at, button);
    }
    // The move to the halfway point lets the chart see the mouse travel before it reaches the end.
    void drag(QPointF from, QPointF to)
    {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton);
    }
    std::vector<int> clickRecord() const
    {
        // -7 marks the fields the chart did not write, which a start value of 0 would hide.
        std::vector<int> record(ChartClickRecord::Fields, -7);
        chart->PEvget(ClickRecord, std::span<int>(record));
        return record;
    }

    fs::path folder;
    QWidget parent;
    // Declared after parent, so that it is destroyed first, while the parent widget still exists.
    std::unique_ptr<QcpChart> chart;
    std::vector<int> notifications;
};

// --- Properties ---------------------------------------------------------------------------

TEST_F(ChartControlTest, PropertiesOfEveryTypeReadBackAsSet)
{
    chart->PEnset(CursorMode, 2);
    EXPECT_EQ(chart->PEnget(CursorMode), 2);
    chart->PEszset(Title, "Power run");
    EXPECT_EQ(chart->PEszget(Title), "Power run");

    const double limits[] = {1.5, -2.25};
    chart->PEvset(XMin, limits, 2);
    double back[2] = {};
    ASSERT_EQ(chart->PEvget(XMin, std::span<double>(back)), 2u);
    EXPECT_EQ(back[0], 1.5);
    EXPECT_EQ(back[1], -2.25);

    const ChartColour colours[] = {{255, 0, 0}, {0, 128, 255}};
    chart->PEvset(SeriesColours, colours, 2);
    ChartColour colour;
    ASSERT_TRUE(chart->PEvgetcell(SeriesColours, 1, colour));
    EXPECT_EQ(colour, (ChartColour {0, 128, 255}));
    int rgb = 0;
    // Read as an int, the same cell packs red 0, green 128 (0x80) and blue 255 (0xFF) into
    // 0xFF8000.
    ASSERT_TRUE(chart->PEvgetcell(SeriesColours, 1, rgb));
    EXPECT_EQ(rgb, 0xFF8000); // as the window's colour values: blue in the high byte

    // Sets cell 3 of a property that was empty. Annotation cells are not limited by Series times
    // Points, both of which are unset here.
    chart->PEvsetcell(AnnotationY, 3, 4.5);
    double cell = 0;
    ASSERT_TRUE(chart->PEvgetcell(AnnotationY, 3, cell));
    EXPECT_EQ(cell, 4.5);
    EXPECT_FALSE(chart->PEvgetcell(AnnotationY, 4, cell));
    EXPECT_EQ(cell, 4.5) << "a missing cell leaves the output alone";
}

TEST_F(ChartControlTest, TabEndedTextsSplitByTheCountGiven)
{
    struct Case
    {
        std::string texts;
        int count;
        std::vector<std::string> expected;
    };
    // The count is an upper limit: 2 drops "Run 3", while 5 with two texts gives two and adds no
    // empty ones. A closing tab ends the last text and starts no new one, but a tab with nothing
    // before it gives an empty text.
    const Case cases[] = {
            {"Run 1\tRun 2\tRun 3\t", 3, {"Run 1", "Run 2", "Run 3"}},
            {"Run 1\tRun 2\tRun 3\t", 2, {"Run 1", "Run 2"}},
            {"Run 1\tlast without tab", 5, {"Run 1", "last without tab"}},
            {"\t\tC\t", 3, {"", "", "C"}},
            {"", 4, {}},
            {"A\t", 0, {}},
    };
    for (const Case &c : cases) {
        // The cases share one chart, so this also checks that a new value replaces the old texts
        // whole, even when it is empty.
        chart->PEvset(SeriesLabels, c.texts, c.count);
        EXPECT_EQ(chart->PEvgetTexts(SeriesLabels), c.expected) << c.texts << " / " << c.count;
    }
}

TEST_F(ChartControlTest, ColoursTheWindowReadHaveDefaultsUntilSet)
{
    EXPECT_EQ(chart->PEnget(CursorBoxBackground), 0xFFFFFF);
    EXPECT_EQ(chart->PEnget(CursorBoxText), 0);
    EXPECT_NE(chart->PEnget(FreeTextDefaultColour), chart->PEnget(CursorBoxBackground));
    // With red in the low byte, 0x0000FF is red.
    chart->PEnset(CursorBoxText, 0x0000FF);
    EXPECT_EQ(chart->PEnget(CursorBoxText), 0x0000FF);
}

// --- Series and cells ---------------------------------------------------------------------

TEST_F(ChartControlTest, CellsExistOnlyBelowSeriesTimesPoints)
{
    chart->PEnset(Series, 2);
    chart->PEnset(Points, 3);
    for (int i = 0; i < 6; ++i)
        chart->PEvsetcell(YData, i, float(i) * 1.5f);
    // 2 series of 3 points give the cells 0 to 5. One past the end, a negative index and the
    // largest int are dropped without an error and without making the store grow.
    chart->PEvsetcell(YData, 6, 99.0f);
    chart->PEvsetcell(YData, -1, 99.0f);
    chart->PEvsetcell(YData, std::numeric_limits<int>::max(), 99.0f);
    EXPECT_EQ(chart->PEvcount(YData), 6u);
    float value = 0;
    ASSERT_TRUE(chart->PEvgetcell(YData, 5, value));
    // 5 * 1.5: the last cell still holds its own value after the refused writes.
    EXPECT_EQ(value, 7.5f);
    EXPECT_FALSE(chart->PEvgetcell(YData, 6, value));

    // A cell set alone leaves the others holding no point.
    chart->PEvsetcell(XData, 4, 2.0f);
    // Setting cell 4 also brings the cells before it into being. They hold the no-point value,
    // because a 0 would be drawn as a point at X = 0.
    ASSERT_TRUE(chart->PEvgetcell(XData, 0, value));
    EXPECT_EQ(value, NoPoint);
}

TEST_F(ChartControlTest, RisingXIsAGraphAndAnyOtherACurve)
{
    struct Case
    {
        std::vector<float> x;
        int graphs;
        int curves;
    };
    // Each row holds two series of four X values. In the last row, 0, 5, 9 still rises once the
    // no-point value is passed over, so series 0 is a graph; 0, 2, 1 falls after NAN is passed
    // over, so series 1 is a curve.
    const Case cases[] = {
            {{0, 1, 2, 3, /**/ 0, 1, 1, 2}, 2, 0}, // equal X values still rise
            {{0, 1, 2, 3, /**/ 3, 2, 1, 0}, 1, 1}, // a falling series
            {{0, NoPoint, 5, 9, /**/ 0, 2, NAN, 1}, 1, 1}, // no-point X is passed over
    };
    for (const Case &c : cases) {
        chart->PEnset(Series, 2);
        chart->PEnset(Points, 4);
        const std::vector<float> y(8, 1.0f);
        chart->PEvset(XData, c.x.data(), 8);
        chart->PEvset(YData, y.data(), 8);
        redraw();
        EXPECT_EQ(chart->graphCount(), c.graphs);
        EXPECT_EQ(chart->curveCount(), c.curves);
    }
}

TEST_F(ChartControlTest, AutomaticRangesCoverTheDataAndFixedOnesAreKept)
{
    setData(2, 11); // X 0..10, Y 0..20
    redraw();
    QcpChart::Visible v = chart->visible();
    EXPECT_LE(v.x0, 0);
    EXPECT_GE(v.x1, 10);
    EXPECT_LE(v.y0, 0);
    EXPECT_GE(v.y1, 20);
    // The margin around the data is left open, but the range must stay below twice the largest Y,
    // which is 20.
    EXPECT_LT(v.y1, 40);

    // In mode 3 the axis takes its ends from the Min and Max properties.
    chart->PEnset(XRangeMode, 3);
    chart->PEvset(XMin, 2.0);
    chart->PEvset(XMax, 4.0);
    chart->PEnset(YRangeMode, 3);
    chart->PEvset(YMin, -5.0);
    chart->PEvset(YMax, 5.0);
    // This call alone puts the new ranges into effect; no redraw is needed before visible() is
    // read.
    chart->PEreinitializecustoms();
    v = chart->visible();
    // Fixed ends are compared exactly, as the chart adds no margin to them.
    EXPECT_EQ(v.x0, 2.0);
    EXPECT_EQ(v.x1, 4.0);
    EXPECT_EQ(v.y0, -5.0);
    EXPECT_EQ(v.y1, 5.0);
}

// --- Notifications ------------------------------------------------------------------------

TEST_F(ChartControlTest, DraggingZoomsInAndRightClickUndoes)
{
    setData(1, 101); // X and Y 0..100
    // Fixed axes from 0 to 100 make the values expected from the drag known in advance.
    chart->PEnset(XRangeMode, 3);
    chart->PEvset(XMin, 0.0);
    chart->PEvset(XMax, 100.0);
    chart->PEnset(YRangeMode, 3);
    chart->PEvset(YMin, 0.0);
    chart->PEvset(YMax, 100.0);
    redraw();
    // The drag runs down from Y 70 to 30, yet the limits must come out ordered, with 30 as the
    // minimum and 70 as the maximum.
    drag(chart->pixelAt(20, 70), chart->pixelAt(40, 30));
    ASSERT_EQ(notifications, std::vector<int> {ZoomedIn});
    EXPECT_EQ(chart->PEnget(Zoomed), 1);
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    chart->PEvgetcell(ZoomXMin, 0, x0);
    chart->PEvgetcell(ZoomXMax, 0, x1);
    chart->PEvgetcell(ZoomYMin, 0, y0);
    chart->PEvgetcell(ZoomYMax, 0, y1);
    // The values have passed through pixel positions, so they are compared within one unit.
    EXPECT_NEAR(x0, 20, 1);
    EXPECT_NEAR(x1, 40, 1);
    EXPECT_NEAR(y0, 30, 1);
    EXPECT_NEAR(y1, 70, 1);
    EXPECT_NEAR(chart->visible().x0, 20, 1);

    click(chart->pixelAt(30, 50), Qt::RightButton);
    EXPECT_EQ(notifications, (std::vector<int> {ZoomedIn, ZoomUndone}));
    EXPECT_EQ(chart->PEnget(Zoomed), 0);
    // Undoing brings back the fixed range itself, so this is compared exactly.
    EXPECT_EQ(chart->visible().x0, 0);
    // Undoing with nothing zoomed tells nobody.
    click(chart->pixelAt(30, 50), Qt::RightButton);
    EXPECT_EQ(notifications.size(), 2u);
}

TEST_F(ChartControlTest, ZoomSetByTheWindowAppliesItsLimits)
{
    setData(1, 101);
    // The ranges are automatic here, so the limits checked below can come from the zoom properties
    // alone.
    chart->PEnset(Zoomed, 1);
    chart->PEvset(ZoomXMin, 10.0);
    chart->PEvset(ZoomXMax, 20.0);
    chart->PEvset(ZoomYMin, 30.0);
    chart->PEvset(ZoomYMax, 40.0);
    redraw();
    const QcpChart::Visible v = chart->visible();
    EXPECT_EQ(v.x0, 10);
    EXPECT_EQ(v.x1, 20);
    EXPECT_EQ(v.y0, 30);
    EXPECT_EQ(v.y1, 40);
    EXPECT_TRUE(notifications.empty()) << "the window's own change is not reported back";
}

TEST_F(ChartControlTest, ClicksReportTheAreaInTheRecord)
{
    setData(2, 101);
    chart->PEszset(Title, "Title of the page");
    chart->PEvset(SeriesLabels, "Torque\tPower\t", 2);
    chart->PEnset(XRangeMode, 3);
    chart->PEvset(XMin, 0.0);
    chart->PEvset(XMax, 100.0);
    redraw();

    // Six pixels below the top edge and halfway across, which lies on the title.
    click(QPointF(Width / 2.0, 6));
    ASSERT_EQ(notifications, std::vector<int> {Clicked});
    EXPECT_EQ(clickRecord()[ChartClickRecord::Kind], ChartClickRecord::Title);

    // On series 1's line (Y = 10 + X): the series and its point.
    click(chart->pixelAt(50, 60));
    ASSERT_EQ(notifications.size(), 2u);
    const std::vector<int> record = clickRecord();
    EXPECT_EQ(record[ChartClickRecord::Kind], ChartClickRecord::Series);
    // At X = 50 series 0 stands at 50 and series 1 at 60, so a click at Y = 60 meets series 1. X
    // equals the point index in this data, which makes the point about 50.
    EXPECT_EQ(record[ChartClickRecord::SeriesIndex], 1);
    EXPECT_NEAR(record[ChartClickRecord::Point], 50, 1);
}

TEST_F(ChartControlTest, WithTheCursorOnAClickOnASeriesMovesTheCursor)
{
    setData(2, 101);
    chart->PEnset(CursorMode, 2);
    // The cursor starts on series 0 and the click lands on series 1, so the change of series can
    // be seen.
    chart->PEnset(CursorSeries, 0);
    redraw();
    click(chart->pixelAt(50, 60));
    EXPECT_EQ(notifications, std::vector<int> {CursorMoved});
    EXPECT_EQ(chart->PEnget(CursorSeries), 1);
    EXPECT_EQ(chart->PEvcount(ClickRecord), 0u) << "no click record for the cursor";
}

TEST_F(ChartControlTest, CursorKeysMoveAlongASeriesAndToTheNext)
{
    setData(3, 20);
    chart->PEnset(CursorMode, 2);
    redraw();
    auto press = [this](Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(chart->widget(), &event);
    };
    click(chart->pixelAt(10, 10)); // series 0, point 10
    ASSERT_EQ(chart->PEnget(CursorSeries), 0);
    // Right stays on series 0 and reports CursorPlaced. The click and the three changes of series
    // report CursorMoved: Up goes from 0 to 1, Down back to 0, and Down again wraps to 2.
    press(Qt::Key_Right);
    press(Qt::Key_Up);
    press(Qt::Key_Down);
    press(Qt::Key_Down); // from series 0 down wraps to the last
    EXPECT_EQ(
            notifications,
            (std::vector<int> {CursorMoved, CursorPlaced, CursorMoved, CursorMoved, CursorMoved}));
    EXPECT_EQ(chart->PEnget(CursorSeries), 2);

    chart->PEnset(CursorMode, 0);
    press(Qt::Key_Right);
    EXPECT_EQ(notifications.size(), 5u) << "no cursor, no notification";
}

// --- Exports ------------------------------------------------------------------------------

TEST_F(ChartControlTest, ImageExportWritesEachFormatAtTheChartsSize)
{
    setData(2, 50);
    chart->PEszset(Title, "Export");
    redraw();
    for (const char *name : {"plot.png", "plot.jpg", "plot.bmp"}) {
        const fs::path path = folder / name;
        // The three runners stand in the order print, export path, customise. This one answers
        // with the path of the current pass, so it is set again for each format.
        chart->setRunners(
                ChartRunners {nullptr, [&](QWidget *) { return std::optional(path); }, nullptr});
        ASSERT_TRUE(chart->PElaunchexport()) << name;
        // Reading the file back shows that it holds a real image and not just the right name.
        const QImage image(QString::fromStdString(path.string()));
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_EQ(image.size(), QSize(Width, Height)) << name;
    }
    const fs::path pdf = folder / "plot.pdf";
    ASSERT_TRUE(chart->exportImage(pdf));
    // QImage is no use for the PDF, so its first five bytes are checked instead.
    EXPECT_EQ(platform::readWholeFile(pdf).value_or("").substr(0, 5), "%PDF-");

    EXPECT_FALSE(chart->exportImage(folder / "plot.xyz")) << "an unknown format";
    EXPECT_FALSE(fs::exists(folder / "plot.xyz"));
    // An empty optional is how the export runner says that the user cancelled.
    chart->setRunners(
            ChartRunners {nullptr, [](QWidget *) { return std::optional<fs::path>(); }, nullptr});
    EXPECT_FALSE(chart->PElaunchexport()) << "cancelled";
}

TEST_F(ChartControlTest, TextExportWritesThePlottedValuesToThePath)
{
    chart->PEnset(Series, 2);
    chart->PEnset(Points, 3);
    // In the last row series 0 has X = 2 without a Y and series 1 has Y = 30 without an X. Each
    // missing value leaves its own column empty, giving 2, nothing, nothing, 30; the rest of the
    // row is kept.
    const float x[] = {0, 1, 2, 0, 1, NoPoint};
    const float y[] = {1.5f, 2.5f, NAN, 10, 20, 30};
    chart->PEvset(XData, x, 6);
    chart->PEvset(YData, y, 6);
    chart->PEvset(SeriesLabels, "Torque\tPower\t", 2);
    const fs::path path = folder / "values.txt";
    ASSERT_TRUE(chart->PElaunchtextexport(1, path));
    EXPECT_EQ(platform::readWholeFile(path).value_or(""),
              "Torque X\tTorque Y\tPower X\tPower Y\n"
              "0\t1.5\t0\t10\n"
              "1\t2.5\t1\t20\n"
              "2\t\t\t30\n");
    // Only that path: nothing else in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    // A missing folder makes the export fail; it is not created on the way.
    EXPECT_FALSE(chart->PElaunchtextexport(1, folder / "missing" / "values.txt"));
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST_F(ChartControlTest, PrintingGoesThroughTheRunnersPrinter)
{
    setData(1, 20);
    redraw();
    const fs::path pdf = folder / "printed.pdf";
    // The runner sets up the printer it is given and returns true to go ahead. Turning the output
    // into a PDF file lets the test run without a printing device.
    chart->setRunners(ChartRunners {[&](QWidget *, QPrinter &printer) {
                                        printer.setOutputFormat(QPrinter::PdfFormat);
                                        printer.setOutputFileName(
                                                QString::fromStdString(pdf.string()));
                                        return true;
                                    },
                                    nullptr, nullptr});
    ASSERT_TRUE(chart->PElaunchprintdialog(1, 100, 100));
    EXPECT_EQ(platform::readWholeFile(pdf).value_or("").substr(0, 5), "%PDF-");

    chart->setRunners(
            ChartRunners {[](QWidget *, QPrinter &) { return false; }, nullptr, nullptr});
    EXPECT_FALSE(chart->PElaunchprintdialog(1, 100, 100));
}

// --- Customisation and the settings block ---------------------------------------------------

TEST_F(ChartControlTest, CustomisationChangesTheChartAndItsSettingsBlock)
{
    chart->PEszset(Title, "Before");
    // The runner gets the chart's current settings and edits them in place; returning true asks
    // the chart to take them.
    chart->setRunners(ChartRunners {nullptr, nullptr, [](QWidget *, ChartCustomisation &s) {
                                        EXPECT_EQ(s.title, "Before");
                                        s.title = "After";
                                        s.leftLogarithmic = true;
                                        s.look.gridStyle = 3;
                                        s.look.lineWidth = 4;
                                        return true;
                                    }});
    ASSERT_TRUE(chart->PElaunchcustomize());
    EXPECT_EQ(chart->PEszget(Title), "After");
    // Scale 2 is the logarithmic axis and 1 the linear one.
    EXPECT_EQ(chart->PEnget(LeftYScale), 2);

    const ChartControl::SettingsBlock block = chart->PEgetglobal();
    QcpChart other(&parent, QRect(0, 0, 100, 100));
    // The blocks must differ first, or the equality after PEsetglobal would prove nothing.
    EXPECT_NE(other.PEgetglobal(), block);
    ASSERT_TRUE(other.PEsetglobal(block));
    EXPECT_EQ(other.PEgetglobal(), block);

    // A dialog answering values out of range changes nothing.
    chart->setRunners(ChartRunners {nullptr, nullptr, [](QWidget *, ChartCustomisation &s) {
                                        // An answer out of range is refused as a whole: the line
                                        // width is wrong, so the valid title is not taken either.
                                        s.title = "Wild";
                                        s.look.lineWidth = 99;
                                        return true;
                                    }});
    EXPECT_FALSE(chart->PElaunchcustomize());
    EXPECT_EQ(chart->PEszget(Title), "After");
}

TEST_F(ChartControlTest, ForeignOrShortSettingsBlocksAreIgnored)
{
    ChartLook look;
    look.gridStyle = 2;
    look.legendCorner = 3;
    // Starts from values set on purpose, so a chart that fell back to its defaults on a bad block
    // would be noticed.
    ASSERT_TRUE(chart->PEsetglobal(chartsettings::encode(look)));
    const ChartControl::SettingsBlock mine = chart->PEgetglobal();

    std::vector<std::uint8_t> bytes(mine.begin(), mine.end());
    struct Case
    {
        const char *what;
        std::vector<std::uint8_t> block;
    };
    // Each case but the empty and zero ones spoils one thing in a good block: its length, the
    // magic at byte 0, the version at byte 4 or the size field at byte 6.
    std::vector<Case> cases;
    cases.push_back({"short", std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1)});
    auto longer = bytes;
    longer.push_back(0);
    cases.push_back({"long", longer});
    cases.push_back({"empty", {}});
    auto foreign = bytes;
    foreign[0] ^= 0xFF;
    cases.push_back({"magic", foreign});
    auto version = bytes;
    version[4] = 9;
    cases.push_back({"version", version});
    auto size = bytes;
    size[6] = 0;
    cases.push_back({"size field", size});
    cases.push_back({"zeros", std::vector<std::uint8_t>(776, 0)});
    for (const Case &c : cases) {
        // A refused block has to be reported and must leave the current settings untouched.
        EXPECT_FALSE(chart->PEsetglobal(c.block)) << c.what;
        EXPECT_EQ(chart->PEgetglobal(), mine) << c.what;
    }

    // One value out of its range keeps the current one; the others are taken.
    ChartLook wild = look;
    wild.lineWidth = 7;
    auto block = chartsettings::encode(wild);
    block[8] = 200; // the grid style, 0-3
    // The block's frame is good, so it is accepted and judged value by value: 200 is no grid style
    // and the current 2 stays, while line width 7 is taken. The customise runner's answer, by
    // contrast, is taken whole or not at all.
    ASSERT_TRUE(chart->PEsetglobal(block));
    // Decodes what the chart now holds and not the block sent to it, so the values are the ones it
    // kept.
    const std::optional<ChartLook> now = chartsettings::decode(chart->PEgetglobal(), ChartLook {});
    ASSERT_TRUE(now);
    EXPECT_EQ(now->gridStyle, 2);
    EXPECT_EQ(now->lineWidth, 7);
}

TEST(ChartCustomiseDialogTest, AnswersWhatItWasGivenWithTheUsersEdits)
{
    ChartCustomisation start;
    start.title = "Power";
    start.xLabel = "Speed rpm";
    start.leftGrid = true;
    start.look.gridStyle = 2;
    start.look.lineWidth = 3;
    start.look.titlePoints = 20; // not on the dialog: kept as given
    ChartCustomiseDialog dialog(start, nullptr);
    ChartCustomisation same = dialog.settings();
    EXPECT_EQ(same.title, "Power");
    EXPECT_EQ(same.xLabel, "Speed rpm");
    EXPECT_TRUE(same.leftGrid);
    EXPECT_FALSE(same.leftLogarithmic);
    EXPECT_EQ(same.look, start.look);

    // Finds the title by position, as the first line edit of the dialog; a new one placed before
    // it would break this. value(0) gives null for an empty list, which the next check catches.
    QLineEdit *title = dialog.findChildren<QLineEdit *>().value(0);
    ASSERT_NE(title, nullptr);
    title->setText(QStringLiteral("Torque"));
    QSpinBox *width = dialog.findChild<QSpinBox *>();
    ASSERT_NE(width, nullptr);
    width->setValue(40); // beyond the range the dialog offers
    const ChartCustomisation edited = dialog.settings();
    EXPECT_EQ(edited.title, "Torque");
    // The spin box cuts the 40 down to its maximum of 10, so the dialog cannot answer a width that
    // the chart would refuse.
    EXPECT_EQ(edited.look.lineWidth, 10);
    EXPECT_TRUE(chartsettings::inRange(edited.look));
}

// --- Degenerate input ---------------------------------------------------------------------

TEST_F(ChartControlTest, DegenerateRangesGiveAUsableAxis)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char *what;
        double min, max;
        bool logarithmic;
    };
    // The ends given cannot be used as they stand. In the "huge" case each end is a valid double,
    // but their distance, 2e308, is above the largest double (about 1.8e308) and overflows to
    // infinity.
    const Case cases[] = {
            {"min above max", 10, 5, false},  {"equal ends", 3, 3, false},
            {"equal zero ends", 0, 0, false}, {"NaN", nan, 5, false},
            {"infinite", -inf, inf, false},   {"log from 0", 0, 100, true},
            {"log negative", -10, -1, true},  {"log equal", 5, 5, true},
            {"huge", -1e308, 1e308, false},
    };
    setData(2, 30);
    for (const Case &c : cases) {
        chart->PEnset(LeftYScale, c.logarithmic ? 2 : 1);
        chart->PEnset(YRangeMode, 3);
        chart->PEvset(YMin, c.min);
        chart->PEvset(YMax, c.max);
        redraw();
        const QcpChart::Visible v = chart->visible();
        // Which range the chart picks instead is left open; it has to be finite, rising and, on a
        // logarithmic axis, above zero.
        EXPECT_TRUE(std::isfinite(v.y0) && std::isfinite(v.y1)) << c.what;
        EXPECT_LT(v.y0, v.y1) << c.what;
        if (c.logarithmic) {
            EXPECT_GT(v.y0, 0) << c.what;
        }
        // Grabbing the widget forces a paint, so trouble in drawing the axis would appear here and
        // not just in the limits.
        const QImage image = chart->widget()->grab().toImage();
        EXPECT_EQ(image.size(), QSize(Width, Height)) << c.what;
    }
}

TEST_F(ChartControlTest, BadCellsAndCountsDrawWithoutBreaking)
{
    struct Case
    {
        const char *what;
        int series, points;
        std::vector<float> x, y;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The third case promises 300 cells but brings 3 X and 2 Y values, and the fourth brings cells
    // for counts below zero. The last has one X and one Y value, so the data has no width and the
    // chart must still open a range around it.
    const Case cases[] = {
            {"NaN and infinite cells", 1, 4, {0, NAN, 2, inf}, {inf, 1, NAN, -inf}},
            {"every cell no point",
             1,
             3,
             {NoPoint, NoPoint, NoPoint},
             {NoPoint, NoPoint, NoPoint}},
            {"fewer cells than series x points", 3, 100, {0, 1, 2}, {5, 6}},
            {"negative counts", -3, -5, {1, 2}, {1, 2}},
            {"no series", 0, 100, {}, {}},
            {"one point, zero-width ranges", 1, 1, {7}, {7}},
    };
    for (const Case &c : cases) {
        chart->PEnset(Series, c.series);
        chart->PEnset(Points, c.points);
        chart->PEvset(XData, c.x.data(), int(c.x.size()));
        chart->PEvset(YData, c.y.data(), int(c.y.size()));
        chart->PEnset(LeftYScale, 2); // a logarithmic axis over values <= 0 as well
        redraw();
        const QcpChart::Visible v = chart->visible();
        EXPECT_TRUE(std::isfinite(v.x0) && std::isfinite(v.x1) && v.x0 < v.x1) << c.what;
        // The Y axis is logarithmic, so its lower end must also be above zero, even where the data
        // has no positive Y value. The X axis needs finite, rising ends.
        EXPECT_TRUE(std::isfinite(v.y0) && v.y0 > 0 && v.y0 < v.y1) << c.what;
        EXPECT_FALSE(chart->widget()->grab().toImage().isNull()) << c.what;
        // The text export reads the same cells and has to succeed even with no series at all. The
        // cases write to the same file in turn.
        ASSERT_TRUE(chart->PElaunchtextexport(1, folder / "bad.txt")) << c.what;
    }
}

TEST_F(ChartControlTest, ResizeFitsTheChartToTheGivenSize)
{
    chart->PEnset(WindowWidth, 300);
    chart->PEnset(WindowHeight, 200);
    // The two sizes are plain properties until this call applies them to the widget.
    chart->PEresized();
    EXPECT_EQ(chart->widget()->size(), QSize(300, 200));
    // The height is still 200; one zero is enough for the whole size to be left as it was.
    chart->PEnset(WindowWidth, 0);
    chart->PEresized();
    EXPECT_EQ(chart->widget()->size(), QSize(300, 200)) << "a zero size keeps the last";
}

// --- The recording chart --------------------------------------------------------------------

TEST(RecordingChartTest, RecordsEveryCallAndAnswersWhatWasSet)
{
    RecordingChart chart;
    std::vector<int> notifications;
    chart.setNotify([&](int code) { notifications.push_back(code); });
    chart.PEnset(Series, 2);
    chart.PEvset(SeriesLabels, "A\tB\t", 2);
    chart.PEvsetcell(XData, 1, 3.5f);
    chart.PEreinitialize();
    chart.PEresetimage(0, 0);
    ASSERT_TRUE(chart.PElaunchtextexport(1, "/tmp/out.txt"));

    // The six operations after setNotify, which is not recorded itself.
    ASSERT_EQ(chart.calls.size(), 6u);
    EXPECT_EQ(chart.calls[0].operation, "PEnset");
    EXPECT_EQ(chart.calls[0].value, 2);
    EXPECT_EQ(chart.calls[1].operation, "PEvset");
    // For a list of texts, value holds the count given and text the first entry; for PEnset, value
    // is the number that was set.
    EXPECT_EQ(chart.calls[1].value, 2);
    EXPECT_EQ(chart.calls[1].text, "A");
    EXPECT_EQ(chart.calls[2].index, 1);
    EXPECT_EQ(chart.callsOf("PElaunchtextexport").at(0).text, "/tmp/out.txt");
    EXPECT_EQ(chart.PEvgetTexts(SeriesLabels), (std::vector<std::string> {"A", "B"}));
    EXPECT_EQ(chart.PEnget(Series), 2);

    // These play the user's part: they store the state a real chart would have, the zoom flag and
    // the click record, and then send the code, so a listener can read that state as usual.
    chart.userZoom(1, 2, 3, 4);
    chart.userClick(ChartClickRecord::Specification);
    EXPECT_EQ(notifications, (std::vector<int> {ZoomedIn, Clicked}));
    EXPECT_EQ(chart.PEnget(Zoomed), 1);
    int kind = 0;
    ASSERT_TRUE(chart.PEvgetcell(ClickRecord, ChartClickRecord::Kind, kind));
    EXPECT_EQ(kind, ChartClickRecord::Specification);
}

} // namespace
