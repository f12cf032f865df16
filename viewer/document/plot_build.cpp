/*
 * Builds everything the plot window draws from a channel page, the shown file slots and the
 * settings. BuildPlot loads the shown files in turn, reads each one's lines into a flat table,
 * copies the points into model.x and model.y, and then brings the main file back before it makes
 * the labels, annotations and spec texts. That order matters because the library holds one test,
 * and names, units, decimals and values all answer for the test loaded last. In the two comparing
 * modes the main file must be read before any overlay, since its values are the baselines. The
 * functions after BuildPlot only shape texts and load nothing.
 */
#include "viewer/document/plot_build.h"

#include "viewer/core/channel_order_pages.h"
#include "viewer/core/page_zoom.h"
#include "viewer/core/scale_handler.h"
#include "viewer/core/view_rules.h"
#include "viewer/document/loaded_channel_texts.h"

#include "datamodel/integer_digits.h"
#include "datamodel/mx610.h"
#include "processing/plot_values.h"
#include "qklib/config.h"
#include "support/path.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plotbuild {

namespace {

using Block = std::array<std::uint8_t, channelorder::BlockSize>;

// Both tables are indexed by a file's or channel's position modulo 10: position 12 takes entry 2,
// point type 3.
constexpr std::array<int, 10> PointTypeTable {0, 1, 3, 9, 11, 7, 5, 2, 8, 10};
// Repeats after six, so positions 0 and 6 share a line type.
constexpr std::array<int, 10> LineTypeTable {0, 1, 2, 3, 4, 5, 0, 1, 2, 3};
constexpr int ConstantChannelType = 5;
// The answers of loadFrame that ReadLines knows; any other is counted as a frame error.
constexpr std::int32_t FrameData = 0;
constexpr std::int32_t FrameComment = -1;
constexpr std::int32_t FrameNothingLoaded = 1;
constexpr std::int32_t FramePastEnd = 3;

// A plotted entry of the page: its place in the page (1 to 8), channel, scale and colour.
struct Plotted
{
    // Also used to pick the channel at the same place in an overlay's own order.
    int entry = 0;
    std::uint16_t channel = 0;
    float scale = 1.0f;
    plotsettings::Colour colour = 0;
};

// The channels one file is drawn with: its X and one Y per plotted entry.
struct FilePage
{
    std::uint16_t x = 0;
    // The three vectors run parallel to the plotted entries, so index k means the same entry in
    // each of them.
    std::vector<std::uint16_t> y;
    std::vector<std::string> yName;
    std::vector<std::string> yUnits;
};

std::string ScaleSuffix(const SCALE_HANDLER &scales, float scale)
{
    const std::string label = scales.FactorToLabel(scale);
    // Scale 1 is left unsaid; a label "x10" would give "(x10)".
    return label == "x1" ? std::string() : "(" + label + ")";
}

// Tracks which file the library holds, so the data window's file is loaded again only when
// something else was loaded after it.
class Loader
{
public:
    // Keeps a reference to the library, which must outlive the loader, but its own copy of the
    // path.
    Loader(const PlotLibrary &library, std::string mainPath)
        : library_(library)
        , mainPath_(std::move(mainPath))
    { }

