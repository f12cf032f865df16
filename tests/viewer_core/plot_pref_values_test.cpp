// The plot preference pages' values: which button a stored text selects, which text a button
// writes, and reading and writing them in the settings store.

#include "viewer/core/plot_pref_values.h"

#include "platform/registry.h"
#include "support/registry_values.h"
#include "tests/common/session_fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace plotpref;

// Holds pointers to the tables themselves, built once on first use. The round trip and the check
// for shared buttons cover just what is listed here, so a new ChoiceValue has to be added by hand.
const std::vector<const ChoiceValue *> &AllChoices()
{
    static const std::vector<const ChoiceValue *> all = {
            &YAxes,      &LegendDetailed, &ChTextMinMax, &ColorIsChannel, &CompareMode, &AutoX,
            &XAxes,      &DrawOrder,      &AutoY,        &LeftScale,      &LeftGrid,    &AutoRY,
            &RightScale, &RightGrid,      &LineStyle,    &GridStyle,      &GridShade,   &Portrait};
    return all;
}

// SelectedButton looks the stored text up in the value's choices and falls back to a choice set
// for each value. The fallbacks differ on purpose of display: "maybe" selects Manual for AutoX but
// Automatic for AutoY. CompareMode falls back to 0, so no button is selected.
TEST(PlotPrefChoices, StoredTextsSelectTheirButtonIgnoringCaseAndOthersTheOtherwiseChoice)
{
    const struct
    {
        const ChoiceValue &value;
        const char *stored;
        int button;
    } cases[] = {
            {YAxes, "leftandright", 2631},
            {YAxes, "LEFT", 2632},
            {YAxes, "", 2632},
            {LegendDetailed, "TRUE", 2634},
            {LegendDetailed, "yes", 2635},
            {ChTextMinMax, "true", 2636},
            {ChTextMinMax, "False", 2637},
            {ColorIsChannel, "true", 2638},
            {ColorIsChannel, "", 2639},
            {CompareMode, "NORMAL", 2656},
            {CompareMode, "Change", 2657},
            {CompareMode, "difference", 2658},
            {CompareMode, "ratio", 0}, // none of the three
            {CompareMode, "", 0},
            {AutoX, "true", 2660},
            {AutoX, "false", 2661},
            {AutoX, "maybe", 2661}, // X shows Manual for any other text
            {XAxes, "topandbottom", 2624},
            {XAxes, "TOP", 2625},
            {DrawOrder, "FALSE", 2643},
            {DrawOrder, "true", 2644},
            {DrawOrder, "", 2644}, // missing or empty: as recorded
            {AutoY, "false", 2671},
            {AutoY, "true", 2670},
            {AutoY, "maybe", 2670}, // the Y axes show Automatic
            {AutoRY, "FALSE", 2681},
            {AutoRY, "", 2680},
            {LeftScale, "log", 2622},
            {LeftScale, "LOGARITHMIC", 2623},
            {LeftGrid, "grid", 2620},
            {LeftGrid, "", 2621},
            {RightScale, "Log", 2626},
            {RightScale, "linear", 2627},
            {RightGrid, "GRID", 2629},
            {RightGrid, "lines", 2630},
            {LineStyle, "THICK", 2655},
            {LineStyle, "Medium", 2654},
            {LineStyle, "thin", 2653},
            {LineStyle, "bold", 2652},
            {GridStyle, "thick", 2603},
            {GridStyle, "Thin", 2602},
            {GridStyle, "dash", 2601},
            {GridStyle, "", 2600},
            {GridShade, "dark", 2606},
            {GridShade, "medium", 2605},
            {GridShade, "black", 2604},
            {Portrait, "True", 2647},
            {Portrait, "", 2648},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SelectedButton(c.value, c.stored), c.button)
                << c.value.name << " \"" << c.stored << "\"";
}

