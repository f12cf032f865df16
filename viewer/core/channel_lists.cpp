#include "viewer/core/channel_lists.h"

#include "datamodel/mx610.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace channellists {

namespace {

// The library's names are read up to this many characters, as its name fields hold.
constexpr std::size_t CopiedNameChars = 7;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The decimal number at the start of the text after leading blanks; -1 without a digit, so a
// text without a number never stands for a channel.
int LeadingNumber(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    if (at >= text.size() || !IsDigit(text[at]))
        return -1;
    int value = 0;
    // Five digits reach beyond every channel and code while keeping clear of overflow.
    for (int digits = 0; at < text.size() && IsDigit(text[at]) && digits < 5; ++at, ++digits)
        value = value * 10 + (text[at] - '0');
    return value;
}

bool IsSystemRangeChannel(int channel)
{
    return ((channel >= 140 && channel <= 171) || (channel >= 200 && channel <= 235))
            && channel != 206 && channel != 209 && channel != 219;
}

} // namespace

ChannelFacts BoundChannelFacts(const MX610 &library)
{
    const MX610 *bound = &library;
    ChannelFacts facts;
    facts.isValid = [bound](std::uint16_t channel, std::int32_t source) {
        return bound->IsChannelValid(channel, source);
    };
    facts.name = [bound](std::uint16_t channel, std::int32_t source) {
        return bound->GetChannelName(channel, source);
    };
    facts.type = [bound](std::uint16_t channel, std::int32_t source) {
        return bound->GetChannelType(channel, source);
    };
    return facts;
}

CHANNEL_LIST_BASE::CHANNEL_LIST_BASE(const ChannelFacts &facts, int nameWidth, std::int32_t source)
    : facts_(facts)
    , nameWidth_(std::clamp(nameWidth, MinNameWidth, MaxNameWidth))
    , source_(source)
{ }

bool CHANNEL_LIST_BASE::IsValid(std::uint16_t channel) const
{
    return facts_.isValid && facts_.isValid(channel, source_) == 1;
}

std::int8_t CHANNEL_LIST_BASE::TypeOf(std::uint16_t channel) const
{
    if (!facts_.type)
        return -1;
    return static_cast<std::int8_t>(facts_.type(channel, source_));
}

void CHANNEL_LIST_BASE::AddChannel(std::uint16_t channel, std::int16_t kind)
{
    ChannelEntry entry;
    const char *name = facts_.name ? facts_.name(channel, source_) : nullptr;
    if (name != nullptr)
        entry.text.assign(name, strnlen(name, CopiedNameChars));
    entry.channel = channel;
    entry.kind = kind;
    entries_.push_back(std::move(entry));
}

void CHANNEL_LIST_BASE::AddSystemChannels()
{
    if (!facts_.isValid)
        return;
    for (int n = 140; n <= 235; ++n) {
        if (!IsSystemRangeChannel(n))
            continue;
        const std::int32_t answer = facts_.isValid(static_cast<std::uint16_t>(n), source_);
        if (answer == -1 || answer == -3)
            AddChannel(static_cast<std::uint16_t>(n), KindSystem);
    }
}

std::string CHANNEL_LIST_BASE::FormatEntryText(std::string_view name, int channel,
                                               std::int16_t kind, int nameWidth)
{
    const std::size_t width
            = static_cast<std::size_t>(std::clamp(nameWidth, MinNameWidth, MaxNameWidth) - 1);
    char number[16];
    std::snprintf(number, sizeof number, "  [%3d]", channel);
    std::string suffix = number;
    if (kind == KindSystem)
        suffix += "  Sys";
    // A text formatted already stays as it is: removing its leading blanks would pull the
    // number field into the name column of a blank name.
    if (name.size() == width + suffix.size() && name.substr(width) == suffix)
        return std::string(name);
    const std::size_t first = name.find_first_not_of(' ');
    std::string field(first == std::string_view::npos ? std::string_view {} : name.substr(first));
    field.resize(std::min(field.size(), width));
    field.append(width - field.size(), ' ');
    return field + suffix;
}

void CHANNEL_LIST_BASE::FormatChannelEntries()
{
    for (ChannelEntry &entry : entries_)
        entry.text = FormatEntryText(entry.text, entry.channel, entry.kind, nameWidth_);
}

int CHANNEL_LIST_BASE::ChannelFromEntry(std::string_view text) const
{
    // The number field follows the name column and two blanks: the tenth character at width 7.
    const std::size_t field = static_cast<std::size_t>(nameWidth_) + 2;
    if (text.size() <= field)
        return -1;
    return LeadingNumber(text.substr(field));
}

const ChannelEntry *CHANNEL_LIST_BASE::FindEntry(int channel) const
{
    for (const ChannelEntry &entry : entries_)
        if (ChannelFromEntry(entry.text) == channel)
            return &entry;
    return nullptr;
}

CHANNEL_LIST::CHANNEL_LIST(const ChannelFacts &facts, int nameWidth, std::int32_t source)
    : CHANNEL_LIST_BASE(facts, nameWidth, source)
{
    for (int n = 1; n <= 129; ++n)
        if (IsValid(static_cast<std::uint16_t>(n)))
            AddChannel(static_cast<std::uint16_t>(n), KindConfigured);
    AddSystemChannels();
    FormatChannelEntries();
}

