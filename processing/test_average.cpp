/*
 * Averages several saved test files into one QKD image held in memory. Each file's bytes are first
 * parsed into a layout and compared with file 1's, then the requested range is cut to the lines
 * that all files can supply. The image starts as a copy of file 1 up to its first data line;
 * averaged constants are written over that copy, the averaged lines and a channel order block are
 * appended, and the head, line count and comments are patched last. The averaging helpers do no
 * bounds checks of their own, so they depend on the layout checks having passed. Failures come
 * back as codes, and writing the finished image to disk is a separate step.
 */
#include "processing/test_average.h"

#include "processing/file_error_texts.h"
#include "processing/post_process_job.h"
#include "processing/qkd_handler.h"

#include "platform/files.h"
#include "support/byte_order.h"
#include "support/controller_numbers.h"
#include "support/data_header.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace average {
namespace {

// The magic and the offsets in the head are little-endian. The data header and the lines are
// big-endian, except for the line size, which is little-endian again.
constexpr std::uint32_t Magic = 0x1F2E3D4C;
constexpr std::size_t HeadSize = 24;
constexpr std::size_t HeadVersion = 4;
constexpr std::size_t HeadConfigOffset = 8;
constexpr std::size_t HeadCommentsOffset = 12;
constexpr std::size_t HeadDataOffset = 16;
constexpr std::size_t HeadOrderOffset = 20;
constexpr std::string_view CurrentVersion = "1.10";
constexpr std::string_view OldVersion = "1.00";

// The first three are relative to the data offset; the name field is relative to the configuration
// offset.
constexpr std::size_t LineCountField = 755;
constexpr std::size_t VersionField = 757;
constexpr std::size_t LineSizeField = 770;
constexpr std::size_t ConfigNameField = 8;
constexpr std::size_t ConfigNameSize = 9;
constexpr std::uint16_t VersionMask = 0x7FFF;
constexpr std::uint16_t ZeroLineSize = 174;
constexpr std::uint16_t CurrentLayout = 50;
constexpr std::uint16_t CounterWordsLayout = 40;

constexpr std::size_t ConstantCount = 23;
// The averaged constants are entries 77 to 99 of the table at 2772, so the first float lies at
// 2772 + 6 x 77 = 3234 of the data header.
constexpr std::size_t FirstConstant = 77;
constexpr std::size_t ConstantFloats = 2772;
constexpr std::size_t ConstantStride = 6;
constexpr std::size_t OlderConstantFloats = 641; // after each entry's own first byte
constexpr std::size_t OlderConstantStride = 5;

// Format 50 and later.
constexpr std::size_t PeriodCounts = 6; // 32-bit, from 0
constexpr std::size_t AnalogWords = 40;
constexpr std::size_t AnalogWordCount = 70;
constexpr std::size_t MemoryFloats = 214;
constexpr std::size_t MemoryFloatCount = 11;
// Older formats.
constexpr std::size_t FrequencyEntries = 6; // range code and 16-bit count, 3 bytes each
constexpr std::size_t OlderWords = 30;
constexpr std::size_t OlderWordCount = 72;
// Unlike the other older words these are averaged unsigned, and they lie beyond the 174 bytes that
// the oldest lines need.
constexpr std::size_t CounterWords[] = {232, 234};

constexpr std::size_t ResponsiveEvery = 10;

// Subtracting instead of adding offset and size keeps a huge value from wrapping round to a small
// one. Offset 100 with size 50 in a length of 120 fails, as 50 is more than the 20 bytes left.
bool fits(std::uint64_t offset, std::uint64_t size, std::uint64_t length)
{
    return offset <= length && size <= length - offset;
}

float readBEFloat(std::string_view bytes, std::size_t offset)
{
    return std::bit_cast<float>(qkbytes::readBE32(bytes, offset));
}

void writeBEFloat(char *out, std::size_t offset, float value)
{
    qkbytes::writeBE32(out, offset, std::bit_cast<std::uint32_t>(value));
}

// n must not be zero. The clamp comes before the cast because converting a double outside T's
// range to an integer is undefined.
template<typename T>
T roundedMean(std::int64_t sum, std::size_t n)
{
    const double mean = QKD_HANDLER::RoundHalfAway(double(sum) / double(n));
    return static_cast<T>(std::clamp(mean, double(std::numeric_limits<T>::min()),
                                     double(std::numeric_limits<T>::max())));
}

// The lines of every file that output line j averages.
using AlignedLines = std::vector<std::string_view>;

// Format 50 and later: analog words and memory floats are plain means; a period count of 0
// means no pulse, so only the counts of pulses are averaged (0 when no file had one), lest a
// stopped test halve the count and double the frequency that the running tests read.
void averageCurrentLine(const AlignedLines &lines, char *out)
{
    const std::size_t n = lines.size();
    for (std::size_t k = 0; k < PeriodCounts; ++k) {
        // Counts of 1000, 0 and 1100 give 2100 / 2 = 1050, not 700. The sum is 64-bit because a
        // few large 32-bit counts would overflow a 32-bit one.
        std::uint64_t sum = 0;
        std::size_t pulses = 0;
        for (std::string_view line : lines) {
            const std::uint32_t count = qkbytes::readBE32(line, 4 * k);
            if (count != 0) {
                sum += count;
                ++pulses;
            }
        }
        std::uint32_t mean = 0;
        if (pulses != 0)
            mean = static_cast<std::uint32_t>(
                    std::min(QKD_HANDLER::RoundHalfAway(double(sum) / double(pulses)),
                             double(std::numeric_limits<std::uint32_t>::max())));
        qkbytes::writeBE32(out, 4 * k, mean);
    }
    for (std::size_t w = 0; w < AnalogWordCount; ++w) {
        const std::size_t at = AnalogWords + 2 * w;
        std::int64_t sum = 0;
        for (std::string_view line : lines)
            sum += static_cast<std::int16_t>(qkbytes::readBE16(line, at));
        // The signed mean passes through an unsigned word only to keep its bit pattern: -3 is
        // stored as 0xFFFD.
        qkbytes::writeBE16(out, at, static_cast<std::uint16_t>(roundedMean<std::int16_t>(sum, n)));
    }
    for (std::size_t f = 0; f < MemoryFloatCount; ++f) {
        const std::size_t at = MemoryFloats + 4 * f;
        // Summed in double and narrowed once at the end, so rounding does not build up from file
        // to file. A NaN in one file makes the mean NaN.
        double sum = 0;
        for (std::string_view line : lines)
            sum += readBEFloat(line, at);
        writeBEFloat(out, at, static_cast<float>(sum / double(n)));
    }
}

// Older formats: words are plain means; the frequencies are averaged as frequencies and
// encoded back into a range code and a count.
void averageOlderLine(const AlignedLines &lines, std::uint16_t version, char *out)
{
    const std::size_t n = lines.size();
    // Counts under different range codes cannot be added to each other, so each pair is decoded to
    // a frequency first. Entry k has its code at byte 3k and its count at 3k + 1; bytes 18 to 29
    // of the line are not touched and stay file 1's.
    for (std::size_t k = 0; k < FrequencyEntries; ++k) {
        double sum = 0;
        for (std::string_view line : lines)
            sum += ControllerFrequency(qkbytes::byteAt(line, 3 * k),
                                       qkbytes::readBE16(line, 3 * k + 1));
        ControllerFrequencyCount encoded;
        ControllerFrequencyEncode(encoded, sum / double(n));
        out[3 * k] = static_cast<char>(encoded.code);
        qkbytes::writeBE16(out, 3 * k + 1, encoded.count);
    }
    for (std::size_t w = 0; w < OlderWordCount; ++w) {
        const std::size_t at = OlderWords + 2 * w;
        std::int64_t sum = 0;
        for (std::string_view line : lines)
            sum += static_cast<std::int16_t>(qkbytes::readBE16(line, at));
        qkbytes::writeBE16(out, at, static_cast<std::uint16_t>(roundedMean<std::int16_t>(sum, n)));
    }
    // Lines of formats below 40 may be only 174 bytes long, so reading these words there would run
    // past the end of the line.
    if (version >= CounterWordsLayout) {
        for (std::size_t at : CounterWords) {
            // No signed cast here: a counter of 40000 must count as 40000, not as -25536.
            std::int64_t sum = 0;
            for (std::string_view line : lines)
                sum += qkbytes::readBE16(line, at);
            qkbytes::writeBE16(out, at, roundedMean<std::uint16_t>(sum, n));
        }
    }
}

// The files and layouts run in parallel: each file is read at its own data offset, since its
// sections may lie elsewhere than file 1's. outHeader is the start of the output's data header,
// which already holds file 1's copy, so bytes between the constants keep file 1's values.
void averageConstants(std::span<const SourceFile> files, std::span<const SourceLayout> layouts,
                      std::uint16_t version, char *outHeader)
{
    const double n = double(files.size());
    for (std::size_t i = 0; i < ConstantCount; ++i) {
        double sum = 0;
        if (version >= CurrentLayout) {
            const std::size_t at = ConstantFloats + ConstantStride * (FirstConstant + i);
            for (std::size_t f = 0; f < files.size(); ++f)
                sum += readBEFloat(files[f].bytes, layouts[f].dataOffset + at);
            writeBEFloat(outHeader, at, static_cast<float>(sum / n));
        } else {
            // Each entry is an exponent byte followed by a 16-bit mantissa. Entry 0 has its
            // exponent at 641 and its mantissa at 642; entry 1 starts at 646, and the two bytes
            // between are left alone.
            const std::size_t at = OlderConstantFloats + OlderConstantStride * i;
            for (std::size_t f = 0; f < files.size(); ++f) {
                const std::size_t d = layouts[f].dataOffset + at;
                sum += ControllerFloatToDouble(qkbytes::readBE16(files[f].bytes, d + 1),
                                               qkbytes::byteAt(files[f].bytes, d));
            }
            std::uint16_t mantissa = 0;
            std::uint8_t exponent = 0;
            DoubleToControllerFloat(sum / n, mantissa, exponent);
            outHeader[at] = static_cast<char>(exponent);
            qkbytes::writeBE16(outHeader, at + 1, mantissa);
        }
    }
}

// Appends the list of averaged files to the comments text, only over the zero bytes that
// follow it: the block's later lines may hold text after a zero, which stays as it is. The
// text keeps a terminator inside the block.
void appendAveragedNames(std::span<const SourceFile> files, std::int16_t channel, char *block)
{
    // For channel 5 and files A and B the text is a blank line and then "avg[5]: A, B".
    std::string appendix = "\r\n\r\navg[" + std::to_string(channel) + "]: ";
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i != 0)
            appendix += ", ";
        appendix += files[i].name;
    }
    char *const last = block + CommentsBlockSize;
    // A block without a zero byte gives end == last, hence no room, and nothing is added.
    char *const end = std::find(block, last, '\0');
    char *const run = std::find_if(end, last, [](char c) { return c != 0; });
    const std::size_t room = static_cast<std::size_t>(run - end);
    // Strictly less, so at least one zero of the run survives as the terminator. The list goes in
    // whole or not at all: 40 characters need a run of at least 41 zeros.
    if (appendix.size() < room)
        std::memcpy(end, appendix.data(), appendix.size());
}

} // namespace

