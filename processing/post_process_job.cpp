/*
 * Smooths channels in the bytes of a saved test and puts comment text and specification values
 * into the same image. A job gets a prepared table, or loads the test and fills the table itself;
 * a failure there waits in fillError_ until Run returns it. Run validates and reads the file, then
 * ProcessImage checks the header, collects the offsets of the data lines and sends selected
 * entries through SmoothEntry, which decodes a series, averages it and encodes it into a copy. The
 * copy keeps the input's length, so offsets found in the input hold for both.
 */
#include "processing/post_process_job.h"

#include "processing/file_error_texts.h"
#include "processing/qkd_handler.h"

#include "platform/files.h"
#include "qklib/qkd_file.h" // constants only
#include "support/byte_order.h"
#include "support/controller_numbers.h"
#include "support/data_header.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace postprocess {
namespace {

constexpr std::size_t HeadConfigOffset = 8;
constexpr std::size_t HeadCommentsOffset = 12;
constexpr std::size_t HeadDataOffset = 16;
// These three positions count from the start of the data header. Byte orders are mixed: line count
// and version are read big-endian, the line size little-endian.
constexpr std::size_t LineCountField = 755;
constexpr std::size_t VersionField = 757;
constexpr std::size_t LineSizeField = 770;
constexpr std::uint16_t VersionMask = 0x7FFF;
constexpr std::uint16_t ZeroLineSize = 174; // what a line size of 0 stands for
constexpr std::size_t ConfigNameField = 8;
constexpr std::size_t ConfigNameSize = 9;
constexpr std::uint16_t CurrentLayout = 50;
constexpr std::size_t CommentFlag = 184;
constexpr std::size_t OlderCommentFlag = 174;
constexpr std::size_t FrequencyEntries = 764; // offset float; the scale 4 bytes on
constexpr std::size_t FrequencyEntrySize = 10;
// From format 50 the floats are indexed by channel number, so channel 77 lies at 2772 + 6 x 77 =
// 3234. The older entries below are indexed from 0: channel 77 at 641, channel 78 at 646.
constexpr std::size_t SpecFloats = 2772;
constexpr std::size_t SpecFloatStride = 6;
constexpr std::size_t OlderSpecEntries = 641;
constexpr std::size_t OlderSpecStride = 5;
constexpr std::int32_t QkdFileType = 7;
constexpr std::int32_t LoadedTest = 1;

float readBEFloat(std::string_view bytes, std::size_t offset)
{
    const std::uint32_t bits = qkbytes::readBE32(bytes, offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void writeBEFloat(char *out, std::size_t offset, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    qkbytes::writeBE32(out, offset, bits);
}

// The nearest integer, halves going away from zero (std::round's rule), as line values are
// rounded everywhere in the suite.
// An integer of [low, high] nearest to v, halves away from zero; NaN gives 0. Clamping first
// keeps the conversion defined whatever the smoothing made of the value.
std::int64_t roundInto(double v, double low, double high)
{
    // NaN would pass through clamp, and converting it to an integer is undefined. The bounds
    // passed in are whole numbers, so rounding cannot leave them: with 0 to 65535, 65535.7 becomes
    // 65535, -3 becomes 0 and 2.5 becomes 3.
    if (std::isnan(v))
        return 0;
    return static_cast<std::int64_t>(QKD_HANDLER::RoundHalfAway(std::clamp(v, low, high)));
}

// Converting a finite double beyond the float range is undefined, so such a value is pinned to the
// largest float of its sign. Infinities and NaN have float forms and pass through.
float toFloat(double v)
{
    if (std::isnan(v) || std::isinf(v))
        return static_cast<float>(v);
    const double limit = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(v, -limit, limit));
}

enum class Encoding { None, FrequencyCount, Float, Unsigned16, ControllerFloat, Signed16 };

struct Slot
{
    Encoding encoding = Encoding::None;
    std::size_t offset = 0; // within the line
    std::size_t width = 0;
};

// Where and how channel c lies in a line of the format.
Slot slotOf(std::uint16_t c, std::uint16_t version)
{
    // Counts fill bytes 0 to 23 and the words start at 40. Channels 7 to 12 have no word, so the
    // words of channels 13 to 76 subtract 7 and close up behind channel 6: channel 13 lies at 40 +
    // 2 x 6 = 52, channel 76 at 178.
    if (version >= CurrentLayout) {
        if (c >= 7 && c <= 12)
            return {Encoding::FrequencyCount, 4u * (c - 7u), 4};
        if (c >= 220 && c <= 230)
            return {Encoding::Float, 214u + 4u * (c - 220u), 4};
        if (c >= 1 && c <= 6)
            return {Encoding::Unsigned16, 40u + 2u * (c - 1u), 2};
        if (c >= 13 && c <= 76)
            return {Encoding::Unsigned16, 40u + 2u * (c - 7u), 2};
        return {};
    }
    // Before format 50 the 3-byte floats fill bytes 0 to 17 and signed words start at 30, with
    // channel 76 at 168. Channels 220 to 230 have no place, so SmoothEntry passes them over.
    if (c >= 7 && c <= 12)
        return {Encoding::ControllerFloat, 3u * (c - 7u), 3};
    if (c >= 1 && c <= 6)
        return {Encoding::Signed16, 30u + 2u * (c - 1u), 2};
    if (c >= 13 && c <= 76)
        return {Encoding::Signed16, 42u + 2u * (c - 13u), 2};
    return {};
}

struct Frequency
{
    double offset = 0;
    double scale = 0;
};

double decode(const Slot &slot, std::string_view line, const Frequency &f)
{
    switch (slot.encoding) {
    case Encoding::FrequencyCount: {
        const std::uint32_t count = qkbytes::readBE32(line, slot.offset);
        // A count of 0 must not reach the division and stands for the offset alone. With offset 0
        // and scale 60000, a count of 30 reads as 2000.
        return count == 0 ? f.offset : f.offset + f.scale / double(count);
    }
    case Encoding::Float:
        return readBEFloat(line, slot.offset);
    case Encoding::Unsigned16:
        return qkbytes::readBE16(line, slot.offset);
    case Encoding::ControllerFloat:
        return ControllerFloatToDouble(qkbytes::readBE16(line, slot.offset + 1),
                                       qkbytes::byteAt(line, slot.offset));
    case Encoding::Signed16:
        // The cast restores the sign: the stored word 0xFFFE reads as -2, not 65534.
        return static_cast<std::int16_t>(qkbytes::readBE16(line, slot.offset));
    case Encoding::None:
        break;
    }
    return 0;
}

void encode(const Slot &slot, double y, char *line, const Frequency &f)
{
    switch (slot.encoding) {
    case Encoding::FrequencyCount: {
        // Solves y = offset + scale / count for the count. With offset 0 and scale 60000, 1999
        // gives 30.015, which is stored as 30 and read back as 2000. A y equal to the offset
        // stores 0, which decode turns into the offset again; a negative quotient is clamped to 0
        // and reads the same way.
        const double d = y - f.offset;
        std::uint32_t count = 0;
        if (d != 0)
            count = static_cast<std::uint32_t>(roundInto(
                    f.scale / d, 0.0, double(std::numeric_limits<std::uint32_t>::max())));
        qkbytes::writeBE32(line, slot.offset, count);
        return;
    }
    case Encoding::Float:
        writeBEFloat(line, slot.offset, toFloat(y));
        return;
    case Encoding::Unsigned16:
        qkbytes::writeBE16(line, slot.offset,
                           static_cast<std::uint16_t>(roundInto(y, 0.0, 65535.0)));
        return;
    case Encoding::ControllerFloat: {
        std::uint16_t mantissa = 0;
        std::uint8_t exponent = 0;
        DoubleToControllerFloat(y, mantissa, exponent);
        line[slot.offset] = static_cast<char>(exponent);
        qkbytes::writeBE16(line, slot.offset + 1, mantissa);
        return;
    }
    case Encoding::Signed16:
        qkbytes::writeBE16(line, slot.offset,
                           static_cast<std::uint16_t>(
                                   static_cast<std::int16_t>(roundInto(y, -32768.0, 32767.0))));
        return;
    case Encoding::None:
        return;
    }
}

// Compares by subtraction because offset + width could wrap around for large values. The first
// test keeps length - offset from going below zero, so the two must stay in this order.
bool fits(std::uint64_t offset, std::uint64_t width, std::uint64_t length)
{
    return offset <= length && width <= length - offset;
}

std::string trimmed(const char *name)
{
    std::string_view text = name ? std::string_view(name) : std::string_view();
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// Compares the spelling of the paths without asking the file system: dir/./a and dir/a match, two
// links to one file do not. An empty a, meaning no loaded test, matches nothing.
bool samePath(const std::string &a, const std::string &b)
{
    return !a.empty()
            && std::filesystem::path(a).lexically_normal()
            == std::filesystem::path(b).lexically_normal();
}

void copyText(std::span<char> field, std::string_view text)
{
    qkbytes::writeFieldText(field.data(), 0, field.size(), text);
}

} // namespace

std::string_view ErrorText(int code)
{
    if (const std::string_view shared = fileerrors::SharedErrorText(code); !shared.empty())
        return shared;
    switch (code) {
    case SmoothingOutOfRange:
        return "The smoothing amount must be 0 to 100.";
    case NotLoadedTest:
        return "The loaded test is not the file to be processed.";
    default:
        return "Unknown error.";
    }
}

float PostProcessTable::SpecValue(std::size_t index) const
{
    // The caller keeps index within 0 to 22. Value 22 lies at 28 + 4 x 22 = 116 and ends the
    // 120-byte record.
    return qkbytes::readLEFloat(qkbytes::asText(specRecord), SpecHeadSize + 4 * index);
}

void PostProcessTable::SetSpecValue(std::size_t index, float value)
{
    qkbytes::writeLEFloat(reinterpret_cast<char *>(specRecord.data()), SpecHeadSize + 4 * index,
                          value);
}

std::string_view PostProcessTable::CommentText() const
{
    return qkbytes::fieldText({commentText.data(), commentText.size()}, 0, commentText.size());
}

void PostProcessTable::SetCommentText(std::string_view text)
{
    copyText(commentText, text);
}

// Entry 75 gives channel 76, entry 76 gives 220 and entry 86 gives 230. The unused slots give 0, a
// number for which slotOf has no place.
std::uint16_t EntryChannel(std::size_t entry)
{
    if (entry < MeasuredEntries)
        return static_cast<std::uint16_t>(entry + 1);
    if (entry < UsedEntries)
        return static_cast<std::uint16_t>(FirstMemoryChannel + (entry - MeasuredEntries));
    return 0;
}

// Fills info step by step and returns at the first failure, so the fields count just when the
// answer is NoError. ProcessImage relies on the checks made here when it cuts out lines and writes
// the comment block.
int ReadDataHeaderInfo(std::string_view image, DataHeaderInfo &info)
{
    info = {};
    const std::uint64_t length = image.size();
    if (length < qklib::QkdHeadSize || qkbytes::readLE32(image, 0) != qklib::QkdMagic)
        return NotQkd;
    if (length > std::numeric_limits<std::uint32_t>::max())
        return ReadError;
    info.fileLength = static_cast<std::uint32_t>(length);
    info.dataOffset = qkbytes::readLE32(image, HeadDataOffset);
    const std::uint64_t d = info.dataOffset;
    // The line size at 770 is the last of the fields read next, so this one test covers the
    // version and the line count too.
    if (!fits(d, LineSizeField + 2, length))
        return ReadError;
    info.formatVersion = qkbytes::readBE16(image, d + VersionField) & VersionMask;
    info.headerSize = static_cast<std::uint16_t>(DataHeaderSize(info.formatVersion));
    const std::uint16_t size = qkbytes::readLE16(image, d + LineSizeField);
    info.lineSize = size == 0 ? ZeroLineSize : size;
    info.lineCount = qkbytes::readBE16(image, d + LineCountField);
    if (info.lineSize > MaxLineSize)
        return ReadError;
    if (!fits(d, info.headerSize + std::uint64_t(info.lineCount) * info.lineSize, length))
        return ReadError;
    info.commentsOffset = qkbytes::readLE32(image, HeadCommentsOffset);
    // The whole block must be present, since ProcessImage writes up to 5279 characters and a
    // terminator into it.
    if (!fits(info.commentsOffset, CommentTextSize, length))
        return ReadError;
    info.configOffset = qkbytes::readLE32(image, HeadConfigOffset);
    if (!fits(info.configOffset, ConfigNameField + 2, length))
        return ReadError;
    info.configNameOffset = qkbytes::readBE16(image, info.configOffset + ConfigNameField);
    const std::uint64_t name = std::uint64_t(info.configOffset) + info.configNameOffset;
    if (!fits(name, ConfigNameSize, length))
        return ReadError;
    info.configName = std::string(qkbytes::fieldText(image, name, ConfigNameSize));
    return NoError;
}

bool IsCommentLine(std::string_view line, std::uint16_t formatVersion)
{
    const std::size_t flag = formatVersion >= CurrentLayout ? CommentFlag : OlderCommentFlag;
    return line.size() > flag && qkbytes::byteAt(line, flag) == 1;
}

void MirrorSeriesEnds(std::span<const double> x, int n, MirroredEnds &ends)
{
    ends = {};
    if (x.empty())
        return;
    const std::size_t last = x.size() - 1;
    // x[d] and x[last - d] must exist, so at most size - 1 values are reflected. For 1, 3, 6 and n
    // = 2, before becomes -1, -4 and after becomes 9, 11: the slope at an end goes on beyond it.
    const std::size_t count = std::min<std::size_t>(std::clamp(n, 0, int(MaxSmoothing)), last);
    for (std::size_t d = 1; d <= count; ++d) {
        ends.before[d - 1] = 2 * x[0] - x[d];
        ends.after[d - 1] = 2 * x[last] - x[last - d];
    }
}

// In the first window x(d) and its reflection 2 x(0) - x(d) pair up to 2 x(0), so the ends keep
// their values apart from rounding. For 1, 3, 6 with n = 1 the extended series is -1, 1, 3, 6, 9
// and y is 1, 10/3, 6.
void MovingAverage(std::span<const double> x, int n, std::span<double> y)
{
    const std::size_t size = std::min(x.size(), y.size());
    if (size <= 1 || n <= 0) {
        std::copy_n(x.begin(), size, y.begin());
        return;
    }
    const std::size_t half
            = std::min<std::size_t>(std::size_t(std::min(n, int(MaxSmoothing))), size - 1);
    MirroredEnds ends;
    MirrorSeriesEnds(x.first(size), static_cast<int>(half), ends);
    // The series between its reflected ends, so that every window is one contiguous run summed
    // from its first value to its last.
    std::vector<double> extended(size + 2 * half);
    for (std::size_t d = 1; d <= half; ++d) {
        extended[half - d] = ends.before[d - 1];
        extended[half + size - 1 + d] = ends.after[d - 1];
    }
    std::copy_n(x.begin(), size, extended.begin() + std::ptrdiff_t(half));
    const double width = double(2 * half + 1);
    for (std::size_t k = 0; k < size; ++k) {
        const double *window = extended.data() + k;
        double sum = 0;
        // Summed afresh for each k instead of by a running total, so rounding errors do not build
        // up along the series and a NaN reaches just the windows that contain it.
        for (std::size_t j = 0; j <= 2 * half; ++j)
            sum += window[j];
        y[k] = sum / width;
    }
}

PostProcessJob::PostProcessJob(std::string path, const PostProcessTable &table, LibraryFacts facts,
                               Progress progress)
    : path_(std::move(path))
    , table_(table)
    , facts_(std::move(facts))
    , progress_(std::move(progress))
{ }

PostProcessJob::PostProcessJob(std::string path, std::uint8_t speedChannel, std::int16_t smoothing,
                               LibraryFacts facts, Progress progress)
    : path_(std::move(path))
    , facts_(std::move(facts))
    , progress_(std::move(progress))
{
    copyText(table_.outputPath, path_);
    table_.smoothingAmount = smoothing;
    // Loading must come before filling, because FillChannelTable refuses a file that is not the
    // loaded test. Having no loadStoredData function counts as a failure to open.
    if (!facts_.loadStoredData || facts_.loadStoredData(path_) != 0) {
        fillError_ = OpenError;
        return;
    }
    fillError_ = FillChannelTable(table_, path_, speedChannel, facts_);
}

// NotLoadedTest and OpenError return before the table is touched. A header failure does not stop
// the filling: entries and specification values are still taken from the library, and the header's
// code is returned at the end.
int PostProcessJob::FillChannelTable(PostProcessTable &table, const std::string &path,
                                     std::uint8_t excluded, const LibraryFacts &facts)
{
    // Validity, types, names and specification values describe the loaded test; taken from
    // another test they would be applied to lines they do not describe.
    if (!facts.loadedTestPath || !samePath(facts.loadedTestPath(), path))
        return NotLoadedTest;
    const std::optional<std::string> image = platform::readWholeFile(path);
    if (!image)
        return OpenError;
    DataHeaderInfo info;
    const int header = ReadDataHeaderInfo(*image, info);
    table.layoutFlag = header == NoError && info.formatVersion > 49 ? 1 : 0;

    // The user's comments are never replaced by a failure text: when the library cannot read
    // the block, the file's own bytes stand.
    std::string block(CommentTextSize, '\0');
    if (facts.readComments && facts.readComments(path, block.data()) == 0)
        table.SetCommentText(qkbytes::fieldText(block, 0, block.size()));
    else if (header == NoError)
        table.SetCommentText(qkbytes::fieldText(*image, info.commentsOffset, CommentTextSize));
    else
        table.SetCommentText({});

    for (std::size_t i = 0; i < UsedEntries; ++i) {
        ChannelEntry &entry = table.entries[i];
        const std::uint16_t c = EntryChannel(i);
        const std::uint8_t type = facts.channelType ? facts.channelType(c, LoadedTest) : 0;
        if (i < MeasuredEntries) {
            // A measured channel must be configured and of type 0, 1, 2 or 4. The memory channels
            // below count as valid without being asked about; SmoothEntry skips them where the
            // format or line size has no room.
            const bool configured
                    = facts.isChannelValid && facts.isChannelValid(c, LoadedTest) == 1;
            entry.valid = configured && (type == 0 || type == 1 || type == 2 || type == 4);
        } else {
            entry.valid = 1;
        }
        // Selection does not look at valid; ProcessImage requires both. With excluded 5, entry 4
        // stays unselected and the other 86 are selected.
        entry.selected = excluded != 0 && c != excluded ? 1 : 0;
        entry.number = static_cast<std::uint8_t>(c);
        entry.type = type;
        copyText(entry.name,
                 trimmed(facts.channelName ? facts.channelName(c, LoadedTest) : nullptr));
    }
    for (std::size_t i = 0; i < SpecValueCount; ++i) {
        const auto c = static_cast<std::uint16_t>(FirstSpecChannel + i);
        table.SetSpecValue(i, facts.channelValue ? facts.channelValue(LoadedTest, c) : 0.0f);
    }
    return header;
}

RunResult PostProcessJob::Run() const
{
    if (fillError_ != NoError)
        return {fillError_, std::nullopt};
    if (table_.smoothingAmount < 0 || table_.smoothingAmount > MaxSmoothing)
        return {SmoothingOutOfRange, std::nullopt};
    // Without a validateFile function the answer counts as 0, so the file goes on to the header
    // checks in ProcessImage. Negative answers end the run here.
    const std::int32_t valid = facts_.validateFile ? facts_.validateFile(QkdFileType, path_) : 0;
    if (valid < 0) {
        switch (valid) {
        case -9:
            return {WrongVersion, std::nullopt};
        case -4:
            return {OpenError, std::nullopt};
        case -3:
            return {NotQkd, std::nullopt};
        default:
            return {ReadError, std::nullopt};
        }
    }
    const std::optional<std::string> image = platform::readWholeFile(path_);
    if (!image)
        return {OpenError, std::nullopt};
    return ProcessImage(*image);
}

RunResult PostProcessJob::ProcessImage(std::string_view image) const
{
    if (table_.smoothingAmount < 0 || table_.smoothingAmount > MaxSmoothing)
        return {SmoothingOutOfRange, std::nullopt};
    DataHeaderInfo info;
    if (const int code = ReadDataHeaderInfo(image, info); code != NoError)
        return {code, std::nullopt};
    std::string result(image);
    // The data lines, found once from their own comment flags: every channel's series has
    // one value for each of them, in file order.
    std::vector<std::size_t> dataLines;
    dataLines.reserve(info.lineCount);
    const std::size_t first = std::size_t(info.dataOffset) + info.headerSize;
    // Comment lines are neither read nor written. The data lines around one become neighbours in
    // the series, so the average runs across it.
    for (std::size_t l = 0; l < info.lineCount; ++l) {
        const std::size_t at = first + l * info.lineSize;
        if (!IsCommentLine(image.substr(at, info.lineSize), info.formatVersion))
            dataLines.push_back(at);
    }
    std::vector<double> x;
    std::vector<double> y;
    x.reserve(info.lineCount);
    y.reserve(info.lineCount);
    for (std::size_t i = 0; i < UsedEntries; ++i) {
        const ChannelEntry &entry = table_.entries[i];
        if (!entry.valid || !entry.selected)
            continue;
        if (progress_) {
            // The pointers refer to locals of this pass, so the callback must not keep them. The
            // index jumps where entries are skipped.
            const int index = static_cast<int>(i);
            const int count = static_cast<int>(UsedEntries);
            progress_(&index, &count);
        }
        SmoothEntry(i, info, dataLines, image, result, x, y);
    }

    // Cut to 5279 characters so that the terminator still falls inside the block. Bytes behind the
    // terminator keep their old contents.
    std::string comment(table_.CommentText().substr(0, CommentTextSize - 1));
    std::memcpy(result.data() + info.commentsOffset, comment.data(), comment.size());
    result[info.commentsOffset + comment.size()] = '\0';

    const std::size_t d = info.dataOffset;
    for (std::size_t i = 0; i < SpecValueCount; ++i) {
        const float value = table_.SpecValue(i);
        if (info.formatVersion >= CurrentLayout) {
            writeBEFloat(result.data(), d + SpecFloats + SpecFloatStride * (FirstSpecChannel + i),
                         value);
        } else {
            std::uint16_t mantissa = 0;
            std::uint8_t exponent = 0;
            DoubleToControllerFloat(value, mantissa, exponent);
            // The last entry, i = 22, starts at 641 + 110 = 751; its three bytes end before the
            // line count at 755.
            const std::size_t at = d + OlderSpecEntries + OlderSpecStride * i;
            result[at] = static_cast<char>(exponent);
            qkbytes::writeBE16(result.data(), at + 1, mantissa);
        }
    }
    return {NoError, std::move(result)};
}

void PostProcessJob::SmoothEntry(std::size_t entry, const DataHeaderInfo &info,
                                 std::span<const std::size_t> dataLines, std::string_view input,
                                 std::string &result, std::vector<double> &x,
                                 std::vector<double> &y) const
{
    const std::uint16_t c = EntryChannel(entry);
    // Format and line size both decide: in format 50 channel 220 lies at bytes 214 to 217, so it
    // is smoothed when lines have at least 218 bytes.
    const Slot slot = slotOf(c, info.formatVersion);
    // A channel the format has no place for, or whose place the file's lines do not reach,
    // is left as it is.
    if (slot.encoding == Encoding::None || slot.offset + slot.width > info.lineSize)
        return;
    Frequency f;
    if (slot.encoding == Encoding::FrequencyCount) {
        const std::size_t at = info.dataOffset + FrequencyEntries + FrequencyEntrySize * c;
        f.offset = readBEFloat(input, at);
        f.scale = readBEFloat(input, at + 4);
    }
    x.resize(dataLines.size());
    for (std::size_t k = 0; k < dataLines.size(); ++k)
        x[k] = decode(slot, input.substr(dataLines[k], info.lineSize), f);
    // MovingAverage fills as many values as the shorter span has, so y must first get the length
    // of x.
    y.resize(x.size());
    MovingAverage(x, table_.smoothingAmount, y);
    for (std::size_t k = 0; k < dataLines.size(); ++k)
        encode(slot, y[k], result.data() + dataLines[k], f);
}

int PostProcessJob::WriteImage(std::string_view image, const std::filesystem::path &path,
                               std::size_t length)
{
    // Tested here because substr would quietly shorten the length to what the image has, and a
    // file of the wrong size would be reported as done.
    if (length > image.size())
        return 1;
    return platform::replaceFile(path, image.substr(0, length)) ? 0 : 2;
}

} // namespace postprocess