// Writing goes by the button alone, so a text once stored as "leftandright" is written back as
// "LEFTandRIGHT". A button that is not in the table gets a fallback text, which need not match the
// reading side: an empty AutoRY selects 2680, Automatic, whereas button 0 writes "false".
TEST(PlotPrefChoices, EachButtonWritesItsTextAsTheTableSpellsIt)
{
    const struct
    {
        const ChoiceValue &value;
        int button;
        const char *written;
    } cases[] = {
            {YAxes, 2631, "LEFTandRIGHT"},  {YAxes, 2632, "LEFT"},
            {LegendDetailed, 2634, "true"}, {LegendDetailed, 2635, "false"},
            {CompareMode, 2657, "change"},  {CompareMode, 2658, "difference"},
            {CompareMode, 0, "normal"},     {AutoX, 2661, "false"},
            {XAxes, 2624, "TOPandBOTTOM"},  {DrawOrder, 2644, "true"},
            {DrawOrder, 2643, "false"},     {AutoY, 2670, "true"},
            {AutoY, 2671, "false"},         {AutoRY, 0, "false"},
            {LeftScale, 2622, "LOG"},       {RightGrid, 2630, "TICKS"},
            {LineStyle, 2652, "default"},   {LineStyle, 2654, "medium"},
            {GridStyle, 2601, "DASH"},      {GridShade, 2605, "MEDIUM"},
            {Portrait, 2647, "true"},       {Portrait, 2648, "false"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WrittenText(c.value, c.button), c.written) << c.value.name << " " << c.button;

    // Every button reads back as itself, and no two values share a button.
    std::set<int> buttons;
    // This loop goes through the tables, not through a list of cases, so a choice added to a
    // listed value is covered at once.
    for (const ChoiceValue *value : AllChoices())
        for (const Choice &choice : value->choices) {
            // Holds only if the text of each choice leads back to that choice. Two choices of one
            // value with the same text would make the later or the earlier one impossible to
            // restore.
            EXPECT_EQ(SelectedButton(*value, WrittenText(*value, choice.button)), choice.button)
                    << value->name;
            // The insertion answers false for a number already in the set, so a repeat fails
            // whether it lies in another value or within the same one.
            EXPECT_TRUE(buttons.insert(choice.button).second) << choice.button;
        }
}

// Gives the store tests a way to look at a value without going through ReadValue, which would
// itself write a default for a missing one and so hide what the test wants to see.
class PlotPrefStore : public qktest::SessionTest
{
protected:
    // The read-only switch belongs to the platform layer, not to this object, so it would outlast
    // a test that ends early and make later writes fail. It is released before the base class
    // cleans up, so that its work also meets a writable store.
    void TearDown() override
    {
        platform::setRegistryReadOnlyForTest(false);
        SessionTest::TearDown();
    }
    // A failed read gives "<missing>", which keeps an absent value apart from one stored as empty
    // text. The limit of 512 is well above the page buffers, so texts that ReadValue finds too
    // long can still be seen here.
    static std::string stored(std::string_view name)
    {
        std::string text;
        return GetSuiteRegString(OstrelSettingsKey, name, text, 512, false) ? text : "<missing>";
    }
};

// ReadValue has three outcomes: a stored text that fits is returned, a missing value is answered
// with the page default and stored, and a value that is too long or of another type reads as empty
// without any write.
TEST_F(PlotPrefStore, AMissingValueGetsThePageDefaultAndAnUnreadableOneReadsEmpty)
{
    EXPECT_EQ(ReadValue(LegendDetailed.name, LegendDetailed.pageDefault, ValueBuffer), "true");
    EXPECT_EQ(stored("Legend Is Detailed"), "true") << "written back";
    EXPECT_EQ(ReadValue(CustomTitle.name, CustomTitle.pageDefault, TitleBuffer), "");
    // The default here is itself empty, and it is stored all the same: the answer is "", not
    // "<missing>".
    EXPECT_EQ(stored("User custom plot str"), "");

    // 24 characters fit the buffer with their terminator; 25 do not.
    ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "MIN X", std::string(24, '7')));
    EXPECT_EQ(ReadValue(MinX.name, MinX.pageDefault, ValueBuffer), std::string(24, '7'));
    ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "MIN X", std::string(25, '7')));
    EXPECT_EQ(ReadValue(MinX.name, MinX.pageDefault, ValueBuffer), "");
    EXPECT_EQ(stored("MIN X"), std::string(25, '7')) << "an unreadable value is left alone";
    ASSERT_TRUE(
            SetSuiteRegString(OstrelSettingsKey, "User custom plot str", std::string(79, 'T')));
    EXPECT_EQ(ReadValue(CustomTitle.name, "", TitleBuffer), std::string(79, 'T'));

    // The bytes spell a valid choice, but the type of the stored value decides, so they are not
    // read as text.
    ASSERT_TRUE(SetSuiteRegBinary(OstrelSettingsKey, "Grid shade", "DARK"));
    EXPECT_EQ(ReadValue(GridShade.name, GridShade.pageDefault, ValueBuffer), "") << "not a string";
}

// WriteValue stores the text as typed and does not check it: "1e3 volts" goes into a limit
// unchanged. A refused write answers false and leaves the earlier text standing.
TEST_F(PlotPrefStore, WritesStoreTheTextAndARefusedOneAnswersFalse)
{
    EXPECT_TRUE(WriteValue("MAX RY", "1e3 volts"));
    EXPECT_EQ(stored("MAX RY"), "1e3 volts");
    platform::setRegistryReadOnlyForTest(true);
    EXPECT_FALSE(WriteValue("MAX RY", "2"));
    platform::setRegistryReadOnlyForTest(false);
    EXPECT_EQ(stored("MAX RY"), "1e3 volts");
}

// A control's name is "id" followed by its number, which ties the button numbers in the choice
// tables to the controls.
TEST(PlotPrefPages, CaptionsIdsAndHelpContexts)
{
    EXPECT_EQ(ControlName(2631), "id2631");
    const PageInfo pages[]
            = {DisplayPage, XAxisPage, LeftYPage, RightYPage, StylesPage, TitlePage, PrintingPage};
    // The rows hold dialog number, caption and help context in the order of the pages above. Both
    // Y axis pages share context 695, so the contexts cannot serve as unique keys.
    const PageInfo expected[]
            = {{2501, "Display", 693},      {2505, "X-Axis", 694}, {2504, "Left Y-Axis", 695},
               {2503, "Right Y-Axis", 695}, {2502, "Styles", 696}, {2391, "Custom Title", 697},
               {2506, "Printing", 698}};
    // Both arrays are walked with one index bounded by the first, so a page added there needs its
    // row in the second as well.
    for (std::size_t i = 0; i < std::size(pages); ++i) {
        EXPECT_EQ(pages[i].dialog, expected[i].dialog);
        EXPECT_EQ(pages[i].caption, expected[i].caption);
        EXPECT_EQ(pages[i].helpContext, expected[i].helpContext);
    }
}

} // namespace
