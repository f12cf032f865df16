// One build of the plot from a scripted library that holds one loaded test: the cells of every
// series in each compare mode, the sort by X, the axes, legend, annotations, styles and texts,
// the guards against pages, counts and files that are not what the build expects, and which
// files the build loads.

#include "viewer/document/plot_build.h"

#include "viewer/core/channel_order_pages.h"
#include "viewer/core/page_zoom.h"
#include "viewer/core/plot_settings.h"

#include "processing/plot_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Block = std::array<std::uint8_t, channelorder::BlockSize>;
using plotbuild::BuildInput;
using plotbuild::NoPoint;
using plotbuild::PlotModel;
using plotsettings::PlotSettings;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();
// The specification test gives this type to the channels it expects in the text. Channel 23 gets
// type 2 instead and must turn up in badSpecChannels.
constexpr int ConstantType = 5;

// One line of a scripted test: a comment line, or the values of its channels (0 for any other
// channel). A result other than 0 and -1 is what loading the frame answers instead.
struct Line
{
    bool comment = false;
    std::map<std::uint16_t, float> values;
    // A result other than 0 makes loadFrame leave no current frame, so the values scripted beside
    // it are not readable and value() answers 0 for them.
    std::int32_t result = 0;
};

Line Data(std::map<std::uint16_t, float> values)
{
    return {false, std::move(values), 0};
}
// The comment flag decides what loadFrame answers, since it is tested before the result; the -1
// here merely agrees with that answer.
Line Comment()
{
    return {true, {}, -1};
}

struct ScriptedFile
{
    // Codes 0 and 7 both leave the file loaded, and load() returns them as they are. With any
    // other code nothing is loaded afterwards, even if the file has scripted lines.
    std::int32_t loadCode = 0;
    std::vector<Line> lines;
    std::map<std::uint16_t, std::string> names; // else "Ch<n>"
    std::map<std::uint16_t, std::string> units; // else "U<n>"
    std::map<std::uint16_t, int> decimals; // else 2
    std::map<std::uint16_t, int> types; // else 1
    // value() looks here before it looks at the frame, so a constant can be read with no line
    // loaded and hides a line value of the same channel.
    std::map<std::uint16_t, float> constants; // specification channels' values
    // Without a value readChannelOrder answers false and leaves the caller's block untouched.
    std::optional<Block> ownOrder;
};

// The library with one loaded test, as the interface library holds it: a load makes a file the
// loaded test (a failed one leaves nothing loaded), frames are loaded by line number, and the
// channel answers are those of the loaded test's current frame.
struct ScriptedPlotLibrary
{
    // A std::map keeps its elements in place when others are added, so the loaded pointer stays
    // valid while a test scripts further files.
    std::map<std::string, ScriptedFile> files;
    std::vector<std::string> loads;
    const ScriptedFile *loaded = nullptr;
    // Points into the lines of the loaded file and dangles once a test assigns that file new
    // lines. The load that starts the fixture's Build() resets it before anything reads through it
    // again.
    const Line *frame = nullptr;
    // Frames loaded, in order: the number of loads made before each and its line.
    std::vector<std::pair<std::size_t, std::int32_t>> framesLoaded;

    // Puts the library in the state a build starts from, with the data window's file loaded, then
    // empties the log so that loads holds just what the build itself asked for. framesLoaded is
    // not emptied and keeps growing over several builds in one test.
    void LoadMain(const std::string &path)
    {
        Interface().files.load(path.c_str());
        loads.clear();
    }

    // The functions capture this object, so it must outlive the interface it returns. Interfaces
    // made from one library share its loaded file, current frame and logs, which is why LoadMain
    // can use one and the build another.
    plotbuild::PlotLibrary Interface()
    {
        plotbuild::PlotLibrary l;
        l.files.load = [this](const char *path) {
            const std::string key = path ? path : "<current>";
            // The request is logged before its outcome is known, so a file that is missing or
            // fails to load still appears in loads. A null path is logged as "<current>" and
            // looked up under that name.
            loads.push_back(key);
            // Any load drops the current frame, a failed one too, so values of the previous file
            // cannot leak into the next.
            frame = nullptr;
            const auto found = files.find(key);
            if (found == files.end()
                || (found->second.loadCode != 0 && found->second.loadCode != 7)) {
                loaded = nullptr;
                // A path that was not scripted answers 4. AFileThatDoesNotLoadDrawsNothing uses
                // the same code for a scripted file, so both ways of failing give the build the
                // same answer.
                return found == files.end() ? 4 : found->second.loadCode;
            }
            loaded = &found->second;
            return found->second.loadCode;
        };
        // Counts comment lines as well; the data lines are this number less commentLineCount. With
        // nothing loaded the two answer 0 and -1.
        l.files.lineCount = [this] { return loaded ? std::int32_t(loaded->lines.size()) : 0; };
        l.files.commentLineCount = [this] {
            if (!loaded)
                return -1;
            std::int32_t n = 0;
            for (const Line &line : loaded->lines)
                n += line.comment ? 1 : 0;
            return n;
        };
        l.loadFrame = [this](std::int32_t n) -> std::int32_t {
            // Logged before the checks, so refused lines count as reads too. As LoadMain empties
            // loads, the first file a build loads logs its lines as {1, n} and the second as {2,
            // n}.
            framesLoaded.push_back({loads.size(), n});
            // Cleared before the checks, so after a comment line or an error value() gives 0 for a
            // channel that is no constant, not the value of the line read before.
            frame = nullptr;
            if (!loaded)
                return 1;
            if (n < 1)
                return 2;
            if (n > std::int32_t(loaded->lines.size()))
                return 3;
            const Line &line = loaded->lines[std::size_t(n - 1)];
            if (line.comment)
                return -1;
            if (line.result == 0)
                frame = &line;
            return line.result;
        };
        l.value = [this](std::uint16_t channel) -> float {
            if (!loaded)
                return 0.0f;
            if (const auto c = loaded->constants.find(channel); c != loaded->constants.end())
                return c->second;
            if (!frame)
                return 0.0f;
            const auto v = frame->values.find(channel);
            // A channel the line does not list reads as 0, which is an ordinary number and
            // therefore plots as a point; a test that wants no point has to script NaN or an
            // infinity.
            return v != frame->values.end() ? v->second : 0.0f;
        };
        l.name = [this](std::uint16_t channel) -> std::string {
            if (!loaded)
                return "";
            const auto n = loaded->names.find(channel);
            // The fallback contains the channel number, so an expected text such as "Ch2(x10)"
            // also proves which channel was asked. Units work alike, with "U2" for channel 2.
            return n != loaded->names.end() ? n->second : "Ch" + std::to_string(channel);
        };
        l.units = [this](std::uint16_t channel) -> std::string {
            if (!loaded)
                return "";
            const auto u = loaded->units.find(channel);
            return u != loaded->units.end() ? u->second : "U" + std::to_string(channel);
        };
        l.decimals = [this](std::uint16_t channel) {
            if (!loaded)
                return 0;
            const auto d = loaded->decimals.find(channel);
            return d != loaded->decimals.end() ? d->second : 2;
        };
        l.type = [this](std::uint16_t channel) {
            if (!loaded)
                return 0;
            const auto t = loaded->types.find(channel);
            return t != loaded->types.end() ? t->second : 1;
        };
        // Looks the file up by path and touches neither the loaded file nor the logs, so reading
        // an overlay's own order does not show up as a load.
        l.readChannelOrder = [this](const std::string &path, Block &block) {
            const auto found = files.find(path);
            if (found == files.end() || !found->second.ownOrder)
                return false;
            block = *found->second.ownOrder;
            return true;
        };
        return l;
    }
};

