/*
 * Reads a whole test data file into memory as sections, lets lines and channel values be changed
 * there, and writes the sections back in the same layout. QKDFile::read checks the layout before
 * it stores the sections, then builds the channel objects on the stored data header. A channel
 * works out its value from that header, from the line handed to it, or from both. Inserting or
 * deleting lines does not update the stored line count, line numbers and order offset; ToBytes
 * does, and Save and SaveAs go through it.
 */
#include "processing/qkd_handler.h"

#include "platform/files.h"
#include "support/byte_order.h"
#include "support/controller_stamp.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace QKD_HANDLER {

namespace {

constexpr std::size_t MeasuredEntries = 764;
constexpr std::size_t MeasuredEntrySize = 10;
constexpr std::size_t ConstantsOffset = 2772;
constexpr std::size_t ConstantStride = 6;
// Head, comments and data header: what precedes the configuration's size and the lines.
constexpr std::uint64_t FixedSectionsSize = HeadSize + CommentsSize + DataHeaderSize; // 8674

std::string_view text(const std::uint8_t *bytes, std::size_t size)
{
    return {reinterpret_cast<const char *>(bytes), size};
}

float readBEFloat(const std::uint8_t *bytes, std::size_t offset)
{
    return std::bit_cast<float>(qkbytes::readBE32(text(bytes, offset + 4), offset));
}

void writeBEFloat(std::uint8_t *bytes, std::size_t offset, float value)
{
    qkbytes::writeBE32(reinterpret_cast<char *>(bytes), offset, std::bit_cast<std::uint32_t>(value));
}

void checkRange(std::uint16_t number, std::uint16_t first, std::uint16_t last)
{
    if (number < first || number > last)
        throw IndexOutOfBounds();
}

} // namespace

double RoundHalfAway(double value)
{
    return std::round(value);
}

// ---------------------------------------------------------------------------------- lines

QKDLine::QKDLine(std::string_view bytes)
{
    // Longer input is cut to the record. Shorter input fills the front, and the rest of bytes_
    // keeps its initial contents.
    const std::size_t n = std::min(bytes.size(), LineRecordSize);
    if (n > 0)
        std::memcpy(bytes_.data(), bytes.data(), n);
}

QKDLine &QKDLines::operator[](std::size_t number)
{
    // Lines are numbered from 1 and slot 0 of lines_ belongs to no line, so the number serves
    // directly as the index.
    if (number == 0 || number > Count())
        throw IndexOutOfBounds();
    return lines_[number];
}

const QKDLine &QKDLines::operator[](std::size_t number) const
{
    if (number == 0 || number > Count())
        throw IndexOutOfBounds();
    return lines_[number];
}

void QKDLines::Insert(std::size_t number, const QKDLine &line)
{
    if (number == 0 || number > Count())
        throw IndexOutOfBounds();
    // The new line takes the given number and the line that had it moves up by one. A number
    // behind the last line is refused, so an empty list can grow just through Append.
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(number), line);
}

void QKDLines::Delete(std::size_t number)
{
    if (number == 0 || number > Count())
        throw IndexOutOfBounds();
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(number));
}

std::size_t QKDLines::DeleteIf(const std::function<bool(std::size_t, const QKDLine &)> &remove)
{
    std::size_t out = 1;
    for (std::size_t in = 1; in < lines_.size(); ++in) {
        if (remove(in, lines_[in]))
            continue;
        if (out != in)
            lines_[out] = lines_[in];
        ++out;
    }
    const std::size_t removed = lines_.size() - out;
    lines_.resize(out);
    return removed;
}

// ------------------------------------------------------------------------------- channels

float QKDChannel::GetValue(const QKDLine &) const
{
    return 0.0f;
}

// Channels without a class of their own drop a write, just as they read as 0.
void QKDChannel::SetValue(float, QKDLine &) {}