std::string_view ErrorText(int code)
{
    // Shared texts take precedence; only codes without one reach the switch.
    if (const std::string_view shared = fileerrors::SharedErrorText(code); !shared.empty())
        return shared;
    switch (code) {
    case CommentInRange:
        return "A file holds a comment line inside the common reference channel range; its "
               "text cannot be averaged.";
    case NoCommonLines:
        return "The files hold no lines of the common reference channel range.";
    default:
        return {};
    }
}

// ReadSourceLayout refuses shorter lines, which is what lets the averaging functions read and
// write their fixed offsets unchecked. A new averaged field further along the line must raise the
// size here too.
std::size_t RequiredLineSize(std::uint16_t formatVersion)
{
    if (formatVersion >= CurrentLayout)
        return MemoryFloats + 4 * MemoryFloatCount; // 258
    if (formatVersion >= CounterWordsLayout)
        return CounterWords[1] + 2; // 236
    return OlderWords + 2 * OlderWordCount; // 174
}

// The layout is reset and then filled step by step, so after a failure it may be partly filled and
// must not be used. The order of the checks matters: each field is read only after its place has
// been shown to lie inside the file.
int ReadSourceLayout(std::string_view bytes, SourceLayout &layout)
{
    layout = {};
    const std::uint64_t length = bytes.size();
    if (length < 4 || qkbytes::readLE32(bytes, 0) != Magic)
        return NotQkd;
    // A file that has the magic but is cut off inside the head is a read error, not a foreign
    // file. The upper limit matches the 32-bit offsets of the head.
    if (length < HeadSize || length > std::numeric_limits<std::uint32_t>::max())
        return ReadError;
    const std::string_view version = bytes.substr(HeadVersion, 4);
    if (version != CurrentVersion && version != OldVersion)
        return WrongVersion;
    layout.hasChannelOrder = version == CurrentVersion;
    layout.configOffset = qkbytes::readLE32(bytes, HeadConfigOffset);
    layout.commentsOffset = qkbytes::readLE32(bytes, HeadCommentsOffset);
    layout.dataOffset = qkbytes::readLE32(bytes, HeadDataOffset);

    // The sections in their order, each inside the file.
    if (layout.configOffset < HeadSize || !fits(layout.configOffset, ConfigNameField + 2, length))
        return ReadError;
    // The sum is made in 64 bits, as a comments offset near the 32-bit limit would otherwise wrap
    // and let an overlapping data section through.
    if (layout.commentsOffset < layout.configOffset
        || !fits(layout.commentsOffset, CommentsBlockSize, length)
        || layout.dataOffset < std::uint64_t(layout.commentsOffset) + CommentsBlockSize)
        return ReadError;
    const std::uint64_t d = layout.dataOffset;
    // Covers only the header fields read below; the full header and the lines are covered by the
    // size equation at the end.
    if (!fits(d, LineSizeField + 2, length))
        return ReadError;
    const std::uint16_t nameOffset
            = qkbytes::readBE16(bytes, layout.configOffset + ConfigNameField);
    const std::uint64_t name = std::uint64_t(layout.configOffset) + nameOffset;
    if (!fits(name, ConfigNameSize, length))
        return ReadError;
    layout.configName = std::string(qkbytes::fieldText(bytes, name, ConfigNameSize));

    // The top bit is a flag, so files that differ only in it still count as the same format.
    layout.formatVersion = qkbytes::readBE16(bytes, d + VersionField) & VersionMask;
    layout.headerSize = static_cast<std::uint32_t>(DataHeaderSize(layout.formatVersion));
    const std::uint16_t size = qkbytes::readLE16(bytes, d + LineSizeField);
    // The replacement happens before any comparison, so a file storing 0 matches one storing 174.
    // It can pass only for formats below 40, since later ones need 236 or 258 bytes.
    layout.lineSize = size == 0 ? ZeroLineSize : size;
    layout.lineCount = qkbytes::readBE16(bytes, d + LineCountField);
    if (layout.lineSize > MaxLineSize || layout.lineSize < RequiredLineSize(layout.formatVersion))
        return LineSizeMismatch;

    // Nothing before, between or after the sections: the lines end where the channel order
    // begins, and it ends with the file.
    const std::uint64_t linesEnd
            = d + layout.headerSize + std::uint64_t(layout.lineCount) * layout.lineSize;
    const std::uint64_t order = layout.hasChannelOrder ? ChannelOrderBlockSize : 0;
    // Exact equality, not just a fit: it proves that every line below lineCount, and the channel
    // order, lies inside the bytes, so BuildAverageImage can slice them without further checks.
    if (linesEnd + order != length)
        return ReadError;
    if (layout.hasChannelOrder && qkbytes::readLE32(bytes, HeadOrderOffset) != linesEnd)
        return ReadError;
    return NoError;
}

