// The plot build (viewer/document/plot_build.h) over a channel order block and a scripted
// library taken from the input: any page counts, channels, specification counts, zoom bytes,
// frame answers and values (NaN and infinities included) give cells inside the series, as many
// labels and styles as series, and texts of bounded length.
// Input: 3090 bytes of channel order block, then a script: the page, the mode and flag bits,
// then per line a frame answer byte and float values.

#include "viewer/document/plot_build.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Script
{
    const std::uint8_t *data;
    std::size_t size;
    std::size_t at = 0;

    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    float number()
    {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= std::uint32_t(byte()) << (8 * i);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < channelorder::BlockSize)
        return 0;
    const std::span<const std::uint8_t> order(data, channelorder::BlockSize);
    Script script {data + channelorder::BlockSize, size - channelorder::BlockSize};
    const int page = int(std::int8_t(script.byte()));
    const std::uint8_t flags = script.byte();
    plotsettings::PlotSettings settings;
    settings.compareMode = flags & 3;
    settings.dualYAxes = flags & 4;
    settings.colourIsChannel = flags & 8;
    settings.legendIsDetailed = flags & 16;
    settings.showMaximums = flags & 32;
    settings.disparateOverlays = flags & 64;
    settings.lineStyle = (flags & 128) ? plotsettings::LineDefault : plotsettings::LineThick;
    const int shown = 1 + script.byte() % overlay::SlotCount;
    const std::int32_t lines = script.byte();

    // The lines of every file: an answer and a value per channel asked, from the script.
    std::vector<std::int32_t> answers(static_cast<std::size_t>(lines));
    for (auto &a : answers)
        a = std::int32_t(std::int8_t(script.byte())) % 5;
    std::vector<float> values(64);
    for (auto &v : values)
        v = script.number();
    std::int32_t frame = 0;

    plotbuild::PlotLibrary library;
    library.files.load = [](const char *) { return 0; };
    library.files.lineCount = [lines] { return lines; };
    library.files.commentLineCount = [] { return 0; };
    library.loadFrame = [&](std::int32_t line) {
        frame = line;
        return line >= 1 && line <= lines ? answers[std::size_t(line - 1)] : 3;
    };
    library.value = [&](std::uint16_t channel) {
        return values[(std::size_t(channel) + std::size_t(frame)) % values.size()];
    };
    library.name = [](std::uint16_t channel) { return "C" + std::to_string(channel); };
    library.units = [](std::uint16_t) { return std::string("u"); };
    library.decimals = [&](std::uint16_t channel) { return int(data[channel % size]); };
    library.type = [](std::uint16_t channel) { return channel % 2 ? 5 : 1; };
    library.readChannelOrder
            = [&](const std::string &, std::array<std::uint8_t, channelorder::BlockSize> &block) {
                  std::copy(order.rbegin(), order.rend(), block.begin());
                  return true;
              };

    std::array<overlay::FileSlot, overlay::SlotCount> slots {};
    for (int i = 0; i < shown; ++i)
        slots[std::size_t(i)] = {true, lines, lines, "/f/" + std::to_string(i), false};
    plotbuild::BuildInput input;
    input.page = page;
    input.order = order;
    input.fileSlots = &slots;
    input.mostLines = lines;
    input.mostDataLines = std::int32_t(script.byte());
    input.settings = &settings;
    input.sortByX = flags & 1;

    const plotbuild::PlotModel model = plotbuild::BuildPlot(library, input);
    const std::size_t cells = std::size_t(model.seriesCount) * std::size_t(model.points);
    if ((!model.x.empty() && model.x.size() != cells)
        || (!model.y.empty() && model.y.size() != cells))
        std::abort();
    if (model.seriesLabels.size() != std::size_t(model.seriesCount)
        || model.styles.size() != std::size_t(model.seriesCount))
        std::abort();
    for (const plotbuild::Annotation &a : model.annotations) {
        if (a.text.size() > 200)
            std::abort();
    }
    if (model.specItems > channelorder::MaxChannels)
        std::abort();
    const std::string text = plotbuild::DescriptionText(
            model.title, std::span(reinterpret_cast<const char *>(data), size));
    if (text.size() > 125)
        std::abort();
    return 0;
}
