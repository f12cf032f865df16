#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The QKD file model: a whole QKD test data file of data format 50 or later held
// in memory, without the interface library. Its lines can be read, changed, appended, inserted
// and deleted, a few channel kinds decode and encode their values in a line in place, and the
// file is written back whole with its lines renumbered.
//
// Reading is split in two: a QKDFile is made from the file's bytes (what the fuzz target feeds)
// or from a path, whose file is read whole first. Every offset of the head is checked against
// the section sizes and the file's length before anything is taken from it. Writing never
// changes the file in place: the new image goes into a new file of the target's folder that is
// renamed over the target only when whole (platform::replaceFile), so a failed write leaves the
// old file byte for byte.
namespace QKD_HANDLER {

// Channel numbers 0 to CHANNEL_RANGE.
inline constexpr std::uint16_t CHANNEL_RANGE = 235;
inline constexpr std::uint16_t FIRST_FREQ = 7;
inline constexpr std::uint16_t LAST_FREQ = 12;
inline constexpr std::uint16_t FIRST_SPEC = 77;
inline constexpr std::uint16_t LAST_SPEC = 99;
inline constexpr std::uint16_t FIRST_SYSTEM = 200;
inline constexpr std::uint16_t LAST_SYSTEM = 235;

inline constexpr std::uint32_t QkdMagic = 0x1F2E3D4C;
inline constexpr std::string_view QkdVersion = "1.10";
inline constexpr std::size_t HeadSize = 24;
inline constexpr std::uint32_t ConfigurationOffset = 24;
inline constexpr std::size_t MaxConfigurationSize = 8192;
inline constexpr std::size_t CommentsSize = 5280;
inline constexpr std::size_t DataHeaderSize = 3370;
inline constexpr std::size_t ChannelOrderSize = 3090;
inline constexpr std::size_t LineRecordSize = 678;
inline constexpr std::uint16_t FirstFormat = 50;
inline constexpr std::size_t MaxLines = 65535; // the header's line count is 16 bits

// Data header fields (big-endian but for the line size).
inline constexpr std::size_t LineCountOffset = 755;
inline constexpr std::size_t FormatOffset = 757;
inline constexpr std::size_t LineSizeOffset = 770; // PC order
// Line fields.
inline constexpr std::size_t StampOffset = 24;
inline constexpr std::size_t LineNumberOffset = 36;
inline constexpr std::size_t TestTimeOffset = 38;
inline constexpr std::size_t RunTimeOffset = 180;
inline constexpr std::size_t CommentFlagOffset = 184;

// The failures, as empty classes the callers catch by type.
class FileNotSupported {};
class FileReadError {};
class FileWriteError {};
class IndexOutOfBounds {};

// The nearest integer, halves going away from zero (2.5 gives 3, -2.5 gives -3).
double RoundHalfAway(double value);

// One 678-byte line record; the first line-size bytes come from the file, the rest are zero.
class QKDLine
{
public:
    QKDLine() = default;
    // The first min(bytes.size(), 678) bytes; the rest zero.
    explicit QKDLine(std::string_view bytes);

    bool IsComment() const { return bytes_[CommentFlagOffset] == 1; }
    bool IsData() const { return !IsComment(); }
    void Clear() { bytes_.fill(0); }

    std::span<std::uint8_t, LineRecordSize> Bytes() { return bytes_; }
    std::span<const std::uint8_t, LineRecordSize> Bytes() const { return bytes_; }
    std::string_view View() const
    {
        return {reinterpret_cast<const char *>(bytes_.data()), bytes_.size()};
    }

    friend bool operator==(const QKDLine &, const QKDLine &) = default;

private:
    std::array<std::uint8_t, LineRecordSize> bytes_ {};
};

// The lines, numbered from 1 (element 0 is an all-zero line that is never written).
class QKDLines
{
public:
    QKDLines() : lines_(1) {}

    std::size_t Count() const { return lines_.size() - 1; }
    // Lines 1 to Count(); IndexOutOfBounds for 0 and numbers above the count.
    QKDLine &operator[](std::size_t number);
    const QKDLine &operator[](std::size_t number) const;

    void Append(const QKDLine &line) { lines_.push_back(line); }
    // A copy of the line becomes number n (1 to Count()), the lines from n moving up.
    void Insert(std::size_t number, const QKDLine &line);
    // Number n (1 to Count()) goes, the following lines moving down.
    void Delete(std::size_t number);
    // Deletes every line for which remove(number, line) is true, in one pass; the numbers
    // given are those before any deletion. Gives the number of lines deleted.
    std::size_t DeleteIf(const std::function<bool(std::size_t, const QKDLine &)> &remove);

private:
    std::vector<QKDLine> lines_;
};

// A channel of a file, decoding values of a line with the file's data header. Channels without
// a decoder give 0.0 and ignore SetValue.
class Channel
{
public:
    Channel(std::uint8_t *header, std::uint16_t number) : header_(header), number_(number) {}
    virtual ~Channel() = default;
    Channel(const Channel &) = delete;
    Channel &operator=(const Channel &) = delete;

