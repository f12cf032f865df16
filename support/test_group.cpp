/*
 * Holds a test group as one fixed block of bytes and moves it between memory and disk. Load reads
 * at most one record's worth and passes it to loadBytes, which checks tag and length and replaces
 * record_ only when everything fits. The accessors decode their fields from record_ at fixed
 * offsets on every call, so nothing has to be kept in step with it. Save writes the block as it
 * stands, including whatever was changed through the writable channelOrder span.
 */
#include "support/test_group.h"

#include "platform/files.h"
#include "support/byte_order.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The explicit length of 8 makes the zero byte part of the tag; built from the pointer alone the
// view would stop after 7 characters.
constexpr std::string_view Tag("TGP1413\0", 8);
constexpr std::size_t VersionOffset = 8;
constexpr std::size_t DescriptionOffset = 10;
constexpr std::size_t OptionByteOffset = 523;
constexpr std::size_t FlagOffset = 615;
// The position in this list is the index that nameText takes. The first name ends at 510 + 13 =
// 523, where the option byte sits, so the second starts at 524. The eighth ends at 615, where the
// flags begin, and the last three lie behind the channel order block.
constexpr std::array<std::size_t, TEST_GROUP::NameCount> NameOffsets {
        510, 524, 537, 550, 563, 576, 589, 602, 3709, 3722, 3735};

// Where each version's file ends: 100 stops after the channel order block, 101 adds one name
// text and 102 two more.
constexpr std::size_t Version100End = 3709;
static_assert(Version100End == TEST_GROUP::ChannelOrderOffset + TEST_GROUP::ChannelOrderSize);
constexpr std::size_t Version101End = Version100End + TEST_GROUP::NameWidth;
constexpr std::size_t Version102End = TEST_GROUP::RecordSize;
static_assert(Version102End == Version101End + 2 * TEST_GROUP::NameWidth);

std::string_view view(const TEST_GROUP::Record &record)
{
    return std::string_view(record.data(), record.size());
}

} // namespace

TEST_GROUP::TEST_GROUP()
{
    // record_ starts zeroed by its member initializer, so only the bytes that differ from zero
    // need setting.
    char *out = record_.data();
    std::copy(Tag.begin(), Tag.end(), out);
    qkbytes::writeLE16(out, VersionOffset, CurrentVersion);
    qkbytes::writeFieldText(out, DescriptionOffset, DescriptionWidth,
                            "Enter your Test Group Description here...");
    record_[FlagOffset] = 1;
    record_[FlagOffset + 1] = 0;
    record_[FlagOffset + 2] = 1;
    record_[FlagOffset + 3] = 1;
}

int TEST_GROUP::Load(std::string_view path)
{
    const auto found = platform::findExisting(path);
    std::error_code ec;
    if (!found || std::filesystem::is_directory(*found, ec))
        return 1;
    std::ifstream in(*found, std::ios::binary);
    if (!in)
        return 1;
    // Nothing past the record is ever needed, however long the file is.
    std::string bytes(RecordSize, '\0');
    // A file shorter than the record sets the stream's fail state, which is not an error here.
    // gcount tells how much arrived, and loadBytes judges whether that is enough.
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return loadBytes(bytes);
}

int TEST_GROUP::loadBytes(std::string_view fileBytes)
{
    // On a file shorter than the tag substr gives what there is, the comparison fails and the
    // result is 4.
    if (fileBytes.substr(0, Tag.size()) != Tag)
        return 4;
    if (fileBytes.size() < Version100End)
        return 3;
    const std::uint16_t fileVersion = qkbytes::readLE16(fileBytes, VersionOffset);
    std::size_t end = Version100End;
    // Versions above 102 are held to the length of 102, and those below 100 to that of 100. A
    // version 101 file must have 3709 + 13 = 3722 bytes; with 3715 it gives 3.
    if (fileVersion > 100)
        end = fileVersion > 101 ? Version102End : Version101End;
    if (fileBytes.size() < end)
        return 3;

    // Built apart and taken over whole, so a failed load never leaves a half-filled record.
    Record loaded {};
    // Copying stops at the version's own end, so extra bytes behind an older file do not slip into
    // the name texts added later.
    std::copy_n(fileBytes.begin(), end, loaded.begin());
    qkbytes::writeLE16(loaded.data(), VersionOffset, CurrentVersion);
    record_ = loaded;
    return 0;
}

int TEST_GROUP::Save(std::string_view path) const
{
    const std::filesystem::path target = platform::resolveForOpen(path);
    // A bare file name has no parent path, and an empty path would fail the folder test below.
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::error_code ec;
    // The replacement is made beside the target; tell a target that cannot be made at all
    // from a write that fails on the way.
    if (target.filename().empty() || !std::filesystem::is_directory(folder, ec)
        || std::filesystem::is_directory(target, ec)
        || (platform::entryExists(target) && platform::isReadOnly(target)))
        return 1;
    return platform::replaceFile(target, view(record_)) ? 0 : 2;
}

std::uint16_t TEST_GROUP::version() const
{
    return qkbytes::readLE16(view(record_), VersionOffset);
}

std::string_view TEST_GROUP::description() const
{
    return qkbytes::fieldText(view(record_), DescriptionOffset, DescriptionWidth);
}

std::string_view TEST_GROUP::nameText(std::size_t index) const
{
    // The index is checked before it reaches the offset table, which does no checking of its own.
    if (index >= NameOffsets.size())
        return {};
    return qkbytes::fieldText(view(record_), NameOffsets[index], NameWidth);
}

std::uint8_t TEST_GROUP::optionByte() const
{
    return static_cast<std::uint8_t>(record_[OptionByteOffset]);
}

std::uint8_t TEST_GROUP::flag(std::size_t index) const
{
    if (index >= FlagCount)
        return 0;
    return static_cast<std::uint8_t>(record_[FlagOffset + index]);
}

std::span<const char, TEST_GROUP::ChannelOrderSize> TEST_GROUP::channelOrder() const
{
    return std::span<const char, ChannelOrderSize>(record_.data() + ChannelOrderOffset,
                                                   ChannelOrderSize);
}

std::span<char, TEST_GROUP::ChannelOrderSize> TEST_GROUP::channelOrder()
{
    // The span points into record_, so it must not outlive the object, and a successful load
    // replaces the bytes it shows.
    char *block = record_.data() + ChannelOrderOffset;
    return std::span<char, ChannelOrderSize>(block, ChannelOrderSize);
}
