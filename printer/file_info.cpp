/*
 * Builds a short summary of a file from its extension and a few bounded reads. Read clears the
 * summary, opens the file, fills path, date and size, then branches on the kind that
 * TypeFromExtension finds. QKD and QKP files go through ReadTestDataSummary, which follows offsets
 * stored in the file itself, so it reads through SummaryBytes, where both implementations refuse a
 * range outside the data. A false result from Read can still leave path, date and size filled.
 */
#include "printer/file_info.h"

#include "datamodel/mx610.h"
#include "platform/files.h"
#include "support/byte_order.h"
#include "support/date_text.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>

namespace {

constexpr std::int32_t NoKind = 22;
constexpr std::int32_t NoExtension = 21;
constexpr std::int32_t TextKind = 6;

// Kinds by extension; the first match wins.
struct ExtensionKind
{
    std::string_view extension;
    std::int32_t kind;
};
constexpr ExtensionKind ExtensionKinds[] = {
        {"QKD", 0},  {"TPF", 1},  {"TGP", 2},  {"CFD", 3},  {"CST", 4},  {"SET", 5},
        {"TXT", 6},  {"QKP", 12}, {"LMT", 13}, {"QKL", 14}, {"CSV", 15}, {"INI", 16},
        {"CDF", 17}, {"CDS", 18}, {"DAT", 19}, {"BAT", 20},
};

// QKD head offsets (PC order) and the fields read behind them.
constexpr std::size_t QkdHeadSize = 24;
// Each of these three is the position in the head of a 4-byte file offset; the last ends at byte
// 20, inside the 24 bytes read.
constexpr std::size_t QkdConfigOffsetAt = 8;
constexpr std::size_t QkdCommentsOffsetAt = 12;
constexpr std::size_t QkdDataOffsetAt = 16;
constexpr std::size_t HeaderLineCountAt = 755; // big-endian in the data header
// The word found here is itself an offset from the start of the configuration: a value of 64 puts
// the name at configuration offset + 64.
constexpr std::size_t ConfigNameOffsetAt = 8; // big-endian word inside the configuration
constexpr std::size_t ConfigNameSize = 9;
constexpr std::size_t CfdDescriptionSize = 800;

// Cuts at the limit or at the first zero byte, whichever comes first; without a zero, find gives
// npos and the whole cut is kept.
std::string upTo(std::string_view text, std::size_t limit)
{
    std::string_view cut = text.substr(0, limit);
    return std::string(cut.substr(0, cut.find('\0')));
}

// Reads through an open stream; the size is taken once when the file is opened.
class StreamSummaryBytes : public SummaryBytes
{
public:
    StreamSummaryBytes(std::ifstream &stream, std::uint64_t size)
        : m_stream(stream)
        , m_size(size)
    { }
    std::uint64_t size() const override { return m_size; }
    bool readAt(std::uint64_t offset, std::size_t count, std::string &out) override
    {
        // The offset is tested first so that the subtraction cannot wrap. With size 100, offset 90
        // allows a count of 10 but not 11, and offset 101 stops before 100 - 101 is computed.
        if (offset > m_size || count > m_size - offset)
            return false;
        out.assign(count, '\0');
        // An earlier short read leaves the fail bit set, and seekg would then do nothing.
        m_stream.clear();
        m_stream.seekg(static_cast<std::streamoff>(offset));
        m_stream.read(out.data(), static_cast<std::streamsize>(count));
        // A file that shrank after its size was taken passes the range check but comes up short
        // here.
        return m_stream.gcount() == static_cast<std::streamsize>(count);
    }

private:
    // Not owned: the stream must outlive this object.
    std::ifstream &m_stream;
    std::uint64_t m_size;
};

std::string dateText(const std::filesystem::path &path)
{
    std::error_code ec;
    auto written = std::filesystem::last_write_time(path, ec);
    if (ec)
        return {};
    auto system = std::chrono::file_clock::to_sys(written);
    // Floor, not truncation, keeps the milliseconds from going negative before the epoch: -0.25 s
    // becomes -1 s and 750 ms.
    auto seconds = std::chrono::floor<std::chrono::seconds>(system);
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(system - seconds);
    SystemTime utc = SystemTimeFromEpoch(seconds.time_since_epoch().count(),
                                         static_cast<int>(millis.count()));
    return FormatSystemTimeText(utc, 1).value_or(std::string());
}

} // namespace

bool MemorySummaryBytes::readAt(std::uint64_t offset, std::size_t count, std::string &out)
{
    if (offset > m_bytes.size() || count > m_bytes.size() - offset)
        return false;
    out.assign(m_bytes.substr(offset, count));
    return true;
}

void QKFileInfo::Clear(FileSummary &summary)
{
    summary = FileSummary();
    summary.kind = NoKind;
}

