#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// A test group file: one 3748-byte record in PC byte order, tagged "TGP1413". Files of versions
// 100 and 101 are shorter (they end at 3709 and 3722); loading one fills the missing name texts
// with zeros and makes it version 102, so every save writes the whole record.
//
// The record is kept as its bytes: the library reads and writes only the channel order block,
// and every other byte goes through a load and save unchanged.
class TEST_GROUP
{
public:
    static constexpr std::size_t RecordSize = 3748;
    static constexpr std::size_t ChannelOrderOffset = 619;
    static constexpr std::size_t ChannelOrderSize = 3090;
    static constexpr std::size_t DescriptionWidth = 500;
    static constexpr std::size_t NameWidth = 13;
    static constexpr std::size_t NameCount = 11;
    static constexpr std::size_t FlagCount = 4;
    static constexpr std::uint16_t CurrentVersion = 102;

    using Record = std::array<char, RecordSize>;

    // Tag, version 102, the description prompt, flags 1, 0, 1, 1 and all else zero.
    TEST_GROUP();

    // 0 loaded, 1 the file cannot be opened, 3 the file is shorter than its version needs,
    // 4 wrong tag (checked first, so a file too short to hold the tag gives 4). The record
    // changes only when the result is 0.
    int Load(std::string_view path);
    // The same from the file's bytes (only the first RecordSize of them are used).
    int loadBytes(std::string_view fileBytes);

    // Writes the whole record as a new file renamed over the old one. 0 saved; 1 the file
    // cannot be created (its folder is missing, it is a folder, or it is read-only); 2 the
    // write failed. After a failure the old file is as it was.
    int Save(std::string_view path) const;

    const Record &record() const { return record_; }

    std::uint16_t version() const;
    // Texts stop at their terminator or at the field's width, whichever comes first.
    std::string_view description() const;
    // The eleven name texts in file order: eight at 510 to 602, then those at 3709, 3722 and
    // 3735. Empty for an index of NameCount or more.
    std::string_view nameText(std::size_t index) const;
    // The byte at 523.
    std::uint8_t optionByte() const;
    // The four flags at 615 to 618; 0 for an index of FlagCount or more.
    std::uint8_t flag(std::size_t index) const;

    std::span<const char, ChannelOrderSize> channelOrder() const;
    std::span<char, ChannelOrderSize> channelOrder();

private:
    Record record_ {};
};
