#include "printer/print_handlers.h"

#include "printer/number_text.h"

#include "datamodel/mx610.h"
#include "support/text.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// The suite's common parameters 2 to 6 are the heading lines "Header 1" to "Header 5".
constexpr std::uint32_t FirstHeadingParam = 2;
constexpr std::int32_t LoadedTest = 1;

bool isBound(const MX610 &library)
{
    return library.GetHandle() != 0;
}

// A text from the library without its surrounding blanks; a null text is empty.
std::string trimmed(const char *text)
{
    if (text == nullptr)
        return {};
    return TrimTrailingBlanks(SkipLeadingBlanks(text));
}

char foldCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool lessIgnoringCase(const std::string &a, const std::string &b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) {
                                            return static_cast<unsigned char>(foldCase(x))
                                                    < static_cast<unsigned char>(foldCase(y));
                                        });
}

std::uint8_t decimalsOf(const MX610 &library, std::uint16_t channel, std::int32_t source)
{
    // The format's low byte is the decimal count.
    return library.GetChannelFormat(channel, source);
}

} // namespace

const char *IndexOutOfRange::what() const noexcept
{
    return "index out of range";
}

const char *UnInitializedDLL::what() const noexcept
{
    return "the interface library holds no test data";
}

const char *InvalidBufferDLL::what() const noexcept
{
    return "no such data source";
}

CHeadingHandler::CHeadingHandler(const MX610 &library)
{
    std::array<std::string, LineCount> read;
    if (isBound(library)) {
        for (std::uint32_t i = 0; i < LineCount; ++i) {
            char buffer[BufferSize] = {};
            library.GetRegistryParam(FirstHeadingParam + i, buffer, BufferSize, nullptr);
            // A value that fills the buffer (or a binary one) need not end with a zero.
            buffer[BufferSize - 1] = '\0';
            read[i] = buffer;
        }
    }
    m_lines[0] = read[0];
    for (std::uint32_t i = 1; i < LineCount; ++i) {
        if (!read[i].empty())
            m_lines[++m_subTitleCount] = read[i];
    }
}

const std::string &CHeadingHandler::Line(std::uint32_t index) const
{
    if (index >= LineCount)
        throw IndexOutOfRange();
    return m_lines[index];
}

CSpecHandler::CSpecHandler(const MX610 &library, std::int32_t dataSource)
    : m_dataSource(dataSource)
{
    if (dataSource != 0 && dataSource != 1)
        throw InvalidBufferDLL();
    if (!isBound(library) || library.GetHeaderPointer(dataSource, 0) == nullptr)
        throw UnInitializedDLL();
    for (std::uint16_t channel = FirstConstant; channel <= LastConstant; ++channel) {
        if (library.IsChannelValid(channel, dataSource) == 0)
            continue;
        TSpec spec;
        spec.name = trimmed(library.GetChannelName(channel, dataSource));
        spec.units = trimmed(library.GetChannelUnits(channel, dataSource));
        spec.value = FormatChannelNumber(library.GetChannelValue(dataSource, channel),
                                         decimalsOf(library, channel, dataSource));
        m_specs.push_back(std::move(spec));
    }
    std::stable_sort(m_specs.begin(), m_specs.end(), [](const TSpec &a, const TSpec &b) {
        return lessIgnoringCase(a.name, b.name);
    });
}

const TSpec &CSpecHandler::at(std::uint32_t index) const
{
    if (index >= m_specs.size())
        throw IndexOutOfRange();
    return m_specs[index];
}

const std::string &CSpecHandler::Name(std::uint32_t index) const
{
    return at(index).name;
}

const std::string &CSpecHandler::Units(std::uint32_t index) const
{
    return at(index).units;
}

const std::string &CSpecHandler::Value(std::uint32_t index) const
{
    return at(index).value;
}

CStatHandler::CStatHandler(const MX610 &library, const std::vector<std::uint16_t> &channels,
                           std::int64_t first, std::int64_t last)
{
    if (!isBound(library) || library.GetHeaderPointer(LoadedTest, 0) == nullptr)
        throw UnInitializedDLL();
    const std::int64_t loaded = std::max<std::int32_t>(library.GetNumQKLIBLoadedDataLines(), 0);
    if (last < first || first < 1 || loaded < first || loaded < last) {
        first = 1;
        last = loaded;
    }
    m_first = static_cast<std::uint32_t>(first);
    m_last = static_cast<std::uint32_t>(last);
    for (std::uint16_t channel : channels) {
        TStat stat;
        stat.channel = channel;
        m_stats.push_back(stat);
    }
    compute(library);
}

void CStatHandler::compute(const MX610 &library)
{
    std::uint32_t j = 0;
    // The range lies within the loaded lines, which the library counts in 32 signed bits.
    for (std::uint32_t i = m_first; i <= m_last; ++i) {
        // Only a data line counts: a comment line answers -1, and a line the library cannot
        // make current (any other answer) would leave the previous line's values in the frame.
        if (library.LoadStoredDataFrame(static_cast<std::int32_t>(i), 0) != 0)
            continue;
        for (TStat &stat : m_stats) {
            const double v = library.GetChannelValue(LoadedTest, stat.channel);
            stat.average += v;
            if (j == 0) {
                stat.minimum = v;
                stat.maximum = v;
            } else {
                // Written out rather than with std::min/std::max: a value that does not
                // compare (NaN) replaces the maximum but never the minimum.
                if (stat.minimum > v)
                    stat.minimum = v;
                if (!(stat.maximum >= v))
                    stat.maximum = v;
            }
        }
        ++j;
    }
    m_dataLines = j;
    for (TStat &stat : m_stats) {
        if (j > 0)
            stat.average /= j;
        const std::uint8_t decimals = decimalsOf(library, stat.channel, LoadedTest);
        // The average is computed in double precision and printed from that value: narrowed to
        // a float it would round once more before it is formatted (nine lines of 1234567.875
        // would print 1,234,567.90). The minimum and the maximum are channel values, floats
        // held whole in a double, so they print from the float, exactly as their cell does.
        stat.averageText = FormatChannelNumber(stat.average, decimals);
        stat.minimumText = FormatChannelNumber(static_cast<float>(stat.minimum), decimals);
        stat.maximumText = FormatChannelNumber(static_cast<float>(stat.maximum), decimals);
    }
}

const TStat &CStatHandler::Stat(std::uint32_t index) const
{
    if (index >= m_stats.size())
        throw IndexOutOfRange();
    return m_stats[index];
}