QK_CHANNEL_LIST::QK_CHANNEL_LIST(const ChannelFacts &facts, int filter, int sortMode,
                                 int nameWidth, std::int32_t source)
    : CHANNEL_LIST_BASE(facts, nameWidth, source)
{
    Fill(filter, sortMode);
    FormatChannelEntries();
}

void QK_CHANNEL_LIST::Fill(int filter, int sortMode)
{
    entries_.clear();
    if (filter & FilterAll)
        filter |= FilterCalculated | FilterSpecifications | FilterMeasured | FilterSystem;
    if (filter & (FilterMeasured | FilterCalculated)) {
        auto consider = [&](int n) {
            const auto channel = static_cast<std::uint16_t>(n);
            if (!IsValid(channel))
                return;
            const int type = TypeOf(channel);
            if (((filter & FilterMeasured) && type >= 0 && type <= 4)
                || ((filter & FilterCalculated) && type == 6))
                AddChannel(channel, KindConfigured);
        };
        for (int n = 1; n <= 76; ++n)
            consider(n);
        for (int n = 100; n <= 129; ++n)
            consider(n);
    }
    if (filter & FilterSpecifications)
        for (int n = 77; n <= 99; ++n)
            if (IsValid(static_cast<std::uint16_t>(n)))
                AddChannel(static_cast<std::uint16_t>(n), KindConfigured);
    if (filter & FilterSystem)
        AddSystemChannels();
    if (sortMode == SortByNumber)
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const ChannelEntry &a, const ChannelEntry &b) {
                             return a.channel < b.channel;
                         });
}

MEASURED_CHANNEL_LIST::MEASURED_CHANNEL_LIST(const ChannelFacts &facts, int nameWidth,
                                             std::int32_t source)
    : CHANNEL_LIST_BASE(facts, nameWidth, source)
{
    for (int n = 1; n <= 76; ++n) {
        const auto channel = static_cast<std::uint16_t>(n);
        if (!IsValid(channel))
            continue;
        const int type = TypeOf(channel);
        if (type >= 0 && type <= 2)
            AddChannel(channel, KindConfigured);
    }
    FormatChannelEntries();
}

CONSTANT_CHANNEL_LIST::CONSTANT_CHANNEL_LIST(const ChannelFacts &facts, int nameWidth,
                                             std::int32_t source)
    : CHANNEL_LIST_BASE(facts, nameWidth, source)
{
    for (int n = 77; n <= 99; ++n)
        if (IsValid(static_cast<std::uint16_t>(n)))
            AddChannel(static_cast<std::uint16_t>(n), KindConfigured);
    FormatChannelEntries();
}

DIGITAL_CHANNEL_LIST::DIGITAL_CHANNEL_LIST(const ChannelFacts &facts, int nameWidth, int filter,
                                           std::int32_t source)
    : CHANNEL_LIST_BASE(facts, nameWidth, source)
{
    char text[32];
    if (filter & FilterDigitalInputs)
        for (int n = 1; n <= DigitalInputCount; ++n) {
            std::snprintf(text, sizeof text, "Sys Dig Input %d", n);
            entries_.push_back({text, static_cast<std::uint16_t>(n), KindDigitalInput});
        }
    if (filter & FilterRelayInputs)
        for (int n = 1; n <= RelayInputCount; ++n) {
            std::snprintf(text, sizeof text, "Relay Input %d", n);
            entries_.push_back({text, static_cast<std::uint16_t>(n), KindRelayInput});
        }
}

int DIGITAL_CHANNEL_LIST::DigitalChannelCode(std::string_view text) const
{
    const std::size_t at = text.find_first_of("123456789");
    if (at == std::string_view::npos)
        return -1;
    const int n = LeadingNumber(text.substr(at));
    const int base = DigitalEntryKind(text) == KindRelayInput ? RelayInputBase : DigitalInputBase;
    return base + n - 1;
}

int DIGITAL_CHANNEL_LIST::DigitalEntryKind(std::string_view text) const
{
    for (const ChannelEntry &entry : entries_)
        if (entry.text == text)
            return entry.kind;
    return -1;
}

std::optional<int> DIGITAL_CHANNEL_LIST::DigitalEntryName(int code, int kind, int filter) const
{
    int index = -1;
    if (kind == KindDigitalInput && code >= DigitalInputBase
        && code < DigitalInputBase + DigitalInputCount)
        index = code - DigitalInputBase;
    else if (kind == KindRelayInput && code >= RelayInputBase
             && code < RelayInputBase + RelayInputCount)
        index = code - RelayInputBase + ((filter & FilterDigitalInputs) ? DigitalInputCount : 0);
    // A filter other than the list's own could point past its end or at the other kind.
    if (index < 0 || index >= GetCount() || entries_[static_cast<std::size_t>(index)].kind != kind)
        return std::nullopt;
    return index;
}

} // namespace channellists