// The header belongs to the caller and must outlive the channel. Offset and scale are read from it
// at each call, so a change there takes effect at once.
Frequency::Frequency(std::uint8_t *header, std::uint16_t number) : QKDChannel(header, number)
{
    checkRange(number, FIRST_FREQ, LAST_FREQ);
}

float Frequency::Offset() const
{
    return readBEFloat(header_, MeasuredEntries + MeasuredEntrySize * number_);
}

float Frequency::Scale() const
{
    return readBEFloat(header_, MeasuredEntries + MeasuredEntrySize * number_ + 4);
}

float Frequency::GetValue(const QKDLine &line) const
{
    checkRange(number_, FIRST_FREQ, LAST_FREQ);
    const std::uint32_t count = qkbytes::readBE32(line.View(), 4u * (number_ - FIRST_FREQ));
    const double offset = Offset();
    if (count == 0)
        return static_cast<float>(offset);
    return static_cast<float>(double(Scale()) / double(count) + offset);
}

// Solves GetValue's formula for the count. With offset 0 and scale 60000, both 2000 and 1999 store
// 30, so 1999 reads back as 2000. A value equal to the offset stores 0, which GetValue reads as
// the offset.
void Frequency::SetValue(float value, QKDLine &line)
{
    checkRange(number_, FIRST_FREQ, LAST_FREQ);
    const double d = double(value) - double(Offset());
    std::uint32_t count = 0;
    if (d != 0.0) {
        // Compared as a double before the cast, because converting a value outside the 32-bit
        // range is undefined. NaN fails both tests and leaves 0.
        const double q = RoundHalfAway(double(Scale()) / d);
        if (q >= double(std::numeric_limits<std::uint32_t>::max()))
            count = std::numeric_limits<std::uint32_t>::max();
        else if (q > 0.0) // a negative quotient and no number give 0
            count = static_cast<std::uint32_t>(q);
    }
    qkbytes::writeBE32(reinterpret_cast<char *>(line.Bytes().data()), 4u * (number_ - FIRST_FREQ),
                       count);
}

Specification::Specification(std::uint8_t *header, std::uint16_t number)
    : QKDChannel(header, number)
{
    checkRange(number, FIRST_SPEC, LAST_SPEC);
}

float Specification::GetValue(const QKDLine &) const
{
    checkRange(number_, FIRST_SPEC, LAST_SPEC);
    return readBEFloat(header_, ConstantsOffset + ConstantStride * number_);
}

void Specification::SetValue(float value, QKDLine &)
{
    checkRange(number_, FIRST_SPEC, LAST_SPEC);
    writeBEFloat(header_, ConstantsOffset + ConstantStride * number_, value);
}

Time::Time(std::uint8_t *header, std::uint16_t number) : QKDChannel(header, number)
{
    checkRange(number, FIRST_SYSTEM, LAST_SYSTEM);
}

float Time::GetValue(const QKDLine &line) const
{
    checkRange(number_, FIRST_SYSTEM, LAST_SYSTEM);
    ControllerStamp stamp;
    // Channels 200 to 203 are worked out from these bytes, 204 and 205 from words in tenths: 123
    // reads as 12.3.
    std::copy_n(line.Bytes().begin() + StampOffset, stamp.size(), stamp.begin());
    switch (number_) {
    case 200:
        return static_cast<float>(ControllerStampHour(stamp));
    case 201:
        return static_cast<float>(ControllerStampMinute(stamp));
    case 202:
        return ControllerStampSecond(stamp);
    case 203:
        return ControllerStampSecondsOfDay(stamp);
    case 204:
        return static_cast<float>(qkbytes::readBE16(line.View(), TestTimeOffset) * 0.1);
    case 205:
        return static_cast<float>(qkbytes::readBE16(line.View(), RunTimeOffset) * 0.1);
    default:
        return 0.0f;
    }
}

