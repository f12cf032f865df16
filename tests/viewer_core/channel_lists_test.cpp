// The channel lists: which channels each kind offers, their display texts and the way back from
// a text to a channel, the filters and the order by number.

#include "viewer/core/channel_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace channellists;

// A data source described by a table: channel -> (validity answer, type, name).
struct FakeChannel
{
    // Answers used here: 1 for a configured channel, 0 for none, -1 and -3 for system channels the
    // lists still offer, and -2 for a channel they leave out.
    std::int32_t valid;
    std::uint8_t type;
    std::string name;
};

// Stands in for the library behind the lists. The callbacks from Facts capture this object, so it
// must stay in place and outlive the facts and any list still querying through them; changes to
// the table are seen by later queries.
class FakeSource
{
public:
    std::map<int, FakeChannel> channels;
    std::vector<std::int32_t> sourcesAsked;

    ChannelFacts Facts()
    {
        ChannelFacts facts;
        facts.isValid = [this](std::uint16_t channel, std::int32_t source) {
            sourcesAsked.push_back(source);
            auto it = channels.find(channel);
            return it == channels.end() ? 0 : it->second.valid;
        };
        facts.name = [this](std::uint16_t channel, std::int32_t) -> const char * {
            auto it = channels.find(channel);
            return it == channels.end() ? "" : it->second.name.c_str();
        };
        facts.type = [this](std::uint16_t channel, std::int32_t) -> std::uint8_t {
            auto it = channels.find(channel);
            return it == channels.end() ? 0 : it->second.type;
        };
        return facts;
    }
};

// Every channel the lists could consider, with names "C<n>"; the types make each filter
// distinct: measured types 0-4, calculated 6, and 5 (no filter takes it).
FakeSource FullSource()
{
    FakeSource source;
    for (int n = 1; n <= 129; ++n) {
        // The channels 77..99 share type 0, so a filter choosing by type alone would take them for
        // measured ones. Elsewhere the last digit decides 5 and 6 and the rest get n % 5: 42 gets
        // 2, 49 gets 4, 50 gets 0.
        std::uint8_t type = 0;
        if (n >= 77 && n <= 99)
            type = 0;
        else if (n % 10 == 6)
            type = 6;
        else if (n % 10 == 5)
            type = 5;
        else
            type = static_cast<std::uint8_t>(n % 5);
        source.channels[n] = {1, type, "C" + std::to_string(n)};
    }
    // Interpolation tables and the unlisted ranges answer as the library might; the lists must
    // still leave them out.
    for (int n = 130; n <= 139; ++n)
        source.channels[n] = {1, 0, "T" + std::to_string(n)};
    // Odd numbers answer -1 and even ones -3, so the lists have to accept both for system
    // channels. 172..199, 206, 209 and 219 answer like the others although they must not be
    // listed.
    for (int n = 140; n <= 235; ++n)
        source.channels[n] = {n % 2 ? -1 : -3, 0, "S" + std::to_string(n)};
    return source;
}

std::vector<int> Channels(const CHANNEL_LIST_BASE &list)
{
    std::vector<int> numbers;
    for (const ChannelEntry &entry : list.GetEntries())
        numbers.push_back(entry.channel);
    return numbers;
}

// Both ends are included: Range(77, 99, {88}) gives 22 numbers.
std::vector<int> Range(int first, int last, std::vector<int> skip = {})
{
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n)
        if (std::find(skip.begin(), skip.end(), n) == skip.end())
            numbers.push_back(n);
    return numbers;
}