    std::int32_t Load(const std::string &path)
    {
        // Compares paths and not slots: an overlay with the main file's path leaves the flag
        // clear. It is set even when the load fails.
        moved_ = path != mainPath_;
        return library_.files.load(overlay::IsRecordedPath(path) ? nullptr : path.c_str());
    }
    void RestoreMain()
    {
        // Does nothing when no other file was loaded, which relies on the main file being the
        // loaded test when the build starts.
        if (moved_)
            Load(mainPath_);
    }

private:
    const PlotLibrary &library_;
    std::string mainPath_;
    bool moved_ = false;
};

// One line of the loaded test as the walk reads it.
struct LineValues
{
    // The 1-based line number in the file, kept here because sorting by X changes the order of the
    // walk.
    std::int32_t line = 0;
    std::int32_t result = 0;
    float x = 0.0f;
};

// Every line of the loaded test read once, up to the end the frames tell: its frame result, its
// X and the raw values of the channels (0 for a line that is no data line). True when a line
// would not load for another reason than the expected ones.
bool ReadLines(const PlotLibrary &library, std::uint16_t xChannel,
               std::span<const std::uint16_t> channels, std::vector<LineValues> &lines,
               std::vector<float> &raw)
{
    // A negative count is taken as no lines, which also keeps the reserve sizes valid.
    const std::int32_t lineCount = std::max<std::int32_t>(0, library.files.lineCount());
    lines.clear();
    raw.clear();
    lines.reserve(std::size_t(lineCount));
    raw.reserve(std::size_t(lineCount) * channels.size());
    bool frameError = false;
    for (std::int32_t n = 1; n <= lineCount; ++n) {
        const std::int32_t result = library.loadFrame(n);
        // The frames have the last word: the walk ends here even if lineCount promised more, and
        // this line gets no entry.
        if (result == FramePastEnd)
            break;
        LineValues v {n, result, 0.0f};
        if (result == FrameData) {
            v.x = library.value(xChannel);
            for (const std::uint16_t channel : channels)
                raw.push_back(library.value(channel));
        } else {
            // Every line adds the same number of values, so line index n starts at n times the
            // channel count. With three channels, index 4 starts at raw[12]; skipping comment
            // lines would shift all later rows.
            raw.insert(raw.end(), channels.size(), 0.0f);
            if (result != FrameComment && result != FrameNothingLoaded)
                frameError = true;
        }
        lines.push_back(v);
    }
    return frameError;
}

// The main file's values of the plotted channels, line by line, from lines read as above.
void TakeBaselines(const std::vector<float> &raw, std::size_t channels,
                   std::vector<std::vector<float>> &baselines)
{
    // Guards the division when no channel is plotted.
    const std::size_t count = channels ? raw.size() / channels : 0;
    for (std::size_t k = 0; k < channels; ++k) {
        baselines[k].resize(count);
        // Turns rows into columns: with two channels, raw {a0, b0, a1, b1} becomes {a0, a1} and
        // {b0, b1}. Index n is the line number less one.
        for (std::size_t n = 0; n < count; ++n)
            baselines[k][n] = raw[n * channels + k];
    }
}

} // namespace

PlotLibrary BoundPlotLibrary(const MX610 &library)
{
    // The calls hold the binding by reference, so it must outlive the returned PlotLibrary.
    PlotLibrary l;
    l.files = overlay::BoundOverlayLibrary(library);
    l.loadFrame = [&library](std::int32_t line) { return library.LoadStoredDataFrame(line, 0); };
    l.value = [&library](std::uint16_t channel) {
        return library.GetChannelValue(qklib::LoadedSource, channel);
    };
    l.name = [&library](std::uint16_t channel) { return LoadedChannelName(library, channel); };
    l.units = [&library](std::uint16_t channel) { return LoadedChannelUnits(library, channel); };
    l.decimals = [&library](std::uint16_t channel) {
        return LoadedChannelDecimals(library, channel);
    };
    l.type = [&library](std::uint16_t channel) {
        return int(library.GetChannelType(channel, qklib::LoadedSource));
    };
    l.readChannelOrder = [&library](const std::string &path, Block &block) {
        // Cleared first, so bytes the read does not fill are 0 and not left from an earlier file.
        block.fill(0);
        return library.ReadChannelOrder(path.c_str(), reinterpret_cast<char *>(block.data())) == 0;
    };
    return l;
}

