#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class MX610;

// The channel lists of the viewer's channel choices: the channels of one data source (0 the live
// data, 1 the loaded test) as short display texts, and display texts back into channel numbers.
// The channel facts come in through ChannelFacts, so the lists need no library to be tested.
namespace channellists {

// The three questions the lists ask about a channel; BoundChannelFacts answers them through the
// binding.
struct ChannelFacts
{
    // 1 a configured channel, -3 a transmission channel, -1 a system channel, else not listed.
    std::function<std::int32_t(std::uint16_t channel, std::int32_t source)> isValid;
    // The channel's name; a null answer counts as an empty name.
    std::function<const char *(std::uint16_t channel, std::int32_t source)> name;
    // The channel type; the lists read it as a signed byte.
    std::function<std::uint8_t(std::uint16_t channel, std::int32_t source)> type;
};

// Facts asked from the bound library; the binding must outlive the answer.
ChannelFacts BoundChannelFacts(const MX610 &library);

// Entry kinds.
inline constexpr std::int16_t KindConfigured = 0;
inline constexpr std::int16_t KindSystem = 1; // transmission or system channel, "Sys"
inline constexpr std::int16_t KindDigitalInput = 2;
inline constexpr std::int16_t KindRelayInput = 3;

// Filter bits; also the allowed kinds of the channel choice dialog.
inline constexpr int FilterCalculated = 1;
inline constexpr int FilterSpecifications = 2;
inline constexpr int FilterMeasured = 4;
inline constexpr int FilterSystem = 8;
inline constexpr int FilterAll = 16;
inline constexpr int FilterDigitalInputs = 64;
inline constexpr int FilterRelayInputs = 128;
inline constexpr int ChannelFilterBits = 31;

// Sort modes: by name (the dialog's sorted list does it) or by channel number.
inline constexpr int SortByName = 1;
inline constexpr int SortByNumber = 2;

// Every user shows names of at most 6 characters; the width counts one more, as the texts'
// column did. Wider names would push the number field out of line, narrower ones make no
// column, so the width is held to 2..7.
inline constexpr int DefaultNameWidth = 7;
inline constexpr int MinNameWidth = 2;
inline constexpr int MaxNameWidth = 7;
// The longest text a list holds (name, blanks, "[nnn]", "  Sys"); readers cut to it.
inline constexpr std::size_t MaxEntryText = 20;

// Digital codes: digital inputs 2000-2007, relay inputs 2064-2127.
inline constexpr int DigitalInputBase = 2000;
inline constexpr int RelayInputBase = 2064;
inline constexpr int DigitalInputCount = 8;
inline constexpr int RelayInputCount = 64;

struct ChannelEntry
{
    std::string text; // the name, and once formatted the display text
    std::uint16_t channel = 0; // in the digital list the input's number counted from 1
    std::int16_t kind = KindConfigured;
};

class CHANNEL_LIST_BASE
{
public:
    virtual ~CHANNEL_LIST_BASE() = default;
    CHANNEL_LIST_BASE(const CHANNEL_LIST_BASE &) = delete;
    CHANNEL_LIST_BASE &operator=(const CHANNEL_LIST_BASE &) = delete;

    const std::vector<ChannelEntry> &GetEntries() const { return entries_; }
    int GetCount() const { return static_cast<int>(entries_.size()); }
    int NameWidth() const { return nameWidth_; }
    std::int32_t DataSource() const { return source_; }

    // The channel a display text stands for: the number in the number field of a formatted
    // text; -1 for an empty text or one without a number there.
    virtual int ChannelFromEntry(std::string_view text) const;

    // Turns every entry into its display text: the name padded or cut to width - 1, two blanks,
    // "[nnn]", and "  Sys" for a system entry. Formatting twice gives the same texts.
    void FormatChannelEntries();

    // The first entry whose text gives the channel; none when no entry does.
    const ChannelEntry *FindEntry(int channel) const;

    // The display text of one channel with the given name; what FormatChannelEntries writes.
    static std::string FormatEntryText(std::string_view name, int channel, std::int16_t kind,
                                       int nameWidth);

protected:
    CHANNEL_LIST_BASE(const ChannelFacts &facts, int nameWidth, std::int32_t source);

    // Appends a channel with the first 7 characters of its name, unformatted.
    void AddChannel(std::uint16_t channel, std::int16_t kind);
    // Appends the transmission and system channels 140-171 and 200-235 but 206, 209 and 219.
    void AddSystemChannels();
    bool IsValid(std::uint16_t channel) const;
    std::int8_t TypeOf(std::uint16_t channel) const;

    ChannelFacts facts_;
    std::vector<ChannelEntry> entries_;

private:
    int nameWidth_;
    std::int32_t source_;
};

// Every configured channel 1 to 129, then the transmission and system channels.
class CHANNEL_LIST : public CHANNEL_LIST_BASE
{
public:
    CHANNEL_LIST(const ChannelFacts &facts, int nameWidth, std::int32_t source);
};

// The channels that a filter chooses, in filter order or by number.
class QK_CHANNEL_LIST : public CHANNEL_LIST_BASE
{
public:
    QK_CHANNEL_LIST(const ChannelFacts &facts, int filter, int sortMode, int nameWidth,
                    std::int32_t source);
    // Refills the list in place; the texts stay unformatted.
    void Fill(int filter, int sortMode);
};

// Configured channels 1 to 76 of channel type 0, 1 or 2.
class MEASURED_CHANNEL_LIST : public CHANNEL_LIST_BASE
{
public:
    MEASURED_CHANNEL_LIST(const ChannelFacts &facts, int nameWidth, std::int32_t source);
};

// Configured specification channels 77 to 99.
class CONSTANT_CHANNEL_LIST : public CHANNEL_LIST_BASE
{
public:
    CONSTANT_CHANNEL_LIST(const ChannelFacts &facts, int nameWidth, std::int32_t source);
};

// The digital inputs ("Sys Dig Input n", filter bit 64) and relay inputs ("Relay Input n",
// bit 128); the texts are not formatted, and a text stands for a digital code.
class DIGITAL_CHANNEL_LIST : public CHANNEL_LIST_BASE
{
public:
    DIGITAL_CHANNEL_LIST(const ChannelFacts &facts, int nameWidth, int filter,
                         std::int32_t source);

    int ChannelFromEntry(std::string_view text) const override { return DigitalChannelCode(text); }

    // 2000 + n - 1, or 2064 + n - 1 when the entry of this text is a relay input, n being the
    // first number in the text; -1 when the text holds no number.
    int DigitalChannelCode(std::string_view text) const;
    // The kind of the entry with exactly this text; -1 when there is none.
    int DigitalEntryKind(std::string_view text) const;
    // The index of the entry of a code and kind, given the filter the list was built with;
    // none when the code does not belong to the kind or the list holds no such entry.
    std::optional<int> DigitalEntryName(int code, int kind, int filter) const;
};

} // namespace channellists