// The defaults let a page list name just what matters: {1} is channel 1, plotted at scale 1 in
// colour 0, and {2, true, 10.0f} is channel 2 plotted at ten times its value.
struct Entry
{
    std::uint16_t channel = 0;
    bool plotted = true;
    float scale = 1.0f;
    plotsettings::Colour colour = 0;
};

// A page of a channel order block: entry 0 the X channel, then the Y entries; the channel
// count is the number of entries.
void SetPage(Block &block, int page, const std::string &name, const std::vector<Entry> &entries)
{
    channelorder::EditablePages pages(block);
    pages.SetName(page, name);
    pages.SetChannelCount(page, int(entries.size()));
    for (std::size_t j = 0; j < entries.size(); ++j) {
        pages.SetChannel(page, int(j), entries[j].channel);
        pages.SetPlotted(page, int(j), entries[j].plotted);
        pages.SetScale(page, int(j), entries[j].scale);
        pages.SetColour(page, int(j), entries[j].colour);
    }
}

constexpr plotsettings::Colour Red = plotsettings::Rgb(200, 0, 0);
constexpr plotsettings::Colour Green = plotsettings::Rgb(0, 200, 0);
constexpr plotsettings::Colour Blue = plotsettings::Rgb(0, 0, 200);

const std::string MainPath = "/d/Main.QKD";
const std::string APath = "/d/RunA.QKD";
const std::string BPath = "/d/RunB.QKD";

// State carries over from one Build() to the next within a test. A loop over cases must therefore
// set each setting, slot or list that its cases vary, and a test can rebuild after changing a
// single thing.
class PlotBuildTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings.colourIsChannel = true;
        settings.lineStyle = plotsettings::LineDefault;
        // The red part is ten times the index, so a colour found in the model tells which entry it
        // came from: index 3 gives red 30. The small green and blue parts keep these apart from
        // Red, Green and Blue.
        for (int i = 0; i < plotsettings::TestColourCount; ++i)
            settings.testColours[std::size_t(i)] = plotsettings::Rgb(10 * i, 1, 2);
    }

    // The data window's block with one page at `page`.
    void Page(const std::vector<Entry> &entries, int page = 0, const std::string &name = "Power")
    {
        SetPage(order, page, name, entries);
    }
    // A slot set with shown false keeps its path, so the build sees a named file that is hidden,
    // which is not the same as an empty slot. The tests put the main file in slot 0.
    void Show(int slot, const std::string &path, bool shown = true)
    {
        slots[std::size_t(slot)].path = path;
        slots[std::size_t(slot)].shown = shown;
    }

    // The counts come from the test and are not worked out from the scripted files, so a test can
    // hand the build counts that no longer match what it reads. The release, date and time are
    // fixed because the footer test compares them literally.
    PlotModel Build(int page = 0)
    {
        library.LoadMain(MainPath);
        BuildInput input;
        input.page = page;
        input.order = order;
        input.fileSlots = &slots;
        input.mostLines = mostLines;
        input.mostDataLines = points;
        input.settings = &settings;
        input.sortByX = sortByX;
        input.release = "4.6.1";
        input.date = "01/04/27";
        input.time = "08:15:30";
        return plotbuild::BuildPlot(library.Interface(), input);
    }

    ScriptedPlotLibrary library;
    Block order {};
    std::array<overlay::FileSlot, overlay::SlotCount> slots {};
    PlotSettings settings;
    // The largest number of lines of the files, comment lines included, while points below counts
    // data lines alone. A file with one comment among four lines gives 4 and 3.
    std::int32_t mostLines = 0;
    std::int32_t points = 0;
    bool sortByX = false;
};

// The cells of one series as (x, y) pairs.
struct Point
{
    float x;
    float y;
    // Compares the floats exactly. That holds for the scripted values, which are mostly small
    // whole numbers with whole results.
    bool operator==(const Point &) const = default;
};
// Lets a failed comparison print the cells as pairs. It sits in the same namespace as Point
// because that is where the test library's printer looks for it.
std::ostream &operator<<(std::ostream &out, const Point &p)
{
    return out << "(" << p.x << ", " << p.y << ")";
}
// A cell without a point. It compares equal to itself, and the check for finite cells further down
// relies on it being an ordinary number and not NaN.
const Point None {NoPoint, NoPoint};

// The cells of one series lie together, so with 3 points series 1 is cells 3 to 5. The at() calls
// throw when an array is shorter than the model's own counts promise, which fails the test instead
// of reading past the end.
std::vector<Point> Series(const PlotModel &model, int series)
{
    std::vector<Point> out;
    for (int i = 0; i < model.points; ++i) {
        const std::size_t cell = std::size_t(series) * std::size_t(model.points) + std::size_t(i);
        out.push_back({model.x.at(cell), model.y.at(cell)});
    }
    return out;
}

TEST_F(PlotBuildTest, NormalModeScalesAndFillsTheCellsChannelMajor)
{
    // Channel 3 is listed but not plotted, so channel 4 becomes the second plotted channel and its
    // series follow directly after those of channel 2.
    Page({{1}, {2, true, 10.0f}, {3, false}, {4, true, 1.0f}});
    library.files[MainPath].lines
            = {Data({{1, 1}, {2, 5}, {3, 99}, {4, 7}}), Comment(), Data({{1, 2}, {2, 6}, {4, 8}}),
               Data({{1, 3}, {2, 7}, {4, 9}})};
    library.files[APath].lines = {Comment(), Data({{1, 10}, {2, 1}, {4, 2}}),
                                  Data({{1, 20}, {2, 3}, {4, 4}}), Comment()};
    library.files[BPath].lines = {Comment(), Comment()};
    Show(0, MainPath);
    Show(1, APath);
    Show(2, BPath);
    mostLines = 4;
    points = 3; // the main file's data lines; comment lines never count

    const PlotModel model = Build();
    ASSERT_EQ(model.seriesCount, 6); // two channels (the unplotted entry left out) x three files
    ASSERT_EQ(model.points, 3);
    ASSERT_EQ(model.x.size(), 18u);
    ASSERT_EQ(model.y.size(), 18u);
    EXPECT_EQ(model.shownSlots, (std::vector<int> {0, 1, 2}));

    // Series k x F + f: channel 2 of Main, A, B, then channel 4 of Main, A, B.
    EXPECT_EQ(Series(model, 0), (std::vector<Point> {{1, 50}, {2, 60}, {3, 70}}));
    // The comment line that opens RunA takes no cell: its two data lines give 1 x 10 at X 10 and 3
    // x 10 at X 20, and the last of them fills the third cell.
    EXPECT_EQ(Series(model, 1), (std::vector<Point> {{10, 10}, {20, 30}, {20, 30}}))
            << "a shorter file repeats its last point";
    EXPECT_EQ(Series(model, 2), (std::vector<Point> {None, None, None}))
            << "a file without data lines fills nothing";
    EXPECT_EQ(Series(model, 3), (std::vector<Point> {{1, 7}, {2, 8}, {3, 9}}));
    EXPECT_EQ(Series(model, 4), (std::vector<Point> {{10, 2}, {20, 4}, {20, 4}}));
    EXPECT_EQ(Series(model, 5), (std::vector<Point> {None, None, None}));
    EXPECT_TRUE(model.frameErrorFiles.empty());
}