PlotModel BuildPlot(const PlotLibrary &library, const BuildInput &input)
{
    PlotModel model;
    const plotsettings::PlotSettings defaults;
    const plotsettings::PlotSettings &settings = input.settings ? *input.settings : defaults;
    const int page = input.page;
    // A page out of range or no slots gives a default model, and the library is not called at all.
    if (page < 0 || page >= channelorder::PageCount || !input.fileSlots)
        return model;
    const auto &fileSlots = *input.fileSlots;

    Block order {};
    // A shorter order is padded with zeros and a longer one is cut to the block.
    std::copy_n(input.order.begin(), std::min(input.order.size(), order.size()), order.begin());
    channelorder::EditablePages pages(order);
    const int channelCount = pages.ChannelCount(page);
    const SCALE_HANDLER scales;

    // The plotted entries of the page, in page order.
    std::vector<Plotted> plotted;
    // Entry 0 is the X channel, so the Y entries start at 1.
    for (int j = 1; j < channelCount && j <= MaxPlottedChannels; ++j) {
        if (pages.Plotted(page, j))
            plotted.push_back(
                    {j, pages.Channel(page, j), pages.Scale(page, j), pages.Colour(page, j)});
    }
    // K counts plotted entries only, so an index k below is not the place in the page;
    // plotted[k].entry is.
    const int K = static_cast<int>(plotted.size());
    // Collected in slot order, so the main file, when shown, is f = 0 and is read before the
    // overlays that are compared with it.
    for (int i = 0; i < overlay::SlotCount; ++i) {
        if (!fileSlots[std::size_t(i)].path.empty() && fileSlots[std::size_t(i)].shown)
            model.shownSlots.push_back(i);
    }
    const int F = static_cast<int>(model.shownSlots.size());
    // Every series gets P cells, whatever its file's length.
    const int P = std::max<std::int32_t>(0, input.mostDataLines);
    model.points = P;
    model.seriesCount = F * K;
    // The later channels go to the right axis: with 5 channels and 3 files, 2 * 3 = 6 of the 15
    // series.
    model.rightAxisSeries = settings.dualYAxes ? (K / 2) * F : 0;

    const std::string mainPath = fileSlots[0].path;
    Loader loader(library, mainPath);
    const int mode = settings.compareMode;
    const bool comparing = mode == plotvalues::Change || mode == plotvalues::Difference;

    // The main file's raw values of the data window's channels, line by line: read with the
    // main file's own walk when it is shown, else on their own.
    std::vector<std::vector<float>> baselines(static_cast<std::size_t>(K));
    std::vector<std::uint16_t> plottedChannels;
    for (const Plotted &p : plotted)
        plottedChannels.push_back(p.channel);
    std::vector<LineValues> lines;
    std::vector<float> raw; // the plotted channels' raw values, K per line
    const bool mainShown = F > 0 && model.shownSlots[0] == 0;
    if (comparing && !mainShown && !mainPath.empty()
        && view::IsLoadSuccess(loader.Load(mainPath))) {
        ReadLines(library, pages.Channel(page, 0), plottedChannels, lines, raw);
        TakeBaselines(raw, std::size_t(K), baselines);
    }

    const std::size_t cells = std::size_t(model.seriesCount) * std::size_t(P);
    // Filled with NoPoint up front, so a cell nobody writes, such as one of a file that failed to
    // load, is no point.
    model.x.assign(cells, NoPoint);
    model.y.assign(cells, NoPoint);
    std::vector<FilePage> filePages(static_cast<std::size_t>(F));
    std::vector<std::int32_t> lineOrder;
    std::vector<float> sortKeys;
    auto &extremes = model.extremes;

    for (int f = 0; f < F; ++f) {
        const int slot = model.shownSlots[std::size_t(f)];
        const std::string &path = fileSlots[std::size_t(slot)].path;
        FilePage &fp = filePages[std::size_t(f)];
        // Loaded before the texts below are asked for, as they answer for the loaded test.
        const bool loaded = view::IsLoadSuccess(loader.Load(path));

        // The file's channels: the data window's order, or with disparate overlays an
        // overlay's own.
        Block ownOrder {};
        const Block *fileOrder = &order;
        // Without the setting, for slot 0, or when the overlay's order cannot be read, the data
        // window's order stays in use.
        if (slot != 0 && settings.disparateOverlays && library.readChannelOrder
            && library.readChannelOrder(path, ownOrder))
            fileOrder = &ownOrder;
        Block orderCopy = *fileOrder;
        channelorder::EditablePages filePagesView(orderCopy);
        fp.x = filePagesView.Channel(page, 0);
        // Only the channel comes from the overlay's own order. Which entries are plotted, their
        // scales and their colours stay those of the data window.
        for (const Plotted &p : plotted) {
            const std::uint16_t channel = filePagesView.Channel(page, p.entry);
            fp.y.push_back(channel);
            fp.yName.push_back(library.name(channel));
            fp.yUnits.push_back(library.units(channel));
        }
        // Comes after the texts on purpose: the detailed legend reads a name and units for each
        // file, even one without points.
        if (!loaded || P == 0 || K == 0)
            continue;

        // The file is listed once and the lines that did load are still drawn.
        if (ReadLines(library, fp.x, fp.y, lines, raw))
            model.frameErrorFiles.push_back(path);
        // Copied out now, because lines and raw are overwritten by the next file.
        if (comparing && slot == 0)
            TakeBaselines(raw, std::size_t(K), baselines);

        // Sorting moves only these indices, so lines and raw keep matching each other. Lines
        // without data sort with X 0, which does no harm as the walk skips them.
        lineOrder.resize(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i)
            lineOrder[i] = static_cast<std::int32_t>(i);
        if (input.sortByX) {
            sortKeys.resize(lines.size());
            for (std::size_t i = 0; i < lines.size(); ++i)
                sortKeys[i] = lines[i].x;
            plotvalues::SortLinesByX(lineOrder, sortKeys, 1);
        }

        // The index of the last point placed, so a file without data lines stays at -1 and the
        // next point is 0.
        int point = -1;
        // Each channel's last point, repeated to the end of a shorter file's series.
        struct LastPoint
        {
            bool found = false;
            float x = 0.0f;
            float y = 0.0f;
        };
        std::array<LastPoint, MaxPlottedChannels> last {};
        // Series lie one after another, grouped by channel and then by file. With F = 3 and P =
        // 100, channel 2, file 1, point 5 is cell (2 * 3 + 1) * 100 + 5 = 705.
        const auto cellOf = [&](int k, int at) {
            return (std::size_t(k) * std::size_t(F) + std::size_t(f)) * std::size_t(P)
                    + std::size_t(at);
        };
        for (const std::int32_t index : lineOrder) {
            // P comes from the caller's earlier count, so a file with more data lines than that
            // must stop here or it would write into the next series.
            if (point >= P - 1)
                break;
            const LineValues &v = lines[std::size_t(index)];
            if (v.result != FrameData)
                continue;
            const float *values = &raw[std::size_t(index) * std::size_t(K)];
            std::array<float, MaxPlottedChannels> drawn {};
            if (comparing) {
                // A line the main file does not have has nothing to compare with.
                const std::size_t at = std::size_t(v.line - 1);
                if (K > 0 && at >= baselines[0].size())
                    continue;
                // The page's scale is not applied in the comparing modes: the factor is 1.
                for (int k = 0; k < K; ++k)
                    drawn[std::size_t(k)] = plotvalues::PlottedValue(
                            mode, values[k], baselines[std::size_t(k)][at], 1.0f);
            } else {
                for (int k = 0; k < K; ++k)
                    drawn[std::size_t(k)] = plotvalues::PlottedValue(
                            mode, values[k], 0.0f, plotted[std::size_t(k)].scale);
            }
            // Advanced once per line and not per value, so a channel with a bad value leaves a gap
            // and the other channels keep their places.
            ++point;
            for (int k = 0; k < K; ++k) {
                const float y = drawn[std::size_t(k)];
                // A value that is no number is no point, and never the largest.
                if (!std::isfinite(y) || !std::isfinite(v.x))
                    continue;
                const std::size_t cell = cellOf(k, point);
                model.x[cell] = v.x;
                model.y[cell] = y;
                last[std::size_t(k)] = {true, v.x, y};
                ChannelExtremes &e = extremes[std::size_t(k)];
                // The first point found, in file order, starts as both first and largest. After
                // that size counts without sign, so -7 replaces 5 and is kept as -7; equal sizes
                // keep the earlier one.
                if (!e.found) {
                    e = {true, y, v.x, f, y, v.x};
                } else if (std::fabs(y) > std::fabs(e.largest)) {
                    e.largest = y;
                    e.largestX = v.x;
                    e.largestFile = f;
                }
            }
        }
        // A file with fewer points than the longest repeats its last point to the end.
        for (int k = 0; k < K; ++k) {
            if (!last[std::size_t(k)].found)
                continue;
            // With P = 5 and point = 2, cells 3 and 4 take the last good point. A channel that
            // never had one keeps NoPoint throughout.
            for (int at = point + 1; at < P; ++at) {
                const std::size_t cell = cellOf(k, at);
                model.x[cell] = last[std::size_t(k)].x;
                model.y[cell] = last[std::size_t(k)].y;
            }
        }
    }

    // Must come before the texts, decimals and spec values below, or they would be those of the
    // last overlay.
    loader.RestoreMain();
    if (model.seriesCount == 0)
        model.y.clear();
    if (channelCount == 0)
        model.x.clear();

    // Texts, from the data window's file, loaded again.
    const std::uint16_t xChannel = pages.Channel(page, 0);
    model.xLabel = library.name(xChannel) + " " + library.units(xChannel) + " "
            + (input.sortByX ? "(Sorted)" : "");
    std::vector<std::string> channelNames;
    for (const Plotted &p : plotted)
        channelNames.push_back(library.name(p.channel) + ScaleSuffix(scales, p.scale));

    std::vector<std::string> fileNames;
    for (const int slot : model.shownSlots)
        fileNames.push_back(PathName(fileSlots[std::size_t(slot)].path));
    // The same channel-then-file order as the cells, so label i belongs to series i.
    for (int k = 0; k < K; ++k) {
        for (int f = 0; f < F; ++f) {
            std::string label = fileNames[std::size_t(f)];
            // For example "run1: Torque(x10)-Nm"; name and units are those of the file itself,
            // which may differ between overlays.
            if (settings.legendIsDetailed) {
                const FilePage &fp = filePages[std::size_t(f)];
                label += ": " + fp.yName[std::size_t(k)]
                        + ScaleSuffix(scales, plotted[std::size_t(k)].scale) + "-"
                        + fp.yUnits[std::size_t(k)];
            }
            model.seriesLabels.push_back(std::move(label));
        }
    }
    if (model.seriesCount == 1) {
        model.legendEntries = std::vector<int> {0};
    } else if (!settings.legendIsDetailed) {
        std::vector<int> entries;
        // The first F series are the first channel's, one per file, so they name each file once.
        for (int f = 0; f < F; ++f)
            entries.push_back(f);
        model.legendEntries = entries;
    }

    // An odd channel goes left: 5 channels give 3 left and 2 right, in step with rightAxisSeries.
    const int leftCount = (K + 1) / 2;
    if (settings.dualYAxes) {
        for (int k = 0; k < K; ++k) {
            std::string &label = k < leftCount ? model.leftYLabel : model.rightYLabel;
            if (!label.empty())
                label += ", ";
            label += channelNames[std::size_t(k)];
        }
    }

    for (int k = 0; k < K; ++k) {
        const ChannelExtremes &e = extremes[std::size_t(k)];
        // A channel without a single finite point gets no annotation.
        if (!e.found)
            continue;
        Annotation a;
        const bool right = settings.dualYAxes && k >= leftCount;
        a.axis = right ? 1000 : 0;
        // The text sits at the channel's first point only on the left axis, in Normal mode and
        // without maximums; otherwise at its largest value.
        const bool atFirst = !right && !settings.showMaximums && mode == plotvalues::Normal;
        a.x = atFirst ? e.firstX : e.largestX;
        a.y = atFirst ? e.first : e.largest;
        // largestFile is a position among the shown files and not a slot, the same index the
        // series colours use. Without maximums the first file's colour is taken.
        if (settings.colourIsChannel)
            a.colour = plotted[std::size_t(k)].colour;
        else
            a.colour = settings.testColours[std::size_t(settings.showMaximums ? e.largestFile : 0)
                                            % settings.testColours.size()];
        a.text = channelNames[std::size_t(k)];
        // The decimals are the main file's, even when the largest value was found in an overlay.
        if (settings.showMaximums)
            a.text += " [Max = "
                    + plotvalues::FixedText(e.largest,
                                            library.decimals(plotted[std::size_t(k)].channel))
                    + "]";
        model.annotations.push_back(std::move(a));
    }
    model.annotationsShown = K > 0;

    for (int k = 0; k < K; ++k) {
        for (int f = 0; f < F; ++f) {
            SeriesStyle s;
            // Colour and point type tell one thing and the line type the other: channels by colour
            // leave files to the line type, and the reverse. A fixed line style overrides the
            // latter.
            const std::size_t byFile = std::size_t(f) % 10;
            const std::size_t byChannel = std::size_t(k) % 10;
            s.colour = settings.colourIsChannel ? plotted[std::size_t(k)].colour
                                                : settings.testColours[byFile];
            s.pointType = PointTypeTable[settings.colourIsChannel ? byChannel : byFile];
            s.lineType = settings.lineStyle != plotsettings::LineDefault
                    ? settings.lineStyle
                    : LineTypeTable[settings.colourIsChannel ? byFile : byChannel];
            s.lineWidth = settings.lineStyle == plotsettings::LineThick ? 2 : 1;
            model.styles.push_back(s);
        }
    }

    model.title = pages.Name(page);
    for (std::size_t f = 0; f < fileNames.size(); ++f)
        model.subtitle += (f ? ", " : "") + fileNames[f];
    model.footer.push_back(input.date + "|Korvath Halvex\u2122 V" + input.release + "|"
                           + input.time);
    if (!settings.customString.empty())
        model.footer.push_back("|" + settings.customString + "|");

    const int specCount = pages.SpecCount(page);
    for (int i = 0; i < specCount; ++i) {
        const std::uint16_t channel = pages.SpecChannel(page, i);
        // Only constant channels have one value to print for the whole test; the others are handed
        // back to the caller and take no place in the rows of three.
        if (library.type(channel) != ConstantChannelType) {
            model.badSpecChannels.push_back(channel);
            continue;
        }
        const float value = library.value(channel);
        // Turns decimals into significant digits: 3 integer digits and 2 decimals ask for 5.
        model.specText += library.name(channel) + " "
                + plotvalues::SignificantText(value,
                                              IntegerDigits(value) + library.decimals(channel))
                + " " + library.units(channel);
        ++model.specItems;
        // Items 3, 6 and so on end with a tab and the others with a bar, the last item included.
        model.specText += model.specItems % 3 == 0 ? "\t" : "|";
    }

    const channelorder::PageZoom zoom = channelorder::ReadPageZoom(order, page);
    model.zoomed = zoom.zoomed;
    model.zoomLimits = zoom.limits;
    return model;
}

