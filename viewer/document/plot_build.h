#pragma once

#include "viewer/core/plot_settings.h"
#include "viewer/document/overlay_slots.h"

#include "support/channel_page.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

class MX610;

// One build of the plot: a page of the data window's channel order drawn for every shown file
// slot, as the values, labels, styles and texts the chart is given. No window here: the plot
// window hands the result to its chart and shows the boxes it lists. The interface library
// holds one loaded test per process, so the build loads each shown file once, reads every line
// of it once, and leaves the data window's file loaded at the end.
namespace plotbuild {

inline constexpr int MaxPlottedChannels = 8;
inline constexpr float NoPoint = -999999.9f;
inline constexpr std::size_t CommentsBlockSize = 5280;

// The library's answers a build needs, for the loaded test (data source 1).
struct PlotLibrary
{
    overlay::OverlayLibrary files; // load, line count, comment lines
    // QKLoadStoredDataFrame: 0 a data line, -1 a comment line, 1 nothing loaded, 3 past the end.
    std::function<std::int32_t(std::int32_t line)> loadFrame;
    std::function<float(std::uint16_t channel)> value;
    std::function<std::string(std::uint16_t channel)> name;
    std::function<std::string(std::uint16_t channel)> units;
    std::function<int(std::uint16_t channel)> decimals;
    std::function<int(std::uint16_t channel)> type;
    // A file's own channel order; false when it cannot be read.
    std::function<bool(const std::string &path,
                       std::array<std::uint8_t, channelorder::BlockSize> &block)>
            readChannelOrder;
};

// The calls through the binding, which must outlive the answer.
PlotLibrary BoundPlotLibrary(const MX610 &library);

struct BuildInput
{
    int page = 0;
    std::span<const std::uint8_t> order; // the data window's channel order block
    const std::array<overlay::FileSlot, overlay::SlotCount> *fileSlots = nullptr;
    std::int32_t mostLines = 0;
    std::int32_t mostDataLines = 0; // the points of every series
    const plotsettings::PlotSettings *settings = nullptr;
    bool sortByX = false;
    std::string release; // "Halvex Release"
    std::string date; // MM/DD/YY
    std::string time; // HH:MM:SS
};

struct SeriesStyle
{
    plotsettings::Colour colour = 0;
    int pointType = 0;
    int lineType = 0;
    int lineWidth = 1;
};

struct Annotation
{
    int axis = 0; // 0 left, 1000 right
    double x = 0.0;
    double y = 0.0;
    plotsettings::Colour colour = 0;
    std::string text; // without its ending tab
};

// The value of largest magnitude a channel reached and the first one drawn, with their X and
// the shown file (0 for the first shown) the largest came from.
struct ChannelExtremes
{
    bool found = false;
    float largest = 0.0f;
    float largestX = 0.0f;
    int largestFile = 0;
    float first = 0.0f;
    float firstX = 0.0f;
};

struct PlotModel
{
    int seriesCount = 0;
    int points = 0;
    // series x points cells each; cell s x points + i is point i of series s. Empty when the
    // chart's array is to be emptied.
    std::vector<float> x;
    std::vector<float> y;
    int rightAxisSeries = 0;
    std::string xLabel;
    std::vector<std::string> seriesLabels;
    std::optional<std::vector<int>> legendEntries; // none: every series
    std::string leftYLabel;
    std::string rightYLabel;
    std::vector<Annotation> annotations;
    bool annotationsShown = false;
    std::vector<SeriesStyle> styles;
    std::string title;
    std::string subtitle;
    std::vector<std::string> footer; // lines without their ending tab
    std::string specText; // items ended by "|" or a tab
    int specItems = 0;
    bool zoomed = false;
    std::array<double, 4> zoomLimits {};
    std::array<ChannelExtremes, MaxPlottedChannels> extremes {};
    // The slot of each shown file, in slot order (series s draws file s % shown files).
    std::vector<int> shownSlots;
    // Boxes to show: files with a line that would not load, specification channels that are
    // no constants.
    std::vector<std::string> frameErrorFiles;
    std::vector<std::uint16_t> badSpecChannels;
};

// The build itself. The data window's file (slot 0's path) is assumed loaded when it starts
// and is loaded again at the end when anything else was loaded.
PlotModel BuildPlot(const PlotLibrary &library, const BuildInput &input);

// "Halvex Data Plot - <mode> <zoomed>".
std::string CaptionText(int compareMode, bool zoomed);
// The free text of the test description: "|r*** label ***\n" and the comments, carriage
// returns and tabs removed, cut to 121 characters and " ..." beyond 125; the comments block
// is read up to its first zero within its size.
std::string DescriptionText(std::string_view seriesLabel, std::span<const char> comments);
// A comments block as one text: up to its first zero within the block, without the trailing
// characters below 33 (blanks, line ends, control characters).
std::string CommentsText(std::span<const char> block);
// The name the data export proposes: "Export - ", each shown file's name followed by ", ",
// then "#".
std::string ExportBaseName(const std::array<overlay::FileSlot, overlay::SlotCount> &slots);
// Menu texts of the plot window's ten screen items: the page name, a tab and the key digit.
std::array<std::string, channelorder::PageCount>
ScreenItemTexts(std::span<const std::uint8_t> order);

} // namespace plotbuild
