#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class MX610;

// A short summary of one of the suite's files, recognised by its extension. Texts are held as
// bytes without their terminators and never longer than their field: date 49, path 259, title
// 259, description 5279 characters (a full 5280-byte comments block without a zero keeps 5280).
struct FileSummary
{
    static constexpr std::size_t DateSize = 50;
    static constexpr std::size_t PathSize = 260;
    static constexpr std::size_t TitleSize = 260;
    static constexpr std::size_t DescriptionSize = 5280;
    static constexpr std::size_t ChannelOrderSize = 3090;

    std::int32_t kind = 22; // 0 to 22; 22 is "no recognised kind"
    std::uint32_t size = 0; // bytes
    std::uint32_t lines = 0; // recorded data lines of a QKD file
    std::string date; // last write time, "Day Mon dd  hh:mm:ss yyyy"
    std::string path; // the path as given, cut to 259 characters
    std::string title; // a QKD file's configuration name (at most 9 characters)
    std::string description; // a QKD file's comments block up to its first zero
    std::array<std::uint8_t, ChannelOrderSize> channelOrder {}; // 10 pages of 309 bytes
};

// Random access to a file's bytes, so the summary reader can be run on memory in tests.
class SummaryBytes
{
public:
    virtual ~SummaryBytes() = default;
    virtual std::uint64_t size() const = 0;
    // Exactly count bytes from offset into out; false when they are not all there.
    virtual bool readAt(std::uint64_t offset, std::size_t count, std::string &out) = 0;
};

// SummaryBytes over bytes held in memory.
class MemorySummaryBytes : public SummaryBytes
{
public:
    explicit MemorySummaryBytes(std::string_view bytes)
        : m_bytes(bytes)
    { }
    std::uint64_t size() const override { return m_bytes.size(); }
    bool readAt(std::uint64_t offset, std::size_t count, std::string &out) override;

private:
    std::string_view m_bytes;
};

// Reads summaries. Only test data files (QKD and QKP) are read in full; the plain text kinds
// give their first bytes as the description; the other kinds keep the size, date and path.
class QKFileInfo
{
public:
    QKFileInfo() = default;
    QKFileInfo(const QKFileInfo &) = delete;
    QKFileInfo &operator=(const QKFileInfo &) = delete;
    virtual ~QKFileInfo() = default;

    // Every field zero or empty, kind 22.
    virtual void Clear(FileSummary &summary);

    // The kind that the extension names (ignoring case); 21 without an extension, 22 for an
    // unknown one.
    virtual std::int32_t TypeFromExtension(std::string_view path);

    // Fills the summary from the file, opened shared and read-only. With a bound library the
    // channel order block of a QKD or QKP file is read through it; without one it stays zero.
    // Returns false when the file cannot be opened, or when it is a QKD or QKP file whose
    // offsets or reads do not fit the file: a caller that needs the data must not go on.
    virtual bool Read(std::string_view path, FileSummary &summary, MX610 *library = nullptr);

    // The QKD/QKP branch: kind 0, the description, line count and title; false when an offset
    // or a read falls outside the file.
    static bool ReadTestDataSummary(SummaryBytes &file, FileSummary &summary);
};