    virtual float GetValue(const QKDLine &line) const = 0;
    virtual void SetValue(float value, QKDLine &line) = 0;

    std::uint16_t Number() const { return number_; }

protected:
    std::uint8_t *header_; // the file's DataHeaderSize bytes
    std::uint16_t number_;
};

class QKDChannel : public Channel
{
public:
    using Channel::Channel;
    float GetValue(const QKDLine &line) const override;
    void SetValue(float value, QKDLine &line) override;
};

// Channels 7 to 12: a 32-bit period count c at 4 x (ch - 7) of the line; offset o and scale s
// are the header's floats at 764 + 10 ch and 768 + 10 ch. The value is o for c = 0, else
// s / c + o. Setting writes s / (value - o) rounded half away from zero, clamped to the count's
// range (0 when value equals o, or the quotient is no number).
class Frequency : public QKDChannel
{
public:
    Frequency(std::uint8_t *header, std::uint16_t number); // IndexOutOfBounds outside 7..12
    float GetValue(const QKDLine &line) const override;
    void SetValue(float value, QKDLine &line) override;
    float Offset() const;
    float Scale() const;
};

// Channels 77 to 99: the header's float at 2772 + 6 ch; setting writes it there.
class Specification : public QKDChannel
{
public:
    Specification(std::uint8_t *header, std::uint16_t number); // outside 77..99: throws
    float GetValue(const QKDLine &line) const override;
    void SetValue(float value, QKDLine &line) override;
};

// Channels 200 to 235: 200 hour, 201 minute, 202 second with hundredths, 203 seconds of day of
// the line's time stamp at 24; 204 the word at 38 x 0.1; 205 the word at 180 x 0.1; others 0.
class Time : public QKDChannel
{
public:
    Time(std::uint8_t *header, std::uint16_t number); // outside 200..235: throws
    float GetValue(const QKDLine &line) const override;
};

// The 236 channel objects of a file, index = channel number.
class QKDChannels
{
public:
    explicit QKDChannels(std::uint8_t *header);

    std::size_t size() const { return channels_.size(); }
    // IndexOutOfBounds for numbers above CHANNEL_RANGE.
    Channel &operator[](std::size_t number);
    const Channel &operator[](std::size_t number) const;

private:
    std::vector<std::unique_ptr<Channel>> channels_;
};

class QKDFile
{
public:
    // Reads the file whole (FileReadError when it cannot be read), then as from its bytes.
    explicit QKDFile(const std::filesystem::path &path);
    // A file from its bytes; `path` is where Save writes. Throws FileNotSupported or
    // FileReadError (below) and is then not made.
    QKDFile(std::string_view bytes, std::filesystem::path path);
    ~QKDFile() = default;
    // The channels point into this object's header: neither copied nor moved.
    QKDFile(const QKDFile &) = delete;
    QKDFile &operator=(const QKDFile &) = delete;

    QKDLines &Lines() { return lines_; }
    const QKDLines &Lines() const { return lines_; }
    QKDChannels &Channels() { return *channels_; }
    const QKDChannels &Channels() const { return *channels_; }

    const std::filesystem::path &Path() const { return path_; }
    std::uint32_t ConfigurationSize() const { return static_cast<std::uint32_t>(config_.size()); }
    std::uint16_t LineSize() const { return lineSize_; }
    // The header's version word with its top bit cleared.
    std::uint16_t FormatVersion() const;

    // The comments block as a text, up to its first zero byte.
    std::string GetComments() const;
    // Copies a text shorter than 5280 characters and its terminator into the block (the rest
    // of the block stays); a longer one is ignored.
    void SetComments(std::string_view text);

    std::span<std::uint8_t, DataHeaderSize> DataHeader() { return header_; }
    std::span<const std::uint8_t, DataHeaderSize> DataHeader() const { return header_; }
    std::string_view Configuration() const { return config_; }
    std::span<const std::uint8_t, ChannelOrderSize> ChannelOrder() const { return order_; }

    // The file's new image: every line numbered 1 to the count (in memory too), the header's
    // line count and the head's channel-order offset set. FileWriteError for more than 65535
    // lines, or for lines in a file whose line size is 0 (neither could be read back).
    std::string ToBytes();
    // Writes the image to Path() through a new file renamed over it; FileWriteError when it
    // cannot be written (the old file then stays as it was).
    void Save();
    // Takes the new path, then saves.
    void SaveAs(const std::filesystem::path &path);

private:
    void read(std::string_view bytes);

    QKDLines lines_;
    std::unique_ptr<QKDChannels> channels_;
    std::filesystem::path path_;
    std::array<std::uint8_t, HeadSize> head_ {};
    std::string config_;
    std::array<std::uint8_t, CommentsSize> comments_ {};
    std::array<std::uint8_t, DataHeaderSize> header_ {};
    std::array<std::uint8_t, ChannelOrderSize> order_ {};
    std::uint16_t lineSize_ = 0;
};

} // namespace QKD_HANDLER