// Builds one object per number from 0 on, so that the number is the index. The last range is
// tested at its lower end alone, so CHANNEL_RANGE must not lie above LAST_SYSTEM, or the Time
// constructor throws.
QKDChannels::QKDChannels(std::uint8_t *header)
{
    channels_.reserve(CHANNEL_RANGE + 1);
    for (std::uint16_t ch = 0; ch <= CHANNEL_RANGE; ++ch) {
        if (ch >= FIRST_FREQ && ch <= LAST_FREQ)
            channels_.push_back(std::make_unique<Frequency>(header, ch));
        else if (ch >= FIRST_SPEC && ch <= LAST_SPEC)
            channels_.push_back(std::make_unique<Specification>(header, ch));
        else if (ch >= FIRST_SYSTEM)
            channels_.push_back(std::make_unique<Time>(header, ch));
        else
            channels_.push_back(std::make_unique<QKDChannel>(header, ch));
    }
}

Channel &QKDChannels::operator[](std::size_t number)
{
    if (number > CHANNEL_RANGE)
        throw IndexOutOfBounds();
    return *channels_[number];
}

const Channel &QKDChannels::operator[](std::size_t number) const
{
    if (number > CHANNEL_RANGE)
        throw IndexOutOfBounds();
    return *channels_[number];
}

// ----------------------------------------------------------------------------------- file

QKDFile::QKDFile(const std::filesystem::path &path) : path_(path)
{
    const std::optional<std::string> bytes = platform::readWholeFile(path);
    if (!bytes)
        throw FileReadError();
    read(*bytes);
}

QKDFile::QKDFile(std::string_view bytes, std::filesystem::path path) : path_(std::move(path))
{
    read(bytes);
}

// Throws FileReadError for input that is too short or has lines of size 0, and FileNotSupported
// for another layout. The sections are stored after the last check, so a refused file leaves them
// unfilled.
void QKDFile::read(std::string_view bytes)
{
    // Signature: the magic in PC order and the version text.
    if (bytes.size() < 8)
        throw FileReadError();
    if (qkbytes::readLE32(bytes, 0) != QkdMagic || bytes.substr(4, 4) != QkdVersion)
        throw FileNotSupported();
    if (bytes.size() < HeadSize)
        throw FileReadError();

    // The head's offsets: the sections must follow each other as their sizes say.
    const std::uint64_t configOffset = qkbytes::readLE32(bytes, 8);
    const std::uint64_t commentsOffset = qkbytes::readLE32(bytes, 12);
    const std::uint64_t dataOffset = qkbytes::readLE32(bytes, 16);
    const std::uint64_t orderOffset = qkbytes::readLE32(bytes, 20);
    // The sections must touch: comments right behind the configuration, the data header right
    // behind the comments. The order of the tests matters, since the subtraction would wrap around
    // if the comments came before the configuration.
    if (configOffset != ConfigurationOffset || commentsOffset < configOffset
        || commentsOffset - configOffset > MaxConfigurationSize
        || dataOffset != commentsOffset + CommentsSize)
        throw FileNotSupported();
    if (bytes.size() < dataOffset + DataHeaderSize)
        throw FileReadError();

    // Format: the version word without its top bit.
    const std::uint16_t format = qkbytes::readBE16(bytes, dataOffset + FormatOffset) & 0x7FFF;
    if (format < FirstFormat)
        throw FileNotSupported();

    const std::size_t lineCount = qkbytes::readBE16(bytes, dataOffset + LineCountOffset);
    const std::uint16_t lineSize = qkbytes::readLE16(bytes, dataOffset + LineSizeOffset);
    if (lineSize > LineRecordSize)
        throw FileNotSupported();
    if (lineSize == 0 && lineCount > 0)
        throw FileReadError();
    const std::uint64_t linesOffset = dataOffset + DataHeaderSize;
    const std::uint64_t linesEnd = linesOffset + std::uint64_t(lineCount) * lineSize;
    if (orderOffset != linesEnd)
        throw FileNotSupported();
    if (bytes.size() < linesEnd + ChannelOrderSize)
        throw FileReadError();
    if (bytes.size() > linesEnd + ChannelOrderSize)
        throw FileNotSupported(); // bytes after the channel order: not a file of this layout

    std::memcpy(head_.data(), bytes.data(), HeadSize);
    config_.assign(bytes.substr(configOffset, commentsOffset - configOffset));
    std::memcpy(comments_.data(), bytes.data() + commentsOffset, CommentsSize);
    std::memcpy(header_.data(), bytes.data() + dataOffset, DataHeaderSize);
    // Lines may be shorter than the record; lineSize_ remembers the file's size so that ToBytes
    // writes the same number of bytes.
    for (std::size_t i = 0; i < lineCount; ++i)
        lines_.Append(QKDLine(bytes.substr(linesOffset + i * lineSize, lineSize)));
    std::memcpy(order_.data(), bytes.data() + linesEnd, ChannelOrderSize);
    lineSize_ = lineSize;
    // The channels keep a pointer into header_, so header_ must stay in its place as long as they
    // are used.
    channels_ = std::make_unique<QKDChannels>(header_.data());
}

