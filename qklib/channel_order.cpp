#include "qklib/channel_order.h"

#include "qklib/qkd_file.h"
#include "qklib/registry_params.h"

#include "platform/files.h"
#include "support/byte_order.h"
#include "support/test_group.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace qklib {

namespace {

static_assert(ChannelOrderBlockSize == ChannelPageSize * ChannelPageCount);
static_assert(ChannelOrderBlockSize == TEST_GROUP::ChannelOrderSize);
static_assert(ChannelOrderBlockSize == ChannelOrderSectionSize);

// Offsets within a page.
constexpr std::size_t PageNameWidth = 100;
constexpr std::size_t ChannelCountOffset = 100;
constexpr std::size_t SpecCountOffset = 102;
constexpr std::size_t EntriesOffset = 104;
constexpr std::size_t EntrySize = 17;
constexpr std::size_t EntryCount = 9;
constexpr std::size_t SpecChannelsOffset = 257;
constexpr std::size_t ZoomLimitsOffset = 277;
static_assert(SpecChannelsOffset == EntriesOffset + EntryCount * EntrySize);
static_assert(ZoomLimitsOffset + 4 * sizeof(double) == ChannelPageSize);

// Offsets within a channel entry.
constexpr std::size_t EntryColourOffset = 3;
constexpr std::size_t EntryScaleOffset = 7;
constexpr std::size_t EntryValuesOffset = 11;

constexpr std::uint16_t DefaultSpecChannel = 77;
constexpr std::uint16_t XChannel = 231;

// The channels of entries 1 to 8 of each page (entry 0 is always the X channel). Page 6 shows
// channel 61 twice and never 62: that is the order the suite has always shipped.
using PageChannels = std::array<std::uint16_t, EntryCount - 1>;
constexpr std::array<PageChannels, ChannelPageCount> DefaultChannels {{
        {1, 2, 3, 4, 5, 6, 7, 8},
        {9, 10, 11, 12, 200, 201, 202, 203},
        {13, 14, 15, 16, 17, 18, 19, 20},
        {21, 22, 23, 24, 25, 26, 27, 28},
        {45, 46, 47, 48, 49, 50, 51, 52},
        {61, 61, 63, 64, 65, 66, 67, 68},
        {69, 70, 100, 101, 102, 103, 104, 105},
        {106, 107, 108, 109, 110, 111, 112, 113},
        {114, 115, 116, 117, 118, 119, 120, 121},
        {122, 123, 124, 125, 126, 127, 128, 129},
}};

constexpr std::uint32_t rgb(std::uint32_t red, std::uint32_t green, std::uint32_t blue)
{
    return blue * 65536 + green * 256 + red;
}

constexpr std::array<std::uint32_t, EntryCount> DefaultColours {
        rgb(0, 0, 0),     rgb(225, 0, 0),   rgb(0, 0, 225),   rgb(0, 160, 0),  rgb(160, 0, 160),
        rgb(160, 160, 0), rgb(0, 160, 160), rgb(255, 0, 255), rgb(0, 255, 255)};

constexpr std::array<double, 4> DefaultZoomLimits {0.0, 100.0, 0.0, 100.0};

char *asChars(std::span<std::uint8_t, ChannelOrderBlockSize> block)
{
    return reinterpret_cast<char *>(block.data());
}

const char *asChars(std::span<const std::uint8_t, ChannelOrderBlockSize> block)
{
    return reinterpret_cast<const char *>(block.data());
}

// The test group file of the active system ("Session File"); empty when none is named (or the
// active system cannot be read).
std::string activeTestGroupPath()
{
    return registryParamText(SessionFileParam).value_or(std::string());
}

// The head of an open QKD file and its real length; nothing when it cannot be read or is no
// QKD file of a known version.
std::optional<QkdHead> readHead(std::istream &in, std::uint64_t &length)
{
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    if (!in || end < 0)
        return std::nullopt;
    length = static_cast<std::uint64_t>(end);
    in.seekg(0, std::ios::beg);
    char bytes[QkdHeadSize];
    in.read(bytes, QkdHeadSize);
    if (in.gcount() != static_cast<std::streamsize>(QkdHeadSize))
        return std::nullopt;
    QkdHead head;
    if (readQkdHead(std::string_view(bytes, QkdHeadSize), head) != QkdHeadRead::Ok)
        return std::nullopt;
    return head;
}

bool isTestGroupFile(const char *path)
{
    return QKValidateFile(0, 10, path, nullptr, 0) >= 0;
}

bool isQkdFile(const char *path)
{
    return QKValidateFile(0, 7, path, nullptr, 0) >= 0;
}

} // namespace

void DefaultChannelPages(std::span<std::uint8_t, ChannelOrderBlockSize> block)
{
    std::fill(block.begin(), block.end(), 0);
    for (int page = 0; page < ChannelPageCount; ++page) {
        char *out = asChars(block) + page * ChannelPageSize;
        char name[16];
        std::snprintf(name, sizeof name, "Page%d", page + 1);
        qkbytes::writeFieldText(out, 0, PageNameWidth, name);
        qkbytes::writeLE16(out, ChannelCountOffset, EntryCount);
        qkbytes::writeLE16(out, SpecCountOffset, 0);
        for (std::size_t entry = 0; entry < EntryCount; ++entry) {
            const std::size_t at = EntriesOffset + entry * EntrySize;
            const std::uint16_t channel = entry == 0 ? XChannel : DefaultChannels[page][entry - 1];
            qkbytes::writeLE16(out, at, channel);
            out[at + 2] = 0; // not plotted
            qkbytes::writeLE32(out, at + EntryColourOffset, DefaultColours[entry]);
            qkbytes::writeLEFloat(out, at + EntryScaleOffset, 1.0f);
            qkbytes::writeLE16(out, at + EntryValuesOffset, 0);
            qkbytes::writeLE16(out, at + EntryValuesOffset + 2, 0);
            qkbytes::writeLE16(out, at + EntryValuesOffset + 4, 1);
        }
        for (std::size_t spec = 0; spec < EntryCount; ++spec)
            qkbytes::writeLE16(out, SpecChannelsOffset + 2 * spec, DefaultSpecChannel);
        // The zoomed and zoom-restore flags before the limits stay 0.
        for (std::size_t limit = 0; limit < DefaultZoomLimits.size(); ++limit)
            qkbytes::writeLEDouble(out, ZoomLimitsOffset + 8 * limit, DefaultZoomLimits[limit]);
    }
}