std::string CaptionText(int compareMode, bool zoomed)
{
    // Any mode other than the two comparing ones is captioned "Normal".
    const char *modeName = compareMode == plotvalues::Change ? "%Change"
            : compareMode == plotvalues::Difference          ? "Difference"
                                                             : "Normal";
    return std::string("Halvex Data Plot - ") + modeName + " " + (zoomed ? "  (Zoomed)" : "");
}

std::string DescriptionText(std::string_view seriesLabel, std::span<const char> comments)
{
    // Comments without a null are taken to the end of the span.
    const std::size_t length
            = std::find(comments.begin(), comments.end(), '\0') - comments.begin();
    std::string text = "|r*** " + std::string(seriesLabel) + " ***\n"
            + std::string(comments.data(), length);
    std::erase_if(text, [](char c) { return c == '\r' || c == '\t'; });
    // The heading counts towards the limit: 121 characters and the 4 of " ..." make exactly 125.
    if (text.size() > 125)
        text = text.substr(0, 121) + " ...";
    return text;
}

std::string CommentsText(std::span<const char> block)
{
    const std::size_t length = std::find(block.begin(), block.end(), '\0') - block.begin();
    std::string text(block.data(), length);
    // Strips trailing spaces and control characters. The unsigned cast keeps characters above 127,
    // which could otherwise compare as negative and be cut.
    while (!text.empty() && static_cast<unsigned char>(text.back()) < 33)
        text.pop_back();
    return text;
}

std::string ExportBaseName(const std::array<overlay::FileSlot, overlay::SlotCount> &slots)
{
    std::string base = "Export - ";
    for (const overlay::FileSlot &slot : slots) {
        if (!slot.path.empty() && slot.shown)
            base += PathName(slot.path) + ", ";
    }
    // The last separator stays: two files give "Export - run1, run2, #", and none gives "Export -
    // #".
    return base + "#";
}

std::array<std::string, channelorder::PageCount>
ScreenItemTexts(std::span<const std::uint8_t> order)
{
    std::array<std::string, channelorder::PageCount> texts;
    for (int i = 0; i < channelorder::PageCount; ++i) {
        const channelorder::ChannelPage page = channelorder::readChannelPage(order, i);
        // The number after the tab is a single digit: index 0 gives 1 and index 9 gives 0.
        texts[std::size_t(i)] = page.name + "\t" + std::to_string((i + 1) % 10);
    }
    return texts;
}

} // namespace plotbuild
