/*
 * Describes each plot preference as a table entry and carries its value between the store and a
 * page. For radio buttons, ReadValue supplies the text for SelectedButton, and WrittenText
 * supplies the text for WriteValue; edit fields need no translation between the two. The tables
 * are constant and the functions keep no state, so a changed stored text here also changes which
 * existing settings are recognised.
 */
#include "viewer/core/plot_pref_values.h"

#include "platform/files.h"
#include "support/registry_values.h"

namespace plotpref {

namespace {

// Within a group no id and no text may repeat: both lookups stop at the first match, so a repeated
// entry would never be reached.
constexpr Choice YAxesChoices[] = {{2631, "LEFTandRIGHT"}, {2632, "LEFT"}};
constexpr Choice LegendChoices[] = {{2634, "true"}, {2635, "false"}};
constexpr Choice ChTextChoices[] = {{2636, "true"}, {2637, "false"}};
constexpr Choice ColorChoices[] = {{2638, "true"}, {2639, "false"}};
constexpr Choice CompareChoices[] = {{2656, "normal"}, {2657, "change"}, {2658, "difference"}};

constexpr Choice AutoXChoices[] = {{2660, "true"}, {2661, "false"}};
constexpr Choice XAxesChoices[] = {{2624, "TOPandBOTTOM"}, {2625, "BOTTOM"}};
// The stored value says whether the axis is unsorted, so "true" with 2644 is the recorded order.
constexpr Choice DrawOrderChoices[] = {{2643, "false"}, {2644, "true"}};

// The Y pages match "false" first: any other text shows Automatic.
constexpr Choice AutoYChoices[] = {{2671, "false"}, {2670, "true"}};
constexpr Choice LeftScaleChoices[] = {{2622, "LOG"}, {2623, "LINEAR"}};
constexpr Choice LeftGridChoices[] = {{2620, "GRID"}, {2621, "TICKS"}};
constexpr Choice AutoRYChoices[] = {{2681, "false"}, {2680, "true"}};
constexpr Choice RightScaleChoices[] = {{2626, "LOG"}, {2627, "LINEAR"}};
constexpr Choice RightGridChoices[] = {{2629, "GRID"}, {2630, "TICKS"}};

constexpr Choice LineStyleChoices[]
        = {{2655, "thick"}, {2654, "medium"}, {2653, "thin"}, {2652, "default"}};
constexpr Choice GridStyleChoices[]
        = {{2603, "THICK"}, {2602, "THIN"}, {2601, "DASH"}, {2600, "DOT"}};
constexpr Choice GridShadeChoices[] = {{2606, "DARK"}, {2605, "MEDIUM"}, {2604, "LIGHT"}};

constexpr Choice PortraitChoices[] = {{2647, "true"}, {2648, "false"}};

} // namespace

const ChoiceValue YAxes {"Y-Axis", "LEFT", YAxesChoices, 2632, "LEFT"};
// The default and the fallback serve different cases: a missing value is created as "true" and
// selects 2634, while a text matching neither choice selects 2635.
const ChoiceValue LegendDetailed {"Legend Is Detailed", "true", LegendChoices, 2635, "false"};
const ChoiceValue ChTextMinMax {"ChText Is MinMax", "true", ChTextChoices, 2637, "false"};
const ChoiceValue ColorIsChannel {"Color Is Channel", "true", ColorChoices, 2639, "false"};
// Any other text selects none of the three; applying then writes "normal".
const ChoiceValue CompareMode {"Compare Mode", "normal", CompareChoices, 0, "normal"};

// Unlike on the Y pages, a text matching neither choice selects the "false" button here.
const ChoiceValue AutoX {"Auto X-Axis", "true", AutoXChoices, 2661, "false"};
// The 12 characters the field takes fit the 25-byte read buffer, so a typed value can be read
// back.
const EditValue MinX {"MIN X", "0.0", 2662, 12, ValueBuffer};
const EditValue MaxX {"MAX X", "100.0", 2663, 12, ValueBuffer};
const ChoiceValue XAxes {"X-Axis", "BOTTOM", XAxesChoices, 2625, "BOTTOM"};
// No default: a missing or unreadable parameter shows the recorded order.
const ChoiceValue DrawOrder {"X-axis Unsorted", "", DrawOrderChoices, 2644, "false"};
// The second and third numbers must stay equal to the edit ids in MinX and MaxX, or the wrong
// fields would be enabled.
const RangeControls XRange {2665, 2662, 2663, {2666, 2667, 2668}};

// An unmatched text selects 2670, which applying writes as "true"; the final "false" is what gets
// written when no button is selected.
const ChoiceValue AutoY {"Auto Y-Axis", "true", AutoYChoices, 2670, "false"};
const EditValue MinY {"MIN Y", "0.0", 2672, 12, ValueBuffer};
const EditValue MaxY {"MAX Y", "100.0", 2673, 12, ValueBuffer};
const ChoiceValue LeftScale {"LY-Axis", "LINEAR", LeftScaleChoices, 2623, "LINEAR"};
const ChoiceValue LeftGrid {"LY Grid", "TICKS", LeftGridChoices, 2621, "TICKS"};
const RangeControls LeftRange {2675, 2672, 2673, {2676, 2677, 2678}};

const ChoiceValue AutoRY {"Auto RY-Axis", "true", AutoRYChoices, 2680, "false"};
const EditValue MinRY {"MIN RY", "0.0", 2682, 12, ValueBuffer};
const EditValue MaxRY {"MAX RY", "100.0", 2683, 12, ValueBuffer};
const ChoiceValue RightScale {"RY-Axis", "LINEAR", RightScaleChoices, 2627, "LINEAR"};
const ChoiceValue RightGrid {"RY Grid", "TICKS", RightGridChoices, 2630, "TICKS"};
const RangeControls RightRange {2685, 2682, 2683, {2686, 2687, 2688}};

const ChoiceValue LineStyle {"LineStyle", "default", LineStyleChoices, 2652, "default"};
const ChoiceValue GridStyle {"Grid style", "DOT", GridStyleChoices, 2600, "DOT"};
const ChoiceValue GridShade {"Grid shade", "LIGHT", GridShadeChoices, 2604, "LIGHT"};

// 79 characters and the terminator fill TitleBuffer exactly. A higher limit would let a title be
// stored that then reads as empty.
const EditValue CustomTitle {"User custom plot str", "", 2250, 79, TitleBuffer};
const ChoiceValue Portrait {"Print plot as portrait", "false", PortraitChoices, 2648, "false"};

int SelectedButton(const ChoiceValue &value, std::string_view stored)
{
    // For CompareMode, "Change" selects 2657, while the empty text of an unreadable value matches
    // nothing and gives 0.
    for (const Choice &choice : value.choices)
        if (platform::equalsIgnoringCase(stored, choice.text))
            return choice.button;
    return value.otherwise;
}

std::string_view WrittenText(const ChoiceValue &value, int button)
{
    // Button 0 means no selection and must not match an entry. For LineStyle, 2654 gives "medium"
    // and 0 gives "default".
    for (const Choice &choice : value.choices)
        if (button != 0 && choice.button == button)
            return choice.text;
    return value.unselected;
}

std::string ReadValue(std::string_view name, std::string_view pageDefault, std::uint32_t buffer)
{
    std::string text(pageDefault);
    // The string goes in holding the page's default, so a failure returns a fresh empty text
    // instead of letting that default pass for a stored value.
    if (!GetSuiteRegString(OstrelSettingsKey, name, text, buffer, true))
        return {};
    return text;
}

bool WriteValue(std::string_view name, std::string_view text)
{
    return SetSuiteRegString(OstrelSettingsKey, name, text);
}

std::string ControlName(int id)
{
    // For example, ColorsButton, 2650, is looked up as "id2650"; a form that names it differently
    // would not match.
    return "id" + std::to_string(id);
}

} // namespace plotpref