int ValidationCode(std::int32_t answer)
{
    if (answer >= 0)
        return NoError;
    switch (answer) {
    case -9:
        return WrongVersion;
    case -4:
        return OpenError;
    case -3:
        return NotQkd;
    default:
        return ReadError;
    }
}

BuildResult BuildAverageImage(std::span<const SourceFile> files, const AverageParams &params,
                              const StartLines &start, std::string_view activeChannelOrder,
                              const KeepResponsive &keepResponsive)
{
    BuildResult result;
    if (files.size() < 2 || files.size() > MaxFiles) {
        result.code = ReadError;
        return result;
    }
    std::vector<SourceLayout> layouts(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The validation answer comes first, and a file it refuses is not parsed at all. The first
        // failing file in list order decides the code.
        int code = ValidationCode(files[i].validation);
        if (code == NoError)
            code = ReadSourceLayout(files[i].bytes, layouts[i]);
        // Comparing with file 1 alone is enough, as files equal to it are equal to each other. The
        // "1.10" or "1.00" text is not compared, so both kinds may be mixed.
        if (code == NoError && i != 0) {
            if (layouts[i].formatVersion != layouts[0].formatVersion)
                code = FormatMismatch;
            else if (layouts[i].lineSize != layouts[0].lineSize)
                code = LineSizeMismatch;
            else if (layouts[i].configName != layouts[0].configName)
                code = ConfigMismatch;
        }
        if (code != NoError) {
            result.code = code;
            return result;
        }
    }
    const SourceLayout &first = layouts[0];
    // The output is always marked "1.10" and must end with a channel order block. When file 1 has
    // none, the caller's block has to be exactly the right size.
    if (!first.hasChannelOrder && activeChannelOrder.size() != ChannelOrderBlockSize) {
        result.code = WrongVersion;
        return result;
    }

    // The span: the range's lines, cut to what every file holds from its start line.
    const double interval = std::fabs(double(params.interval));
    const double width = double(params.rangeMaximum) - double(params.rangeMinimum);
    // The negated comparisons also refuse NaN, which fails every comparison. The sign of the
    // interval does not matter, but a maximum below the minimum is refused.
    if (!(interval > 0) || !(width >= 0) || !std::isfinite(width / interval)) {
        result.code = NoCommonLines;
        return result;
    }
    // A range of 1000 to 3000 by 250 gives 8 + 1 = 9 lines; by 300 it gives 6 + 1 = 7. The cap is
    // applied while the value is still a double, so a tiny interval cannot overflow the cast.
    std::int64_t m = static_cast<std::int64_t>(
            std::min(std::trunc(width / interval) + 1, double(QKD_HANDLER::MaxLines)));
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (start[i] < 0) {
            result.code = NoCommonLines;
            return result;
        }
        m = std::min<std::int64_t>(m, std::int64_t(layouts[i].lineCount) - start[i]);
    }
    if (m <= 0) {
        result.code = NoCommonLines;
        return result;
    }
    const auto lines = static_cast<std::size_t>(m);
    const std::size_t lineSize = first.lineSize;
    for (std::size_t i = 0; i < files.size(); ++i)
        for (std::size_t j = 0; j < lines; ++j) {
            // All aligned lines are scanned before anything is built. Comment lines outside the
            // span do no harm.
            const std::size_t at = layouts[i].LineOffset(std::size_t(start[i]) + j);
            if (postprocess::IsCommentLine(files[i].bytes.substr(at, lineSize),
                                           first.formatVersion)) {
                result.code = CommentInRange;
                return result;
            }
        }

    try {
        const std::size_t linesAt = first.LineOffset(0);
        std::string image;
        // Reserves the full final size, so the appends below do not reallocate a large image.
        image.reserve(linesAt + lines * lineSize + ChannelOrderBlockSize);
        image.append(files[0].bytes.substr(0, linesAt));
        const std::string_view order = first.hasChannelOrder
                ? files[0].bytes.substr(first.LineOffset(first.lineCount), ChannelOrderBlockSize)
                : activeChannelOrder;

        // Must follow the append of file 1's header, since it writes into that copy.
        averageConstants(files, layouts, first.formatVersion, image.data() + first.dataOffset);
        AlignedLines aligned(files.size());
        std::string base(lineSize, '\0');
        for (std::size_t j = 0; j < lines; ++j) {
            for (std::size_t i = 0; i < files.size(); ++i)
                aligned[i] = files[i].bytes.substr(
                        layouts[i].LineOffset(std::size_t(start[i]) + j), lineSize);
            // The fields that are not averaged belong to file 1's aligned line.
            base.assign(aligned[0]);
            if (first.formatVersion >= CurrentLayout)
                averageCurrentLine(aligned, base.data());
            else
                averageOlderLine(aligned, first.formatVersion, base.data());
            image.append(base);
            if (keepResponsive && (j + 1) % ResponsiveEvery == 0)
                keepResponsive();
        }
        image.append(order);

        // Both version texts are four characters long, so the replacement shifts nothing behind
        // it.
        image.replace(HeadVersion, CurrentVersion.size(), CurrentVersion);
        // The channel order starts where the lines end, the same equality that ReadSourceLayout
        // demands when the output is read again.
        qkbytes::writeLE32(image.data(), HeadOrderOffset,
                           static_cast<std::uint32_t>(linesAt + lines * lineSize));
        // The narrowing loses nothing, because the span was cut to at most a source file's own
        // 16-bit line count.
        qkbytes::writeBE16(image.data(), first.dataOffset + LineCountField,
                           static_cast<std::uint16_t>(lines));
        appendAveragedNames(files, params.referenceChannel, image.data() + first.commentsOffset);
        // The image is handed over only once every patch is in place, so a result never carries a
        // half-built one.
        result.image = std::move(image);
        result.lines = lines;
    } catch (const std::bad_alloc &) {
        result.code = NoMemory;
        result.image.clear();
    }
    return result;
}

// The answers are a scale of their own, not BuildCode values: 2 here is a failed write, not
// NotQkd.
int WriteAverageFile(std::string_view image, const std::filesystem::path &path)
{
    return platform::replaceFile(path, image) ? 0 : 2;
}

} // namespace average