std::vector<int> Join(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> all;
    for (const auto &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

const std::vector<int> systemChannels = Join({Range(140, 171), Range(200, 235, {206, 209, 219})});

TEST(ChannelLists, EachKindOffersItsChannelsInOrder)
{
    FakeSource source = FullSource();
    // A channel that is not configured and one the library calls invalid in other ways.
    source.channels[10].valid = 0;
    source.channels[88].valid = -2;
    const ChannelFacts facts = source.Facts();

    // The measured list takes types 0 to 2 in 1..76, which is narrower than FilterMeasured with
    // types 0 to 4 and 100..129 as well: 42 has type 2 and is in, 43 has type 3 and is not.
    std::vector<int> measured;
    std::vector<int> configured = Range(1, 129, {10, 88});
    for (int n = 1; n <= 76; ++n)
        if (n != 10 && source.channels[n].type <= 2)
            measured.push_back(n);

    // The arguments after the facts are the width of the name column and the data source to query.
    EXPECT_EQ(Channels(CHANNEL_LIST(facts, 7, 1)), Join({configured, systemChannels}));
    EXPECT_EQ(Channels(MEASURED_CHANNEL_LIST(facts, 7, 1)), measured);
    EXPECT_EQ(Channels(CONSTANT_CHANNEL_LIST(facts, 7, 1)), Range(77, 99, {88}));

    // The kinds: configured below 130, "Sys" from 140.
    CHANNEL_LIST list(facts, 7, 1);
    for (const ChannelEntry &entry : list.GetEntries())
        EXPECT_EQ(entry.kind, entry.channel >= 140 ? KindSystem : KindConfigured) << entry.channel;
    // Every query names the list's data source.
    source.sourcesAsked.clear();
    CONSTANT_CHANNEL_LIST live(facts, 7, 0);
    ASSERT_FALSE(source.sourcesAsked.empty());
    for (std::int32_t asked : source.sourcesAsked)
        EXPECT_EQ(asked, 0);
}

TEST(ChannelLists, FiltersChooseByRangeAndType)
{
    FakeSource source = FullSource();
    const ChannelFacts facts = source.Facts();
    // Candidates come from 1..76 and 100..129 alone: 77..99 are specifications by their range,
    // whatever their type says.
    auto ofTypes = [&](auto take) {
        std::vector<int> numbers;
        for (int n : Join({Range(1, 76), Range(100, 129)}))
            if (take(source.channels[n].type))
                numbers.push_back(n);
        return numbers;
    };
    const std::vector<int> calculated = ofTypes([](int t) { return t == 6; });
    const std::vector<int> measured = ofTypes([](int t) { return t <= 4; });
    const std::vector<int> both = ofTypes([](int t) { return t <= 4 || t == 6; });
    const std::vector<int> specifications = Range(77, 99);

    // The order comes from fixed groups: measured and calculated mixed in channel order, then
    // specifications, then system. Naming a filter that FilterAll already covers adds no
    // duplicates, and sort 0 gives the same order as SortByName.
    const struct
    {
        int filter;
        int sort;
        std::vector<int> expected;
    } cases[] = {
            {FilterCalculated, SortByName, calculated},
            {FilterSpecifications, SortByName, specifications},
            {FilterMeasured, SortByName, measured},
            {FilterSystem, SortByName, systemChannels},
            // "All" in filter order: measured and calculated, specifications, system.
            {FilterAll, SortByName, Join({both, specifications, systemChannels})},
            {FilterAll | FilterSystem, 0, Join({both, specifications, systemChannels})},
            {FilterSpecifications | FilterCalculated, SortByName,
             Join({calculated, specifications})},
            // By number the specifications move between 76 and 100.
            {FilterSpecifications | FilterCalculated, SortByNumber,
             [&] {
                 // Calculated channels are 6, 16 and so on to 76, then 106, 116 and 126; sorting
                 // puts 77..99 between 76 and 106.
                 auto all = Join({calculated, specifications});
                 std::sort(all.begin(), all.end());
                 return all;
             }()},
            {FilterAll, SortByNumber,
             [&] {
                 auto all = Join({both, specifications});
                 std::sort(all.begin(), all.end());
                 return Join({all, systemChannels});
             }()},
            {0, SortByNumber, {}},
            {FilterDigitalInputs, SortByName, {}},
    };
    for (const auto &c : cases) {
        QK_CHANNEL_LIST list(facts, c.filter, c.sort, 7, 1);
        EXPECT_EQ(Channels(list), c.expected) << "filter " << c.filter << " sort " << c.sort;
    }
    // Type 5 is configured but chosen by no filter, while the plain list has it.
    QK_CHANNEL_LIST all(facts, FilterAll, SortByNumber, 7, 1);
    EXPECT_EQ(all.FindEntry(5), nullptr);
    EXPECT_NE(CHANNEL_LIST(facts, 7, 1).FindEntry(5), nullptr);
}

TEST(ChannelLists, FillRefillsInPlaceAndLeavesTextsUnformatted)
{
    FakeSource source = FullSource();
    QK_CHANNEL_LIST list(source.Facts(), FilterAll, SortByName, 7, 1);
    // The constructor formats the texts, but Fill puts in the bare library names.
    // FormatChannelEntries must follow before a text can lead back to its channel, since the
    // number is read from the formatted text.
    ASSERT_EQ(list.GetEntries().front().text, "C1      [  1]");
    list.Fill(FilterSpecifications, SortByName);
    EXPECT_EQ(Channels(list), Range(77, 99));
    EXPECT_EQ(list.GetEntries().front().text, "C77");
    list.FormatChannelEntries();
    EXPECT_EQ(list.GetEntries().front().text, "C77     [ 77]");
    list.Fill(FilterSystem, SortByNumber);
    EXPECT_EQ(list.GetCount(), static_cast<int>(systemChannels.size()));
    EXPECT_EQ(list.GetEntries().front().text, "S140");
}

TEST(ChannelLists, DisplayTexts)
{
    // The name is cut to one less than the width, padded to the width and followed by one blank,
    // then the number right-aligned to three places. With width 4, "Speed" becomes "Spe", one pad
    // and one blank before "[  3]". Width 0 is raised to 2, leaving one letter.
    const struct
    {
        std::string name;
        int channel;
        std::int16_t kind;
        int width;
        std::string expected;
    } cases[] = {
            {"RPM", 1, KindConfigured, 7, "RPM     [  1]"},
            {"Torque", 42, KindConfigured, 7, "Torque  [ 42]"},
            // Seven or more characters: the first six.
            {"TorqueX", 42, KindConfigured, 7, "Torque  [ 42]"},
            {"LongerThanAll", 129, KindConfigured, 7, "Longer  [129]"},
            {"  Oil", 12, KindConfigured, 7, "Oil     [ 12]"},
            {"", 7, KindConfigured, 7, "        [  7]"},
            {"Baro", 201, KindSystem, 7, "Baro    [201]  Sys"},
            {"Speed", 3, KindConfigured, 4, "Spe  [  3]"},
            // Widths outside 2..7 are held to it, so the texts stay within their bound.
            {"Speedometer", 3, KindConfigured, 40, "Speedo  [  3]"},
            {"Speed", 3, KindConfigured, 0, "S  [  3]"},
    };
    for (const auto &c : cases) {
        // The empty name is the hard case for formatting twice: were leading blanks removed before
        // the cut, the bracket would slide into the name column.
        const std::string text
                = CHANNEL_LIST_BASE::FormatEntryText(c.name, c.channel, c.kind, c.width);
        EXPECT_EQ(text, c.expected) << c.name;
        EXPECT_LE(text.size(), MaxEntryText);
        // Formatting again changes nothing.
        EXPECT_EQ(CHANNEL_LIST_BASE::FormatEntryText(text, c.channel, c.kind, c.width), text);
    }
}

TEST(ChannelLists, ListNamesComeFromTheLibraryCutAndPadded)
{
    FakeSource source;
    source.channels[1] = {1, 0, "Engine speed"};
    source.channels[2] = {1, 0, "Oil"};
    source.channels[150] = {-3, 0, "Xmit150"};
    ChannelFacts facts = source.Facts();
    CHANNEL_LIST list(facts, 7, 1);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetEntries()[0].text, "Engine  [  1]");
    EXPECT_EQ(list.GetEntries()[1].text, "Oil     [  2]");
    EXPECT_EQ(list.GetEntries()[2].text, "Xmit15  [150]  Sys");

    // A library that answers no name leaves the name blank instead of failing.
    facts.name = [](std::uint16_t, std::int32_t) -> const char * { return nullptr; };
    CONSTANT_CHANNEL_LIST none(facts, 7, 1);
    EXPECT_EQ(none.GetCount(), 0);
    CHANNEL_LIST unnamed(facts, 7, 1);
    // Validity decides membership, so a missing name costs the channel just its label.
    ASSERT_EQ(unnamed.GetCount(), 3);
    EXPECT_EQ(unnamed.GetEntries()[0].text, "        [  1]");
}

TEST(ChannelLists, TextsBackToChannels)
{
    FakeSource source = FullSource();
    CHANNEL_LIST list(source.Facts(), 7, 1);
    // With width 7 the bracket stands at index 8 and the digits at 9 to 11. The text need not be
    // an entry of this list: channel 1 is called C1 here, yet the RPM text still gives 1.
    // "123456789" ends before index 9 and gives -1.
    const struct
    {
        std::string text;
        int channel;
    } cases[] = {
            {"RPM     [  1]", 1},
            {"Torque  [ 42]", 42},
            {"Baro    [201]  Sys", 201},
            {"123456789", -1},
            {"RPM     [abc]", -1},
            {"", -1},
            {"RPM", -1},
            // The number field is read whatever the name holds.
            {"[ 99]   [  5]", 5},
    };
    for (const auto &c : cases)
        EXPECT_EQ(list.ChannelFromEntry(c.text), c.channel) << c.text;

    // Every entry leads back to itself.
    for (const ChannelEntry &entry : list.GetEntries()) {
        EXPECT_EQ(list.ChannelFromEntry(entry.text), entry.channel);
        EXPECT_EQ(list.FindEntry(entry.channel), &entry);
    }
    // 206 is a gap in the system range and 135 lies among the interpolation tables; the source
    // answers for both, yet they are absent from the list.
    EXPECT_EQ(list.FindEntry(206), nullptr);
    EXPECT_EQ(list.FindEntry(135), nullptr);
    EXPECT_EQ(list.FindEntry(0), nullptr);
    EXPECT_EQ(list.FindEntry(-1), nullptr);

    // Another width moves the number field with the name column.
    CHANNEL_LIST narrow(source.Facts(), 4, 1);
    const ChannelEntry *entry = narrow.FindEntry(42);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text, "C42  [ 42]");
}

