/*
 * Generates a whole engine run in memory and answers questions about it. The options fix the
 * layout and the channel plan, from which the configuration record and header are built; the
 * engine model then supplies one sample per line, written as bytes and as expected values side by
 * side. Lines and value rows stay in step, so line n is at index n - 1 in both. The queries about
 * line size and comments recompute from the stored options, which must therefore stay as they were
 * when the run was generated.
 */
#include "tools/testdata/test_data.h"

#include "platform/files.h"
#include "tools/testdata/config_record.h"
#include "tools/testdata/controller_bytes.h"
#include "tools/testdata/current_format.h"
#include "tools/testdata/engine_channels.h"
#include "tools/testdata/engine_model.h"
#include "tools/testdata/older_format.h"
#include "tools/testdata/run_layout.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace qktestdata {
namespace {

constexpr std::size_t MaxConfigName = 8;
constexpr std::uint16_t MaxVersion = 0x7FFF;

// Expects a zero-filled line: the zeros left after the text end it. Replacing as many bytes as the
// text has keeps the line's length.
void writeCommentLine(const RunLayout &layout, const std::string &text, std::string &line)
{
    putByte(line, layout.commentFlagOffset, 1);
    line.replace(layout.commentTextOffset, text.size(), text);
}

// Fills in the calculated channels from the values of the channels they are made of, in the
// order of their numbers, so that one may build on a lower one.
void addCalculated(const EnginePlan &plan, LineValues &values)
{
    for (const ChannelSpec &spec : plan.channels) {
        // A calculated channel without an intended function keeps its NaN, so expectedValue
        // reports nothing for it.
        if (spec.type == CalculatedType && spec.intended)
            values[spec.number] = spec.intended(values);
    }
}

} // namespace

std::string TestData::rawFile() const
{
    std::string raw;
    raw.reserve(header.size() + lines.size() * lineSize());
    raw += header;
    for (const std::string &line : lines)
        raw += line;
    return raw;
}

std::size_t TestData::lineSize() const
{
    return runLayout(options).lineSize;
}

// The pointer leads into the channels vector and holds only while that vector is unchanged; null
// means the number is not configured.
const Channel *TestData::channel(std::uint16_t number) const
{
    for (const Channel &c : channels) {
        if (c.number == number)
            return &c;
    }
    return nullptr;
}

bool TestData::isComment(std::uint32_t line) const
{
    return isCommentLine(options, line);
}

std::string TestData::commentText(std::uint32_t line) const
{
    return commentTextFor(options, line);
}

std::optional<double> TestData::expectedValue(std::uint32_t line, std::uint16_t channel) const
{
    if (line < 1 || line > values.size())
        return std::nullopt;
    const std::vector<double> &row = values[line - 1];
    // The row of a comment line is empty, so the size check turns down its channels before the row
    // is read.
    if (channel >= row.size() || std::isnan(row[channel]))
        return std::nullopt;
    return row[channel];
}

TestData generateEngineRun(const Options &options)
{
    if (options.lineCount > MaxLines)
        throw std::invalid_argument("a run holds at most 65535 lines");
    if (options.formatVersion > MaxVersion)
        throw std::invalid_argument("format versions go up to 32767");

    TestData data;
    data.options = options;
    // The name is cut in the stored copy, so the record, the header and the later file name use
    // the same one.
    if (data.options.configName.size() > MaxConfigName)
        data.options.configName.resize(MaxConfigName);
    const Options &o = data.options;
    const RunLayout layout = runLayout(o);
    const EnginePlan plan = enginePlan(o.formatVersion);

    data.config = buildConfigRecord(plan, o.configName, layout.older);
    data.channels = describedChannels(plan);
    data.header = layout.older ? olderHeader(plan, layout, o.configName, o.lineCount)
                               : currentHeader(plan, layout, o.configName, o.lineCount);

    EngineModel engine(o.seed, o.lineCount);
    data.lines.reserve(o.lineCount);
    data.values.reserve(o.lineCount);
    for (std::uint32_t n = 1; n <= o.lineCount; ++n) {
        // The model is advanced for comment lines too, so a comment takes up its place in the run
        // and the data line after it gets the following sample.
        const EngineSample sample = engine.next();
        std::string line(layout.lineSize, '\0');
        if (isCommentLine(o, n)) {
            writeCommentLine(layout, commentTextFor(o, n), line);
            data.values.emplace_back();
        } else {
            // Slots start as NaN, so those no writer fills count as having no value.
            LineValues values(ChannelSlots, std::numeric_limits<double>::quiet_NaN());
            if (layout.older)
                writeOlderLine(plan, sample, line, values);
            else
                writeCurrentLine(plan, layout, sample, o.packedStamps, line, values);
            addCalculated(plan, values);
            data.values.push_back(std::move(values));
        }
        data.lines.push_back(std::move(line));
    }
    return data;
}

bool writeFiles(const TestData &data, const std::filesystem::path &configFolder,
                const std::filesystem::path &rawPath)
{
    std::string fileName;
    for (const char ch : data.options.configName) {
        const auto byte = static_cast<unsigned char>(ch);
        // The unsigned byte keeps characters above 127, which a signed char would make negative
        // and drop. "RUN 1" becomes RUN1.cfa.
        if (byte > 32)
            fileName += ch;
    }
    if (fileName.empty())
        return false;
    // The raw file is attempted only after the configuration is written; if it then fails, the new
    // configuration stays in place.
    return platform::replaceFile(configFolder / (fileName + ".cfa"), data.config)
            && platform::replaceFile(rawPath, data.rawFile());
}

} // namespace qktestdata
