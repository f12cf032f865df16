/*
 * Judges files from their first bytes: QKValidateFile picks a checker by file type, and the
 * checker turns the outcome into zero or more for a good file and a negative code for a bad one.
 * The QKD and specification checkers share readFilePrefix, which also hands back the real file
 * length, so offsets can be tested without loading the whole file. readQkdHead must answer Ok
 * before its offsets go to sectionsFit, because the head is not filled otherwise.
 */
#include "qklib/qkd_file.h"

#include "platform/files.h"
#include "support/byte_order.h"
#include "support/test_group.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <system_error>

namespace qklib {

namespace {

// The name field runs from offset 19 to the end of this head, which leaves it 120 - 19 = 101
// bytes.
constexpr std::size_t SpecFileHeadSize = 120;
constexpr std::string_view SpecFileTag = "P117531";
constexpr std::size_t SpecTagWidth = 8;
constexpr std::size_t SpecValueOffset = 8;
constexpr std::size_t SpecConfigOffset = 19;
// Configuration names are 8 characters; the receiving digest field holds 10 bytes.
constexpr std::size_t ConfigNameCopyLimit = 9;

std::int32_t validateQkd(const char *path)
{
    const auto found = platform::findExisting(path);
    if (!found)
        return -4;
    const auto prefix = readFilePrefix(*found, QkdMinimumSize);
    if (!prefix)
        return -4;
    QkdHead head;
    const QkdHeadRead read = readQkdHead(prefix->bytes, head);
    if (read == QkdHeadRead::WrongMagic)
        return -3;
    // Size is judged before version: a 60-byte file with the right magic answers -8 even when its
    // version is an unknown one.
    if (read == QkdHeadRead::Short || prefix->length < QkdMinimumSize)
        return -8;
    if (read == QkdHeadRead::OtherVersion)
        return -9;
    // Sections that lie past the end are a truncated file: it would fail to load later.
    if (!sectionsFit(head, prefix->length))
        return -8;
    return 0;
}

std::int32_t validateSpecification(const char *path, char *configName, std::int32_t flags)
{
    const auto found = platform::findExisting(path);
    if (!found)
        return -4;
    const auto prefix = readFilePrefix(*found, SpecFileHeadSize);
    if (!prefix)
        return -4;
    const std::string_view bytes = prefix->bytes;
    if (bytes.size() < SpecFileHeadSize)
        return -8;
    if (!platform::equalsIgnoringCase(qkbytes::fieldText(bytes, 0, SpecTagWidth), SpecFileTag))
        return -3;
    if (flags & 1) {
        const std::string_view own
                = qkbytes::fieldText(bytes, SpecConfigOffset, SpecFileHeadSize - SpecConfigOffset);
        const std::string_view wanted
                = configName ? std::string_view(configName) : std::string_view();
        if (!platform::equalsIgnoringCase(own, wanted)) {
            if (configName) {
                // The terminator lands at index 9 at the latest, so configName needs room for 10
                // bytes: a 12-character name is cut to 9 characters and a terminator. A null
                // configName is compared as an empty name and receives nothing.
                const std::size_t n = std::min(own.size(), ConfigNameCopyLimit);
                std::memcpy(configName, own.data(), n);
                configName[n] = '\0';
            }
            return -5;
        }
    }
    // Unsigned, so that every valid file answers 0 or more.
    return qkbytes::readLE16(bytes, SpecValueOffset);
}

std::int32_t validateTestGroup(const char *path)
{
    TEST_GROUP group;
    // The version is asked for only after Load has answered 0. A result of 2 has no code of its
    // own and shares -10 with the unlisted ones.
    switch (group.Load(path)) {
    case 0:
        return group.version();
    case 1:
        return -4;
    case 3:
        return -8;
    case 4:
        return -3;
    default:
        return -10;
    }
}

} // namespace

QkdHeadRead readQkdHead(std::string_view bytes, QkdHead &head)
{
    if (bytes.size() < 4)
        return QkdHeadRead::Short;
    if (qkbytes::readLE32(bytes, 0) != QkdMagic)
        return QkdHeadRead::WrongMagic;
    if (bytes.size() < QkdHeadSize)
        return QkdHeadRead::Short;
    const std::string_view version = bytes.substr(4, 4);
    if (version != QkdVersionCurrent && version != QkdVersionOld)
        return QkdHeadRead::OtherVersion;
    head.version = std::string(version);
    head.configOffset = qkbytes::readLE32(bytes, 8);
    head.commentsOffset = qkbytes::readLE32(bytes, 12);
    head.dataOffset = qkbytes::readLE32(bytes, 16);
    // Filled for "1.00" as well, where sectionsFit ignores it because hasChannelOrder is false.
    head.channelOrderOffset = qkbytes::readLE32(bytes, 20);
    return QkdHeadRead::Ok;
}

bool commentsSectionFits(const QkdHead &head, std::uint64_t fileLength)
{
    // 64-bit sums: offsets near 2^32 cannot wrap round.
    return head.commentsOffset >= QkdHeadSize
            && std::uint64_t(head.commentsOffset) + CommentsBlockSize <= head.dataOffset
            && head.dataOffset <= fileLength;
}

bool sectionsFit(const QkdHead &head, std::uint64_t fileLength)
{
    // Equal offsets pass, so the configuration may be empty. With comments at 124, the data can
    // start no earlier than 124 + 5280 = 5404; a channel order at 6000 then needs a file of at
    // least 6000 + 3090 = 9090 bytes.
    if (head.configOffset < QkdHeadSize || head.configOffset > head.commentsOffset)
        return false;
    if (!commentsSectionFits(head, fileLength))
        return false;
    if (!head.hasChannelOrder())
        return true;
    return head.channelOrderOffset >= head.dataOffset
            && std::uint64_t(head.channelOrderOffset) + ChannelOrderSectionSize <= fileLength;
}

std::optional<FilePrefix> readFilePrefix(const std::filesystem::path &path, std::size_t count)
{
    std::error_code ec;
    // With an error code passed, a missing or unreachable path answers false here instead of
    // throwing.
    if (!std::filesystem::is_regular_file(path, ec))
        return std::nullopt;
    const std::uintmax_t length = std::filesystem::file_size(path, ec);
    if (ec)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    FilePrefix prefix;
    prefix.length = length;
    prefix.bytes.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(count, length)));
    in.read(prefix.bytes.data(), static_cast<std::streamsize>(prefix.bytes.size()));
    // A short read gives nothing, so a returned prefix holds exactly the smaller of count and
    // length. An empty file therefore gives an empty prefix, not a failure.
    if (in.gcount() != static_cast<std::streamsize>(prefix.bytes.size()))
        return std::nullopt;
    return prefix;
}

} // namespace qklib

QK_EXPORT std::int32_t QKValidateFile(std::int32_t code, std::int32_t fileType, const char *path,
                                      char *configName, std::int32_t flags)
{
    // The code argument matters only for types without a checker of their own. A null path answers
    // -4, the same as a file that is not found.
    switch (fileType) {
    case 0:
        return -1;
    case 7:
        return path ? qklib::validateQkd(path) : -4;
    case 9:
        return path ? qklib::validateSpecification(path, configName, flags) : -4;
    case 10:
        return path ? qklib::validateTestGroup(path) : -4;
    default:
        return (code == 38 || code == 99 || code == 255) ? 0 : -2;
    }
}
QK_EXPORT_ALIAS(QKValidateFile)