TEST_F(PlotBuildTest, CompareModesDrawEachFileAgainstTheMainFile)
{
    // Main: line 2 is a comment (its main value is 0), line 4 has 0.
    library.files[MainPath].lines = {Data({{1, 1}, {2, 50}}), Comment(), Data({{1, 3}, {2, 20}}),
                                     Data({{1, 4}, {2, 0}})};
    // The overlay has a fifth line the main file does not have, and a comment after it.
    library.files[APath].lines
            = {Data({{1, 1}, {2, 60}}), Data({{1, 2}, {2, 5}}),  Data({{1, 3}, {2, 10}}),
               Data({{1, 4}, {2, 0}}),  Data({{1, 5}, {2, 99}}), Comment()};
    Page({{1}, {2, true, 10.0f}});
    // RunA has six lines with its closing comment, five of them data. The main file is shorter in
    // both counts, so its series has to be filled up as well.
    mostLines = 6;
    points = 5;

    struct Case
    {
        const char *what;
        int mode;
        bool mainShown;
        std::vector<Point> main; // empty when hidden
        std::vector<Point> overlay;
        float largest;
        float largestX;
        int largestFile;
    };
    // Line by line the differences are 60 - 50 = 10, 5 - 0 = 5, 10 - 20 = -10 and 0 - 0 = 0. As
    // changes they are 20 %, 100 %, -50 % and 0 %: a main value of 0 gives 100 when the overlay
    // has a value and 0 when both are 0. In difference mode 10 and -10 are equally large and the
    // earlier one is kept.
    const Case cases[] = {
            {"difference",
             plotvalues::Difference,
             true,
             {{1, 0}, {3, 0}, {4, 0}, {4, 0}, {4, 0}},
             {{1, 10}, {2, 5}, {3, -10}, {4, 0}, {4, 0}},
             10,
             1,
             1},
            {"% change",
             plotvalues::Change,
             true,
             {{1, 0}, {3, 0}, {4, 0}, {4, 0}, {4, 0}},
             {{1, 20}, {2, 100}, {3, -50}, {4, 0}, {4, 0}},
             100,
             2,
             1},
            {"difference, main hidden",
             plotvalues::Difference,
             false,
             {},
             {{1, 10}, {2, 5}, {3, -10}, {4, 0}, {4, 0}},
             10,
             1,
             0},
            {"% change, main hidden",
             plotvalues::Change,
             false,
             {},
             {{1, 20}, {2, 100}, {3, -50}, {4, 0}, {4, 0}},
             100,
             2,
             0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        settings.compareMode = c.mode;
        Show(0, MainPath, c.mainShown);
        Show(1, APath);
        const PlotModel model = Build();
        const int files = c.mainShown ? 2 : 1;
        ASSERT_EQ(model.seriesCount, files);
        if (c.mainShown) {
            EXPECT_EQ(Series(model, 0), c.main) << "the main file plots as 0";
        }
        // With one channel the overlay is the last series whether or not the main file has one
        // before it.
        EXPECT_EQ(Series(model, files - 1), c.overlay)
                << "the scale is ignored; line 5 has no main value and no point";
        const plotbuild::ChannelExtremes &e = model.extremes[0];
        EXPECT_TRUE(e.found);
        EXPECT_FLOAT_EQ(e.largest, c.largest);
        EXPECT_FLOAT_EQ(e.largestX, c.largestX);
        // The index counts shown files, not slots, so RunA is 1 beside the main file and 0 when
        // the main file is hidden.
        EXPECT_EQ(e.largestFile, c.largestFile);
        // The order is the same with the main file hidden: its values are needed before any
        // overlay can be compared, and it is loaded again at the end so that the data window's
        // file is the loaded one.
        EXPECT_EQ(library.loads, (std::vector<std::string> {MainPath, APath, MainPath}));
    }
}

TEST_F(PlotBuildTest, SortByXPutsEqualValuesInDescendingLineOrder)
{
    // The Y value is the line number, so the cells tell the order.
    library.files[MainPath].lines = {Data({{1, 3}, {2, 1}}),
                                     Data({{1, 1}, {2, 2}}),
                                     Data({{1, 3}, {2, 3}}),
                                     Data({{1, 2}, {2, 4}}),
                                     Comment(),
                                     Data({{1, 1}, {2, 6}})};
    Page({{1}, {2}});
    Show(0, MainPath);
    mostLines = 6;
    points = 5;
    sortByX = true;
    PlotModel model = Build();
    EXPECT_EQ(Series(model, 0), (std::vector<Point> {{1, 6}, {1, 2}, {2, 4}, {3, 3}, {3, 1}}));
    EXPECT_EQ(model.xLabel, "Ch1 U1 (Sorted)");

    sortByX = false;
    model = Build();
    EXPECT_EQ(Series(model, 0), (std::vector<Point> {{3, 1}, {1, 2}, {3, 3}, {2, 4}, {1, 6}}));
    // Without sorting the label keeps the space that would otherwise stand before "(Sorted)".
    EXPECT_EQ(model.xLabel, "Ch1 U1 ");
}

TEST_F(PlotBuildTest, DualYAxesPutTheFirstHalfLeft)
{
    library.files[MainPath].lines = {Data({{1, 1}, {2, 2}, {3, 3}, {4, 4}})};
    library.files[APath].lines = {Data({{1, 1}, {2, 2}, {3, 3}, {4, 4}})};
    // Only the main file has this name while RunA would answer "Ch3", so the axis label shows
    // whose names it uses.
    library.files[MainPath].names[3] = "Torque";
    Show(0, MainPath);
    Show(1, APath);
    mostLines = 1;
    points = 1;
    settings.dualYAxes = true;

    Page({{1}, {2, true, 10.0f}, {3}, {4, true, 0.1f}});
    PlotModel model = Build();
    // Three channels split into two on the left and one on the right, so an odd one goes left. The
    // count is in series, hence 1 channel x 2 files = 2.
    EXPECT_EQ(model.rightAxisSeries, 2); // one channel of two files
    EXPECT_EQ(model.leftYLabel, "Ch2(x10), Torque");
    EXPECT_EQ(model.rightYLabel, "Ch4(x0.1)");
    ASSERT_EQ(model.annotations.size(), 3u);
    EXPECT_EQ(model.annotations[0].axis, 0);
    EXPECT_EQ(model.annotations[1].axis, 0);
    // 1000 marks an annotation that belongs to the right axis; those on the left axis have 0.
    EXPECT_EQ(model.annotations[2].axis, 1000);

    // A single channel is the edge of the split: the left half takes it and nothing remains for
    // the right axis, even with two axes asked for.
    Page({{1}, {3}});
    model = Build();
    EXPECT_EQ(model.rightAxisSeries, 0);
    EXPECT_EQ(model.leftYLabel, "Torque");
    EXPECT_EQ(model.rightYLabel, "");
    ASSERT_EQ(model.annotations.size(), 1u);
    EXPECT_EQ(model.annotations[0].axis, 0);

    settings.dualYAxes = false;
    Page({{1}, {2}, {3}, {4}});
    model = Build();
    EXPECT_EQ(model.rightAxisSeries, 0);
    // With one axis there is no Y label at all, even though the channels have names.
    EXPECT_EQ(model.leftYLabel, "");
    EXPECT_EQ(model.rightYLabel, "");
    for (const plotbuild::Annotation &a : model.annotations)
        EXPECT_EQ(a.axis, 0);
}

TEST_F(PlotBuildTest, LegendEntriesAndSeriesLabels)
{
    library.files[MainPath].lines = {Data({{1, 1}, {2, 2}, {3, 3}})};
    library.files[APath].lines = {Data({{1, 1}, {2, 2}, {3, 3}})};
    library.files[APath].names[2] = "Speed";
    library.files[APath].units[2] = "rpm";
    mostLines = 1;
    points = 1;

    // Exactly one series: the list holds it alone, whatever the legend.
    Page({{1}, {2, true, 100.0f}});
    Show(0, MainPath);
    settings.legendIsDetailed = true;
    PlotModel model = Build();
    ASSERT_TRUE(model.legendEntries.has_value());
    EXPECT_EQ(*model.legendEntries, (std::vector<int> {0}));
    // The label is the file's name without folder and extension, the channel's name, its scale
    // when that is not 1, and its units. Channel 3 further down has scale 1 and so shows no
    // factor.
    EXPECT_EQ(model.seriesLabels, (std::vector<std::string> {"Main: Ch2(x100)-U2"}));

    Show(1, APath);
    Page({{1}, {2, true, 100.0f}, {3}});
    model = Build();
    EXPECT_FALSE(model.legendEntries.has_value()) << "a detailed legend lists every series";
    // The names and units are each file's own.
    EXPECT_EQ(model.seriesLabels,
              (std::vector<std::string> {"Main: Ch2(x100)-U2", "RunA: Speed(x100)-rpm",
                                         "Main: Ch3-U3", "RunA: Ch3-U3"}));

    settings.legendIsDetailed = false;
    model = Build();
    ASSERT_TRUE(model.legendEntries.has_value());
    // A short legend labels a series with its file alone, so the two series of the second channel
    // would repeat the first two. The list therefore stops after one series for each shown file.
    EXPECT_EQ(*model.legendEntries, (std::vector<int> {0, 1}));
    EXPECT_EQ(model.seriesLabels, (std::vector<std::string> {"Main", "RunA", "Main", "RunA"}));
}

TEST_F(PlotBuildTest, AnnotationsSitAtTheFirstPointOrTheLargest)
{
    // Channel 3 has scale 10, so it plots as -10 and 20 here and as 10 and -90 in RunA. The
    // largest value goes by size without sign, which makes it -90, and 12.3456 for channel 2; both
    // lie in RunA at X 6.
    library.files[MainPath].lines
            = {Data({{1, 1}, {2, 3}, {3, -1}}), Data({{1, 2}, {2, -4}, {3, 2}})};
    library.files[APath].lines
            = {Data({{1, 5}, {2, 2}, {3, 1}}), Data({{1, 6}, {2, 12.3456f}, {3, -9}})};
    library.files[MainPath].decimals[2] = 2;
    // Set for the main file alone. The largest value of channel 3 is RunA's, where the decimals
    // are 2, yet its text has the main file's setting, bounded to 15 decimals.
    library.files[MainPath].decimals[3] = 255;
    Page({{1}, {2, true, 1.0f, Red}, {3, true, 10.0f, Green}});
    Show(0, MainPath);
    Show(1, APath);
    mostLines = 2;
    points = 2;
    const auto colour = [&](int f) { return settings.testColours[std::size_t(f)]; };

    struct Case
    {
        const char *what;
        int mode;
        bool maximums;
        bool colourIsChannel;
        bool dual;
        // Per channel: x, y, colour, text.
        std::array<double, 2> x;
        std::array<double, 2> y;
        std::array<plotsettings::Colour, 2> colours;
        std::array<std::string, 2> texts;
    };
    // The first point is the main file's, so those cases expect X 1. In difference mode the scale
    // does not count: 12.3456 - (-4) = 16.3456 and -9 - 2 = -11, though the text still carries
    // "(x10)". With two axes channel 3 is on the right and sits at its largest value with no
    // "[Max" text, as maximums are off.
    const Case cases[] = {
            {"normal, no maximums: the first point",
             plotvalues::Normal,
             false,
             true,
             false,
             {1, 1},
             {3, -10},
             {Red, Green},
             {"Ch2", "Ch3(x10)"}},
            {"normal, maximums: the largest, its file's colour",
             plotvalues::Normal,
             true,
             false,
             false,
             {6, 6},
             {12.3456, -90},
             {colour(1), colour(1)},
             {"Ch2 [Max = 12.35]", "Ch3(x10) [Max = -90.000000000000000]"}},
            {"channel colours with maximums: the channel's colour at the largest",
             plotvalues::Normal,
             true,
             true,
             false,
             {6, 6},
             {12.3456, -90},
             {Red, Green},
             {"Ch2 [Max = 12.35]", "Ch3(x10) [Max = -90.000000000000000]"}},
            {"test colours without maximums: colour 0",
             plotvalues::Normal,
             false,
             false,
             false,
             {1, 1},
             {3, -10},
             {colour(0), colour(0)},
             {"Ch2", "Ch3(x10)"}},
            {"right axis: always the largest",
             plotvalues::Normal,
             false,
             true,
             true,
             {1, 6},
             {3, -90},
             {Red, Green},
             {"Ch2", "Ch3(x10)"}},
            {"difference: the largest",
             plotvalues::Difference,
             false,
             true,
             false,
             {6, 6},
             {16.3456, -11},
             {Red, Green},
             {"Ch2", "Ch3(x10)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        settings.compareMode = c.mode;
        settings.showMaximums = c.maximums;
        settings.colourIsChannel = c.colourIsChannel;
        settings.dualYAxes = c.dual;
        const PlotModel model = Build();
        ASSERT_EQ(model.annotations.size(), 2u);
        EXPECT_TRUE(model.annotationsShown);
        for (std::size_t k = 0; k < 2; ++k) {
            const plotbuild::Annotation &a = model.annotations[k];
            // 12.3456 has no exact float value, so widened to double it differs slightly from the
            // literal; an exact comparison would fail.
            EXPECT_NEAR(a.x, c.x[k], 1e-4) << k;
            EXPECT_NEAR(a.y, c.y[k], 1e-4) << k;
            EXPECT_EQ(a.colour, c.colours[k]) << k;
            EXPECT_EQ(a.text, c.texts[k]) << k;
        }
    }
}

TEST_F(PlotBuildTest, LargestValuesStartAtTheFirstPointOfAnyFile)
{
    // The main file has no data lines; the overlay's first point is no number.
    library.files[MainPath].lines = {Comment(), Comment()};
    library.files[APath].lines = {Data({{1, 1}, {2, NaN}}), Data({{1, Inf}, {2, 50}}),
                                  Data({{1, 3}, {2, -4}}), Data({{1, 4}, {2, 2}})};
    Page({{1}, {2}});
    Show(0, MainPath);
    Show(1, APath);
    mostLines = 4;
    points = 4;
    settings.showMaximums = true;
    PlotModel model = Build();
    const plotbuild::ChannelExtremes &e = model.extremes[0];
    ASSERT_TRUE(e.found);
    EXPECT_FLOAT_EQ(e.first, -4);
    EXPECT_FLOAT_EQ(e.firstX, 3);
    EXPECT_FLOAT_EQ(e.largest, -4) << "a value at an infinite X is no point either";
    EXPECT_FLOAT_EQ(e.largestX, 3);
    EXPECT_EQ(e.largestFile, 1);
    ASSERT_EQ(model.annotations.size(), 1u);
    EXPECT_DOUBLE_EQ(model.annotations[0].x, 3);
    EXPECT_DOUBLE_EQ(model.annotations[0].y, -4);
    EXPECT_EQ(model.annotations[0].text, "Ch2 [Max = -4.00]");
    for (const float cell : model.y)
        EXPECT_TRUE(std::isfinite(cell)) << "non-finite values are no points";
    // Does not pin where the two unusable lines leave their empty cells, just that (4, 2) directly
    // follows (3, -4) and also ends the series.
    const std::vector<Point> series = Series(model, 1);
    const auto third = std::find(series.begin(), series.end(), Point {3, -4});
    ASSERT_NE(third, series.end());
    ASSERT_NE(third + 1, series.end());
    EXPECT_EQ(third[1], (Point {4, 2}));
    EXPECT_EQ(series.back(), (Point {4, 2}));

    // No point anywhere: no annotation to place.
    library.files[APath].lines = {Comment()};
    model = Build();
    // Rebuilt with no data line in either file, found has to be false. The other extremes then
    // mean nothing, so no annotation may be made from them.
    EXPECT_FALSE(model.extremes[0].found);
    EXPECT_TRUE(model.annotations.empty());
}

TEST_F(PlotBuildTest, AShorterFileRepeatsItsLastPointEvenAfterALineWithoutNumber)
{
    library.files[MainPath].lines
            = {Data({{1, 1}}), Data({{1, 2}}), Data({{1, 3}}), Data({{1, 4}})};
    // The overlay's last line has no number for channel 2 but one for channel 3.
    library.files[APath].lines
            = {Data({{1, 1}, {2, 5}, {3, 7}}), Data({{1, 2}, {2, NaN}, {3, 8}})};
    Page({{1}, {2}, {3}});
    Show(0, MainPath);
    Show(1, APath);
    mostLines = 4;
    points = 4;
    const PlotModel model = Build();
    // Series are numbered channel x files + file, so with two files RunA is series 1 for channel 2
    // and series 3 for channel 3.
    const std::vector<Point> channel2 = Series(model, 1);
    const std::vector<Point> channel3 = Series(model, 3);
    EXPECT_EQ(channel3, (std::vector<Point> {{1, 7}, {2, 8}, {2, 8}, {2, 8}}));
    EXPECT_EQ(channel2.front(), (Point {1, 5}));
    EXPECT_EQ(channel2[1], None) << "no number, no point";
    // The series then ends on its last point, as every shorter series does.
    EXPECT_EQ(channel2[2], (Point {1, 5}));
    EXPECT_EQ(channel2[3], (Point {1, 5}));
}

TEST_F(PlotBuildTest, SeriesStylesFollowColourModeAndLineStyle)
{
    library.files[MainPath].lines = {Data({{1, 1}})};
    library.files[APath].lines = {Data({{1, 1}})};
    Page({{1}, {2, true, 1.0f, Red}, {3, true, 1.0f, Blue}});
    Show(0, MainPath);
    Show(1, APath);
    mostLines = 1;
    points = 1;
    const auto colour = [&](int f) { return settings.testColours[std::size_t(f)]; };

    struct Case
    {
        const char *what;
        bool colourIsChannel;
        int lineStyle;
        // Series 0 to 3: (k 0, f 0), (0, 1), (1, 0), (1, 1).
        std::array<plotsettings::Colour, 4> colours;
        std::array<int, 4> pointTypes;
        std::array<int, 4> lineTypes;
        int width;
    };
    // What the colour tells, the point type tells too, and the line type tells the other: with
    // test colours the point type follows the file and the line type the channel, with channel
    // colours the reverse. The medium and thick styles use one line type for all series, 10 and 6,
    // so there the lines no longer tell the series apart.
    const Case cases[] = {
            {"test colours, default style",
             false,
             plotsettings::LineDefault,
             {colour(0), colour(1), colour(0), colour(1)},
             {0, 1, 0, 1},
             {0, 0, 1, 1},
             1},
            {"channel colours, default style",
             true,
             plotsettings::LineDefault,
             {Red, Red, Blue, Blue},
             {0, 0, 1, 1},
             {0, 1, 0, 1},
             1},
            {"medium style code",
             true,
             plotsettings::LineMedium,
             {Red, Red, Blue, Blue},
             {0, 0, 1, 1},
             {10, 10, 10, 10},
             1},
            {"thick",
             false,
             plotsettings::LineThick,
             {colour(0), colour(1), colour(0), colour(1)},
             {0, 1, 0, 1},
             {6, 6, 6, 6},
             2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        settings.colourIsChannel = c.colourIsChannel;
        settings.lineStyle = c.lineStyle;
        const PlotModel model = Build();
        ASSERT_EQ(model.styles.size(), 4u);
        for (std::size_t s = 0; s < 4; ++s) {
            EXPECT_EQ(model.styles[s].colour, c.colours[s]) << s;
            EXPECT_EQ(model.styles[s].pointType, c.pointTypes[s]) << s;
            EXPECT_EQ(model.styles[s].lineType, c.lineTypes[s]) << s;
            EXPECT_EQ(model.styles[s].lineWidth, c.width) << s;
        }
    }

    // Ten shown files index the whole tables.
    const std::string paths[] = {MainPath,   "/d/1.QKD", "/d/2.QKD", "/d/3.QKD", "/d/4.QKD",
                                 "/d/5.QKD", "/d/6.QKD", "/d/7.QKD", "/d/8.QKD", "/d/9.QKD"};
    // The table of paths must have an entry for each slot. Assigning the lines anew also replaces
    // the main file's, and one data line in each file keeps mostLines and points at 1.
    for (int i = 0; i < overlay::SlotCount; ++i) {
        library.files[paths[i]].lines = {Data({{1, 1}})};
        Show(i, paths[i]);
    }
    // With one channel the series number equals the file number, so the tables below can be
    // indexed by file.
    Page({{1}, {2}});
    settings.colourIsChannel = false;
    settings.lineStyle = plotsettings::LineDefault;
    PlotModel model = Build();
    ASSERT_EQ(model.styles.size(), 10u);
    const int pointTable[] = {0, 1, 3, 9, 11, 7, 5, 2, 8, 10};
    for (int f = 0; f < 10; ++f) {
        EXPECT_EQ(model.styles[std::size_t(f)].pointType, pointTable[f]) << f;
        EXPECT_EQ(model.styles[std::size_t(f)].colour, colour(f)) << f;
    }
    settings.colourIsChannel = true;
    model = Build();
    // There are six line types, so the seventh file starts again at 0; the point types above
    // differ for all ten files.
    const int lineTable[] = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3};
    for (int f = 0; f < 10; ++f)
        EXPECT_EQ(model.styles[std::size_t(f)].lineType, lineTable[f]) << f;
}

TEST_F(PlotBuildTest, TitleSubtitleAndFooter)
{
    library.files[MainPath].lines = {Data({{1, 1}})};
    library.files[APath].lines = {Data({{1, 1}})};
    library.files[BPath].lines = {Data({{1, 1}})};
    // The name has a dot inside and backslashes in its path. The subtitle must drop the folder and
    // the last extension alone, leaving "Cell4.run".
    library.files["C:\\Tests\\Cell4.run.QKD"].lines = {Data({{1, 1}})};
    Page({{1}, {2}}, 3, "Full Load");
    Show(0, MainPath);
    // A hidden file is left out of the subtitle, which goes straight from Main to RunB.
    Show(1, APath, false);
    Show(2, BPath);
    Show(3, "C:\\Tests\\Cell4.run.QKD");
    mostLines = 1;
    points = 1;

    PlotModel model = Build(3);
    EXPECT_EQ(model.title, "Full Load");
    EXPECT_EQ(model.subtitle, "Main, RunB, Cell4.run");
    EXPECT_EQ(model.footer,
              (std::vector<std::string> {"01/04/27|Korvath Halvex\u2122 V4.6.1|08:15:30"}));

    // The bars divide a footer line into three parts. The custom text becomes a line of its own in
    // the middle part, with the outer two empty; without it that line does not exist.
    settings.customString = "Cell 4, engine 17";
    model = Build(3);
    EXPECT_EQ(model.footer,
              (std::vector<std::string> {"01/04/27|Korvath Halvex\u2122 V4.6.1|08:15:30",
                                         "|Cell 4, engine 17|"}));
}

TEST_F(PlotBuildTest, SpecificationTextListsTheConstants)
{
    ScriptedFile &main = library.files[MainPath];
    main.lines = {Data({{1, 1}, {2, 2}})};
    // Channels 20 to 28; 23 is no constant.
    const float values[] = {25.0f, 12.5f, 0.75f, 1.0f, 3.0f, 100.0f, 7.0f, 8.0f, 9.5f};
    for (std::uint16_t c = 20; c <= 28; ++c) {
        main.types[c] = c == 23 ? 2 : ConstantType;
        main.constants[c] = values[c - 20];
        main.decimals[c] = 1;
    }
    main.names[20] = "Bore";
    main.units[20] = "mm";
    main.decimals[21] = 255; // bounded to 17 significant digits
    main.decimals[22] = 2;
    Page({{1}, {2}});
    channelorder::EditablePages pages(order);
    pages.SetSpecCount(0, 5);
    // All nine channels are stored although the count is 5. The first build must stop at channel
    // 24, and the second, with a larger count, finds the rest in place.
    for (int i = 0; i < 9; ++i)
        pages.SetSpecChannel(0, i, std::uint16_t(20 + i));
    Show(0, MainPath);
    mostLines = 1;
    points = 1;

    PlotModel model = Build();
    // A zero after the decimal point is dropped but the point stays, so 25.0 reads "25.". Items
    // end with a bar and the third one with a tab; channel 23 is skipped without taking a place,
    // so channel 24 is the fourth item.
    EXPECT_EQ(model.specText, "Bore 25. mm|Ch21 12.5 U21|Ch22 0.75 U22\tCh24 3. U24|");
    EXPECT_EQ(model.specItems, 4);
    EXPECT_EQ(model.badSpecChannels, (std::vector<std::uint16_t> {23}));

    // A stored count of 20 from a file: nine at most.
    order[0 * channelorder::PageSize + channelorder::SpecCountOffset] = 20;
    // The count takes two bytes, low byte first, so 20 and 0 store 20. Writing the bytes directly
    // imitates a block that came from a file.
    order[0 * channelorder::PageSize + channelorder::SpecCountOffset + 1] = 0;
    model = Build();
    // Nine channels less the one that is no constant. The next tab comes after channel 26, the
    // sixth item listed though the seventh channel stored.
    EXPECT_EQ(model.specItems, 8);
    EXPECT_EQ(model.specText,
              "Bore 25. mm|Ch21 12.5 U21|Ch22 0.75 U22\tCh24 3. U24|Ch25 100. U25|"
              "Ch26 7. U26\tCh27 8. U27|Ch28 9.5 U28|");
    EXPECT_EQ(model.badSpecChannels, (std::vector<std::uint16_t> {23}));
}

TEST_F(PlotBuildTest, ZoomComesFromThePage)
{
    library.files[MainPath].lines = {Data({{1, 1}, {2, 2}})};
    Page({{1}, {2}}, 2);
    Page({{1}, {2}}, 4);
    // These limits have exact binary values, so the comparison below can be exact even if they
    // pass through a narrower type on the way.
    channelorder::WritePageZoom(order, 2, {true, true, {1.5, 8.25, -3.0, 40.0}});
    Show(0, MainPath);
    mostLines = 1;
    points = 1;

    PlotModel model = Build(2);
    EXPECT_TRUE(model.zoomed);
    EXPECT_EQ(model.zoomLimits, (std::array<double, 4> {1.5, 8.25, -3.0, 40.0}));
    model = Build(4);
    EXPECT_FALSE(model.zoomed);
}

TEST_F(PlotBuildTest, PagesOutsideTheBlockGiveNothingAndLoadNothing)
{
    library.files[MainPath].lines = {Data({{1, 1}, {2, 2}})};
    // All pages are filled, so an index that was wrapped or clamped into the block would find
    // series and fail the test.
    for (int page = 0; page < channelorder::PageCount; ++page)
        Page({{1}, {2}}, page);
    Show(0, MainPath);
    mostLines = 1;
    points = 1;
    for (const int page : {-1, 10, 0x7FFF}) {
        SCOPED_TRACE(page);
        const PlotModel model = Build(page);
        EXPECT_EQ(model.seriesCount, 0);
        EXPECT_TRUE(model.x.empty());
        EXPECT_TRUE(model.y.empty());
        EXPECT_TRUE(model.seriesLabels.empty());
        EXPECT_TRUE(model.annotations.empty());
        // Holds because LoadMain emptied the log after its own load; a build for a page that does
        // not exist must leave the library alone.
        EXPECT_TRUE(library.loads.empty());
        EXPECT_TRUE(library.framesLoaded.empty());
        library.framesLoaded.clear();
    }
    EXPECT_EQ(Build(9).seriesCount, 1);
}

TEST_F(PlotBuildTest, AFileGrownSinceTheCountNeverWritesPastItsSeries)
{
    // Counted with two lines; it now has eight, sorted or not.
    std::vector<Line> lines;
    // X falls from 8 to 1 while Y is the line number, so file order and X order are exactly
    // opposite and the cells show which lines were kept.
    for (int n = 1; n <= 8; ++n)
        lines.push_back(Data({{1, float(9 - n)}, {2, float(n)}}));
    library.files[MainPath].lines = {Data({{1, 1}, {2, 1}}), Data({{1, 2}, {2, 2}})};
    library.files[APath].lines = lines;
    Page({{1}, {2}, {3}});
    Show(0, MainPath);
    Show(1, APath);
    mostLines = 2;
    points = 2;
    for (const bool sorted : {false, true}) {
        SCOPED_TRACE(sorted);
        sortByX = sorted;
        const PlotModel model = Build();
        ASSERT_EQ(model.x.size(), 8u); // 4 series x 2 points
        ASSERT_EQ(model.y.size(), 8u);
        EXPECT_EQ(Series(model, 0), (std::vector<Point> {{1, 1}, {2, 2}}));
        const std::vector<Point> expected = sorted ? std::vector<Point> {{1, 8}, {2, 7}}
                                                   : std::vector<Point> {{8, 1}, {7, 2}};
        EXPECT_EQ(Series(model, 1), expected);
    }
}

TEST_F(PlotBuildTest, AFileThatDoesNotLoadDrawsNothing)
{
    library.files[MainPath].lines = {Data({{1, 1}, {2, 2}})};
    library.files[APath].loadCode = 4;
    library.files[APath].lines = {Data({{1, 5}, {2, 6}})};
    Page({{1}, {2}});
    Show(0, MainPath);
    Show(1, APath);
    Show(2, "/d/Missing.QKD");
    mostLines = 1;
    points = 1;
    const PlotModel model = Build();
    ASSERT_EQ(model.seriesCount, 3);
    EXPECT_EQ(Series(model, 0), (std::vector<Point> {{1, 2}}));
    // A file that fails still takes its series and its place in the subtitle, so the numbering
    // matches the shown slots. Its cell has to be empty and not (1, 2), the main file's point.
    EXPECT_EQ(Series(model, 1), (std::vector<Point> {None}));
    EXPECT_EQ(Series(model, 2), (std::vector<Point> {None}));
    EXPECT_TRUE(model.frameErrorFiles.empty()) << "a failed load is no frame error";
    EXPECT_EQ(model.subtitle, "Main, RunA, Missing");
    EXPECT_EQ(library.loads,
              (std::vector<std::string> {MainPath, APath, "/d/Missing.QKD", MainPath}));
}

TEST_F(PlotBuildTest, AFrameErrorIsListedOncePerFile)
{
    library.files[MainPath].lines
            = {Data({{1, 1}, {2, 1}}), Data({{1, 2}, {2, 2}}), Data({{1, 3}, {2, 3}})};
    Line broken = Data({{1, 9}, {2, 9}});
    broken.result = 5;
    Line busy = Data({{1, 8}, {2, 8}});
    busy.result = 1;
    library.files[APath].lines
            = {Data({{1, 1}, {2, 4}}), broken, busy, broken, Data({{1, 5}, {2, 6}})};
    Page({{1}, {2}});
    Show(0, MainPath);
    Show(1, APath);
    mostLines = 5;
    points = 3;
    const PlotModel model = Build();
    EXPECT_EQ(model.frameErrorFiles, (std::vector<std::string> {APath}));
    EXPECT_EQ(Series(model, 1), (std::vector<Point> {{1, 4}, {5, 6}, {5, 6}}))
            << "lines that do not load add no points";
}

TEST_F(PlotBuildTest, DisparateOverlaysUseTheirOwnOrder)
{
    library.files[MainPath].lines = {Data({{1, 1}, {2, 10}}), Data({{1, 2}, {2, 20}})};
    // The overlay keeps its X in channel 11 and its Y in channel 12; its X runs backwards.
    library.files[APath].lines = {Data({{1, 1}, {2, 7}, {11, 9}, {12, 100}}),
                                  Data({{1, 2}, {2, 8}, {11, 4}, {12, 200}})};
    // The overlay's own order has its channels on page 0, the same page that is built. With the
    // setting off, this block must have no effect and RunA plots channels 1 and 2.
    Block own {};
    SetPage(own, 0, "Theirs", {{11}, {12}});
    library.files[APath].ownOrder = own;
    library.files[APath].names[12] = "Own";
    Page({{1}, {2, true, 10.0f}});
    Show(0, MainPath);
    Show(1, APath);
    mostLines = 2;
    points = 2;
    settings.legendIsDetailed = true;

    settings.disparateOverlays = false;
    PlotModel model = Build();
    EXPECT_EQ(Series(model, 1), (std::vector<Point> {{1, 70}, {2, 80}}));

    settings.disparateOverlays = true;
    model = Build();
    EXPECT_EQ(Series(model, 0), (std::vector<Point> {{1, 100}, {2, 200}}))
            << "the main file keeps the data window's order";
    EXPECT_EQ(Series(model, 1), (std::vector<Point> {{9, 1000}, {4, 2000}}))
            << "the data window's scale applies to the overlay's own channel";
    // Name and units come from the overlay's own channel 12, while the factor is the one the data
    // window's page gives to channel 2.
    EXPECT_EQ(model.seriesLabels[1], "RunA: Own(x10)-U12");

    // Sorted by each file's own X, so the overlay does not zig-zag.
    sortByX = true;
    model = Build();
    // Sorting by channel 1, the main file's X, would leave the overlay as 9 then 4. The order 4
    // then 9 shows that its own channel 11 is used.
    EXPECT_EQ(Series(model, 1), (std::vector<Point> {{4, 2000}, {9, 1000}}));
}

TEST_F(PlotBuildTest, EachShownFileIsLoadedOnce)
{
    for (const std::string &path : {MainPath, APath, BPath})
        library.files[path].lines = {Data({{1, 1}, {2, 2}})};
    Page({{1}, {2}});
    mostLines = 1;
    points = 1;
    using Loads = std::vector<std::string>;

    struct Case
    {
        const char *what;
        bool mainShown;
        bool aShown;
        bool bShown;
        int mode;
        Loads expected;
    };
    // The main file is loaded again at the end only when another file was loaded last: alone it is
    // loaded once, and with nothing shown not at all. Hidden in normal mode it is loaded just at
    // the end, as its values are not plotted.
    const Case cases[] = {
            {"main alone", true, false, false, plotvalues::Normal, {MainPath}},
            {"main and one overlay",
             true,
             true,
             false,
             plotvalues::Normal,
             {MainPath, APath, MainPath}},
            {"a hidden overlay is not loaded",
             true,
             false,
             true,
             plotvalues::Normal,
             {MainPath, BPath, MainPath}},
            {"main hidden", false, true, true, plotvalues::Normal, {APath, BPath, MainPath}},
            {"nothing shown", false, false, false, plotvalues::Normal, {}},
            {"compare, main alone", true, false, false, plotvalues::Difference, {MainPath}},
            {"compare, main and overlays",
             true,
             true,
             true,
             plotvalues::Change,
             {MainPath, APath, BPath, MainPath}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        settings.compareMode = c.mode;
        Show(0, MainPath, c.mainShown);
        Show(1, APath, c.aShown);
        Show(2, BPath, c.bShown);
        Build();
        EXPECT_EQ(library.loads, c.expected);
        ASSERT_NE(library.loaded, nullptr);
        // Compares addresses, which works because the map's elements do not move.
        EXPECT_EQ(library.loaded, &library.files[MainPath]) << "the data window's file is loaded";
    }

    // Every line of a shown file is read once.
    Show(0, MainPath);
    Show(1, APath);
    Show(2, BPath, false);
    library.files[APath].lines = {Data({{1, 1}}), Comment(), Data({{1, 3}})};
    mostLines = 3;
    points = 2;
    // With sorting on, a build that read X in one pass and Y in another would log a line twice.
    sortByX = true;
    settings.compareMode = plotvalues::Normal;
    // LoadMain does not empty this log, so the frames of the cases above have to go first or they
    // would be counted again.
    library.framesLoaded.clear();
    Build();
    ASSERT_EQ(library.loads, (std::vector<std::string> {MainPath, APath, MainPath}));
    std::map<std::pair<std::size_t, std::int32_t>, int> perLine;
    for (const auto &frame : library.framesLoaded)
        ++perLine[frame];
    for (const auto &[frame, count] : perLine)
        EXPECT_EQ(count, 1) << "load " << frame.first << ", line " << frame.second;
    for (std::int32_t n = 1; n <= 3; ++n)
        EXPECT_EQ(perLine.count({2, n}), 1u) << "line " << n << " of the overlay";
}

TEST_F(PlotBuildTest, WithoutSeriesOrChannelsTheArraysAreEmptied)
{
    library.files[MainPath].lines = {Data({{1, 1}, {2, 2}})};
    Show(0, MainPath);
    mostLines = 1;
    points = 1;
    // There is an X channel and a listed Y channel, but none is plotted. The empty page further
    // down goes one step further and has no X channel either.
    Page({{1}, {2, false}});
    PlotModel model = Build();
    EXPECT_EQ(model.seriesCount, 0);
    EXPECT_TRUE(model.y.empty());
    EXPECT_FALSE(model.annotationsShown);

    Page({});
    model = Build();
    EXPECT_TRUE(model.x.empty());
    EXPECT_TRUE(model.y.empty());
}

TEST_F(PlotBuildTest, AStoredChannelCountBeyondTheEntriesIsClamped)
{
    std::map<std::uint16_t, float> values;
    // The value equals the channel number, so the Y of a series names the channel it came from:
    // series k must show k + 2.
    for (std::uint16_t c = 1; c <= 9; ++c)
        values[c] = float(c);
    library.files[MainPath].lines = {Data(values)};
    Page({{1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}});
    order[channelorder::CountOffset] = 20;
    // The same low byte first form as the specification count. The page holds one X channel and
    // eight Y channels, so trusting a count of 20 would read past its entries.
    order[channelorder::CountOffset + 1] = 0;
    Show(0, MainPath);
    mostLines = 1;
    points = 1;
    const PlotModel model = Build();
    ASSERT_EQ(model.seriesCount, 8) << "entries 1 to 8 at most";
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(Series(model, k), (std::vector<Point> {{1, float(k + 2)}})) << k;
}

TEST(PlotTextsTest, CaptionNamesTheModeAndTheZoom)
{
    EXPECT_EQ(plotbuild::CaptionText(plotvalues::Normal, false), "Halvex Data Plot - Normal ");
    EXPECT_EQ(plotbuild::CaptionText(plotvalues::Change, false), "Halvex Data Plot - %Change ");
    // The mode is followed by one space, zoomed or not, and the zoom text adds two more before its
    // bracket, which makes three.
    EXPECT_EQ(plotbuild::CaptionText(plotvalues::Difference, true),
              "Halvex Data Plot - Difference   (Zoomed)");
}

TEST(PlotTextsTest, DescriptionTextIsCleanedAndCut)
{
    const auto text = [](std::string_view label, const std::string &comments) {
        // Passes the size as well as the bytes, so a zero inside the string reaches the function
        // and the text need not end with one.
        return plotbuild::DescriptionText(label,
                                          std::span<const char>(comments.data(), comments.size()));
    };
    std::string comments("Run\r\n\tone");
    // Adds a real zero byte to the string. The text must stop there, though the block goes on.
    comments += '\0';
    comments += "after the end";
    EXPECT_EQ(text("RunA", comments), "|r*** RunA ***\nRun\none");

    // Exactly 125 characters stay.
    const std::string head = "|r*** L ***\n"; // 12 characters
    std::string body(113, 'b');
    EXPECT_EQ(text("L", body + '\0').size(), 125u);
    EXPECT_EQ(text("L", body + '\0'), head + body);
    body += "c";
    const std::string cut = text("L", body + '\0');
    // One character more makes 126, so the text is cut to 121 and " ..." brings it back to 125.
    // The heading's 12 characters count, leaving 109 of the comments.
    EXPECT_EQ(cut, head + std::string(109, 'b') + " ...");
    EXPECT_EQ(cut.size(), 125u);

    // Carriage returns and tabs are removed before the cut.
    std::string spaced;
    for (int i = 0; i < 60; ++i)
        spaced += "x\r\t";
    // The block has 180 characters, too many to fit, but just 60 remain after cleaning; with the
    // heading that is 72, so nothing may be cut.
    EXPECT_EQ(text("L", spaced + '\0'), head + std::string(60, 'x'));

    // A block without a zero ends at its size.
    const std::string full(plotbuild::CommentsBlockSize, 'z');
    const std::string fromFull = text("L", full);
    EXPECT_EQ(fromFull, head + std::string(109, 'z') + " ...");
    EXPECT_EQ(text("L", std::string("ab")), head + "ab");
}

TEST(PlotTextsTest, ScreenItemsShowPageNameAndKey)
{
    Block order {};
    for (int page = 0; page < channelorder::PageCount; ++page)
        SetPage(order, page, "Page " + std::to_string(page), {{1}});
    // A name that fills its whole field without a terminator stays within it.
    std::fill_n(order.begin() + 5 * channelorder::PageSize, channelorder::NameSize, 'N');
    const auto texts = plotbuild::ScreenItemTexts(order);
    EXPECT_EQ(texts[0], "Page 0\t1");
    EXPECT_EQ(texts[4], "Page 4\t5");
    EXPECT_EQ(texts[5], std::string(channelorder::NameSize, 'N') + "\t6");
    // The key is the page number plus one, and the tenth page takes 0, as the digits run on a
    // keyboard.
    EXPECT_EQ(texts[9], "Page 9\t0");
}

} // namespace