std::uint16_t QKDFile::FormatVersion() const
{
    return qkbytes::readBE16(text(header_.data(), header_.size()), FormatOffset) & 0x7FFF;
}

std::string QKDFile::GetComments() const
{
    const std::string_view block = text(comments_.data(), comments_.size());
    return std::string(block.substr(0, block.find('\0')));
}

void QKDFile::SetComments(std::string_view comments)
{
    // One byte is needed for the terminator. A text that leaves no room for it is ignored, not
    // cut, and the old comments stay.
    if (comments.size() >= CommentsSize)
        return;
    std::memcpy(comments_.data(), comments.data(), comments.size());
    comments_[comments.size()] = 0;
}

// Changes the object as well: line numbers, line count and order offset are brought up to date in
// the stored sections first.
std::string QKDFile::ToBytes()
{
    const std::size_t count = lines_.Count();
    if (count > MaxLines || (count > 0 && lineSize_ == 0))
        throw FileWriteError(); // the file could not be read back
    // Insertions and deletions leave old numbers in the records, so the lines are numbered again
    // from 1.
    for (std::size_t n = 1; n <= count; ++n)
        qkbytes::writeBE16(reinterpret_cast<char *>(lines_[n].Bytes().data()), LineNumberOffset,
                           static_cast<std::uint16_t>(n));
    // For example, 100 lines of 256 bytes and a configuration of 2000 bytes give 25600 + 2000 +
    // 8674 = 36274.
    const std::uint64_t orderOffset
            = std::uint64_t(count) * lineSize_ + config_.size() + FixedSectionsSize;
    qkbytes::writeLE32(reinterpret_cast<char *>(head_.data()), 20,
                       static_cast<std::uint32_t>(orderOffset));
    qkbytes::writeBE16(reinterpret_cast<char *>(header_.data()), LineCountOffset,
                       static_cast<std::uint16_t>(count));

    std::string out;
    out.reserve(orderOffset + ChannelOrderSize);
    out.append(text(head_.data(), head_.size()));
    out.append(config_);
    out.append(text(comments_.data(), comments_.size()));
    out.append(text(header_.data(), header_.size()));
    for (std::size_t n = 1; n <= count; ++n)
        out.append(lines_[n].View().substr(0, lineSize_));
    out.append(text(order_.data(), order_.size()));
    return out;
}

void QKDFile::Save()
{
    // The bytes are complete before the target is replaced, so an exception from ToBytes leaves
    // the file on disk alone.
    const std::string bytes = ToBytes();
    if (path_.empty() || !platform::replaceFile(path_, bytes))
        throw FileWriteError();
}

void QKDFile::SaveAs(const std::filesystem::path &path)
{
    // The new path stays in force for later saves, even when this one throws.
    path_ = path;
    Save();
}

} // namespace QKD_HANDLER