std::int32_t ReadTestGroupChannelOrder(const char *path,
                                       std::span<std::uint8_t, ChannelOrderBlockSize> block)
{
    DefaultChannelPages(block);
    const std::string file = path ? std::string(path) : activeTestGroupPath();
    // No active test group: its order is the default one.
    if (file.empty())
        return 0;
    TEST_GROUP group;
    if (const int loaded = group.Load(file))
        return loaded;
    const std::span<const char, ChannelOrderBlockSize> order = group.channelOrder();
    std::copy(order.begin(), order.end(), asChars(block));
    return 0;
}

std::int32_t WriteTestGroupChannelOrder(const char *path,
                                        std::span<const std::uint8_t, ChannelOrderBlockSize> block)
{
    const std::string file = path ? std::string(path) : activeTestGroupPath();
    if (file.empty())
        return 4;
    TEST_GROUP group;
    if (const int loaded = group.Load(file))
        return loaded;
    std::copy_n(asChars(block), ChannelOrderBlockSize, group.channelOrder().begin());
    // The whole record is saved, so a version 100 or 101 file comes back as a version 102 one
    // (with empty name texts where it had none). Save writes a new file and renames it over the
    // old one, so a failed save leaves the old file as it was.
    return group.Save(file);
}

std::int32_t ReadFileChannelOrder(const char *path,
                                  std::span<std::uint8_t, ChannelOrderBlockSize> block)
{
    const auto found = platform::findExisting(path ? path : "");
    if (!found)
        return 1;
    std::ifstream in(*found, std::ios::binary);
    if (!in)
        return 1;
    std::uint64_t length = 0;
    const std::optional<QkdHead> head = readHead(in, length);
    if (!head)
        return 2;
    // A "1.00" file has no order of its own: it is shown with the active test group's.
    if (!head->hasChannelOrder())
        return ReadTestGroupChannelOrder(nullptr, block);
    if (!sectionsFit(*head, length))
        return 2;
    // Read apart first: a read that fails half way leaves the caller's block as it was.
    std::array<char, ChannelOrderBlockSize> section;
    in.seekg(head->channelOrderOffset);
    in.read(section.data(), ChannelOrderBlockSize);
    if (in.gcount() != static_cast<std::streamsize>(ChannelOrderBlockSize))
        return 2;
    std::copy(section.begin(), section.end(), asChars(block));
    return 0;
}

std::int32_t WriteFileChannelOrder(const char *path,
                                   std::span<const std::uint8_t, ChannelOrderBlockSize> block)
{
    const auto found = platform::findExisting(path ? path : "");
    std::error_code ec;
    if (!found || !std::filesystem::is_regular_file(*found, ec) || platform::isReadOnly(*found))
        return 1;
    std::fstream file(*found, std::ios::in | std::ios::out | std::ios::binary);
    if (!file)
        return 1;
    std::uint64_t length = 0;
    const std::optional<QkdHead> head = readHead(file, length);
    // Only a "1.10" file has a section of its own, and only one that lies after the data and
    // wholly inside the file may be written: anything else would overwrite the recorded data or
    // grow the file past its head's description.
    if (!head || !head->hasChannelOrder() || !sectionsFit(*head, length))
        return 3;
    // The section is the file's own fixed-size tail, so it is rewritten in place: nothing else
    // of the file moves.
    file.seekp(head->channelOrderOffset);
    file.write(asChars(block), ChannelOrderBlockSize);
    file.close();
    if (file.fail())
        return 2;
    // Written in place there is no old copy to fall back on, so the block is on disk before
    // the caller hears that it was written.
    return platform::syncFile(*found) ? 0 : 2;
}

} // namespace qklib

QK_EXPORT std::int32_t QKReadChannelOrder(const char *path, char *block)
{
    if (block == nullptr)
        return 1;
    const std::span<std::uint8_t, qklib::ChannelOrderBlockSize> out(
            reinterpret_cast<std::uint8_t *>(block), qklib::ChannelOrderBlockSize);
    if (path == nullptr || qklib::isTestGroupFile(path))
        return qklib::ReadTestGroupChannelOrder(path, out);
    if (!qklib::isQkdFile(path))
        return 3;
    return qklib::ReadFileChannelOrder(path, out);
}
QK_EXPORT_ALIAS(QKReadChannelOrder)

QK_EXPORT std::int32_t QKWriteChannelOrder(const char *path, const char *block)
{
    if (block == nullptr)
        return 1;
    const std::span<const std::uint8_t, qklib::ChannelOrderBlockSize> in(
            reinterpret_cast<const std::uint8_t *>(block), qklib::ChannelOrderBlockSize);
    if (path == nullptr || qklib::isTestGroupFile(path))
        return qklib::WriteTestGroupChannelOrder(path, in);
    if (!qklib::isQkdFile(path))
        return 3;
    return qklib::WriteFileChannelOrder(path, in);
}
QK_EXPORT_ALIAS(QKWriteChannelOrder)