std::int32_t QKFileInfo::TypeFromExtension(std::string_view path)
{
    // The extension is what follows the last dot of the file name, not of a folder name.
    std::size_t slash = path.find_last_of("/\\");
    // Cutting the folders off first makes "run.v1/readme" a name without an extension (21), while
    // "readme." has an empty one that matches no entry (22).
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return NoExtension;
    std::string_view extension = name.substr(dot + 1);
    for (const ExtensionKind &entry : ExtensionKinds) {
        if (platform::equalsIgnoringCase(extension, entry.extension))
            return entry.kind;
    }
    return NoKind;
}

bool QKFileInfo::ReadTestDataSummary(SummaryBytes &file, FileSummary &summary)
{
    std::string head;
    if (!file.readAt(0, QkdHeadSize, head))
        return false;
    const std::uint32_t configOffset = qkbytes::readLE32(head, QkdConfigOffsetAt);
    const std::uint32_t commentsOffset = qkbytes::readLE32(head, QkdCommentsOffsetAt);
    const std::uint32_t dataOffset = qkbytes::readLE32(head, QkdDataOffsetAt);

    std::string comments;
    if (!file.readAt(commentsOffset, FileSummary::DescriptionSize, comments))
        return false;

    std::string lineCount;
    // Widening before the addition matters: in 32 bits, an offset of 0xFFFFFFFF plus 755 would
    // wrap to 754 and read the wrong place as if it were valid.
    if (!file.readAt(std::uint64_t(dataOffset) + HeaderLineCountAt, 2, lineCount))
        return false;

    std::string nameOffset;
    if (!file.readAt(std::uint64_t(configOffset) + ConfigNameOffsetAt, 2, nameOffset))
        return false;
    std::string name;
    if (!file.readAt(std::uint64_t(configOffset) + qkbytes::readBE16(nameOffset, 0),
                     ConfigNameSize, name))
        return false;

    // Nothing is stored until all the reads have succeeded, so a failure leaves the summary as the
    // caller passed it. A QKP file also gets kind 0 here, and Read does not change it back to 12.
    summary.kind = 0;
    summary.description = upTo(comments, FileSummary::DescriptionSize);
    summary.lines = qkbytes::readBE16(lineCount, 0);
    summary.title = upTo(name, ConfigNameSize);
    return true;
}

bool QKFileInfo::Read(std::string_view path, FileSummary &summary, MX610 *library)
{
    Clear(summary);
    const std::filesystem::path filePath {std::string(path)};
    std::error_code ec;
    if (!std::filesystem::is_regular_file(filePath, ec))
        return false;
    // Shared and read-only: the printers of one print command read the same file at once.
    std::ifstream stream(filePath, std::ios::binary);
    if (!stream)
        return false;
    stream.seekg(0, std::ios::end);
    const std::streamoff end = stream.tellg();
    // tellg answers -1 on failure, which would turn into a huge unsigned size.
    if (end < 0)
        return false;
    const std::uint64_t size = static_cast<std::uint64_t>(end);

    summary.path = std::string(path.substr(0, FileSummary::PathSize - 1));
    summary.date = dateText(filePath).substr(0, FileSummary::DateSize - 1);
    // Sizes of 4 GiB and more saturate at 4294967295 instead of wrapping; the range checks below
    // use the full 64-bit size.
    summary.size = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(size, std::numeric_limits<std::uint32_t>::max()));

    StreamSummaryBytes bytes(stream, size);
    std::string text;
    const std::int32_t kind = TypeFromExtension(path);
    switch (kind) {
    case 0:
    case 12: {
        if (!ReadTestDataSummary(bytes, summary))
            return false;
        if (library && library->GetHandle() != 0) {
            // The library reads the block itself, from the whole path.
            std::string block(FileSummary::ChannelOrderSize, '\0');
            if (library->ReadChannelOrder(std::string(path).c_str(), block.data()) != 0)
                return false;
            // Copied only after the library reports success with 0, so a failed read leaves the
            // channel order zero.
            std::copy(block.begin(), block.end(), summary.channelOrder.begin());
        }
        return true;
    }
    case 3:
        // A file shorter than the description is read whole; a failed read still returns true,
        // with the kind left at 22.
        if (bytes.readAt(0, std::min<std::uint64_t>(size, CfdDescriptionSize), text)) {
            summary.kind = kind;
            summary.description = upTo(text, CfdDescriptionSize);
        }
        return true;
    case 6:
    case 15:
    case 16:
    case 19:
    case 20: {
        // The last byte read gives way to the terminator.
        const std::size_t count = std::min<std::uint64_t>(size, FileSummary::DescriptionSize);
        if (bytes.readAt(0, count, text)) {
            summary.kind = TextKind;
            // A 10-byte file gives at most 9 characters. The test for zero keeps an empty file
            // from wrapping count - 1 to a huge limit.
            summary.description = upTo(text, count == 0 ? 0 : count - 1);
        }
        return true;
    }
    // A file without an extension also ends here, so its summary says 22 and not 21.
    default:
        // The other kinds are not needed by any program here; they keep the size, date and
        // path with no recognised kind.
        return true;
    }
}