TEST(ChannelLists, DigitalListTextsAndCodes)
{
    // The source is empty: the digital list makes its 8 + 64 entries without needing a valid
    // channel in it.
    FakeSource source;
    const ChannelFacts facts = source.Facts();
    DIGITAL_CHANNEL_LIST both(facts, 7, FilterDigitalInputs | FilterRelayInputs, 1);
    ASSERT_EQ(both.GetCount(), 72);
    EXPECT_EQ(both.GetEntries()[0].text, "Sys Dig Input 1");
    EXPECT_EQ(both.GetEntries()[7].text, "Sys Dig Input 8");
    EXPECT_EQ(both.GetEntries()[8].text, "Relay Input 1");
    EXPECT_EQ(both.GetEntries()[71].text, "Relay Input 64");
    EXPECT_EQ(both.GetEntries()[2].kind, KindDigitalInput);
    EXPECT_EQ(both.GetEntries()[19].kind, KindRelayInput);
    // The entry holds the number within its kind, not the code: index 19 is 8 inputs plus 11, thus
    // relay 12.
    EXPECT_EQ(both.GetEntries()[19].channel, 12);

    // Digital input n has code 1999 + n and relay input n has 2063 + n, so relay 12 is 2075 and
    // input 3 is 2002. Upper and lower case count, which is why "relay input 12" turns into input
    // 12 with code 2011.
    const struct
    {
        std::string text;
        int code;
        int kind;
    } cases[] = {
            {"Relay Input 12", 2075, KindRelayInput},
            {"Sys Dig Input 3", 2002, KindDigitalInput},
            {"Relay Input 64", 2127, KindRelayInput},
            // Not an entry: read as a digital input, and no kind.
            {"relay input 12", 2011, -1},
            {"Input 0", -1, -1},
            {"", -1, -1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(both.DigitalChannelCode(c.text), c.code) << c.text;
        EXPECT_EQ(both.ChannelFromEntry(c.text), c.code) << c.text;
        EXPECT_EQ(both.DigitalEntryKind(c.text), c.kind) << c.text;
    }
    // On this list FindEntry takes the code, not the channel number an entry holds.
    EXPECT_EQ(both.FindEntry(2075), &both.GetEntries()[19]);
    EXPECT_EQ(both.FindEntry(2002), &both.GetEntries()[2]);

    const int all = FilterDigitalInputs | FilterRelayInputs;
    // The answer is the index in the list. 2075 is relay 12, so 8 + 11 gives 19. Code and kind
    // must agree, and 2008 and 2128 lie one past the last code of their kind.
    EXPECT_EQ(both.DigitalEntryName(2075, KindRelayInput, all), 19);
    EXPECT_EQ(both.DigitalEntryName(2002, KindDigitalInput, all), 2);
    EXPECT_EQ(both.DigitalEntryName(2002, KindRelayInput, all), std::nullopt);
    EXPECT_EQ(both.DigitalEntryName(2008, KindDigitalInput, all), std::nullopt);
    EXPECT_EQ(both.DigitalEntryName(2128, KindRelayInput, all), std::nullopt);

    DIGITAL_CHANNEL_LIST relays(facts, 7, FilterRelayInputs, 1);
    ASSERT_EQ(relays.GetCount(), 64);
    EXPECT_EQ(relays.DigitalEntryName(2075, KindRelayInput, FilterRelayInputs), 11);
    EXPECT_EQ(relays.DigitalChannelCode("Relay Input 12"), 2075);
    // A filter that claims digital inputs the list lacks cannot reach past its end.
    EXPECT_EQ(relays.DigitalEntryName(2127, KindRelayInput, all), std::nullopt);
    // Index 2 exists here but holds a relay, so being within the list is not enough.
    EXPECT_EQ(relays.DigitalEntryName(2002, KindDigitalInput, all), std::nullopt);

    DIGITAL_CHANNEL_LIST inputs(facts, 7, FilterDigitalInputs | FilterAll, 1);
    EXPECT_EQ(inputs.GetCount(), 8);
    EXPECT_EQ(DIGITAL_CHANNEL_LIST(facts, 7, FilterAll, 1).GetCount(), 0);
}

TEST(ChannelLists, EmptyFactsGiveEmptyLists)
{
    // The default facts have no callbacks set, so a list must test for one before calling it and
    // treats its absence as no channels.
    const ChannelFacts none;
    EXPECT_EQ(CHANNEL_LIST(none, 7, 1).GetCount(), 0);
    EXPECT_EQ(QK_CHANNEL_LIST(none, FilterAll, SortByNumber, 7, 1).GetCount(), 0);
    EXPECT_EQ(MEASURED_CHANNEL_LIST(none, 7, 1).GetCount(), 0);
    EXPECT_EQ(CONSTANT_CHANNEL_LIST(none, 7, 1).GetCount(), 0);
}

} // namespace
